#include "bench/game/play_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RB_HAVE_CALLGRIND 1
#endif

#include "app/app_settings.h"
#include "app/placeholder_scenes.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "engine/sdk/analytics/analytics.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/driving_input_bridge.h"
#include "game/crosspromo/cp_manager.h"
#include "game/play/autopilot.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/scenes/consent_scene.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/play_scene.h"
#include "game/services/service_hooks.h"
#include "game/state/game_state.h"

namespace rb::bench {

void ToggleInstructionCount() {
#ifdef RB_HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

bool UnderCallgrind() {
#ifdef RB_HAVE_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The session whose frames the markers below time (one at a time).
struct Marks {
    FrameSplit* split = nullptr;
    bool count = false;
    Clock::time_point physicsStart, renderStart;
} g_marks;

// First and last of a scene's systems: what runs between their PhysicsStep calls is the physics step.
struct PhysicsStart : SceneSystem {
    explicit PhysicsStart(Scene&) {}
    void PhysicsStep(double) override {
        if (g_marks.count) ToggleInstructionCount();
        g_marks.physicsStart = Clock::now();
    }
};
struct PhysicsEnd : SceneSystem {
    explicit PhysicsEnd(Scene&) {}
    void PhysicsStep(double) override {
        if (!g_marks.split) return;
        g_marks.split->physicsSeconds += Seconds(g_marks.physicsStart, Clock::now());
        ++g_marks.split->physicsSteps;
        if (g_marks.count) ToggleInstructionCount();
    }
};
// Made just before and after the renderer, so their OnRender calls bracket its own.
struct RenderStart : EngineSystem {
    void OnRender() override {
        if (g_marks.count) ToggleInstructionCount();
        g_marks.renderStart = Clock::now();
    }
};
struct RenderEnd : EngineSystem {
    void OnRender() override {
        if (!g_marks.split) return;
        g_marks.split->renderSeconds += Seconds(g_marks.renderStart, Clock::now());
        if (g_marks.count) ToggleInstructionCount();
    }
};

// On tmpfs when there is one, as the level-run scripts do: a durable preference write on a disk
// costs a sync (milliseconds here), which would be this machine's disk and not the game.
std::filesystem::path MakeDataDir() {
    std::error_code ec;
    const std::filesystem::path root = access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                     : std::filesystem::temp_directory_path(ec);
    std::string dir = (root / "rb-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return {};
    return dir;
}

std::filesystem::path g_dataDir;

}  // namespace

PlaySession::PlaySession(const SessionOptions& opt) {
    // What RunGame does before the first frame, in the same order.
    static const bool defined = [] {
        app::DefineSettings(app::AssetsDir());
        return true;
    }();
    (void)defined;
    std::error_code ec;
    if (!g_dataDir.empty()) std::filesystem::remove_all(g_dataDir, ec);
    g_dataDir = MakeDataDir();
    if (g_dataDir.empty()) {
        error_ = "cannot make a data folder";
        return;
    }
    store_ = PrefStore::Open(g_dataDir, &error_);
    if (!store_) return;
    Prefs::Use(store_.get());
    game::ProcessState::Reset();
    game::ProcessState::WhichWeather = opt.weather;

    EngineConfig cfg;
    cfg.clock = std::make_unique<SimulatedClock>(60.0);
    cfg.seed = 1;
    engine_ = std::make_unique<Engine>(std::move(cfg));
    Engine& engine = *engine_;
    g_marks = Marks{&split_, false, {}, {}};
    engine.persistentScene().System<PhysicsStart>();
    engine.System<InputSystem>();
    engine.System<DrivingInputBridge>();
    engine.System<UiSystem>();
    engine.System<RenderStart>();
    engine.System<Renderer>();
    engine.System<RenderEnd>();
    app::RegisterPlaceholderScenes(engine);
    if (opt.pictured && !opt.offscreen) engine.System<Renderer>().SetBackend(CreatePretendBackend());
    if (opt.offscreen) {
        RuntimeDesc desc;
        desc.mode = DisplayMode::Offscreen;
        desc.window.width = opt.width;
        desc.window.height = opt.height;
        runtime_ = SdlRuntime::Start(engine, desc, &error_);
        if (!runtime_) {
            error_ = "no offscreen surface: " + error_;
            return;
        }
    }
    engine.RegisterScene(0, "ConsentScene", game::BuildConsentScene);
    sdk::AnalyticsService::SetDataDir(g_dataDir);
    engine.SetErrorHandler([](const std::string& where, const std::string& what) {
        std::fprintf(stderr, "error in %s: %s\n", where.c_str(), what.c_str());
    });
    engine.System<Platform>();
    sdk::StandIns::Get();
    game::ServiceHooks::InitializeCrossPromotion = [] { CPManager::Instance().InitializeCrossPromotion(); };
    engine.RegisterScene(1, "MainScene", [](Scene& s) { game::BuildMainScene(s); });
    engine.RegisterScene(2, "PlayScene", [](Scene& s) {
        s.System<PhysicsStart>();
        game::BuildPlayScene(s);
        s.System<PhysicsWorld>();  // made here if the builder did not, so it steps before the end mark
        s.System<PhysicsEnd>();
    });

    // What RunAutopilot does: the menus' choice and defaults, then the level with its driver.
    using game::KeysFor;
    for (int m = 1; m <= 4; ++m)
        if (!Prefs::HasKey(KeysFor(m).unlockCounter)) Prefs::SetInt(KeysFor(m).unlockCounter, 1);
    if (!Prefs::HasKey(game::kGameCoinsKey)) Prefs::SetInt(game::kGameCoinsKey, game::kStartingCoins);
    Prefs::SetInt(game::kModeKey, opt.mode);
    Prefs::SetInt(KeysFor(opt.mode).levelChoice, opt.level);
    Prefs::SetInt(game::kCarKey, opt.truck);
    game::ProcessState::PickupNo = opt.truck;
    game::ProcessState::PickupNoFromCommandLine = true;  // the session's truck drives, owned or not
    game::StartServicesWithoutGate(engine);
    engine.persistentScene().System<PhysicsEnd>();
    engine.StartScene(engine.SceneIndexOf("PlayScene"));
    if (engine.Find("LevelDataError")) {
        error_ = "the level did not load: " + game::PlayDataErrorOf(engine.activeScene());
        return;
    }
    if (opt.autopilot) {
        GameObject* g = engine.activeScene().CreateObject("Autopilot");
        g->AddComponent<game::Autopilot>();
        engine.KeepAcrossLoads(*g);
    }
}

PlaySession::~PlaySession() {
    g_marks = Marks{};
    runtime_.reset();
    engine_.reset();
    Prefs::Use(nullptr);
    store_.reset();
    std::error_code ec;
    if (!g_dataDir.empty()) std::filesystem::remove_all(g_dataDir, ec);
    g_dataDir.clear();
}

void PlaySession::Frame() {
    if (runtime_) runtime_->PumpEvents();
    g_marks.split = &split_;
    g_marks.count = countInstructions_;
    if (countInstructions_) ToggleInstructionCount();
    const auto t0 = Clock::now();
    engine_->Frame();
    split_.frameSeconds += Seconds(t0, Clock::now());
    if (countInstructions_) ToggleInstructionCount();
    ++split_.frames;
    // The end of a level shows an interstitial; a player closes it as soon as it can be closed.
    if (GameObject* close = engine_->Find("AdClose"); close && close->activeInHierarchy())
        engine_->System<UiSystem>().Click("AdClose");
}

bool PlaySession::LevelOver() {
    if (!error_.empty()) return true;
    auto* h = engine_->FindObjectOfType<game::PickUpTruckPlayHandler>();
    if (!h) return true;
    return (h->LevelComplete && h->LevelComplete->activeInHierarchy()) || (h->LevelFailed && h->LevelFailed->activeInHierarchy());
}

}  // namespace rb::bench
