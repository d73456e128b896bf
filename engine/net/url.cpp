#include "engine/net/url.h"

#include "engine/net/curl_library.h"

#include <cctype>
#include <memory>

namespace rb {

std::string UrlScheme(std::string_view url) {
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return "";
    std::string scheme;
    for (char c : url) {
        if (c == ':') return scheme;
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return "";
        scheme += static_cast<char>(std::tolower(u));
    }
    return "";
}

std::string EscapeSpaces(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == ' ') out += "%20";
        else out += c;
    }
    return out;
}

std::string ResolveUrl(std::string_view base, std::string_view reference) {
    const CurlLibrary* curl = Curl();
    if (!curl) return "";
    std::unique_ptr<CURLU, decltype(curl->url_cleanup)> u(curl->url(), curl->url_cleanup);
    if (!u) return "";
    // Local folders may hold spaces; the settings write file addresses without escaping them.
    const unsigned flags = CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME;
    const std::string b(base), r(reference);
    if (!UrlScheme(r).empty()) {
        if (curl->url_set(u.get(), CURLUPART_URL, r.c_str(), flags) != CURLUE_OK) return "";
    } else {
        if (curl->url_set(u.get(), CURLUPART_URL, b.c_str(), flags) != CURLUE_OK) return "";
        if (r.empty()) return "";
        if (curl->url_set(u.get(), CURLUPART_URL, r.c_str(), flags) != CURLUE_OK) return "";
    }
    char* out = nullptr;
    if (curl->url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK || !out) return "";
    std::string result = EscapeSpaces(out);
    curl->free(out);
    return result;
}

}  // namespace rb
