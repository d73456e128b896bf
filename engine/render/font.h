#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/overlay.h"
#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace rb {

// A stretch of text in one style. size 0: the block's size.
struct TextSpan {
    std::string text;  // UTF-8
    Color color = Colors::White;
    bool bold = false;
    bool italic = false;
    float size = 0.0f;  // pixels
};

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

struct TextBlock {
    float size = 16.0f;  // pixels
    TextAlignH alignH = TextAlignH::Left;
    TextAlignV alignV = TextAlignV::Top;
    bool wrap = true;    // break lines at spaces to fit the rectangle's width
};

// Text drawn from TrueType faces (DejaVu Sans: regular, bold, oblique, bold oblique) rasterised with
// stb_truetype into atlas textures, one per face and pixel size, made on first use. Latin-1 and the
// usual punctuation (dashes, quotes, bullet, ellipsis, euro, arrows) are in every atlas; other
// characters show as '?'.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The process's fonts, from /usr/share/fonts/truetype/dejavu (Debian's fonts-dejavu-core).
    static FontLibrary& Shared();

    // Loads the faces from files; a missing bold or italic face falls back to the regular one.
    // False with a message when the regular face cannot be read.
    bool Load(const std::string& regular, const std::string& bold, const std::string& italic,
              const std::string& boldItalic, std::string* error = nullptr);
    bool loaded() const;
    const std::string& loadError() const { return error_; }

    // Width and height of the laid-out text (the width of its widest line).
    glm::vec2 Measure(const std::vector<TextSpan>& spans, const TextBlock& block, float maxWidth = 1e9f);
    // Adds the glyph quads of the text laid out inside `rect` (overlay pixels, top-left origin).
    // Text may run past the bottom of the rectangle; lines wider than it break at spaces.
    void Draw(OverlayBatch& batch, const std::vector<TextSpan>& spans, const TextBlock& block, const OverlayRect& rect);

    struct Glyph;
    struct Face;
    struct Atlas;

private:
    struct Placed {
        float x, y;  // pen position: baseline, pixels from the block's top-left
        const Atlas* atlas;
        const Glyph* glyph;
        Color color;
    };
    struct Line {
        float width = 0.0f, ascent = 0.0f, descent = 0.0f, gap = 0.0f;
        size_t first = 0, count = 0;
    };
    Atlas* AtlasFor(bool bold, bool italic, float size);
    void Layout(const std::vector<TextSpan>& spans, const TextBlock& block, float maxWidth, std::vector<Placed>& glyphs,
                std::vector<Line>& lines);

    // Regular, bold, italic, bold italic. The regular face is read at Load, the others when a text
    // first asks for them (a font file is most of a megabyte; most scenes use the regular face only).
    std::vector<std::unique_ptr<Face>> faces_;
    std::string facePaths_[4];
    bool faceTried_[4] = {};
    std::vector<std::unique_ptr<Atlas>> atlases_;
    std::string error_;
};

// UTF-8 to code points; broken sequences become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace rb
