// libcurl, loaded when the HTTP client first calls it: a launch that makes no request does not load
// it and the score of libraries it brings. The entry points the client uses are defined here, hidden
// in the platform library, each bound to libcurl's own on its first call.
#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <string>

namespace {

constexpr char kLibrary[] = "libcurl.so.4";

// Every entry point that the client calls: a library without one of them is not used at all, so
// that no call can answer as if libcurl had failed at its own work.
constexpr const char* kEntryPoints[] = {
    "curl_global_init", "curl_easy_strerror", "curl_easy_init",      "curl_easy_cleanup", "curl_easy_reset",
    "curl_easy_perform", "curl_easy_setopt",  "curl_easy_getinfo",   "curl_slist_append", "curl_slist_free_all",
    "curl_free",         "curl_url",          "curl_url_cleanup",    "curl_url_set",      "curl_url_get",
};

struct Library {
    void* handle = nullptr;
    std::string failure;  // why it cannot be used
};

const Library& Loaded()
{
    static const Library library = [] {
        Library loaded;
        loaded.handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!loaded.handle) {
            const char* why = dlerror();
            loaded.failure = std::string("libcurl could not be loaded: ") + (why ? why : kLibrary);
            return loaded;
        }
        for (const char* name : kEntryPoints) {
            if (dlsym(loaded.handle, name) != nullptr) continue;
            loaded.failure = std::string("libcurl (") + kLibrary + ") cannot be used: it has no entry point " + name;
            dlclose(loaded.handle);
            loaded.handle = nullptr;
            break;
        }
        return loaded;
    }();
    return library;
}

// libcurl's own definition of the entry point, or null when the library cannot be used; a caller
// then answers as libcurl does when it cannot start.
template <typename Function>
Function* Bound(const char* name)
{
    void* handle = Loaded().handle;
    return handle ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

// curl_easy_setopt and curl_easy_getinfo are variadic: each is called with the one argument type
// that its option or information takes, through these typed forms.
using SetOptionFunction = CURLcode(CURL*, CURLoption, ...);
using GetInfoFunction = CURLcode(CURL*, CURLINFO, ...);

template <typename Value>
CURLcode Set(CURL* curl, CURLoption option, Value value)
{
    static auto* const real = Bound<SetOptionFunction>("curl_easy_setopt");
    return real ? real(curl, option, value) : CURLE_FAILED_INIT;
}

template <typename Value>
CURLcode Get(CURL* curl, CURLINFO info, Value* value)
{
    static auto* const real = Bound<GetInfoFunction>("curl_easy_getinfo");
    return real ? real(curl, info, value) : CURLE_FAILED_INIT;
}

}  // namespace

namespace Platform::Net::Curl {

const std::string& LoadFailure() { return Loaded().failure; }

CURLcode SetOption(CURL* curl, CURLoption option, long value) { return Set(curl, option, value); }
CURLcode SetOption(CURL* curl, CURLoption option, const char* value) { return Set(curl, option, value); }
CURLcode SetOption(CURL* curl, CURLoption option, void* value) { return Set(curl, option, value); }
CURLcode SetOption(CURL* curl, CURLoption option, curl_write_callback value) { return Set(curl, option, value); }

CURLcode GetInfo(CURL* curl, CURLINFO info, long* value) { return Get(curl, info, value); }
CURLcode GetInfo(CURL* curl, CURLINFO info, char** value) { return Get(curl, info, value); }

}  // namespace Platform::Net::Curl

#define POOL_CURL_ENTRY(name) static auto* const real = Bound<decltype(name)>(#name)

extern "C" {

[[gnu::visibility("hidden")]] CURLcode curl_global_init(long flags)
{
    POOL_CURL_ENTRY(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

[[gnu::visibility("hidden")]] const char* curl_easy_strerror(CURLcode code)
{
    POOL_CURL_ENTRY(curl_easy_strerror);
    return real ? real(code) : Loaded().failure.c_str();
}

[[gnu::visibility("hidden")]] CURL* curl_easy_init(void)
{
    POOL_CURL_ENTRY(curl_easy_init);
    return real ? real() : nullptr;
}

[[gnu::visibility("hidden")]] void curl_easy_cleanup(CURL* curl)
{
    POOL_CURL_ENTRY(curl_easy_cleanup);
    if (real) real(curl);
}

[[gnu::visibility("hidden")]] void curl_easy_reset(CURL* curl)
{
    POOL_CURL_ENTRY(curl_easy_reset);
    if (real) real(curl);
}

[[gnu::visibility("hidden")]] CURLcode curl_easy_perform(CURL* curl)
{
    POOL_CURL_ENTRY(curl_easy_perform);
    return real ? real(curl) : CURLE_FAILED_INIT;
}

[[gnu::visibility("hidden")]] curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    POOL_CURL_ENTRY(curl_slist_append);
    return real ? real(list, text) : nullptr;
}

[[gnu::visibility("hidden")]] void curl_slist_free_all(curl_slist* list)
{
    POOL_CURL_ENTRY(curl_slist_free_all);
    if (real) real(list);
}

[[gnu::visibility("hidden")]] void curl_free(void* pointer)
{
    POOL_CURL_ENTRY(curl_free);
    if (real) real(pointer);
}

[[gnu::visibility("hidden")]] CURLU* curl_url(void)
{
    POOL_CURL_ENTRY(curl_url);
    return real ? real() : nullptr;
}

[[gnu::visibility("hidden")]] void curl_url_cleanup(CURLU* url)
{
    POOL_CURL_ENTRY(curl_url_cleanup);
    if (real) real(url);
}

[[gnu::visibility("hidden")]] CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags)
{
    POOL_CURL_ENTRY(curl_url_set);
    return real ? real(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

[[gnu::visibility("hidden")]] CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags)
{
    POOL_CURL_ENTRY(curl_url_get);
    return real ? real(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"
