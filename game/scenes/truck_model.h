#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "game/scenes/truck_data.h"

namespace rb::game {

// Where a truck's body stands, from its data, in the truck's own frame (origin at the chassis
// box's centre, +z forward, +y up), metres. The play truck and the showroom model share it.
struct TruckLayout {
    float length = 4.5f, width = 1.9f;
    float front = 2.25f, rear = -2.25f;  // z of the body's ends
    float sill = -0.4f;                  // bottom of the body's sides
    float bedFloor = 0.0f;
    float beltline = 0.4f;               // top of the bonnet and of the bed's walls
    float roof = 1.0f;
    float windscreenBase = 1.0f, cabBack = -0.4f;  // z where the cab stands on the body
    float roofFront = 0.6f, roofBack = -0.35f;
    float cabWidth = 1.8f;
    float wheelRadius = 0.4f;      // of the tyres at rest (the rig scales them)
    float wheelRestY = -0.55f;     // y of the wheel centres standing at rest
    float archY = -0.5f, archRadius = 0.48f;
    std::vector<float> axles;      // z of every axle, front first
};
TruckLayout LayoutOf(const TruckData& truck);

// The body as one mesh in the truck's frame, in three submeshes: paint (vertex colours: body, cab,
// trim, stripe), glass, lamps. The materials come from TruckBodyMaterials in the same order.
std::shared_ptr<Mesh> TruckBodyMesh(const TruckData& truck, const TruckLayout& layout);
std::vector<std::shared_ptr<Material>> TruckBodyMaterials();

// A tyre of radius 0.4 and width 0.25 about its +Z, with `lugs` tread blocks round each half
// (staggered); the rig scales it to the truck's wheels. Shared by every truck with that tread.
std::shared_ptr<Mesh> TyreMesh(int lugs);
// The rim inside that tyre, on both faces, with `spokes` spokes. Shared as the tyres are.
std::shared_ptr<Mesh> RimMesh(int spokes);
std::shared_ptr<Material> TyreMaterial();
std::shared_ptr<Material> RimMaterial(const glm::vec3& color);

}  // namespace rb::game
