#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rb {

// The scheme of an address, lower-cased ("https", "file", "market"); "" when it has none.
std::string UrlScheme(std::string_view url);

// Spaces written as %20: a URL never holds a raw space, yet a folder in a file address may.
std::string EscapeSpaces(std::string_view url);

// `reference` read relative to `base`, the way a browser reads a link on a page: an absolute
// reference stays as it is, "pic.png" lands next to the base, "/pic.png" at the base's root.
// "" when either cannot be read as an address.
std::string ResolveUrl(std::string_view base, std::string_view reference);

// The local path a plain file address names: "file:///" and ordinary folder and file names (letters,
// digits, spaces, "-._~!$&'()*+,;=@", a space also written %20), no "." or ".." and no empty name
// but a last one after a closing '/'. nullopt for any other address, which the network library reads.
std::optional<std::string> PlainFilePath(std::string_view url);

namespace detail {
// The two ways ResolveUrl goes. A plain relative link (ordinary names as in PlainFilePath, no '%',
// no leading '/') against a plain file address is worked out here, giving what the network library
// gives; nullopt for every other pair, which the library reads.
std::optional<std::string> ResolvePlainFileLink(std::string_view base, std::string_view reference);
std::string ResolveUrlWithCurl(std::string_view base, std::string_view reference);
}  // namespace detail

}  // namespace rb
