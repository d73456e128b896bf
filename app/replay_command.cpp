#include "app/replay_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/placeholder_scenes.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/replay/replay.h"
#include "engine/sdk/analytics/analytics.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/driving_input_bridge.h"
#include "game/crosspromo/cp_manager.h"
#include "game/play/autopilot.h"
#include "game/services/service_hooks.h"
#include "game/play/replay_driver.h"
#include "game/play/run_recorder.h"
#include "game/scenes/consent_scene.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/play_scene.h"
#include "game/state/game_state.h"

namespace rb::app {

namespace {

// The recorded run's real clock, frame by frame; past its end, 60 frames a second. It is a simulated
// clock to the rest of the engine: downloads and the stand-in services then complete on fixed
// frames, as they did in the headless run that recorded it, instead of whenever a thread finishes.
class ReplayClock : public SimulatedClock {
public:
    explicit ReplayClock(const Replay& r) : SimulatedClock(60.0), r_(r) {}
    void BeginFrame() override { ++frame_; }
    double Now() const override {
        if (frame_ == 0) return r_.header.startClock;
        const size_t n = r_.frames.size();
        if (frame_ <= n) return r_.frames[frame_ - 1].clock;
        const double last = n ? r_.frames[n - 1].clock : r_.header.startClock;
        return last + static_cast<double>(frame_ - n) / 60.0;
    }

private:
    const Replay& r_;
    size_t frame_ = 0;
};

// The time scale that turns this frame's real step into the game time it advanced by in the
// recording, to the last bit: the engine multiplies the two, so the quotient or one of its nearest
// neighbours does it.
double ScaleFor(const TimeState& t, double real, double wanted) {
    const double m = std::min(real, t.maximumDeltaTime);
    if (m <= 0.0) return t.timeScale;
    double s = wanted / m;
    for (int i = 0; i < 8 && m * s != wanted; ++i) s = std::nextafter(s, m * s < wanted ? INFINITY : -INFINITY);
    return s;
}

int Report(std::ostream& out, bool ok, const Replay* r, const std::string& reason, int64_t mismatchStep = -1) {
    nlohmann::json j;
    j["verified"] = ok;
    if (r) {
        const ReplayHeader& h = r->header;
        j["mode"] = h.mode;
        j["level"] = h.level;
        j["truck"] = h.truck;
        j["outcome"] = ReplayOutcomeName(h.outcome);
        j["time_ms"] = h.timeMs();
        j["steps"] = h.timeSteps;
        j["continued"] = h.continued;
        j["game_version"] = h.gameVersion;
    }
    if (!reason.empty()) j["reason"] = reason;
    if (mismatchStep >= 0) j["mismatch_step"] = mismatchStep;
    out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out.flush();
    return ok ? 0 : 1;
}

std::string Seconds(int64_t ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%03lld s", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
    return buf;
}

}  // namespace

int RunVerifyReplay(const Options& opt, std::ostream& out) {
    const std::string& file = opt.commandFile;
    const ReplayLoad load = ReadReplayFile(file);
    if (!load.ok()) {
        std::fprintf(stderr, "ridgeback: verify-replay: %s: %s\n", file.c_str(), load.why.c_str());
        return Report(out, false, nullptr, load.why);
    }
    const Replay& rec = load.replay;
    const ReplayHeader& h = rec.header;
    const std::string& here = ReplayPlace::GameVersion();
    if (h.gameVersion != here) {
        const std::string why = "recorded by ridgeback " + h.gameVersion + ", and this is " + here +
                                ": a time is proved only by the build that drove it (the file still plays as a ghost)";
        std::fprintf(stderr, "ridgeback: verify-replay: %s: %s\n", file.c_str(), why.c_str());
        return Report(out, false, &rec, why);
    }
    if (h.outcome == ReplayOutcome::Running) {
        const std::string why = "the run never ended: there is no outcome or time to prove";
        std::fprintf(stderr, "ridgeback: verify-replay: %s: %s\n", file.c_str(), why.c_str());
        return Report(out, false, &rec, why);
    }

    // A store of its own, in memory: the second drive leaves the player's progress alone, and it
    // starts as the menus would have left it for this level and truck.
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    Prefs::Use(store.get());
    for (int m = 1; m <= 4; ++m) Prefs::SetInt(game::KeysFor(m).unlockCounter, 10);
    Prefs::SetInt(game::kGameCoinsKey, game::kStartingCoins);
    Prefs::SetInt(game::kModeKey, h.mode);
    Prefs::SetInt(game::KeysFor(h.mode).levelChoice, h.level);
    Prefs::SetInt(game::kCarKey, h.truck);
    game::ProcessState::PickupNo = h.truck;
    game::ProcessState::PickupNoFromCommandLine = true;
    // Nothing is kept: no best run written, no ghost read; analytics and crash reports go to a
    // folder of their own that goes when the check is done.
    ReplayPlace::SetDataDir({});
    std::error_code ec;
    std::string scratchTemplate = (std::filesystem::temp_directory_path(ec) / "ridgeback-verify-XXXXXX").string();
    const char* scratch = ::mkdtemp(scratchTemplate.data());
    struct Cleanup {
        const char* dir;
        ~Cleanup() {
            std::error_code e;
            if (dir) std::filesystem::remove_all(dir, e);
        }
    } cleanup{scratch};
    sdk::AnalyticsService::SetDataDir(scratch ? std::filesystem::path(scratch) : std::filesystem::path());

    // Headless, whatever drew the run: what runs only when frames are drawn (the rig's visible parts,
    // the wheel marks, particles with their own generators) moves nothing physical and draws none of
    // the game's random numbers, so a run driven in a window or offscreen verifies here (tried on
    // offscreen autopilot runs of two modes and on one driven by keys, then the autopilot, with the
    // replay view watched after it).
    EngineConfig cfg;
    cfg.clock = std::make_unique<ReplayClock>(rec);
    cfg.seed = h.seed;
    Engine engine(std::move(cfg));
    engine.System<InputSystem>();
    engine.System<DrivingInputBridge>();
    engine.System<UiSystem>();
    RegisterPlaceholderScenes(engine);
    engine.RegisterScene(0, "ConsentScene", game::BuildConsentScene);
    engine.System<Platform>();
    sdk::StandIns::Get();
    // The cross-promotion feed loads as in the run: its pictures are picked with the game's random
    // numbers, so a run without it would draw different ones for the level's hurdles.
    game::ServiceHooks::InitializeCrossPromotion = [] { CPManager::Instance().InitializeCrossPromotion(); };
    engine.RegisterScene(1, "MainScene", [](Scene& s) { game::BuildMainScene(s); });
    engine.RegisterScene(2, "PlayScene", [](Scene& s) { game::BuildPlayScene(s); });
    game::StartServicesWithoutGate(engine);

    game::RunRecorder::driveAgain = &rec;
    engine.StartScene(2);
    game::RunRecorder::driveAgain = nullptr;
    if (engine.Find("LevelDataError")) {
        const std::string why = "the level cannot be built: " + game::PlayDataErrorOf(engine.activeScene());
        std::fprintf(stderr, "ridgeback: verify-replay: %s\n", why.c_str());
        return Report(out, false, &rec, why);
    }
    // The autopilot looks ahead as it did (its rays touch the physics world's bookkeeping); the
    // driver, made after it, then hands the truck the recorded controls in place of its own.
    if (h.autopilot) {
        GameObject* pilot = engine.activeScene().CreateObject("Autopilot");
        pilot->AddComponent<game::Autopilot>();
        engine.KeepAcrossLoads(*pilot);
    }
    GameObject* driverObj = engine.activeScene().CreateObject("ReplayDriver");
    driverObj->AddComponent<game::ReplayDriver>()->run = &rec;
    engine.KeepAcrossLoads(*driverObj);

    for (size_t k = 0; k < rec.frames.size(); ++k) {
        const double prev = k ? rec.frames[k - 1].clock : h.startClock;
        const double real = std::max(0.0, rec.frames[k].clock - prev);
        Time::SetTimeScale(ScaleFor(engine.time(), real, rec.frames[k].deltaTime));
        engine.Frame();
        if (engine.quitRequested()) break;
    }

    auto* again = engine.FindObjectOfType<game::RunRecorder>();
    if (!again) return Report(out, false, &rec, "the second drive left the level");
    const Replay& second = again->replay();
    const size_t n = std::min(rec.steps.size(), second.steps.size());
    for (size_t i = 0; i < n; ++i) {
        if (!SameStep(rec.steps[i], rec.WheelsOf(i), second.steps[i], second.WheelsOf(i), h.wheelCount)) {
            const glm::vec3 a = rec.steps[i].position, b = second.steps[i].position;
            char buf[256];
            std::snprintf(buf, sizeof buf,
                          "step %zu (%s into the run): the file has the truck at (%.4f, %.4f, %.4f), the second drive at "
                          "(%.4f, %.4f, %.4f)",
                          i + 1, Seconds(static_cast<int64_t>(i + 1) * h.stepMicros / 1000).c_str(), a.x, a.y, a.z, b.x,
                          b.y, b.z);
            out << "mismatch at " << buf << "\n";
            return Report(out, false, &rec, std::string("the second drive went elsewhere at ") + buf,
                          static_cast<int64_t>(i + 1));
        }
    }
    const ReplayHeader& g = second.header;
    if (second.steps.size() < rec.steps.size())
        return Report(out, false, &rec,
                      "the second drive ended after " + std::to_string(second.steps.size()) + " steps of the file's " +
                          std::to_string(rec.steps.size()));
    if (g.outcome != h.outcome || g.timeSteps != h.timeSteps)
        return Report(out, false, &rec,
                      std::string("the file says ") + ReplayOutcomeName(h.outcome) + " in " + Seconds(h.timeMs()) +
                          ", the second drive " + ReplayOutcomeName(g.outcome) + " in " + Seconds(g.timeMs()));
    out << "verified: " << ReplayOutcomeName(h.outcome) << " in " << Seconds(h.timeMs()) << " (" << h.timeSteps
        << " steps), every pose as recorded\n";
    return Report(out, true, &rec, "");
}

}  // namespace rb::app
