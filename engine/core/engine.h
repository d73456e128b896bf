#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace rb {

class LookupCache;  // engine/core/lookup_cache.h

// Engine-wide service with hooks into the frame (input, UI, audio, renderer, SDK stand-ins).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnFrameBegin() {}  // before Start calls and physics: input and pointer events
    virtual void OnRender() {}      // after the late per-frame calls
    virtual void OnFrameEnd() {}    // after removals and scene loads
    virtual void OnSceneLoaded(Scene& /*scene*/) {}
    virtual void OnSceneUnloading(Scene& /*scene*/) {}
};

using SceneBuilder = std::function<void(Scene&)>;

struct EngineConfig {
    std::unique_ptr<Clock> clock;  // default: a simulated clock at 60 frames a second
    uint64_t seed = 1;
};

// The runtime: scenes, the frame, time, routines, delayed calls and random numbers. One engine is
// current at a time (the one most recently made); tests make a fresh one per case.
class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // Scenes
    void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
    bool HasScene(std::string_view nameOrIndex) const;
    int SceneIndexOf(std::string_view nameOrIndex) const;  // -1 when unknown
    // Loads at once (start-up only; during play use LoadScene).
    void StartScene(int buildIndex);
    // Replaces the scene at the end of the frame.
    void LoadScene(int buildIndex);
    void LoadScene(std::string_view name);
    bool IsSceneLoadPending() const { return pendingLoad_.has_value(); }
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    // The object (a root; a child is detached first) survives scene loads.
    void KeepAcrossLoads(GameObject& obj);
    // Moves on whenever any object's components, parent or activation may have changed: what a
    // component found by climbing its hierarchy still holds while this stays put.
    uint64_t structureVersion() const;
    int sceneLoadCount() const { return sceneLoads_; }

    // Frame
    void Frame();
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Runs frames until `seconds` of real time have passed (per the engine's clock).
    void RunFor(double seconds);

    // Removal at the end of the frame.
    void Destroy(GameObject* obj);
    void Destroy(Component* c);

    // Look-ups over the active scene and the survivors, inactive objects included. Results are
    // remembered until an object is switched, made, renamed, retagged or removed.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;  // active objects only
    std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        if (void* hit = nullptr; RecallOfType(typeid(T), includeInactive, hit)) return static_cast<T*>(hit);
        T* found = nullptr;
        std::vector<T*> all;
        for (Scene* s : {active_.get(), persistent_.get()}) {
            s->CollectOfType<T>(includeInactive, all);
            if (!all.empty()) {
                found = all.front();
                break;
            }
        }
        RememberOfType(typeid(T), includeInactive, found);
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        if (const std::vector<void*>* all = RecallAllOfType(typeid(T), includeInactive)) {
            out.reserve(all->size());
            for (void* p : *all) out.push_back(static_cast<T*>(p));
            return out;
        }
        for (Scene* s : {active_.get(), persistent_.get()}) s->CollectOfType<T>(includeInactive, out);
        RememberAllOfType(typeid(T), includeInactive, std::vector<void*>(out.begin(), out.end()));
        return out;
    }

    // The program asks to end (the quit operation, the window closing); the main loop reads it.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    Clock& clock() { return *clock_; }
    RandomSource& random() { return random_; }
    // Scaled time not yet spent on physics steps; a replay sets it back to where its run began.
    double fixedAccumulator() const { return fixedAccumulator_; }
    void SetFixedAccumulator(double seconds) { fixedAccumulator_ = seconds; }

    // Engine systems, made on first use and kept for the engine's life.
    template <class T, class... Args>
    T& System(Args&&... args) {
        auto it = systems_.find(typeid(T));
        if (it == systems_.end()) {
            auto s = std::make_unique<T>(std::forward<Args>(args)...);
            T& ref = *s;
            systems_.emplace(typeid(T), std::move(s));
            systemOrder_.push_back(&ref);
            return ref;
        }
        return static_cast<T&>(*it->second);
    }
    template <class T>
    void AddSystem(std::unique_ptr<T> s) {
        // A replacement takes the old one's turn in the frame; the old one is gone with its pointer.
        std::unique_ptr<EngineSystem>& slot = systems_[typeid(T)];
        if (slot) std::replace(systemOrder_.begin(), systemOrder_.end(), slot.get(), static_cast<EngineSystem*>(s.get()));
        else systemOrder_.push_back(s.get());
        slot = std::move(s);
    }
    template <class T>
    T* FindSystem() const {
        auto it = systems_.find(typeid(T));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // What escapes a behaviour, routine or delayed call is caught here, reported, and the frame goes
    // on. The handler defaults to a line on stderr.
    using ErrorHandler = std::function<void(const std::string& where, const std::string& what)>;
    void SetErrorHandler(ErrorHandler h) { onError_ = std::move(h); }
    void ReportError(const std::string& where, const std::string& what);
    template <class F>
    void SafeCall(const Component& c, const char* what, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            ReportError(Describe(c, what), e.what());
        } catch (...) {
            ReportError(Describe(c, what), "unknown exception");
        }
    }
    static std::string Describe(const Component& c, const char* what);

    // Routines and delayed calls (used through Behaviour).
    RoutineHandle StartRoutine(Behaviour& owner, Routine r);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines(const Behaviour& owner);
    bool IsRoutineDone(uint64_t id) const;
    size_t runningRoutineCount() const;
    void Invoke(Behaviour& owner, std::string name, double seconds, double repeat, std::function<void()> call);
    void CancelInvoke(const Behaviour& owner, const std::string* name);
    bool IsInvoking(const Behaviour& owner, const std::string& name) const;

