#include "app/autopilot_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/prefs/prefs.h"
#include "engine/ui/ui_system.h"
#include "game/play/autopilot.h"
#include "game/play/level_manager.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/scenes/consent_scene.h"
#include "game/scenes/play_scene.h"
#include "game/state/game_state.h"

namespace rb::app {

namespace {

constexpr const char* kAutopilotObject = "Autopilot";

// The driver lives on its own object that survives scene loads, so "Restart" and "Next" keep it.
void SetAutopilot(Engine& engine, bool on) {
    GameObject* existing = nullptr;
    for (const auto& o : engine.persistentScene().objects())
        if (o->name() == kAutopilotObject && !o->IsPendingRemoval()) existing = o.get();
    if (on && !existing) {
        GameObject* g = engine.activeScene().CreateObject(kAutopilotObject);
        g->AddComponent<game::Autopilot>();
        engine.KeepAcrossLoads(*g);
    } else if (!on && existing) {
        existing->SetActive(false);  // hands the controls back now
        engine.Destroy(existing);
    }
}

double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

}  // namespace

void AddAutopilotStep(Engine& engine, RunnerHooks& hooks) {
    hooks.extra["autopilot"] = [&engine](const Step& s) -> std::string {
        const std::string& how = s.args[0];
        if (how != "on" && how != "off") return "autopilot takes on or off, not " + how;
        SetAutopilot(engine, how == "on");
        return "";
    };
}

int RunAutopilot(Engine& engine, const Options& opt, std::ostream& out, const std::function<bool()>& frame) {
    using game::KeysFor;
    // The choice a player makes in the menus, and the defaults the menus write on a first start.
    for (int m = 1; m <= 4; ++m)
        if (!Prefs::HasKey(KeysFor(m).unlockCounter)) Prefs::SetInt(KeysFor(m).unlockCounter, 1);
    if (!Prefs::HasKey(game::kGameCoinsKey)) Prefs::SetInt(game::kGameCoinsKey, game::kStartingCoins);
    const int truck = opt.truck >= 0 ? opt.truck : std::max(0, Prefs::GetInt(game::kCarKey));
    Prefs::SetInt(game::kModeKey, opt.mode);
    Prefs::SetInt(KeysFor(opt.mode).levelChoice, opt.level);
    Prefs::SetInt(game::kCarKey, truck);
    game::ProcessState::PickupNo = truck;
    // A truck named on the command line is a tool's choice: it drives even if the player never bought it.
    game::ProcessState::PickupNoFromCommandLine = opt.truck >= 0;

    game::StartServicesWithoutGate(engine);
    engine.StartScene(engine.SceneIndexOf("PlayScene"));
    SetAutopilot(engine, true);

    const double startGame = engine.time().time;
    const double startReal = engine.time().realtimeSinceStartup;
    const auto wallStart = std::chrono::steady_clock::now();
    // A level ends by 259 game seconds at the latest; past that plus the outcome sequence, something
    // is wrong and the run reports it as still running.
    constexpr double kGameLimit = 275.0;
    constexpr double kRealLimit = 600.0;
    std::string outcome = "running";
    std::string error;
    while (true) {
        if (engine.Find("LevelDataError")) {
            outcome = "error";
            error = game::PlayDataErrorOf(engine.activeScene());
            break;
        }
        auto* h = engine.FindObjectOfType<game::PickUpTruckPlayHandler>();
        if (h && h->LevelComplete && h->LevelComplete->activeInHierarchy()) {
            outcome = "complete";
            break;
        }
        if (h && h->LevelFailed && h->LevelFailed->activeInHierarchy()) {
            outcome = "failed";
            break;
        }
        if (engine.time().time - startGame > kGameLimit || engine.time().realtimeSinceStartup - startReal > kRealLimit) break;
        if (engine.quitRequested()) break;
        // A player closes the ad that the level's end shows, as soon as it can be closed.
        if (GameObject* close = engine.Find("AdClose"); close && close->activeInHierarchy())
            engine.System<UiSystem>().Click("AdClose");
        if (frame) {
            if (!frame()) break;
        } else {
            engine.Frame();
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    auto* h = engine.FindObjectOfType<game::PickUpTruckPlayHandler>();
    auto* lm = engine.FindObjectOfType<game::levelManager>();
    const int code = outcome == "complete" ? 0 : outcome == "error" ? 2 : 1;
    nlohmann::json j;
    j["outcome"] = outcome;
    j["mode"] = opt.mode;
    j["level"] = opt.level;
    j["truck"] = game::ProcessState::PickupNo;
    j["coins"] = game::PickupTruckplayerController::TotalCollectCoins;
    j["reward"] = outcome == "complete" && h ? h->TotalLevelCoins : 0;
    j["checkpoints"] = {lm ? lm->Counter : 0, lm ? static_cast<int>(lm->LevelsCheckPoint.size()) : 0};
    j["game_seconds"] = Round3(engine.time().time - startGame);
    j["real_seconds"] = Round3(engine.time().realtimeSinceStartup - startReal);
    j["wall_seconds"] = std::round(wall * 1e6) / 1e6;  // a level takes tens of milliseconds: microseconds
    j["exit"] = code;
    if (!error.empty()) {
        j["error"] = error;
        std::fprintf(stderr, "ridgeback: %s\n", error.c_str());
    }
    out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out.flush();
    return code;
}

}  // namespace rb::app
