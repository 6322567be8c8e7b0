// libcurl as the HTTP client reaches it: loaded on first use, every entry point checked then, and
// options and information passed with their own types rather than through C variadic calls.
#pragma once

#include <curl/curl.h>

#include <string>

namespace Platform::Net::Curl {

// Empty when libcurl is loaded with every entry point the client calls; else why not, naming
// libcurl and the loader's reason or the missing entry point. Loads it on the first call.
const std::string& LoadFailure();

// curl_easy_setopt for each kind of argument an option takes.
CURLcode SetOption(CURL* curl, CURLoption option, long value);
CURLcode SetOption(CURL* curl, CURLoption option, const char* value);
CURLcode SetOption(CURL* curl, CURLoption option, void* value);
CURLcode SetOption(CURL* curl, CURLoption option, curl_write_callback value);

// curl_easy_getinfo for each kind of information the client reads.
// A curl_off_t is a long on this platform, so that form serves both.
CURLcode GetInfo(CURL* curl, CURLINFO info, long* value);
CURLcode GetInfo(CURL* curl, CURLINFO info, char** value);

}  // namespace Platform::Net::Curl
