// libcurl's functions that the web backend uses, reached through a library opened on the first transfer: a
// run that downloads nothing does not load libcurl and the TLS, HTTP/2 and directory libraries it pulls in.
#define CURL_DISABLE_TYPECHECK  // the type-checking macros would rename the definitions below
#include <curl/curl.h>

#include <cstdarg>

#include "platform/shared_library.h"

namespace {

nb::SharedLibrary& Library() {
    static nb::SharedLibrary library(NB_LIBCURL_SONAME);
    return library;
}

template <class Fn>
Fn Resolve(const char* name) {
    return reinterpret_cast<Fn>(Library().Symbol(name));
}

}  // namespace

extern "C" {

// Without the library nothing starts: curl_easy_init gives nullptr, which the backend reports as a failed
// transfer (the loader has said on standard error what is missing).
CURLcode curl_global_init(long flags) {
    static const auto fn = Resolve<decltype(&::curl_global_init)>("curl_global_init");
    return fn ? fn(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    static const auto fn = Resolve<decltype(&::curl_easy_init)>("curl_easy_init");
    return fn ? fn() : nullptr;
}

CURLcode curl_easy_perform(CURL* curl) {
    static const auto fn = Resolve<decltype(&::curl_easy_perform)>("curl_easy_perform");
    return fn ? fn(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl) {
    static const auto fn = Resolve<decltype(&::curl_easy_cleanup)>("curl_easy_cleanup");
    if (fn) fn(curl);
}

const char* curl_easy_strerror(CURLcode code) {
    static const auto fn = Resolve<decltype(&::curl_easy_strerror)>("curl_easy_strerror");
    return fn ? fn(code) : "libcurl could not be loaded";
}

// The signatures are libcurl's own, whose last named parameters are enums; clang warns that va_start after
// a promoted type is undefined, but these enums are int-sized, so they pass as the int they promote to.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// An option's value is one argument whose type the option's number range says: long, curl_off_t, or a
// pointer (object, function or blob).
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    static const auto fn = Resolve<decltype(&::curl_easy_setopt)>("curl_easy_setopt");
    if (!fn) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = fn(curl, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        rc = fn(curl, option, va_arg(args, curl_off_t));
    } else {
        rc = fn(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return rc;
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto fn = Resolve<decltype(&::curl_easy_getinfo)>("curl_easy_getinfo");
    if (!fn) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    CURLcode rc = fn(curl, info, va_arg(args, void*));
    va_end(args);
    return rc;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // extern "C"
