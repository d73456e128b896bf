#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

// UI colours are RGBA floats in 0..1.

// A colour by name ("orange", "Red", any case) or as "#rrggbb" / "#rrggbbaa"; nullopt when neither.
std::optional<glm::vec4> ParseColor(std::string_view text);

// A stretch of text drawn in one style.
struct TextRun {
    std::string text;
    glm::vec4 color{1.0f};
    bool bold = false;
    bool italic = false;
    int size = 0;  // font size in canvas units; 0: the text's own size

    bool SameStyle(const TextRun& o) const {
        return color == o.color && bold == o.bold && italic == o.italic && size == o.size;
    }
};

// Splits mark-up into runs. Tags (any case): <color=NAME|#rrggbb[aa]>…</color>, <b>…</b>, <i>…</i>,
// <size=N>…</size>, properly nested. Anything else that looks like a tag (an unknown name, a bad value,
// a tag that is never closed, a close without its open, crossed tags) is kept as plain text, so a typo
// shows on screen instead of swallowing the words around it. A colour's alpha multiplies the base alpha.
std::vector<TextRun> ParseRichText(std::string_view text, const glm::vec4& baseColor);

// The text as the player reads it: the runs' text, tags removed.
std::string StripRichText(std::string_view text);

}  // namespace rb
