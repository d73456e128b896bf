/*
 * Adds torque to the object's rigid body each frame, the horizontal axis about x and the vertical
 * about z, scaled by frame time; without a body it does nothing.
 */
#include "game/play/player_controller1.h"

#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"

namespace rb::game {

void PlayerController1::Update() {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) return;
    const float h = Input::GetAxis("Horizontal");
    const float v = Input::GetAxis("Vertical");
    const float d = static_cast<float>(Time::deltaTime());
    body->AddTorque(glm::vec3(h * Speed * d, 0.0f, v * Speed * d));
}

}  // namespace rb::game
