#include "engine/render/stamp_texture.h"

#include <algorithm>

#include "engine/render/renderer.h"

namespace rb {

namespace {
bool Overlap(const IntRect& a, const IntRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
}  // namespace

std::shared_ptr<StampTexture> StampTexture::Create(int width, int height, TextureFormat format) {
    auto s = std::make_shared<StampTexture>(width, height, format);
    Renderer::Current().Track(s);
    return s;
}

StampTexture::StampTexture(int width, int height, TextureFormat format) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    for (auto& t : textures_) {
        t = RenderTexture::Create(width_, height_, 0, format);
        t->name = "stamp texture";
    }
}

void StampTexture::Show(std::shared_ptr<Material> material, std::string property) {
    if (!material) return;
    material->SetTexture(property, texture());
    shows_.push_back({material, std::move(property)});
}

void StampTexture::CatchUp(int target) {
    Renderer& r = Renderer::Current();
    for (const IntRect& rect : stale_[target]) r.Blit(textures_[1 - target].get(), *textures_[target], nullptr, rect);
    stale_[target].clear();
}

bool StampTexture::Stamp(const Material& brush, const IntRect& rectIn) {
    // Clip to the texture; a stamp wholly outside changes nothing.
    const int x0 = std::max(rectIn.x, 0), y0 = std::max(rectIn.y, 0);
    const int x1 = std::min(rectIn.x + rectIn.width, width_), y1 = std::min(rectIn.y + rectIn.height, height_);
    if (x1 <= x0 || y1 <= y0) return true;
    const IntRect rect{x0, y0, x1 - x0, y1 - y0};
    // A stamp over one of this round's stamps must read it: show the round first.
    for (const IntRect& p : pending_)
        if (Overlap(p, rect)) {
            Commit();
            break;
        }
    const int target = 1 - shown_;
    // Before the round's first stamp the hidden texture catches up on what it missed. The copies and
    // the stamps all draw into that one texture, so none waits for another.
    if (pending_.empty()) CatchUp(target);
    pending_.push_back(rect);
    return Renderer::Current().Blit(textures_[shown_].get(), *textures_[target], &brush, rect);
}

void StampTexture::Commit() {
    if (pending_.empty()) return;
    const int old = shown_;
    shown_ = 1 - shown_;
    // The texture shown until now lacks this round's stamps.
    stale_[old].insert(stale_[old].end(), pending_.begin(), pending_.end());
    pending_.clear();
    shows_.erase(std::remove_if(shows_.begin(), shows_.end(), [](const Binding& b) { return b.material.expired(); }), shows_.end());
    for (const Binding& b : shows_)
        if (auto m = b.material.lock()) m->SetTexture(b.property, texture());
}

}  // namespace rb
