#include "engine/sdk/stand_ins.h"

#include <algorithm>
#include <exception>

#include "engine/core/settings.h"
#include "engine/sdk/ads/ads.h"
#include "engine/sdk/analytics/analytics.h"
#include "engine/sdk/consent/consent.h"
#include "engine/ui/ui_system.h"

namespace rb::sdk {

namespace {
// Slack in seconds for summed frame times: a due time of 0.5 still counts as reached at
// 0.4999999999.
constexpr double kEpsilon = 1e-9;

std::string SettingOr(std::string_view name, const char* fallback) {
    return Settings::IsDefined(name) ? Settings::Get(name) : std::string(fallback);
}

// Delivers the stand-ins' completions from inside the frame, where game code may do anything (make
// objects, load scenes, start routines), rather than from an engine-system hook.
class MainThreadPump : public Behaviour {
public:
    void Update() override {
        // Find, not Get: the pump must not create the system in the middle of a frame, and does
        // nothing when there is none.
        if (StandIns* s = StandIns::Find()) s->Pump();
    }
};

// Keeps an exception inside the one completion that threw it. The rest of the batch has already
// left the queue, so letting it escape would lose them.
void RunReported(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Engine::Current().ReportError("stand-in SDK completion", e.what());
    } catch (...) {
        Engine::Current().ReportError("stand-in SDK completion", "unknown exception");
    }
}
}  // namespace

// ---- settings

bool StandInSettings::Fill() { return SettingOr("ads.fill", "1") == "1"; }
// The switches compare with the exact text "1", so a value such as "true" reads as off.
bool StandInSettings::FailShow() { return SettingOr("ads.failshow", "0") == "1"; }
bool StandInSettings::Reachable() { return SettingOr("net.reachable", "1") == "1"; }
std::string StandInSettings::Region() { return SettingOr("consent.region", "non-eea"); }
double StandInSettings::Latency() {
    if (!Settings::IsDefined("ads.latency")) return 0.5;
    // A negative latency counts as zero, which still means the next frame at the earliest.
    return std::max(0.0, Settings::GetNumber("ads.latency"));
}

// ---- queue

void MainThreadQueue::Post(double realSeconds, std::function<void()> fn) {
    const TimeState& t = Engine::Current().time();
    items_.push_back({nextSeq_++, t.realtimeSinceStartup + std::max(0.0, realSeconds), t.frameCount, std::move(fn),
                      nullptr, nullptr});
}

void MainThreadQueue::PostWhenReady(std::function<bool()> ready, std::function<void()> wait, std::function<void()> fn) {
    const TimeState& t = Engine::Current().time();
    items_.push_back({nextSeq_++, t.realtimeSinceStartup, t.frameCount, std::move(fn), std::move(ready), std::move(wait)});
}

void MainThreadQueue::Pump(bool deterministic) {
    const TimeState& t = Engine::Current().time();
    std::vector<Item> due;
    for (auto it = items_.begin(); it != items_.end();) {
        // The frame test holds back an entry posted in this same frame even when its delay is
        // zero.
        bool run = it->frame < t.frameCount && t.realtimeSinceStartup >= it->due - kEpsilon;
        // Both callbacks run while items_ is being walked, so they must not post to the queue. An
        // entry that is not ready stays queued and is asked again next frame, unless the run is
        // deterministic and it has a wait to block on.
        if (run && it->ready && !it->ready()) {
            if (deterministic && it->wait) it->wait();
            else run = false;
        }
        if (run) {
            // Due entries leave the queue before any of them runs, so a completion may post new
            // work without disturbing this walk; that work waits for a later frame.
            due.push_back(std::move(*it));
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    // Earliest due first; posting order among equals.
    std::stable_sort(due.begin(), due.end(), [](const Item& a, const Item& b) { return a.due < b.due; });
    for (const Item& i : due)
        if (i.fn) RunReported(i.fn);
}

// ---- the stand-ins

StandIns::StandIns()
    : ads_(std::make_unique<AdNetwork>()),
      consent_(std::make_unique<ConsentService>()),
      analytics_(std::make_unique<AnalyticsService>()) {
    Engine& e = Engine::Current();
    // Made here, before any frame walks the engine's systems: the overlays need the UI system.
    e.System<UiSystem>();
    GameObject* pump = e.persistentScene().CreateObject("SdkMainThread");
    pump->AddComponent<MainThreadPump>();
    pump_ = pump;
}

StandIns::~StandIns() = default;

StandIns& StandIns::Get() {
    Engine& e = Engine::Current();
    // Calls made while the overlays are being built return here, so the building does not start
    // over.
    if (StandIns* s = e.FindSystem<StandIns>()) return *s;
    StandIns& s = e.System<StandIns>();
    // Built once the system is registered: building them finds the stand-ins through Get().
    s.ads_->BuildOverlays();
    s.consent_->BuildOverlays();
    return s;
}

StandIns* StandIns::Find() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->FindSystem<StandIns>() : nullptr;
}

bool StandIns::deterministic() const { return dynamic_cast<SimulatedClock*>(&Engine::Current().clock()) != nullptr; }

double StandIns::Now() { return Engine::Current().time().realtimeSinceStartup; }

void StandIns::Pump() {
    // Completions go first, so the ad network's tick already sees what they changed.
    queue_.Pump(deterministic());
    ads_->Tick();
}

}  // namespace rb::sdk
