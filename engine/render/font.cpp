/*
 * Turns styled UTF-8 text into textured quads. A font file is read into memory and kept there; for
 * each pair of face and pixel size, one atlas with a fixed set of characters is rasterised on
 * first request and cached, and the least recently used atlas is dropped when the cache is full.
 * Measuring and drawing share one layout step, which decodes the spans, looks up glyphs, breaks
 * lines and records pen positions, so both break lines by the same rules. Load has to succeed
 * first: without a regular face the layout yields no lines and nothing is drawn.
 */
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace rb {

namespace {

// The characters every atlas holds.
std::vector<int> Codepoints() {
    // The order matters: AtlasFor pairs the i-th entry here with the i-th packed rectangle. The
    // list comes to 95 + 96 + 18 = 209 characters.
    std::vector<int> cps;
    for (int c = 32; c < 127; ++c) cps.push_back(c);
    for (int c = 160; c < 256; ++c) cps.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193,
                  0x2713, 0x2715, 0x2605, 0xFFFD,
                  0x2212})  // the minus sign of a time gap; last, so the glyphs before it pack as they did
        cps.push_back(c);
    return cps;
}

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

}  // namespace

struct FontLibrary::Glyph {
    stbtt_packedchar pc;
};

struct FontLibrary::Atlas {
    // Borrowed from the library's faces_, which has to keep the face for as long as the atlas
    // measures kerning with it.
    const Face* face = nullptr;
    int faceIndex = 0;
    int pixelSize = 0;
    int width = 0, height = 0;
    float scale = 0.0f;
    // In pixels, already multiplied by scale. The descent is negative, so a line's height is
    // ascent - descent + lineGap.
    float ascent = 0.0f, descent = 0.0f, lineGap = 0.0f;
    std::vector<Glyph> glyphs;
    std::unordered_map<uint32_t, int> index;
    std::shared_ptr<Texture> texture;
    uint64_t lastUse = 0;

    // A character outside the atlas gives the glyph of '?'. The pointer leads into glyphs, which
    // keeps its size once AtlasFor has built the atlas.
    const Glyph* Find(uint32_t cp) const {
        auto it = index.find(cp);
        if (it == index.end()) it = index.find('?');
        return it == index.end() ? nullptr : &glyphs[static_cast<size_t>(it->second)];
    }
};

// The lead byte tells how many continuation bytes follow, and each of those adds six bits. E2 82
// AC: the lead leaves 2, then 2 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC, the euro sign.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        if ((c >> 5) == 6) {
            n = 1;
            cp = c & 0x1Fu;
        } else if ((c >> 4) == 14) {
            n = 2;
            cp = c & 0x0Fu;
        } else if ((c >> 3) == 30) {
            n = 3;
            cp = c & 0x07u;
        }
        // A stray continuation byte leaves n at 0, and a sequence cut off by the end of the string
        // fails the length test, so the loop below reads no byte past the end.
        bool ok = n > 0 && i + n < s.size();
        for (size_t k = 1; ok && k <= n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc >> 6) == 2;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so a character right after a broken sequence
            // survives: E2 41 42 becomes U+FFFD, 'A', 'B'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

// The header only declares Face and Atlas, so the constructor and destructor, which handle the
// vectors that own them, are defined in this file, where the full types are.
FontLibrary::FontLibrary() = default;
FontLibrary::~FontLibrary() = default;

FontLibrary& FontLibrary::Shared() {
    static FontLibrary lib;
    static std::once_flag once;
    // Threads that arrive together wait for one Load. A failed load is printed once and not
    // retried here; callers still get the library, with no faces in it.
    std::call_once(once, [] {
        const std::string dir = kFontDir;
        std::string err;
        if (!lib.Load(dir + "DejaVuSans.ttf", dir + "DejaVuSans-Bold.ttf", dir + "DejaVuSans-Oblique.ttf",
                      dir + "DejaVuSans-BoldOblique.ttf", &err))
            std::fprintf(stderr, "text: %s (install fonts-dejavu-core)\n", err.c_str());
    });
    return lib;
}

