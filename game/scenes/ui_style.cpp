#include "game/scenes/ui_style.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/ui_pass.h"

namespace rb::game::ui {

UiPlace Around(glm::vec2 anchor, glm::vec2 fromAnchor, glm::vec2 size) {
    // The factory puts the pivot at the anchor; shift so the centre lands where asked.
    return UiPlace{anchor, size, fromAnchor + size * (anchor - 0.5f)};
}

UiPlace Centred(float cx, float cy, float w, float h) {
    const glm::vec2 anchor(cx / 1280.0f, cy / 720.0f);
    return Around(anchor, glm::vec2(0.0f), glm::vec2(w, h));
}

float RowOffset(int i, int n, float size, float gap) {
    const float step = size + gap;
    return (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * step;
}

void Round(GameObject* g, float radius) {
    if (auto* img = g ? g->GetComponent<Image>() : nullptr) img->cornerRadius = radius;
}

namespace {

// Signed distances (negative inside) in icon pixels, y down, on a 64 × 64 canvas.
float Box(glm::vec2 p, glm::vec2 lo, glm::vec2 hi, float r = 0.0f) {
    const glm::vec2 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f - r;
    const glm::vec2 q = glm::abs(p - c) - h;
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float halfWidth) {
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - a - ab * t) - halfWidth;
}
float Ring(glm::vec2 p, glm::vec2 c, float radius, float halfWidth) {
    return std::abs(glm::length(p - c) - radius) - halfWidth;
}
// An arc of a ring, within `halfAngle` of pointing right.
float Arc(glm::vec2 p, glm::vec2 c, float radius, float halfWidth, float halfAngle) {
    const glm::vec2 d = p - c;
    if (std::abs(std::atan2(d.y, d.x)) > halfAngle) return 1e9f;
    return Ring(p, c, radius, halfWidth);
}
// The speaker's body and cone, a convex outline.
float Speaker(glm::vec2 p) {
    const float body = Box(p, {8, 24}, {20, 40}, 2);
    // The cone: between x 18 and 34, widening from the body's height to 44 pixels.
    const float t = std::clamp((p.x - 18.0f) / 16.0f, 0.0f, 1.0f);
    const float half = 8.0f + 14.0f * t;
    const float cone = std::max({18.0f - p.x, p.x - 34.0f, std::abs(p.y - 32.0f) - half});
    return std::min(body, cone);
}

float Shape(Icon icon, glm::vec2 p) {
    switch (icon) {
        case Icon::Pause: return std::min(Box(p, {16, 12}, {27, 52}, 3), Box(p, {37, 12}, {48, 52}, 3));
        case Icon::SoundOn: {
            const float waves = std::min(Arc(p, {30, 32}, 12, 2.5f, 0.8f), Arc(p, {30, 32}, 22, 2.5f, 0.8f));
            return std::min(Speaker(p), waves);
        }
        case Icon::SoundOff: {
            const float cross = std::min(Segment(p, {41, 24}, {57, 40}, 3), Segment(p, {57, 24}, {41, 40}, 3));
            return std::min(Speaker(p), cross);
        }
        case Icon::Light: {
            // A headlamp: a rounded lamp on the left, three beams to the right.
            const float lamp = std::max(Box(p, {6, 16}, {30, 48}, 12), p.x - 26.0f);
            float beams = 1e9f;
            for (float y : {20.0f, 32.0f, 44.0f}) beams = std::min(beams, Segment(p, {34, y}, {58, y + (y - 32.0f) * 0.3f}, 2.5f));
            return std::min(lamp, beams);
        }
        case Icon::Zoom: return std::min(Ring(p, {26, 26}, 15, 4), Segment(p, {38, 38}, {54, 54}, 5));
    }
    return 1e9f;
}

constexpr int kIconSide = 64;

std::shared_ptr<const Sprite> Paint(Icon icon) {
    constexpr int kSide = kIconSide, kSub = 4;
    Bitmap img(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const glm::vec2 p(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSub,
                                      static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSub);
                    if (Shape(icon, p) <= 0.0f) ++inside;
                }
            img.SetPixel(x, y, {255, 255, 255, static_cast<uint8_t>(inside * 255 / (kSub * kSub))});
        }
    auto tex = Texture::FromBitmap(img);
    tex->name = "ui icon";
    tex->SetWrapMode(WrapMode::Clamp);
    return MakeSprite(tex);
}

}  // namespace

std::shared_ptr<const Sprite> IconSprite(Icon icon, const Component& on) {
    if (!Renderer::Pictured(on)) {
        // Nothing will ever show it: a sprite of the icon's size without its picture, so the layout
        // and the aspect are the same and a headless run does not paint five pictograms it never shows
        // (a fifth of a short level's whole run).
        static const std::shared_ptr<const Sprite> blank = [] {
            auto s = std::make_shared<Sprite>();
            s->name = "ui icon";
            s->textureSize = glm::vec2(kIconSide);
            s->rect = UiRect{0.0f, 0.0f, static_cast<float>(kIconSide), static_cast<float>(kIconSide)};
            return s;
        }();
        return blank;
    }
    static std::array<std::shared_ptr<const Sprite>, 5> cache;
    auto& s = cache[static_cast<size_t>(icon)];
    if (!s) s = Paint(icon);
    return s;
}

GameObject* AddIcon(GameObject& parent, const std::string& name, Icon icon, glm::vec2 size, glm::vec4 color) {
    GameObject* g = MakeImage(parent, name, UiPlace{{0.5f, 0.5f}, size, {0.0f, 0.0f}}, color);
    auto* img = g->GetComponent<Image>();
    img->sprite = IconSprite(icon, *img);
    img->preserveAspect = true;
    img->raycastTarget = false;
    return g;
}

}  // namespace rb::game::ui
