#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace rb {

// A rectangle in screen pixels for 2D drawing: origin at the top-left, y down.
struct OverlayRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(const glm::vec2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    OverlayRect Intersect(const OverlayRect& o) const;
};

struct OverlayVertex {
    glm::vec2 position;  // pixels, top-left origin
    glm::vec2 uv;        // texture space: (0,0) is the texture's bottom-left
    Color color;
};

struct OverlayCommand {
    std::shared_ptr<Texture> texture;  // null: white
    std::optional<OverlayRect> clip;   // scissor in overlay pixels
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool blend = true;
};

// A 2D draw list (UI, debug pictures) drawn over the 3D picture at full window resolution.
// Consecutive quads with the same texture, clip and blending share one draw.
class OverlayBatch {
public:
    void Clear();
    void SetClip(std::optional<OverlayRect> clip) { clip_ = clip; }
    const std::optional<OverlayRect>& clip() const { return clip_; }

    // uv: the part of the texture shown, as (u0, v0, u1, v1) with v0 at the bottom of the picture.
    // A blended quad of zero alpha is left out (it would change nothing).
    void Quad(const OverlayRect& r, const Color& color, const std::shared_ptr<Texture>& texture = nullptr,
              const glm::vec4& uv = glm::vec4(0, 0, 1, 1), bool blend = true);
    // Any four corners, in order top-left, top-right, bottom-right, bottom-left.
    void Quad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const Color& color,
              const std::shared_ptr<Texture>& texture, bool blend = true);

    const std::vector<OverlayVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<OverlayCommand>& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }

private:
    OverlayCommand& CommandFor(const std::shared_ptr<Texture>& texture, bool blend);
    std::vector<OverlayVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<OverlayCommand> commands_;
    std::optional<OverlayRect> clip_;
};

}  // namespace rb