struct FontLibrary::Face {
    // stbtt_InitFont keeps a pointer to these bytes inside info, so they must stay unchanged for
    // the life of the face.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

namespace {
std::unique_ptr<FontLibrary::Face> ReadFace(const std::string& path) {
    // Opened at the end so that tellg gives the file's size. A file that is absent, empty, cut
    // short or not a font gives null.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const std::streamoff size = in.tellg();
    if (size <= 0) return nullptr;
    auto f = std::make_unique<FontLibrary::Face>();
    f->data.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(f->data.data()), size)) return nullptr;
    const int offset = stbtt_GetFontOffsetForIndex(f->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) return nullptr;
    return f;
}
}  // namespace

bool FontLibrary::Load(const std::string& regular, const std::string& bold, const std::string& italic,
                       const std::string& boldItalic, std::string* error) {
    // Everything old goes first, so a failed Load leaves the library without fonts rather than
    // with the previous ones. Atlas pointers obtained earlier are dead from here on.
    faces_.clear();
    atlases_.clear();
    error_.clear();
    auto r = ReadFace(regular);
    if (!r) {
        error_ = "cannot read the font " + regular;
        if (error) *error = error_;
        return false;
    }
    // The slot number is 1 for bold plus 2 for italic, and the paths below are listed in that
    // order. Slots 1 to 3 stay null until AtlasFor asks for them.
    faces_.resize(4);
    faces_[0] = std::move(r);
    const std::string* paths[4] = {&regular, &bold, &italic, &boldItalic};
    for (size_t i = 0; i < 4; ++i) {
        facePaths_[i] = *paths[i];
        faceTried_[i] = i == 0;
    }
    return true;
}

bool FontLibrary::loaded() const { return !faces_.empty(); }

// The atlas belongs to the cache: the pointer holds until a later call evicts that atlas or Load
// clears the list. Null means no font is loaded or the atlas could not be built.
FontLibrary::Atlas* FontLibrary::AtlasFor(bool bold, bool italic, float size) {
    if (faces_.empty()) return nullptr;
    int fi = (bold ? 1 : 0) + (italic ? 2 : 0);
    if (!faceTried_[fi]) {
        // Marked before reading, so a missing file is tried once and not at every piece of text.
        faceTried_[fi] = true;
        faces_[static_cast<size_t>(fi)] = ReadFace(facePaths_[fi]);  // null: the regular face stands in
    }
    // Changing the index, not just the face, lets bold text without a bold file share the regular
    // face's atlas.
    if (!faces_[static_cast<size_t>(fi)]) fi = 0;
    // Sizes are rounded to whole pixels to share atlases: 15.6 and 16.3 both use 16. Out-of-range
    // sizes are held to 4 and 200.
    const int px = std::clamp(static_cast<int>(std::lround(size)), 4, 200);
    static uint64_t clock = 0;
    for (auto& a : atlases_)
        if (a->faceIndex == fi && a->pixelSize == px) {
            a->lastUse = ++clock;
            return a.get();
        }
    // Window sizes bring new pixel sizes: keep the most recently used atlases only.
    if (atlases_.size() >= 24) {
        auto oldest = std::min_element(atlases_.begin(), atlases_.end(), [](auto& a, auto& b) { return a->lastUse < b->lastUse; });
        atlases_.erase(oldest);
    }
    auto a = std::make_unique<Atlas>();
    a->face = faces_[static_cast<size_t>(fi)].get();
    a->faceIndex = fi;
    a->pixelSize = px;
    a->lastUse = ++clock;
    // The scale makes ascent - descent equal px. A face with ascent 1900 and descent -500 at 24
    // pixels gets 24 / 2400 = 0.01, so 19 pixels above the baseline and 5 below.
    a->scale = stbtt_ScaleForPixelHeight(&a->face->info, static_cast<float>(px));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&a->face->info, &asc, &desc, &gap);
    a->ascent = static_cast<float>(asc) * a->scale;
    a->descent = static_cast<float>(desc) * a->scale;
    a->lineGap = static_cast<float>(gap) * a->scale;
    std::vector<int> cps = Codepoints();
    a->glyphs.resize(cps.size());
    std::vector<stbtt_packedchar> packed(cps.size());
    // No oversampling: glyphs land on whole pixels (below), which keeps small UI text crisp.
    const int over = 1;
    // Tries 256, 512, 1024, 2048 and 4096 and keeps the first square that holds every glyph. One
    // texel of padding separates neighbours.
    for (int side = 256; side <= 4096; side *= 2) {
        std::vector<unsigned char> pixels(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, pixels.data(), side, side, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&pc, static_cast<unsigned>(over), 1);
        stbtt_pack_range range{};
        range.font_size = static_cast<float>(px);
        range.array_of_unicode_codepoints = cps.data();
        range.num_chars = static_cast<int>(cps.size());
        range.chardata_for_range = packed.data();
        const int ok = stbtt_PackFontRanges(&pc, a->face->data.data(), 0, &range, 1);
        stbtt_PackEnd(&pc);
        if (!ok) continue;
        a->width = a->height = side;
        // Sampled as white with the coverage as alpha, so the overlay's one shader draws text and
        // pictures.
        a->texture = Texture::FromCoverage(side, side, pixels);
        a->texture->name = "font atlas";
        a->texture->SetWrapMode(WrapMode::Clamp);
        a->texture->SetMipmaps(false);  // glyphs are drawn texel for pixel
        break;
    }
    // Nothing is cached on failure, so the next request for this face and size tries again.
    if (!a->texture) return nullptr;
    for (size_t i = 0; i < cps.size(); ++i) {
        a->glyphs[i].pc = packed[i];
        a->index[static_cast<uint32_t>(cps[i])] = static_cast<int>(i);
    }
    atlases_.push_back(std::move(a));
    return atlases_.back().get();
}

