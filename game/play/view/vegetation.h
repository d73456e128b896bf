#pragma once
#include <cstdint>
#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace rb::game {

// The looks of the things that grow and lie on the ground, made by code (low-poly, flat-shaded,
// coloured per vertex), and the shader that draws them instanced.
//
// "Nature/Vegetation" lights the vertex colours times "_Color", sways the parts above the ground in
// the wind ("_Wind": metres of sway per metre of height) and shrinks each copy away between
// "_FadeStart" and "_FadeEnd" metres from the camera, so a patch of grass thins out instead of
// ending at a line. Grass is drawn from both sides.
// A fence segment is a post at its origin and two rails 4 m long along its +Z (scaled to the next post).
enum class SceneryKind : int { Tree, Pine, Bush, Rock, Boulder, Grass, Fence, Count };

inline constexpr const char* kVegetationShader = "Nature/Vegetation";
inline constexpr const char* kGrassShader = "Nature/Grass";

// The mesh of one kind; `variant` (0 to 2) picks one of a few shapes; `far` a plainer one for copies
// seen from afar. Shared: the same arguments give the same mesh.
std::shared_ptr<Mesh> SceneryMesh(SceneryKind kind, int variant, bool far = false);
// The material of one kind (wind, fade distances), shared by every set of that kind.
std::shared_ptr<Material> SceneryMaterial(SceneryKind kind);
// A sphere of `radius` as a lumpy, flat-shaded stone or crown (80 faces instead of a smooth
// sphere's several hundred), white so the material's colour shows; the same seed, the same lumps.
std::shared_ptr<Mesh> LumpySphereMesh(float radius, uint32_t seed = 1);
// The far hills round a level: two rings of ridges (the farther taller and bluer, snow on the highest
// peaks) about `radius` metres out, from below the horizon up; a few hundred faces in all.
std::shared_ptr<Mesh> MountainRingMesh(float radius, uint32_t seed);

// How far a kind is drawn, metres.
float SceneryReach(SceneryKind kind);
// Beyond this the plainer mesh is drawn.
float SceneryDetailReach(SceneryKind kind);

}  // namespace rb::game
