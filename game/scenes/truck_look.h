#pragma once
#include <glm/glm.hpp>

#include "engine/core/transform.h"
#include "game/scenes/truck_data.h"

namespace rb::game {

// Where a truck model's parts stand, in the frame of the object the extras hang on (+z forward,
// +y up), so the play truck and the showroom model carry the same extras in the same places.
struct TruckLookFrame {
    glm::vec3 cabTop{0.0f};     // centre of the cab's roof
    glm::vec3 cabSize{1.0f};
    glm::vec3 bedFloor{0.0f};   // centre of the bed's floor
    glm::vec3 bedSize{1.0f};
    glm::vec3 bumper{0.0f};     // centre of the front bumper
    float width = 2.0f;         // of the body
    // Lamps, right-hand ones (the left ones mirror them), on the body's front and rear faces; a zero
    // z leaves them out.
    glm::vec3 headLamp{0.0f};
    glm::vec3 tailLamp{0.0f};
};

// The truck's body, built from its data (see truck_model.h): one object "<parent>_Shell" under
// `parent`, in the truck's frame (origin at the chassis box's centre). Returns where its parts stand,
// for the extras. Without `drawn` (nothing will ever draw it) the object gets no mesh.
TruckLookFrame AddTruckBody(Transform& parent, const TruckData& truck, bool drawn = true);

// The look of a wheel object of radius 0.4 and width 0.25 about its +Z (the rig scales it to the
// truck's wheels): a treaded tyre and the truck's rim, facing out on the side `outwards` (+1: +Z).
void AddWheelLook(GameObject& wheel, const TruckData& truck, float outwards);

// Adds the truck's extras (`look.extras`: roll bar, light bar, snorkel, bed rack, spare wheel, bull
// bar) as meshes under `parent`. They are only looks: no colliders.
void AddTruckExtras(Transform& parent, const TruckData& truck, const TruckLookFrame& frame);

}  // namespace rb::game
