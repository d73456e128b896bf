#include "engine/net/url.h"

#include "engine/net/curl_library.h"

#include <cctype>
#include <memory>

namespace rb {

namespace {

constexpr std::string_view kPlainFilePrefix = "file:///";
// Longer addresses are left to the network library and its own limits.
constexpr size_t kMaxPlainLength = 4096;

// Characters the network library keeps as they are in a file address's path (each checked against
// it). Not ':' (a link "a:b" has a scheme), nor anything it escapes, splits on or decodes ('?', '#',
// '%', '\\', bytes outside ASCII) or that a URL may not hold ('"', '<', '{', '|', ...).
bool OrdinaryChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(':
        case ')': case '*': case '+': case ',': case ';': case '=': case '@': case ' ': return true;
        default: return false;
    }
}

// One folder or file name. Names of dots only are refused, "..." too: the library folds "." and
// ".." away, and a name that looks like them is not worth the doubt.
bool PlainName(std::string_view name, bool spaceEscapes) {
    if (name.empty() || name.find_first_not_of('.') == std::string_view::npos) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (spaceEscapes && name.substr(i, 3) == "%20") {
            i += 2;
        } else if (!OrdinaryChar(name[i])) {
            return false;
        }
    }
    return true;
}

// Every name between the slashes of `path` is plain; the last may be empty (a closing '/') when
// `closingSlash`, never the first.
bool PlainNames(std::string_view path, bool spaceEscapes, bool closingSlash) {
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            const std::string_view last = path.substr(start);
            return (closingSlash && start > 0 && last.empty()) || PlainName(last, spaceEscapes);
        }
        if (!PlainName(path.substr(start, slash - start), spaceEscapes)) return false;
        start = slash + 1;
    }
}

}  // namespace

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

std::optional<std::string> PlainFilePath(std::string_view url) {
    if (url.size() > kMaxPlainLength || !url.starts_with(kPlainFilePrefix)) return std::nullopt;
    const std::string_view names = url.substr(kPlainFilePrefix.size());
    if (!PlainNames(names, true, true)) return std::nullopt;
    std::string path = "/";
    for (size_t i = 0; i < names.size(); ++i) {
        if (names.substr(i, 3) == "%20") {
            path += ' ';
            i += 2;
        } else {
            path += names[i];
        }
    }
    return path;
}

std::optional<std::string> detail::ResolvePlainFileLink(std::string_view base, std::string_view reference) {
    if (base.size() + reference.size() > kMaxPlainLength) return std::nullopt;
    if (!PlainFilePath(base) || !PlainNames(reference, false, false)) return std::nullopt;
    return EscapeSpaces(base.substr(0, base.rfind('/') + 1)) + EscapeSpaces(reference);
}

std::string ResolveUrl(std::string_view base, std::string_view reference) {
    // The game's own feed is a local file with plain picture links: a run that reads only it never
    // loads the network library.
    if (auto plain = detail::ResolvePlainFileLink(base, reference)) return std::move(*plain);
    return detail::ResolveUrlWithCurl(base, reference);
}

std::string detail::ResolveUrlWithCurl(std::string_view base, std::string_view reference) {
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
