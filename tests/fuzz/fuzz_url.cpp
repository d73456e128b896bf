// Addresses from outside (feed links, settings): reading a link against the feed's address, and the
// check in front of every address the game opens. Never a crash; an address that passes the check is
// a web or store address, a picture link from a web feed never leads to a local file, and a plain
// local link worked out without the network library reads as the library reads it.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/net/url.h"
#include "engine/platform/platform.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // "base\nreference"; without a newline the input is the reference against fixed bases.
    const size_t nl = all.find('\n');
    const std::string_view ref = nl == std::string_view::npos ? all : all.substr(nl + 1);
    const std::string_view ownBase = nl == std::string_view::npos ? std::string_view{} : all.substr(0, nl);

    const std::string scheme = rb::UrlScheme(ref);
    FUZZ_CHECK(scheme == Lower(scheme));
    FUZZ_CHECK(scheme.empty() || Lower(std::string(ref.substr(0, scheme.size()))) == scheme);
    const std::string escaped = rb::EscapeSpaces(ref);
    FUZZ_CHECK(escaped.find(' ') == std::string::npos);

    for (std::string_view base : {std::string_view("https://cp.example/cp/xmls/googlecpads.xml"),
                                  std::string_view("file:///opt/ridgeback/assets/crosspromo/feed.xml"), ownBase}) {
        const std::string resolved = rb::ResolveUrl(base, ref);
        // A link worked out without the network library is what the library would have made of it.
        if (const auto plain = rb::detail::ResolvePlainFileLink(base, ref)) {
            FUZZ_CHECK(*plain == resolved);
            FUZZ_CHECK(*plain == rb::detail::ResolveUrlWithCurl(base, ref));
        }
        if (resolved.empty()) continue;
        FUZZ_CHECK(resolved.find(' ') == std::string::npos);
        // A relative link from a web page stays on the web: it may come out unusable (no scheme, refused
        // by every caller), never as a local file or any other scheme.
        if (rb::UrlScheme(base) == "https" && rb::UrlScheme(ref).empty()) {
            const std::string got = rb::UrlScheme(resolved);
            FUZZ_CHECK(got == "https" || got.empty());
        }
    }

    std::string why;
    if (rb::Platform::IsAllowedUrl(ref, &why)) {
        FUZZ_CHECK(scheme == "http" || scheme == "https" || scheme == "market");
        FUZZ_CHECK(ref.size() <= 4096);
        for (unsigned char c : ref) FUZZ_CHECK(c > 0x20 && c != 0x7f);
    } else {
        FUZZ_CHECK(!why.empty());
    }
    return 0;
}