private:
    friend class Scene;
    friend class GameObject;
    friend class Behaviour;
    struct RoutineEntry {
        uint64_t id;
        Behaviour* owner;
        Ref<Behaviour> ownerRef;
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;
    };
    struct DelayedCall {
        uint64_t id;
        Ref<Behaviour> owner;
        const Behaviour* ownerKey;
        std::string name;
        double start;
        double seconds;
        double repeat;  // < 0: once
        int64_t frame;
        std::function<void()> call;
        bool cancelled = false;
    };
    void ResumeRoutine(RoutineEntry& e);
    void RunRoutines();
    void RunDelayedCalls();
    void DoLoadScene(int index);
    void ProcessRemovals();
    void OnBehaviourRemoved(Behaviour& b);
    template <class F>
    void ForEachBehaviour(F&& f);
    // The type look-ups' remembered answers (in the cache, which only the engine's own files see).
    bool RecallOfType(std::type_index type, bool includeInactive, void*& found) const;
    const std::vector<void*>* RecallAllOfType(std::type_index type, bool includeInactive) const;
    void RememberOfType(std::type_index type, bool includeInactive, void* found) const;
    void RememberAllOfType(std::type_index type, bool includeInactive, std::vector<void*> all) const;
    // For the scene, its objects and their transforms, which move the cache's counts on.
    LookupCache& lookups() const { return *lookups_; }

    std::unique_ptr<Clock> clock_;
    TimeState time_;
    double lastNow_ = 0.0;
    double fixedAccumulator_ = 0.0;
    RandomSource random_;
    struct SceneEntry {
        std::string name;
        SceneBuilder builder;
    };
    std::map<int, SceneEntry> registry_;
    // Made before the scenes and gone after them: their objects move its counts on until they are freed.
    std::unique_ptr<LookupCache> lookups_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    std::optional<int> pendingLoad_;
    int sceneLoads_ = 0;
    std::vector<Ref<GameObject>> pendingObjects_;
    std::vector<Ref<Component>> pendingComponents_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    uint64_t nextRoutineId_ = 1;
    std::vector<DelayedCall> delayed_;
    uint64_t nextDelayedId_ = 1;
    std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemOrder_;
    ErrorHandler onError_;
    Engine* previous_ = nullptr;
    bool quitRequested_ = false;
};

}  // namespace rb
