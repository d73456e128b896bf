#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace rb::sdk {

class AdNetwork;
class ConsentService;
class AnalyticsService;

// Completions that the stand-in SDKs hand back to the game. Each runs on the main thread, inside a
// frame (during the per-frame calls of the survivors' scene), once its real-time delay has passed and
// never in the frame it was posted; so a headless run delivers every completion on the same frame
// each time it is run.
class MainThreadQueue {
public:
    // Runs `fn` once `realSeconds` of real time have passed (0: on the next frame).
    void Post(double realSeconds, std::function<void()> fn);
    // Runs `fn` on the first frame after this one on which `ready()` holds. In deterministic runs
    // (simulated clock) the queue waits for `ready()` on that next frame instead, through `wait()`, so
    // the result of a worker thread lands on a repeatable frame whatever the machine's speed.
    void PostWhenReady(std::function<bool()> ready, std::function<void()> wait, std::function<void()> fn);
    // Runs everything that is due. Called once a frame by the pump.
    void Pump(bool deterministic);
    size_t pending() const { return items_.size(); }

private:
    struct Item {
        uint64_t seq;
        double due;
        int64_t frame;
        std::function<void()> fn;
        std::function<bool()> ready;
        std::function<void()> wait;
    };
    std::vector<Item> items_;
    uint64_t nextSeq_ = 1;
};

// The behaviour settings the stand-ins follow, read at the moment a request is made so `--set` and
// the automation steps `ads …` and `network …` take effect from then on. With a setting not defined
// (unit tests, tools) the documented default applies.
struct StandInSettings {
    static bool Fill();          // ads.fill
    static double Latency();     // ads.latency, seconds of real time
    static bool FailShow();      // ads.failshow
    static bool Reachable();     // net.reachable
    static std::string Region(); // consent.region: "eea", "non-eea" or "unknown"
};

// The stand-in SDKs of one engine, made together (and before the first frame, by the app or a test
// fixture) so no engine system is created while the engine walks its systems. Their overlays live in
// the engine's survivors' scene, so they stay up across scene loads.
class StandIns : public EngineSystem {
public:
    StandIns();
    ~StandIns() override;

    static StandIns& Get();          // of the running engine; made on first use
    static StandIns* Find();         // null when the running engine has none (or no engine runs)

    MainThreadQueue& queue() { return queue_; }
    AdNetwork& ads() { return *ads_; }
    ConsentService& consent() { return *consent_; }
    AnalyticsService& analytics() { return *analytics_; }

    // True when the engine runs on a simulated clock (headless runs and tests).
    bool deterministic() const;
    // Real time as the frame sees it.
    static double Now();

    // Once a frame: delivers completions, advances what runs on real time (rewarded ads).
    void Pump();

private:
    MainThreadQueue queue_;
    std::unique_ptr<AdNetwork> ads_;
    std::unique_ptr<ConsentService> consent_;
    std::unique_ptr<AnalyticsService> analytics_;
    Ref<GameObject> pump_;
};

}  // namespace rb::sdk
