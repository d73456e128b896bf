#pragma once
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

}  // namespace rb
