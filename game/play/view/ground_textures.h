#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace rb::game {

// The ground's pictures, made by code at load time (nothing is read from files).

// The detail the ground's materials share: a 256 x 256 picture that tiles seamlessly, one pattern a
// channel, each spread round mid-grey: grass blades (red), dirt and gravel (green), cracked rock
// (blue), rippled sand (alpha). The terrain reads it at two scales, a metre or so near the truck and
// tens of metres far off, so the ground is sharp close by and does not repeat visibly in the
// distance. Made once per process.
std::shared_ptr<Texture> GroundDetailTexture();
// The same picture's pixels (for tests).
Bitmap MakeGroundDetail(int size = 256);

// Clouds for the sky shaders: a 256 x 256 picture that tiles, cloud thickness in red (large
// billows) and green (fine detail). Made once per process.
std::shared_ptr<Texture> CloudTexture();
Bitmap MakeClouds(int size = 256);

// What the ground map of a terrain shows, in world metres.
struct GroundMapSource {
    glm::vec2 origin{0.0f};  // the terrain's corner (x, z) at texture coordinate (0, 0)
    glm::vec2 size{1.0f};
    uint32_t seed = 0;
    // The driven line of the level, as a worn dirt road.
    std::vector<glm::vec2> route;
    float roadHalfWidth = 4.0f;
    // Water: rivers (points and width) and lakes (centre, size, turn), whose shores turn to sand.
    struct River {
        std::vector<glm::vec2> points;
        float width = 10.0f;
    };
    std::vector<River> rivers;
    struct Lake {
        glm::vec2 centre{0.0f}, size{1.0f};
        float yaw = 0.0f;
    };
    std::vector<Lake> lakes;
};

// The terrain's ground map, `size` texels a side over the whole terrain (512: 2 m a texel on the
// shipped terrain, sharp enough for a road the shader reads as a distance, and 1 MB), texel rows
// from its -z edge as the terrain's texture coordinates run: red = the road (1 on its centre line,
// falling to 0 about 3 road half-widths out, so the shader can draw a two-track with a worn verge),
// green = sand on the shores, blue = how dry the grass is (large patches), alpha unused (255).
Bitmap MakeGroundMap(const GroundMapSource& source, int size = 512);
std::shared_ptr<Texture> GroundMapTexture(const GroundMapSource& source, int size = 512);

}  // namespace rb::game
