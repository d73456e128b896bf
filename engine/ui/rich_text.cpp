/*
 * Turns marked-up text into styled runs in three passes. Tokenize cuts the input into plain text
 * and recognised tags, Match pairs the closes with their opens, and ParseRichText walks the tokens
 * with a stack of styles. The tokens hold views into the caller's text, which must stay alive
 * during the parse, while the returned runs own their characters.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace rb {

namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative values other
// than EOF, and a plain char can be negative for non-ASCII bytes.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Takes 0xRRGGBB and sets alpha to 1: 0xFFA500 splits into 255, 165 and 0, which gives about (1,
// 0.647, 0).
constexpr glm::vec4 Rgb(unsigned hex) {
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
            static_cast<float>(hex & 0xFF) / 255.0f, 1.0f};
}

struct NamedColor {
    std::string_view name;
    glm::vec4 value;
};

// The usual web colour names; the game's texts use only a few of them.
constexpr std::array<NamedColor, 23> kNamed{{
    {"aqua", Rgb(0x00FFFF)},    {"black", Rgb(0x000000)},     {"blue", Rgb(0x0000FF)},
    {"brown", Rgb(0xA52A2A)},   {"cyan", Rgb(0x00FFFF)},      {"darkblue", Rgb(0x00008B)},
    {"fuchsia", Rgb(0xFF00FF)}, {"green", Rgb(0x008000)},     {"grey", Rgb(0x808080)},
    {"gray", Rgb(0x808080)},    {"lightblue", Rgb(0xADD8E6)}, {"lime", Rgb(0x00FF00)},
    {"magenta", Rgb(0xFF00FF)}, {"maroon", Rgb(0x800000)},    {"navy", Rgb(0x000080)},
    {"olive", Rgb(0x808000)},   {"orange", Rgb(0xFFA500)},    {"purple", Rgb(0x800080)},
    {"red", Rgb(0xFF0000)},     {"silver", Rgb(0xC0C0C0)},    {"teal", Rgb(0x008080)},
    {"white", Rgb(0xFFFFFF)},   {"yellow", Rgb(0xFFFF00)},
}};

// The caller must pass at least two characters, since the range read is fixed at two. Comparing
// the end pointer rejects input such as "1g", where from_chars stops after one digit without
// reporting an error.
bool HexByte(std::string_view s, float& out) {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + 2, v, 16);
    if (ec != std::errc() || p != s.data() + 2) return false;
    out = static_cast<float>(v) / 255.0f;
    return true;
}

enum class TagKind { Open, Close };

// A plain text token fills in only raw. For a tag, ParseTag sets the kind, name and value, and
// matched stays false until Match finds its partner.
struct Token {
    bool isTag = false;
    std::string_view raw;  // the characters as written
    TagKind kind = TagKind::Open;
    std::string name;      // lower case
    glm::vec4 color{1.0f};
    int size = 0;
    bool matched = false;
};

// One tag from the text between '<' and '>' (both excluded); false when it is not a tag we draw.
bool ParseTag(std::string_view inner, Token& t) {
    t.kind = TagKind::Open;
    if (!inner.empty() && inner.front() == '/') {
        t.kind = TagKind::Close;
        inner.remove_prefix(1);
    }
    const auto eq = inner.find('=');
    // Without an '=' eq is npos, and substr then takes the whole text as the name.
    std::string_view name = inner.substr(0, eq);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return false;
    t.name = Lower(name);
    const bool hasValue = eq != std::string_view::npos;
    std::string_view value = hasValue ? inner.substr(eq + 1) : std::string_view{};
    // Quotes come off only as an equal pair. The length check keeps a single quote character from
    // counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (t.kind == TagKind::Close) return !hasValue && (t.name == "color" || t.name == "b" || t.name == "i" || t.name == "size");
    if (t.name == "b" || t.name == "i") return !hasValue;
    if (t.name == "color") {
        if (!hasValue) return false;
        auto c = ParseColor(value);
        if (!c) return false;
        t.color = *c;
        return true;
    }
    if (t.name == "size") {
        int n = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The end pointer must reach the end of the value, so "12px" is refused, as are an empty
        // value and sizes outside 1 to 1000.
        if (!hasValue || ec != std::errc() || p != value.data() + value.size() || n <= 0 || n > 1000) return false;
        t.size = n;
        return true;
    }
    return false;
}

std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> out;
    // Start of the text not yet put into a token. It moves only when a tag is accepted, so
    // rejected tags stay inside the surrounding text.
    size_t textStart = 0;
    auto flushText = [&](size_t end) {
        if (end > textStart) out.push_back(Token{false, text.substr(textStart, end - textStart)});
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = text.find('>', i + 1);
        const size_t nextOpen = text.find('<', i + 1);
        Token t;
        // Another '<' before the next '>' means this one opens no tag. In "a < <b>" the first '<'
        // is passed over and the scan goes on one character later, so "<b>" is still found.
        if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close) &&
            ParseTag(text.substr(i + 1, close - i - 1), t)) {
            flushText(i);
            t.isTag = true;
            t.raw = text.substr(i, close - i + 1);
            out.push_back(std::move(t));
            i = close + 1;
            textStart = i;
        } else {
            ++i;  // a lone '<' is text
        }
    }
    flushText(text.size());
    return out;
}

// Pairs each close with the open on top of the stack; whatever is left unpaired is text.
void Match(std::vector<Token>& toks) {
    // Holds the indices of opens still waiting for a close. An unclosed open stays on top and
    // blocks the ones below: in "<b><i>x</b>" the close meets "i", so all three tags remain text.
    std::vector<size_t> stack;
    for (size_t i = 0; i < toks.size(); ++i) {
        Token& t = toks[i];
        if (!t.isTag) continue;
        if (t.kind == TagKind::Open) {
            stack.push_back(i);
        } else if (!stack.empty() && toks[stack.back()].name == t.name) {
            toks[stack.back()].matched = true;
            t.matched = true;
            stack.pop_back();
        }
    }
}

}  // namespace

std::optional<glm::vec4> ParseColor(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        const std::string_view hex = text.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        glm::vec4 c{1.0f};
        // Six digits fill red, green and blue and leave alpha at 1; eight digits set alpha as
        // well.
        for (size_t k = 0; k < hex.size() / 2; ++k)
            if (!HexByte(hex.substr(k * 2, 2), c[static_cast<int>(k)])) return std::nullopt;
        return c;
    }
    const std::string name = Lower(text);
    for (const auto& n : kNamed)
        if (n.name == name) return n.value;
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, const glm::vec4& baseColor) {
    std::vector<Token> toks = Tokenize(text);
    Match(toks);
    // The base style sits at the bottom. Only matched closes pop, and each comes after its own
    // open has pushed, so the stack never runs empty.
    std::vector<TextRun> styles{TextRun{"", baseColor}};
    std::vector<TextRun> runs;
    auto append = [&](std::string_view s) {
        if (s.empty()) return;
        const TextRun& style = styles.back();
        // Neighbouring pieces in the same style merge, so an unmatched tag leaves no seam: "a<b>c"
        // becomes one run holding all five characters.
        if (!runs.empty() && runs.back().SameStyle(style)) {
            runs.back().text.append(s);
            return;
        }
        TextRun r = style;
        r.text = std::string(s);
        runs.push_back(std::move(r));
    };
    for (const Token& t : toks) {
        if (!t.isTag || !t.matched) {
            append(t.raw);
            continue;
        }
        if (t.kind == TagKind::Close) {
            styles.pop_back();
            continue;
        }
        // Starting from a copy of the enclosing style lets nested tags add up, so italic inside
        // bold is both.
        TextRun s = styles.back();
        // Alpha is multiplied by the base colour's, not by the enclosing tag's, so nested colours
        // do not fade step by step. With a base alpha of 0.5, "#ff000080" gives 128/255 * 0.5,
        // about 0.25.
        if (t.name == "color") s.color = glm::vec4(glm::vec3(t.color), t.color.a * baseColor.a);
        else if (t.name == "b") s.bold = true;
        else if (t.name == "i") s.italic = true;
        else if (t.name == "size") s.size = t.size;
        styles.push_back(std::move(s));
    }
    return runs;
}

// Runs the full parse rather than cutting out anything in angle brackets, so unmatched tags stay
// in the result just as they show on screen. The white base colour has no influence on the text.
std::string StripRichText(std::string_view text) {
    std::string out;
    for (const TextRun& r : ParseRichText(text, glm::vec4(1.0f))) out += r.text;
    return out;
}

}  // namespace rb
