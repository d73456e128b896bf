/*
 * Two routines run side by side and share passed_: one polls the truck's distance until it has
 * come close once, the other drops copies and tidies up before each drop. The tidying treats
 * copies at rest as removable only after passed_ is set. copies_ holds references that can turn
 * null, so counting and clearing both check for that.
 */
#include "game/play/instantiate_ring_hurdles.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/player_vehicles.h"

namespace rb::game {

void InstantiateRingHurdles::Start() {
    StartRoutine(Drop());
    StartRoutine(WatchTruck());
}

int InstantiateRingHurdles::lying() const {
    return static_cast<int>(std::count_if(copies_.begin(), copies_.end(), [](const Ref<GameObject>& c) { return c; }));
}

void InstantiateRingHurdles::ClearAway() {
    const VehicleController* truck = PlayerVehicles::ActiveVehicle();
    const float dropY = transform().position().y;
    std::erase_if(copies_, [&](const Ref<GameObject>& c) {
        GameObject* g = c.get();
        if (!g) return true;
        const glm::vec3 at = g->transform().position();
        const Rigidbody* body = g->GetComponent<Rigidbody>();
        // Applies even before the truck has come by: with the dropper at height 20, a copy below
        // -80 goes.
        const bool fallen = at.y < dropY - kFallenBelow;
        // Without an active truck there is no distance to judge by, so resting copies stay.
        const bool resting = passed_ && body && body->IsSleeping() && truck &&
                             glm::distance(at, truck->transform().position()) > kFarFromTruck;
        if (!fallen && !resting) return false;
        Engine::Current().Destroy(g);
        return true;
    });
}

Routine InstantiateRingHurdles::WatchTruck() {
    // Once a second is often enough: a truck spends several seconds within reach of a dropper.
    while (!passed_) {
        const VehicleController* truck = PlayerVehicles::ActiveVehicle();
        if (truck && glm::distance(truck->transform().position(), transform().position()) < kPassedWithin) passed_ = true;
        else co_await WaitForSeconds{1.0};
    }
}

Routine InstantiateRingHurdles::Drop() {
    while (true) {
        // Waiting first also keeps the skipped rounds below from spinning this endless loop
        // without a pause.
        co_await WaitForSeconds{Random::Range(3.0f, 10.0f)};
        // A dropper without templates is a scene error; it then simply drops nothing.
        if (FallingHurdles.empty()) continue;
        // Relies on the integer range leaving out its upper end; otherwise the index could equal
        // size().
        const int i = Random::Range(0, static_cast<int>(FallingHurdles.size()));
        const int dx = Random::Range(-5, 5);
        const int dz = Random::Range(-5, 5);
        const GameObject* tpl = FallingHurdles[static_cast<size_t>(i)].get();
        if (!tpl) continue;
        ClearAway();
        const glm::vec3 at = transform().position() + glm::vec3(static_cast<float>(dx), 0.0f, static_cast<float>(dz));
        GameObject* copy = gameObject().scene().Instantiate(*tpl, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // Templates wait inactive in the scene; their copies fall for real.
        if (copy) {
            copy->SetActive(true);
            copies_.emplace_back(copy);
        }
        ++dropped_;
    }
}

}  // namespace rb::game
