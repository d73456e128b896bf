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

// What every truck has whatever its extras: glass in the cab, the bed's walls and tailgate, head and
// tail lamps. Looks only, as the extras.
void AddTruckBodyDetails(Transform& parent, const TruckData& truck, const TruckLookFrame& frame);

// Adds the truck's extras (`look.extras`: roll bar, light bar, snorkel, bed rack, spare wheel, bull
// bar) as meshes under `parent`. They are only looks: no colliders.
void AddTruckExtras(Transform& parent, const TruckData& truck, const TruckLookFrame& frame);

}  // namespace rb::game
