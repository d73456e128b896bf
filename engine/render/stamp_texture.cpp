#include "engine/render/stamp_texture.h"

#include <algorithm>

#include "engine/render/renderer.h"

namespace rb {

namespace {
// Scratch sides grow in steps, so a brush that changes size a little does not remake it each time.
int Grown(int need, int most) { return std::min(most, (need + 31) / 32 * 32); }
}  // namespace

std::shared_ptr<StampTexture> StampTexture::Create(int width, int height, TextureFormat format) {
    return std::make_shared<StampTexture>(width, height, format);
}

StampTexture::StampTexture(int width, int height, TextureFormat format)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), format_(format) {
    map_ = RenderTexture::Create(width_, height_, 0, format);
    map_->name = "stamp texture";
}

void StampTexture::Show(const std::shared_ptr<Material>& material, const std::string& property) {
    if (material) material->SetTexture(property, map_);
}

bool StampTexture::Stamp(const Material& brush, const IntRect& rectIn) {
    // Clip to the texture; a stamp wholly outside changes nothing.
    const int x0 = std::max(rectIn.x, 0), y0 = std::max(rectIn.y, 0);
    const int x1 = std::min(rectIn.x + rectIn.width, width_), y1 = std::min(rectIn.y + rectIn.height, height_);
    if (x1 <= x0 || y1 <= y0) return true;
    const IntRect rect{x0, y0, x1 - x0, y1 - y0};
    Renderer& r = Renderer::Current();
    // Where the device lets a draw read the texels it writes: no scratch and no copy back, one draw.
    if (r.blitsInPlace()) return r.BlitInPlace(*map_, brush, rect);
    if (!scratch_ || scratch_->width() < rect.width || scratch_->height() < rect.height) {
        const int w = Grown(std::max(rect.width, scratch_ ? scratch_->width() : 0), width_);
        const int h = Grown(std::max(rect.height, scratch_ ? scratch_->height() : 0), height_);
        scratch_ = RenderTexture::Create(w, h, 0, format_);
        scratch_->name = "stamp scratch";
    }
    // The brush over the rectangle as if the scratch were that part of the map...
    scratch_->SetBlitWindow({rect.x, rect.y}, {width_, height_});
    if (!r.Blit(map_.get(), *scratch_, &brush, rect)) return false;
    // ...and its texels back into the map.
    return r.CopyTexels(*scratch_, {0, 0, rect.width, rect.height}, *map_, {rect.x, rect.y});
}

}  // namespace rb
