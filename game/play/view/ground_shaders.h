#pragma once
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/render_types.h"
#include "engine/render/stamp_texture.h"

namespace rb::game {

// The shaders of the ground effects. Each is registered under its name on first use, so a material
// can also be made with Material::Create(name) once the getter has run.
//
// The brush ("Ground/TrackBrush") reads the old splat map as "_MainTex" and adds a soft disc of
// "_color" times "_Strength" around "_Coordinate" (u, v), of radius "_Size" in texture coordinates
// (a share of the map's width). "_color" defaults to the red channel, the one the ground reads.
//
// The ground ("Ground/Tracked") and the terrain ("Ground/Terrain") draw churned, wet mud where the
// red channel of "_Splat" is high, sunk in by the map's slope. The terrain also breaks its grass up
// into fine detail around "_CentrePoint" (x, y, z; the truck), fading out with distance, so the ground
// near the truck has grain without shimmering far away.
inline constexpr const char* kTrackBrushShader = "Ground/TrackBrush";
inline constexpr const char* kTrackedGroundShader = "Ground/Tracked";
inline constexpr const char* kTerrainGroundShader = "Ground/Terrain";

std::shared_ptr<Shader> TrackBrushShader();
std::shared_ptr<Shader> TrackedGroundShader();
std::shared_ptr<Shader> TerrainGroundShader();

// Made surfaces, drawn by code without pictures ("Ground/Surface"): asphalt with the road's white
// edge lines and dashed centre line (its texture coordinates: u across, v along in `dashLength`
// metres), a gravel verge, or concrete with seams; each with fine grain and larger blotches so
// the surface never looks painted on.
inline constexpr const char* kSurfaceShader = "Ground/Surface";
std::shared_ptr<Material> MakeRoadMaterial(float width);
std::shared_ptr<Material> MakeVergeMaterial();
std::shared_ptr<Material> MakeConcreteMaterial();
// Plain asphalt (a parking lot: its own lines are props).
std::shared_ptr<Material> MakeAsphaltMaterial();

// A terrain material with grass of `grass` and mud ruts of `mud`.
std::shared_ptr<Material> MakeTerrainGroundMaterial(const Color& grass, const Color& mud = Color(0.20f, 0.14f, 0.09f, 1.0f));

// The material the wheels and the pointer mark on a ground object: its mesh renderer's own instance,
// else its terrain's material template (shared with every copy of the terrain). Null when it has neither.
std::shared_ptr<Material> GroundMaterialOf(GameObject& ground);

// The texels a brush of radius `size` (texture coordinates) can change around `uv` on a map of
// width × height texels: those whose centres the disc can reach.
IntRect BrushRect(const glm::vec2& uv, float size, int width, int height);

// One stamp: sets "_Coordinate" = (u, v, 0, 0), "_Strength" and "_Size" on the brush and draws it
// into the map inside the brush's rectangle only. False when the device refused the draw.
bool StampBrush(StampTexture& map, Material& brush, const glm::vec2& uv, float size, float strength);

// The game's brush applies up to kMaxMarksPerStamp marks in one draw, one after another
// ("_Coordinate", "_Coordinate1" … "_Coordinate31", "_Marks" of them), with the same result as a
// stamp each. On a large terrain a truck's tyres lie within a few texels of each other, so their
// rectangles overlap and separate stamps would each need a draw of their own.
inline constexpr int kTrackFramesPerStamp = 8;  // see TrackMarkBatch
inline constexpr int kMaxMarksPerStamp = 4 * kTrackFramesPerStamp;  // four wheels a frame
// Marks are drawn together only while their rectangles fit in this many texels.
inline constexpr long kMaxStampTexels = 64 * 64;
// Whether a brush shader takes several marks per draw (it declares "_Marks").
bool BrushTakesSeveralMarks(const Shader& shader);
// The marks in order: grouped into draws of up to kMaxMarksPerStamp with a brush that takes
// several, else one stamp each. "_Coordinate" is left at the first mark of the last draw.
bool StampBrushMarks(StampTexture& map, Material& brush, std::span<const glm::vec2> uvs, float size, float strength);

// The wheels' marks of a few frames in a row, drawn together. Each draw, however small, costs the
// software renderer a wake of all its threads (a third of a whole-map copy on a machine of 15
// cores), a fixed cost that one draw per frame would pay every frame; drawn every
// kTrackFramesPerStamp frames, a mark shows at most that many frames late (an eighth of a second at
// 60 Hz: on the play scene's terrain a map texel is a metre, the mark's own size, and the newest
// marks lie under and just behind the tyres). A brush that takes one mark per draw gains nothing from
// waiting: its marks are drawn in the frame they are made.
class TrackMarkBatch {
public:
    // One frame's marks, in wheel order (none is a frame too). Draws all waiting marks, in the
    // order they were made, when kTrackFramesPerStamp frames have gathered, and before marks of
    // another size or strength join them. False when the device refused a draw.
    bool Frame(StampTexture& map, Material& brush, std::span<const glm::vec2> uvs, float size, float strength);
    // Draws the waiting marks now.
    bool Flush(StampTexture& map, Material& brush);
    size_t waiting() const { return waiting_.size(); }

private:
    std::vector<glm::vec2> waiting_;
    float size_ = 0.0f, strength_ = 0.0f;
    int frames_ = 0;
};

}  // namespace rb::game
