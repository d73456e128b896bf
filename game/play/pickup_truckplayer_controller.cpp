#include "game/play/pickup_truckplayer_controller.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "game/play/auto_move_and_rotate.h"
#include "game/play/level_manager.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "engine/render/mesh_renderer.h"
#include "game/play/truck/shoot_3d_manager.h"
#include "game/state/game_state.h"

namespace rb::game {

namespace {
const char* const kFinishOpenMessage = "<COLOR=orange> FINISH LINE OPEN </COLOR>";

// The level a stored number stands for. Menus only store 1 to 10, but a level list may be shorter
// (or a stored value damaged): the nearest level there is gets built instead of none.
int ClampLevel(int n, size_t count) {
    if (count == 0) return 0;
    return std::clamp(n, 1, static_cast<int>(count));
}

void PlaceAt(Transform& t, const StartPoint& p) {
    t.SetPosition(p.position);
    t.SetRotation(p.rotation);
}
}  // namespace

void PickupTruckplayerController::Start() {
    if (shoot3dManager) shoot3dManager->SetActive(true);
    _pickUpTruckPlayHandler = Engine::Current().FindObjectOfType<PickUpTruckPlayHandler>();
    Time::SetTimeScale(1.0);
    if (LevelFailed) LevelFailed->SetActive(false);
    TotalCollectCoins = 0;

    const int mode = Prefs::GetInt(kModeKey);
    PickUpTruckPlayHandler* play = _pickUpTruckPlayHandler.get();
    if ((mode == 1 || mode == 2) && play && play->TerrainEnvironment) {
        const GameObject& tpl = *play->TerrainEnvironment;
        GameObject* copy = gameObject().scene().Instantiate(tpl, tpl.transform().position(), tpl.transform().rotation());
        // The template waits inactive; its copy is the ground the level stands on.
        if (copy) copy->SetActive(true);
    }
    if (mode == 4 && play && play->ParkingEnv) play->ParkingEnv->SetActive(true);

    GameObject* level = nullptr;
    if (const Choice c = ChoiceFor(mode); c.number != 0) {
        builtLevel_ = c.number;
        const size_t i = static_cast<size_t>(c.number - 1);
        PlaceAt(transform(), (*c.starts)[c.firstStartOnly ? 0 : i]);
        level = (*c.levels)[i].get();
        if (level) level->SetActive(true);
    }
    LM = Engine::Current().FindObjectOfType<levelManager>();
    if (level && LM)
        ShowMessage("CHECKPOINTS: <COLOR=orange> " + std::to_string(LM->LevelsCheckPoint.size()) + "</COLOR>");
}

// A mode's start points and level objects share their index: level N uses element N - 1 of both.
PickupTruckplayerController::Choice PickupTruckplayerController::ChoiceFor(int mode) const {
    Choice c;
    switch (mode) {
        case 1: c = {&PlayerStartingPositionTracks, &TrackLevels, false}; break;
        case 2: c = {&PlayerStartingPositionStunt, &StuntLevels, false}; break;
        case 3: c = {&PlayerStartingPositionSpline, &SplineRoadLevel, false}; break;
        case 4: c = {&PlayerStartingPosition_Parking, &Parking_Levels, true}; break;
        default: return c;
    }
    const size_t count = c.firstStartOnly ? (c.starts->empty() ? 0 : c.levels->size())
                                          : std::min(c.levels->size(), c.starts->size());
    c.number = ClampLevel(Prefs::GetInt(KeysFor(mode).levelChoice), count);
    return c;
}

GameObject* PickupTruckplayerController::LevelToBuild() const {
    const Choice c = ChoiceFor(Prefs::GetInt(kModeKey));
    return c.number == 0 ? nullptr : (*c.levels)[static_cast<size_t>(c.number - 1)].get();
}

void PickupTruckplayerController::ShowMessage(const std::string& text) {
    if (!CollectingThings_Text) return;
    CollectingThings_Text->SetActive(false);
    if (Text* t = CollectingThings_Text->GetComponent<Text>()) t->SetText(text);
    CollectingThings_Text->SetActive(true);
}

Routine PickupTruckplayerController::CheckPointCollectS() {
    if (CheckPointSound) CheckPointSound->SetActive(true);
    co_await WaitForSeconds{2.0};
    if (CheckPointSound) CheckPointSound->SetActive(false);
}

void PickupTruckplayerController::OnTriggerEnter(Collider& other) { OnVolumeEntered(other.gameObject()); }

void PickupTruckplayerController::OnVolumeEntered(GameObject& v) {
    PickUpTruckPlayHandler* play = _pickUpTruckPlayHandler.get();
    if (v.CompareTag("CheckPoint")) {
        v.SetActive(false);
        if (LM) LM->CheckPointCounter();
        StartRoutine(CheckPointCollectS());
        const size_t total = LM ? LM->LevelsCheckPoint.size() : 0;
        const int counter = LM ? LM->Counter : 0;
        // The volume that opens the finish sits in the last checkpoint and may be met in the same step,
        // before it: the news that the finish is open is the one that stays on screen.
        if (finishOpened_ && counter >= static_cast<int>(total)) ShowMessage(kFinishOpenMessage);
        else ShowMessage("CHECKPOINTS: <COLOR=orange>" + std::to_string(counter) + "</COLOR>/" + std::to_string(total));
        if (play && play->_shoot3DManager) play->_shoot3DManager->SetTime();
    }
    if (v.CompareTag("Finish")) {
        // Crossed while a failure is handled (the clock ran out in the same slow-down): no progress,
        // no reward, and the line stays live for the drive after a continue.
        if (play && play->OutcomeRunning()) return;
        if (play) {
            if (play->TCoins_Collect_Complete) play->TCoins_Collect_Complete->SetText(std::to_string(TotalCollectCoins));
            play->TotalLevelCoins = TotalCollectCoins + 1000;
        }
        ShowMessage("<COLOR=orange> FINISH </COLOR>");
        if (auto* box = v.GetComponent<BoxCollider>()) box->SetEnabled(false);
        // The run's clock stops at the line; its time is kept with the finish's progress.
        const int runMs = play ? play->RunMilliseconds() : -1;
        if (play) play->RunFinishMs = runMs;
        int previousBest = -1;
        if (IsValidMode(Prefs::GetInt(kModeKey)) && RecordLevelFinished(runMs, &previousBest) && play && play->NextButton)
            play->NextButton->SetActive(true);
        if (play) play->PreviousBestMs = previousBest;
        if (play) play->OnLvlCpmlt();
    } else if (v.CompareTag("Water")) {
        if (play && !(play->LevelComplete && play->LevelComplete->activeInHierarchy())) play->FailBy(FailCause::Water);
    } else if (v.name() == "OnFinish") {
        if (GameObject* finish = Engine::Current().FindWithTag("Finish")) {
            if (auto* box = finish->GetComponent<BoxCollider>()) box->SetEnabled(true);
            // The finish banner: the first renderer on the finish or below it.
            if (auto* banner = finish->GetComponentInChildren<MeshRenderer>(true)) banner->enabled = true;
        }
        // Its work is done: off, so driving through it again neither repeats the news nor counts.
        v.SetActive(false);
        finishOpened_ = true;
        ShowMessage(kFinishOpenMessage);
    } else if (v.CompareTag("Coin")) {
        if (auto* box = v.GetComponent<BoxCollider>()) box->SetEnabled(false);
        if (auto* mover = v.GetComponent<AutoMoveAndRotate>()) {
            mover->moveUnitsPerSecond.value = glm::vec3(0.0f, 0.0f, -10.0f);
            mover->rotateDegreesPerSecond.value = glm::vec3(0.0f, 0.0f, 600.0f);
            mover->Destroy_Object();
        }
        ShowMessage("COINS: <COLOR=orange> +50</COLOR>");
        if (CoinsPick_Sound)
            if (auto* src = CoinsPick_Sound->GetComponent<AudioSource>()) src->Play();
        TotalCollectCoins += 50;
        if (play && play->CollectCoinsInGame_Text) play->CollectCoinsInGame_Text->SetText(std::to_string(TotalCollectCoins));
    }
}

}  // namespace rb::game
