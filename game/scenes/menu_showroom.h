#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "game/scenes/truck_data.h"

namespace rb {
class Material;
}

namespace rb::game {

// The 3D part of the main menu: camera, sun, sky, the showroom stand with one model per truck (in
// the trucks' order, all hidden except truck 4, which the garage hides with its first selection),
// their headlights, the selection effect and the rain.
struct MenuShowroom {
    std::vector<GameObject*> trucks;
    std::vector<GameObject*> headlights;
    GameObject* effect = nullptr;
    GameObject* rain = nullptr;
    GameObject* sun = nullptr;
    std::shared_ptr<Material> skyDay;
    std::shared_ptr<Material> skyNight;
};

MenuShowroom BuildMenuShowroom(Scene& scene, const std::vector<TruckData>& trucks, const glm::vec4& dayAmbient);

}  // namespace rb::game
