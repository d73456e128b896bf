#include "app/game_app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/analytics_command.h"
#include "app/validate_content.h"
#include "app/replay_command.h"
#include "engine/replay/replay.h"
#include "app/app_settings.h"
#include "app/placeholder_scenes.h"
#include "app/runner.h"
#include "app/save_problem_notice.h"
#include "app/window_keeper.h"
#include "app/script.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/wav_file.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "app/display.h"
#include "engine/render/renderer.h"
#include "engine/vehicle/driving_input_bridge.h"
#include "engine/prefs/prefs.h"
// services (consent scene, stand-in SDKs): see the marked block in RunGame
#include "engine/core/settings.h"
#include "engine/platform/data_folder_lock.h"
#include "engine/platform/platform.h"
#include "engine/sdk/analytics/analytics.h"
#include "engine/sdk/stand_ins.h"
#include "game/crosspromo/cp_manager.h"
#include "game/scenes/consent_scene.h"
#include "game/services/service_hooks.h"
// menu: "MainScene", see the marked block in RunGame
#include "game/scenes/main_scene.h"
#include "engine/render/ui_pass.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/ui_system.h"
// play: "PlayScene" and the autopilot, see the marked block in RunGame
#include "app/autopilot_run.h"
#include "game/play/replay_view.h"
#include "game/play/run_recorder.h"
#include "game/scenes/play_scene.h"
#include "game/scenes/truck_data.h"
#include "game/state/game_state.h"
#include "game/state/key_binding_prefs.h"
#include "game/state/volume_prefs.h"

