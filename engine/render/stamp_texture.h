#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace rb {

// A render texture painted with brush stamps in small rectangles (wheel tracks in a splat map).
// It is kept as two textures used in turn: a stamp reads the shown one and writes the other inside
// its rectangle only, and before a round of stamps the other catches up by copying the rectangles
// it missed. So no stamp copies the whole map, and the stamps of one frame all draw into one
// texture, which on a software renderer saves a wait per stamp. The stamps of a frame become
// visible when the renderer draws that frame (or at Commit), and every material given to Show then
// reads the new texture. Give each stamp the tightest rectangle around what its brush can change:
// stamps whose rectangles overlap cannot share a round.
class StampTexture {
public:
    // The texture belongs to the running engine's renderer, which commits it before every frame.
    static std::shared_ptr<StampTexture> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32F);
    StampTexture(int width, int height, TextureFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    // The texture to sample; which of the two it is changes as stamps are committed.
    const std::shared_ptr<RenderTexture>& texture() const { return textures_[shown_]; }
    // Sets `property` of the material to the shown texture now and after every change.
    void Show(std::shared_ptr<Material> material, std::string property);

    // Draws the brush over `rect` (texels, lower-left origin): the brush reads the current contents
    // as "_MainTex" (at the same texture coordinate) and writes the new ones. A stamp that overlaps
    // one of the round's first commits the round, so it sees the one before.
    bool Stamp(const Material& brush, const IntRect& rect);
    // Shows the stamps made so far.
    void Commit();
    int pendingStamps() const { return static_cast<int>(pending_.size()); }

private:
    void CatchUp(int target);
    int width_, height_;
    std::shared_ptr<RenderTexture> textures_[2];
    int shown_ = 0;
    std::vector<IntRect> pending_;   // stamped into the hidden texture, not yet shown
    std::vector<IntRect> stale_[2];  // rectangles where each texture is behind the other
    struct Binding {
        std::weak_ptr<Material> material;
        std::string property;
    };
    std::vector<Binding> shows_;
};

}  // namespace rb
