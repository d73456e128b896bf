#include "game/play/mud_patch.h"

#include <cmath>

#include "engine/physics/rigidbody.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_controller.h"

namespace rb::game {

bool MudPatch::Covers(const glm::vec3& p) const {
    const Transform& t = transform();
    const glm::vec3 local = glm::inverse(t.rotation()) * (p - t.position());
    // The truck's centre rides above the mud; the patch reaches up to two metres over its box.
    return std::abs(local.x) <= size.x * 0.5f && std::abs(local.z) <= size.z * 0.5f && local.y >= -size.y * 0.5f &&
           local.y <= size.y * 0.5f + 2.0f;
}

void MudPatch::FixedUpdate() {
    VehicleController* v = PlayerVehicles::ActiveVehicle();
    if (!v) return;
    Rigidbody* body = v->body();
    if (!body || body->isKinematic() || !Covers(v->transform().position())) return;
    const glm::vec3 vel = body->velocity();
    body->AddForce(-glm::vec3(vel.x, 0.0f, vel.z) * (drag * body->mass()));
}

}  // namespace rb::game