namespace rb::app {

namespace {

bool ReadFile(const std::string& path, std::string& out, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        why = path + " is a folder, not a script";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    if (out.size() > (16u << 20)) {
        why = path + " is too large for a script";
        return false;
    }
    return true;
}

// A folder of the system's temporary ones for one run of the game, removed with everything in it
// when the run ends.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    bool Make() {
        std::error_code ec;
        std::string t = (std::filesystem::temp_directory_path(ec) / "ridgeback-replay-XXXXXX").string();
        if (ec || !::mkdtemp(t.data())) return false;
        path_ = t;
        return true;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

RunnerHooks MakeHooks(Engine& engine) {
    RunnerHooks h;
    h.key = [&engine](const std::string& key, bool down) { engine.System<InputSystem>().SetKey(key, down); };
    h.click = [&engine](const std::string& n) { return engine.System<UiSystem>().Click(n); };
    h.press = [&engine](const std::string& n) { return engine.System<UiSystem>().Press(n); };
    h.release = [&engine](const std::string& n) { return engine.System<UiSystem>().Release(n); };
    h.slide = [&engine](const std::string& n, float v) { return engine.System<UiSystem>().Slide(n, v); };
    h.getText = [&engine](const std::string& n, std::string& t) { return engine.System<UiSystem>().GetText(n, t); };
    return h;
}

}  // namespace

int RunGame(const Options& opt) {
    // ---- services: `ridgeback analytics` only reads the log, so it runs before any folder is made.
    if (opt.command == "analytics") return RunAnalyticsCommand(opt);
    // ---- content: `ridgeback validate-content` checks the data files and writes nothing.
    if (opt.command == "validate-content") return RunValidateContent(opt, std::cout);
    // ---- replays: `verify-replay FILE` and `--replay FILE` drive a recorded run again on a store of its own.
    if (opt.command == "verify-replay") return RunVerifyReplay(opt, std::cout);
    // `--replay FILE` opens the run's level with the replay view on it, in a folder of its own: the
    // player's store, best runs and analytics stay as they are.
    Replay watched;
    struct ForgetWatched {
        ~ForgetWatched() { game::ReplayView::watchOnStart = nullptr; }
    } forgetWatched;
    ScratchFolder scratch;
    if (!opt.replay.empty()) {
        ReplayLoad l = ReadReplayFile(opt.replay);
        if (!l.ok()) {
            std::fprintf(stderr, "ridgeback: --replay: %s: %s\n", opt.replay.c_str(), l.why.c_str());
            return 1;
        }
        if (l.replay.header.gameVersion != ReplayPlace::GameVersion())
            std::fprintf(stderr, "ridgeback: --replay: %s was recorded by ridgeback %s; it plays as recorded\n",
                         opt.replay.c_str(), l.replay.header.gameVersion.c_str());
        watched = std::move(l.replay);
        if (!scratch.Make()) {
            std::fprintf(stderr, "ridgeback: --replay: cannot make a scratch folder\n");
            return 2;
        }
    }
    // ---- play: a truck named on the command line must be one of the list (a list that cannot be read
    // is the play scene's to report).
    if (opt.truck >= 0) {
        const game::TruckList list = game::LoadTrucks();
        if (list.ok() && opt.truck >= static_cast<int>(list.trucks.size())) {
            std::fprintf(stderr, "ridgeback: --truck %d is not in the truck list: the trucks are 0 to %zu\n", opt.truck,
                         list.trucks.size() - 1);
            return 2;
        }
    }

    // Data folder and the preference store.
    const std::filesystem::path dataDir = !opt.replay.empty() ? scratch.path()
                                          : opt.dataDir.empty()  ? DefaultDataDir()
                                                                 : std::filesystem::path(opt.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir)) {
        std::fprintf(stderr, "ridgeback: cannot use the data folder %s: %s\n", dataDir.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 2;
    }
    // One game per data folder, taken before anything in it is read or written: a second game would
    // write values from its stale copy of the store over the first one's progress.
    DataFolderLock::Attempt folder = DataFolderLock::Acquire(dataDir);
    if (folder.status == DataFolderLock::Status::Busy) {
        const std::string holder = folder.holder > 0 ? " (process " + std::to_string(folder.holder) + ")" : "";
        std::fprintf(stderr,
                     "ridgeback: the game is already running with the data folder %s%s; close it first, or "
                     "choose another folder with --data-dir\n",
                     dataDir.c_str(), holder.c_str());
        return 2;
    }
    std::string storeError, storeProblem;
    std::unique_ptr<PrefStore> store = PrefStore::Open(dataDir, &storeError, &storeProblem);
    if (!store) {
        std::fprintf(stderr, "ridgeback: %s; progress made now will not be kept\n", storeError.c_str());
        store = PrefStore::InMemory(storeProblem);
    }
    Prefs::Use(store.get());

    // Read and check the script before anything runs.
    std::vector<Step> steps;
    int parseLine = 0;
    std::string parseError;
    if (!opt.script.empty()) {
        std::string text, why;
        if (!ReadFile(opt.script, text, why)) {
            std::fprintf(stderr, "ridgeback: %s\n", why.c_str());
            return 2;
        }
        ParseResult parsed = ParseScript(text);
        steps = std::move(parsed.steps);
        parseLine = parsed.errorLine;
        parseError = parsed.error;
    }


    EngineConfig cfg;
    // Headless and offscreen runs (tests, screenshots) keep the simulated clock, so they repeat exactly;
    // the window runs on the real one.
    const bool windowed = !opt.headless && !opt.offscreen;
    if (windowed) cfg.clock = std::make_unique<SteadyClock>();
    else cfg.clock = std::make_unique<SimulatedClock>(opt.fps);
    cfg.seed = opt.seed.value_or(opt.headless ? 1 : static_cast<uint64_t>(std::time(nullptr)));
    // Every level run records; the best finished run of each level is kept in the data folder.
    ReplayPlace::SetDataDir(dataDir);
    ReplayPlace::SetSeed(cfg.seed);
    if (!opt.replay.empty()) {
        // What the menus would have stored for the run's level and truck; nothing is kept, no ghost.
        ReplayPlace::SetDataDir({});
        const ReplayHeader& h = watched.header;
        for (int m = 1; m <= 4; ++m) Prefs::SetInt(game::KeysFor(m).unlockCounter, 10);
        Prefs::SetInt(game::kModeKey, h.mode);
        Prefs::SetInt(game::KeysFor(h.mode).levelChoice, h.level);
        Prefs::SetInt(game::kCarKey, h.truck);
        game::ProcessState::PickupNo = h.truck;
        game::ProcessState::PickupNoFromCommandLine = true;
        game::ReplayView::watchOnStart = &watched;
    }
    Engine engine(std::move(cfg));
    // The player's own keys hold from the first frame, whichever scene the run starts in.
    engine.System<InputSystem>().bindings() = game::LoadKeyBindings();
    // And their effects volume (the music's own is set where the music player is made).
    engine.System<AudioSystem>().SetBusVolume(AudioBus::Effects, game::StoredVolumes::Effects());
    engine.System<DrivingInputBridge>();
    // The window as the player left it (after the input system: the keeper reads F11 each frame).
    const StoredWindow stored = StoredWindow::Load();
    engine.System<WindowKeeper>().Begin(stored);
    engine.System<Platform>().SetFullscreen(stored.fullscreen);  // after the input system: reads this frame's keys
    engine.System<UiSystem>();
    SaveProblemNotice::Create(engine);
    RegisterPlaceholderScenes(engine);

    // The window, or the offscreen surface, with the renderer, sound and input devices.
    std::unique_ptr<Display> runtime;
    if (!opt.headless) {
        RuntimeDesc desc;
        desc.mode = windowed ? DisplayMode::Windowed : DisplayMode::Offscreen;
        // Offscreen pictures keep the size tests and screenshots count on.
        desc.window.width = windowed ? stored.size.x : 1280;
        desc.window.height = windowed ? stored.size.y : 720;
        desc.window.fullscreen = windowed && stored.fullscreen;
        desc.sound = opt.audioOut.empty();  // a recording takes the place of the device
        std::string why;
        runtime = Display::Start(engine, desc, &why);
        if (!runtime) {
            std::fprintf(stderr, "ridgeback: cannot open the %s: %s%s\n", windowed ? "window" : "offscreen surface",
                         why.c_str(), windowed ? " (try --headless or --offscreen)" : "");
            return 2;
        }
        // A window keeps its 60 frames a second on a slow or busy machine by drawing the 3D picture
        // a little smaller for a while; offscreen pictures stay exactly as the quality draws them.
        if (windowed) engine.System<Renderer>().SetDynamicResolution(true, 1.0 / 60.0);
    }
    // The sound: the player's buses scaled for this run, and the mix recorded into a file, in step
    // with the simulated clock, when asked.
    {
        AudioSystem& audio = engine.System<AudioSystem>();
        audio.SetBusScale(AudioBus::Music, static_cast<float>(Settings::GetNumber("audio.music")));
        audio.SetBusScale(AudioBus::Effects, static_cast<float>(Settings::GetNumber("audio.effects")));
        if (!opt.audioOut.empty()) {
            std::string why;
            auto recorder = RecordingMixer::Open(opt.audioOut, &why);
            if (!recorder) {
                std::fprintf(stderr, "ridgeback: --audio-out: %s\n", why.c_str());
                return 2;
            }
            audio.SetMixer(std::move(recorder));
        }
    }
    // One frame: window events first, then the engine; a window is paced to about 60 frames a second.
    auto lastFrame = std::chrono::steady_clock::now();
    // With vsync the swap itself waits for the display, and sleeping as well would miss every other
    // refresh; the short floor only keeps a hidden window (whose swaps may not wait) from spinning.
    const bool vsync = windowed && runtime && runtime->vsync();
    const auto framePace = std::chrono::microseconds(vsync ? 4000 : 16667);
    std::function<bool()> frame = [&engine, &runtime, windowed, &lastFrame, framePace] {
        if (runtime && !runtime->PumpEvents()) return false;
        engine.Frame();
        if (windowed) {
            const auto next = lastFrame + framePace;
            const auto now = std::chrono::steady_clock::now();
            if (now < next) std::this_thread::sleep_until(next);
            lastFrame = std::max(now, next);
        }
        return !engine.quitRequested();
    };

    int first = 0;
    if (!opt.replay.empty()) first = engine.SceneIndexOf("PlayScene");
    if (!opt.startScene.empty()) {
        first = engine.SceneIndexOf(opt.startScene);
        if (first < 0) {
            std::fprintf(stderr, "ridgeback: no scene '%s'\n", opt.startScene.c_str());
            return 2;
        }
    }
    // ---- services: consent scene, stand-in SDKs, crash reporter, `ads` and `network` steps --------
    // The consent scene takes build index 0. The stand-ins (and the platform the ad manager uses) are
    // made before the first frame. Errors that behaviours threw go to the crash reporter as non-fatal.
    // A start in a later scene makes the consent scene's survivors first, ads started as NotRequired.
    engine.RegisterScene(0, "ConsentScene", game::BuildConsentScene);
    sdk::AnalyticsService::SetDataDir(dataDir);
    engine.SetErrorHandler([](const std::string& where, const std::string& what) {
        std::fprintf(stderr, "error in %s: %s\n", where.c_str(), what.c_str());
        sdk::CrashReporter::RecordNonFatal(where, what);
    });
    engine.System<Platform>();
    sdk::StandIns::Get();
    game::ServiceHooks::InitializeCrossPromotion = [] { CPManager::Instance().InitializeCrossPromotion(); };
    std::function<void()> startScene = [&engine, first, &watched, &opt] {
        if (first != 0) game::StartServicesWithoutGate(engine);
        // A watched run's level is built from where the game stood when it was driven (its hurdles,
        // its cross-promotion pictures).
        if (!opt.replay.empty()) game::RunRecorder::driveAgain = &watched;
        engine.StartScene(first);
        game::RunRecorder::driveAgain = nullptr;
    };
    RunnerHooks hooks = MakeHooks(engine);
    hooks.extra["ads"] = [](const Step& s) {
        const std::string& how = s.args[0];  // fill, nofill or failshow (checked by the parser)
        std::string why = Settings::Set("ads.fill", how == "nofill" ? "0" : "1");
        if (why.empty()) why = Settings::Set("ads.failshow", how == "failshow" ? "1" : "0");
        return why;
    };
    hooks.extra["network"] = [](const Step& s) { return Settings::Set("net.reachable", s.args[0] == "up" ? "1" : "0"); };
    // ---- end of services ---------------------------------------------------------------------------
    // ---- menu: "MainScene" at build index 1 (main menu, garage, modes and levels, settings, music) --
    engine.RegisterScene(1, "MainScene", [](Scene& s) { game::BuildMainScene(s); });
    // ---- end of menu -------------------------------------------------------------------------------
    // ---- play: "PlayScene" at build index 2, the `autopilot` step and the --autopilot run -----------
    engine.RegisterScene(2, "PlayScene", [](Scene& s) { game::BuildPlayScene(s); });
    AddAutopilotStep(engine, hooks);
    if (opt.autopilot) return RunAutopilot(engine, opt, std::cout, frame);
    // ---- end of play -------------------------------------------------------------------------------

    hooks.frame = frame;
    hooks.extra["screenshot"] = [](const Step& s) {
        std::string why;
        if (Renderer::Current().Screenshot(s.args[0], &why)) return std::string();
        return "screenshot " + s.args[0] + ": " + why + " (pictures need --offscreen or a window)";
    };
    // Headless too: the check reads the UI's rectangles and measures text with the fonts, no pixels.
    hooks.extra["check-layout"] = [&engine](const Step&) {
        const LayoutReport r = CheckLayout(engine.System<UiSystem>(), MeasureUiText);
        std::cout << "check-layout: " << r.texts << " texts, " << r.controls << " controls\n";
        std::string why;
        for (const std::string& p : r.problems) why += (why.empty() ? "" : "; ") + p;
        return why;
    };
    if (!opt.script.empty()) {
        ScriptRunner runner(engine, std::move(hooks), std::cout);
        if (parseLine) return runner.ReportParseError(parseLine, parseError);
        return runner.Run(steps, startScene);
    }
    startScene();
    while (frame()) {
    }
    return 0;
}

}  // namespace rb::app
