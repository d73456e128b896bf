#include "game/play/instantiate_ring_hurdles.h"

#include "engine/core/engine.h"

namespace rb::game {

void InstantiateRingHurdles::Start() { StartRoutine(Drop()); }

Routine InstantiateRingHurdles::Drop() {
    while (true) {
        co_await WaitForSeconds{Random::Range(3.0f, 10.0f)};
        // A dropper without templates is a scene error; it then simply drops nothing.
        if (FallingHurdles.empty()) continue;
        const int i = Random::Range(0, static_cast<int>(FallingHurdles.size()));
        const int dx = Random::Range(-5, 5);
        const int dz = Random::Range(-5, 5);
        const GameObject* tpl = FallingHurdles[static_cast<size_t>(i)].get();
        if (!tpl) continue;
        const glm::vec3 at = transform().position() + glm::vec3(static_cast<float>(dx), 0.0f, static_cast<float>(dz));
        GameObject* copy = gameObject().scene().Instantiate(*tpl, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // Templates wait inactive in the scene; their copies fall for real.
        if (copy) copy->SetActive(true);
        ++dropped_;
    }
}

}  // namespace rb::game
