#pragma once
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace rb {

// A render texture painted with brush stamps in small rectangles (wheel tracks in a splat map). A
// stamp draws the brush over its rectangle only. Where the device lets a draw read the texture it
// writes (Renderer::blitsInPlace) the brush draws straight into the map, reading each texel where
// it writes it: one draw per stamp, no copy. Elsewhere the brush reads the map as it is and writes a
// small scratch texture that stands in for that rectangle of the map, and the rectangle is then
// copied back, texel for texel. Either way no stamp copies the whole map, every stamp sees the ones
// before it at once, and beside the map there is at most the scratch texture (the map's own size
// once more would be 16 MB for a 1024² float map). Give each stamp the tightest rectangle around
// what its brush can change.
class StampTexture {
public:
    // Stamps are drawn by the running engine's renderer.
    static std::shared_ptr<StampTexture> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32F);
    StampTexture(int width, int height, TextureFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    // The texture to sample; it stays the same texture for the map's life.
    const std::shared_ptr<RenderTexture>& texture() const { return map_; }
    // Sets `property` of the material to the map.
    void Show(const std::shared_ptr<Material>& material, const std::string& property);

    // Draws the brush over `rect` (texels, lower-left origin): the brush reads the current contents
    // as "_MainTex" and writes the new ones. It must read only the texel it writes, the one its
    // texture coordinate falls in (texelFetch there; a filtered read exactly at the texel's centre
    // also gives that texel, but touches the neighbours a drawing-in-place device may be writing).
    bool Stamp(const Material& brush, const IntRect& rect);

private:
    int width_, height_;
    TextureFormat format_;
    std::shared_ptr<RenderTexture> map_;
    std::shared_ptr<RenderTexture> scratch_;  // grows to the largest rectangle stamped so far
};

}  // namespace rb
