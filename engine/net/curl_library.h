#pragma once
// libcurl, opened the first time the game needs the network rather than when the program starts.
// Linked, it brought some thirty libraries (TLS, Kerberos, LDAP, IDN...) into every run and about
// ten milliseconds of symbol binding before main, for runs that never fetch anything: a headless
// drive, a replay check, --help.
#include <curl/curl.h>

#include <string>

namespace rb {

struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// The library, opened and initialised once (from any thread); null when it cannot be had, with the
// reason in `why` when asked.
const CurlLibrary* Curl(std::string* why = nullptr);

}  // namespace rb
