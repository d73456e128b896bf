#include "engine/render/overlay.h"

#include <algorithm>

namespace rb {

OverlayRect OverlayRect::Intersect(const OverlayRect& o) const {
    const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const float x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void OverlayBatch::Clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    clip_.reset();
}

static bool SameClip(const std::optional<OverlayRect>& a, const std::optional<OverlayRect>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

OverlayCommand& OverlayBatch::CommandFor(const std::shared_ptr<Texture>& texture, bool blend) {
    if (!commands_.empty()) {
        OverlayCommand& last = commands_.back();
        if (last.texture == texture && last.blend == blend && SameClip(last.clip, clip_)) return last;
    }
    OverlayCommand c;
    c.texture = texture;
    c.clip = clip_;
    c.blend = blend;
    c.firstIndex = static_cast<uint32_t>(indices_.size());
    commands_.push_back(c);
    return commands_.back();
}

void OverlayBatch::Quad(const OverlayRect& r, const Color& color, const std::shared_ptr<Texture>& texture,
                        const glm::vec4& uv, bool blend) {
    const glm::vec2 corners[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    // The top edge of the rectangle shows the top (v1) of the texture part.
    const glm::vec2 uvs[4] = {{uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}, {uv.x, uv.y}};
    Quad(corners, uvs, color, texture, blend);
}

void OverlayBatch::Quad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const Color& color,
                        const std::shared_ptr<Texture>& texture, bool blend) {
    if (clip_ && (clip_->width <= 0 || clip_->height <= 0)) return;  // fully clipped away
    // Blended at no opacity it changes no pixel; an invisible panel the size of the screen would
    // still cost a full-screen pass on a software renderer.
    if (blend && !(color.a > 0.0f)) return;
    OverlayCommand& cmd = CommandFor(texture, blend);
    const uint32_t b = static_cast<uint32_t>(vertices_.size());
    for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], uvs[i], color});
    indices_.insert(indices_.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    cmd.indexCount += 6;
}

}  // namespace rb
