// libcurl, loaded when the HTTP client first calls it: a launch that makes no request does not load
// it and the score of libraries it brings. The entry points the client uses are defined here, hidden
// in the platform library, each bound to libcurl's own on its first call.
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <string>

namespace {

constexpr char kLibrary[] = "libcurl.so.4";

struct Library {
    void* handle = nullptr;
    std::string failure;  // why it could not be loaded
};

const Library& Loaded()
{
    static const Library library = [] {
        Library loaded;
        loaded.handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!loaded.handle) {
            const char* why = dlerror();
            loaded.failure = std::string("libcurl could not be loaded: ") + (why ? why : kLibrary);
        }
        return loaded;
    }();
    return library;
}

// libcurl's own definition of the entry point, or null when the library or the name is missing;
// a caller then answers as libcurl does when it cannot start.
template <typename Function>
Function* Bound(const char* name)
{
    void* handle = Loaded().handle;
    return handle ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

}  // namespace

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

// The option's number says the type of its one argument.
[[gnu::visibility("hidden")]] CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    POOL_CURL_ENTRY(curl_easy_setopt);
    if (!real) return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(curl, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = real(curl, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = real(curl, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = real(curl, option, va_arg(arguments, curl_off_t));
    else
        code = real(curl, option, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

// Every kind of information is written through a pointer.
[[gnu::visibility("hidden")]] CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    POOL_CURL_ENTRY(curl_easy_getinfo);
    if (!real) return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    const CURLcode code = real(curl, info, va_arg(arguments, void*));
    va_end(arguments);
    return code;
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