void FontLibrary::Layout(const std::vector<TextSpan>& spans, const TextBlock& block, float maxWidth,
                         std::vector<Placed>& glyphs, std::vector<Line>& lines) {
    // Every character with its face, colour and advance (kerning with the one before included).
    struct Item {
        uint32_t cp;
        const Atlas* atlas;
        const Glyph* glyph;
        Color color;
        float advance;
    };
    glyphs.clear();
    lines.clear();
    std::vector<Item> items;
    // The block's regular atlas supplies the least height of a line, which also gives empty lines
    // their height.
    const Atlas* base = AtlasFor(false, false, block.size);
    if (!base) return;
    for (const TextSpan& span : spans) {
        const Atlas* a = AtlasFor(span.bold, span.italic, span.size > 0.0f ? span.size : block.size);
        if (!a) continue;
        for (uint32_t cp : DecodeUtf8(span.text)) {
            // Dropped so that a CR LF pair makes one line break.
            if (cp == '\r') continue;
            if (cp == '\t') cp = ' ';
            if (cp == '\n') {
                items.push_back({cp, a, nullptr, span.color, 0.0f});
                continue;
            }
            const Glyph* g = a->Find(cp);
            if (!g) continue;
            // The pair test below compares atlases, not spans, so kerning also works across a
            // change of colour within one face and size.
            const float adv = g->pc.xadvance;
            // Kerning between a pair goes into the first one's advance.
            if (!items.empty() && items.back().atlas == a && items.back().glyph)
                items.back().advance += static_cast<float>(stbtt_GetCodepointKernAdvance(
                                            &a->face->info, static_cast<int>(items.back().cp), static_cast<int>(cp))) *
                                        a->scale;
            items.push_back({cp, a, g, span.color, adv});
        }
    }
    // Break into lines: at newlines, and at the last space before a character that would pass the width.
    std::vector<std::pair<size_t, size_t>> ranges;  // [first, end) per line
    size_t start = 0;
    float x = 0.0f;
    // SIZE_MAX means that the current line has no space to break at yet.
    size_t lastSpace = SIZE_MAX;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.cp == '\n') {
            ranges.push_back({start, i});
            start = i + 1;
            x = 0.0f;
            lastSpace = SIZE_MAX;
            continue;
        }
        // With a width of 100 and advances of 10, "hello world" reaches 'd' at x = 100, so the
        // line ends before the space at 5 and the next one starts at 6 with x = 40. A word with no
        // space before it on its line runs over the width.
        if (block.wrap && it.cp != ' ' && x + it.advance > maxWidth && lastSpace != SIZE_MAX && lastSpace >= start) {
            ranges.push_back({start, lastSpace});
            start = lastSpace + 1;
            x = 0.0f;
            for (size_t k = start; k < i; ++k) x += items[k].advance;
            lastSpace = SIZE_MAX;
        }
        if (it.cp == ' ') lastSpace = i;
        x += it.advance;
    }
    // The last line has no newline to close it. Text that is empty or ends in a newline therefore
    // gets a final empty line.
    ranges.push_back({start, items.size()});
    for (const auto& [first, end] : ranges) {
        Line line;
        line.first = glyphs.size();
        const Atlas* metrics = base;
        line.ascent = metrics->ascent;
        line.descent = metrics->descent;
        line.gap = metrics->lineGap;
        float pen = 0.0f;
        for (size_t k = first; k < end; ++k) {
            const Item& it = items[k];
            line.ascent = std::max(line.ascent, it.atlas->ascent);
            line.descent = std::min(line.descent, it.atlas->descent);
            line.gap = std::max(line.gap, it.atlas->lineGap);
            glyphs.push_back({pen, 0.0f, it.atlas, it.glyph, it.color});
            pen += it.advance;
            if (it.cp != ' ') line.width = pen;  // trailing spaces do not count
        }
        line.count = glyphs.size() - line.first;
        lines.push_back(line);
    }
}

