#include "game/play/level_manager.h"

#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "game/play/pick_up_truck_play_handler.h"

namespace rb::game {

void levelManager::Start() {
    _pickUpTruckPlayHandler = Engine::Current().FindObjectOfType<PickUpTruckPlayHandler>();
}

GameObject* levelManager::CurrentCheckPoint() const {
    if (Counter < 0 || Counter >= static_cast<int>(LevelsCheckPoint.size())) return nullptr;
    return LevelsCheckPoint[static_cast<size_t>(Counter)].get();
}

bool levelManager::FinishIsOpen() const {
    const BoxCollider* box = FinishVolume ? FinishVolume->GetComponent<BoxCollider>() : nullptr;
    return box && box->enabled() && FinishVolume->activeInHierarchy();
}

void levelManager::Update() {
    if (!_pickUpTruckPlayHandler) return;
    GameObject* next = CurrentCheckPoint();
    // Past the last checkpoint the way goes on to the finish, once it has opened.
    if (!next && FinishIsOpen()) next = FinishVolume.get();
    if (!next) return;
    const auto& arrows = _pickUpTruckPlayHandler->DirectionalArrows;
    const int t = Prefs::GetInt(kCarKey);
    if (t < 0 || t >= static_cast<int>(arrows.size()) || !arrows[static_cast<size_t>(t)]) return;
    Transform& arrow = arrows[static_cast<size_t>(t)]->transform();
    // Straight above or below the arrow the direction has no heading; keep the last one then.
    const glm::vec3 to = next->transform().position() - arrow.position();
    if (glm::length(glm::vec3(to.x, 0.0f, to.z)) > 1e-4f) arrow.LookAt(next->transform().position(), glm::vec3(0, 1, 0));
}

void levelManager::CheckPointCounter() {
    if (Counter >= static_cast<int>(LevelsCheckPoint.size())) return;
    if (GameObject* cp = LevelsCheckPoint[static_cast<size_t>(Counter)].get()) {
        cp->SetActive(false);
        Engine::Current().Destroy(cp);
    }
    ++Counter;
    if (GameObject* next = CurrentCheckPoint()) next->SetActive(true);
    // The last checkpoint has become the current one: the volume that opens the finish comes on with it.
    if (Counter == static_cast<int>(LevelsCheckPoint.size()) - 1 && OnFinishVolume) OnFinishVolume->SetActive(true);
}

}  // namespace rb::game
