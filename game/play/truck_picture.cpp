#include "game/play/truck_picture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"

namespace rb::game {

namespace {
bool Within(const Transform& t, const std::vector<Ref<GameObject>>& parts) {
    for (const Transform* at = &t; at; at = at->parent())
        for (const Ref<GameObject>& p : parts)
            if (p.get() == &at->gameObject()) return true;
    return false;
}
}  // namespace

void TruckPicture::Build(GameObject& root, GameObject& truck, std::shared_ptr<Material> material,
                         const std::vector<Ref<GameObject>>& leaveOut) {
    root_ = &root;
    Scene& scene = root.scene();
    const glm::mat4 toTruck = truck.transform().worldToLocalMatrix();
    for (MeshRenderer* r : truck.GetComponentsInChildren<MeshRenderer>(false)) {
        if (!r->enabled || !r->mesh() || Within(r->transform(), leaveOut)) continue;
        const glm::mat4 local = toTruck * r->transform().localToWorldMatrix();
        GameObject* part = scene.CreateObject(root.name() + "Part", &root.transform());
        part->transform().SetLocalPosition(glm::vec3(local[3]));
        const glm::vec3 sx(local[0]), sy(local[1]), sz(local[2]);
        const glm::vec3 scale(glm::length(sx), glm::length(sy), glm::length(sz));
        part->transform().SetLocalScale(scale);
        part->transform().SetLocalRotation(glm::quat_cast(glm::mat3(sx / scale.x, sy / scale.y, sz / scale.z)));
        MeshRenderer* mr;
        if (material) {
            mr = part->AddComponent<MeshRenderer>(r->mesh(), material);
            mr->castShadows = false;
            mr->receiveShadows = false;
        } else {
            mr = part->AddComponent<MeshRenderer>(r->mesh(), r->sharedMaterial());
            mr->SetSharedMaterials(r->sharedMaterials());
            mr->castShadows = r->castShadows;
            mr->receiveShadows = r->receiveShadows;
        }
    }
}

void TruckPicture::Pose(const Replay& run, double step) {
    GameObject* root = root_.get();
    const size_t n = run.steps.size();
    if (!root || n == 0) return;
    const double at = std::clamp(std::isfinite(step) ? step : 0.0, 0.0, static_cast<double>(n - 1));
    const size_t i = static_cast<size_t>(at);
    const size_t j = std::min(i + 1, n - 1);
    const float f = static_cast<float>(at - static_cast<double>(i));
    const ReplayStep& a = run.steps[i];
    const ReplayStep& b = run.steps[j];
    root->transform().SetPosition(glm::mix(a.position, b.position, f));
    root->transform().SetRotation(glm::slerp(a.rotation, b.rotation, f));
}

}  // namespace rb::game