// The height counts each line's gap, including the last one's.
glm::vec2 FontLibrary::Measure(const std::vector<TextSpan>& spans, const TextBlock& block, float maxWidth) {
    std::vector<Placed> glyphs;
    std::vector<Line> lines;
    Layout(spans, block, maxWidth, glyphs, lines);
    glm::vec2 size(0.0f);
    for (const Line& l : lines) {
        size.x = std::max(size.x, l.width);
        size.y += l.ascent - l.descent + l.gap;
    }
    return size;
}

void FontLibrary::Draw(OverlayBatch& batch, const std::vector<TextSpan>& spans, const TextBlock& block,
                       const OverlayRect& rect) {
    std::vector<Placed> glyphs;
    std::vector<Line> lines;
    // Without wrapping the width is not consulted; with it, at least one pixel is assumed.
    Layout(spans, block, block.wrap ? std::max(rect.width, 1.0f) : 1e9f, glyphs, lines);
    float total = 0.0f;
    for (const Line& l : lines) total += l.ascent - l.descent + l.gap;
    // The gap below the last line is left out, so middle and bottom alignment go by the visible
    // text.
    total -= lines.empty() ? 0.0f : lines.back().gap;
    float y = rect.y;
    if (block.alignV == TextAlignV::Middle) y += (rect.height - total) * 0.5f;
    if (block.alignV == TextAlignV::Bottom) y += rect.height - total;
    for (const Line& l : lines) {
        float x = rect.x;
        if (block.alignH == TextAlignH::Center) x += (rect.width - l.width) * 0.5f;
        if (block.alignH == TextAlignH::Right) x += rect.width - l.width;
        // Whole pixels for the baseline keep the glyphs sharp.
        const float baseline = std::round(y + l.ascent);
        x = std::round(x);
        for (size_t k = l.first; k < l.first + l.count; ++k) {
            const Placed& p = glyphs[k];
            float px = x + p.x, py = baseline;
            stbtt_aligned_quad q;
            // The call advances px and py, but both are local copies: the next glyph's place comes
            // from Layout, kerning included.
            stbtt_GetPackedQuad(&p.glyph->pc, p.atlas->width, p.atlas->height, 0, &px, &py, &q, 1);
            if (q.x1 <= q.x0 || q.y1 <= q.y0) continue;  // spaces
            // Atlas rows are stored bottom first: flip t.
            const glm::vec2 corners[4] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
            const glm::vec2 uvs[4] = {{q.s0, 1.0f - q.t0}, {q.s1, 1.0f - q.t0}, {q.s1, 1.0f - q.t1}, {q.s0, 1.0f - q.t1}};
            batch.Quad(corners, uvs, p.color, p.atlas->texture);
        }
        y += l.ascent - l.descent + l.gap;
    }
}

}  // namespace rb
