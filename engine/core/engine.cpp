/*
 * Runs the frame loop of a game runtime and owns what lives through it: a persistent and an active
 * scene, engine systems, routines and delayed calls. A frame advances the clock, then goes through
 * system hooks, Start calls, fixed steps, Update, delayed calls, routines, LateUpdate, rendering,
 * removals and last a requested scene load. Destroy and LoadScene only queue their work, so raw
 * pointers held by a walk in progress outlast the calls it makes. The lookup cache's content count
 * and activation epoch tell the behaviour walk when its stored lists are out of date. Exceptions
 * from behaviour callbacks, routines and delayed calls are reported, and the frame goes on.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cxxabi.h>

#include "engine/core/lookup_cache.h"

namespace rb {

namespace {
// Engines form a chain: each one remembers the engine that was current before it in previous_ and
// puts it back when it is destroyed.
Engine* g_current = nullptr;
// Slack in seconds for comparing summed times. Sixty additions of 1/60 may land a hair under 1.0,
// and without the slack a one-second wait would then end a frame late.
constexpr double kWaitEpsilon = 1e-9;
}  // namespace

Engine::Engine(EngineConfig config)
    : clock_(config.clock ? std::move(config.clock) : std::make_unique<SimulatedClock>(60.0)),
      random_(config.seed),
      lookups_(std::make_unique<LookupCache>()) {
    // Taking the clock's reading now makes the first frame's delta count from construction. A
    // clock already at 100 s would otherwise give a first unscaled delta of 100 s.
    lastNow_ = clock_->Now();
    previous_ = g_current;
    // Set before the scenes are made, so that anything asking for Current() during their
    // construction gets this engine.
    g_current = this;
    // Build index -1 marks the two scenes that do not come from the registry.
    persistent_ = std::make_unique<Scene>(*this, -1, "DontDestroyOnLoad");
    persistent_->MakeLive();
    active_ = std::make_unique<Scene>(*this, -1, "Untitled");
    active_->MakeLive();
}

Engine::~Engine() {
    // The scenes go first, while the systems, routines and lookup cache their objects may still
    // reach are in place.
    active_.reset();
    persistent_.reset();
    // An entry holds a bare coroutine handle, so clearing the list alone would leak the coroutine
    // frames.
    for (auto& e : routines_)
        if (e->handle) e->handle.destroy();
    routines_.clear();
    delayed_.clear();
    // Systems go in the reverse order of their making: a later one may use an earlier one as it
    // closes (the renderer its window, the sound its device), never the other way round.
    for (auto it = systemOrder_.rbegin(); it != systemOrder_.rend(); ++it)
        for (auto& [type, system] : systems_)
            if (system.get() == *it) system.reset();
    systemOrder_.clear();
    systems_.clear();
    // An engine that is not the current one leaves g_current alone when it goes.
    if (g_current == this) g_current = previous_;
}

// Ends the program when there is no engine, so the reference is valid whenever this returns. Code
// that may run without an engine asks CurrentOrNull instead, as RoutineHandle::Done does.
Engine& Engine::Current() {
    if (!g_current) {
        std::fprintf(stderr, "no engine is running\n");
        std::abort();
    }
    return *g_current;
}
Engine* Engine::CurrentOrNull() { return g_current; }

// Builds the place named in error reports: a component of type rb::Wheel on an object "Car"
// failing in Update gives "Car (rb::Wheel).Update". If demangling fails, the raw type name is
// used.
std::string Engine::Describe(const Component& c, const char* what) {
    int status = 0;
    char* dem = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    std::string type = status == 0 && dem ? dem : typeid(c).name();
    // __cxa_demangle allocates its result with malloc, so it is released with free; a null result
    // is fine here.
    std::free(dem);
    const std::string obj = c.owner_ ? c.owner_->name() : "?";
    return obj + " (" + type + ")." + what;
}

void Engine::ReportError(const std::string& where, const std::string& what) {
    if (onError_) onError_(where, what);
    else std::fprintf(stderr, "error in %s: %s\n", where.c_str(), what.c_str());
}

// ---- scenes

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
    registry_[buildIndex] = {std::move(name), std::move(builder)};
}

// Names are tried before numbers, so a scene named "2" at index 5 answers the key "2" with 5.
// Otherwise the whole key must be a registered number: "3" can match index 3, while "3a" fails
// because parsing stops before the end.
int Engine::SceneIndexOf(std::string_view key) const {
    for (auto& [i, e] : registry_)
        if (e.name == key) return i;
    int idx = -1;
    auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), idx);
    if (ec == std::errc() && p == key.data() + key.size() && registry_.count(idx)) return idx;
    return -1;
}

bool Engine::HasScene(std::string_view key) const { return SceneIndexOf(key) >= 0; }

void Engine::StartScene(int buildIndex) { DoLoadScene(buildIndex); }

// Only notes the request, which Frame carries out after removals. A later valid request in the
// same frame replaces this one; an unknown index is reported and leaves an earlier request
// standing.
void Engine::LoadScene(int buildIndex) {
    if (!registry_.count(buildIndex)) {
        ReportError("LoadScene", "no scene with build index " + std::to_string(buildIndex));
        return;
    }
    pendingLoad_ = buildIndex;
}

void Engine::LoadScene(std::string_view name) {
    const int idx = SceneIndexOf(name);
    if (idx < 0) {
        ReportError("LoadScene", "no scene named " + std::string(name));
        return;
    }
    pendingLoad_ = idx;
}

// Swaps the active scene and leaves the persistent one alone. The index is checked before anything
// is torn down, so an unknown one keeps the present scene.
void Engine::DoLoadScene(int index) {
    auto it = registry_.find(index);
    if (it == registry_.end()) {
        ReportError("LoadScene", "no scene with build index " + std::to_string(index));
        return;
    }
    // Systems hear of the unloading while the old scene is still whole. Walking by index allows a
    // hook to append a system.
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnSceneUnloading(*active_);
    active_->RemoveAll();
    // Freed before the new scene is made; assigning directly would build the new one while the old
    // still existed.
    active_.reset();
    active_ = std::make_unique<Scene>(*this, index, it->second.name);
    // The behaviour walk's copy still points into the old scene; moving the content count on makes
    // the next walk take a new copy.
    lookups_->ContentChanged();
    // A builder that throws does not stop the load: whatever it had built so far goes live, and
    // the systems are still told.
    try {
        if (it->second.builder) it->second.builder(*active_);
    } catch (const std::exception& e) {
        ReportError("scene " + it->second.name, e.what());
    } catch (...) {
        ReportError("scene " + it->second.name, "unknown exception");
    }
    active_->MakeLive();
    ++sceneLoads_;
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnSceneLoaded(*active_);
}

uint64_t Engine::structureVersion() const {
    // Both counts only grow, so their sum moves on whenever either does.
    return lookups_->activationEpoch() + lookups_->contentVersion();
}

// Moves an object and all its descendants to the persistent scene. One already there is left as it
// is, parent included.
void Engine::KeepAcrossLoads(GameObject& obj) {
    if (&obj.scene() == persistent_.get()) return;
    if (obj.transform().parent()) obj.transform().SetParent(nullptr, true);
    Scene& from = obj.scene();
    std::vector<GameObject*> tree{&obj};
    // The list grows as it is walked, which is why it goes by index. For A with children B and C,
    // and D under B, it becomes A, B, C, D. The whole tree is collected before any object changes
    // owner.
    for (size_t i = 0; i < tree.size(); ++i)
        for (Transform* c : tree[i]->transform().children()) tree.push_back(&c->gameObject());
    for (GameObject* g : tree) persistent_->Adopt(from.Release(g));
}

// ---- removal

void Engine::Destroy(GameObject* obj) {
    // The pending flag makes repeated calls for the same object harmless.
    if (!obj || !obj->IsAlive() || obj->pendingRemoval_) return;
    obj->pendingRemoval_ = true;
    // FindWithTag skips objects pending removal, so an answer remembered before this call may no
    // longer hold.
    lookups_->ContentChanged();
    pendingObjects_.emplace_back(obj);
}

void Engine::Destroy(Component* c) {
    if (!c || !c->IsAlive()) return;
    pendingComponents_.emplace_back(c);
}

// Runs the queued removals, components before objects. A component's OnDestroy that destroys an
// object is served in the same round; components queued while objects are removed wait for the
// next round. After 16 rounds the rest stays queued for the next frame, so callbacks that keep
// destroying things cannot hang this one.
void Engine::ProcessRemovals() {
    // Destroy calls may ask for more removals; those go in the same end of frame.
    for (int round = 0; round < 16 && (!pendingObjects_.empty() || !pendingComponents_.empty()); ++round) {
        // The queue is moved out first because the callbacks below may add to it, which would
        // invalidate a loop over the member itself.
        auto comps = std::move(pendingComponents_);
        pendingComponents_.clear();
        for (auto& ref : comps) {
            Component* c = ref.get();
            // The reference may have lost its target since it was queued, for instance when the
            // component went earlier.
            if (!c) continue;
            GameObject& g = c->gameObject();
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                // OnDisable is owed only where the enable call was made. The flag is cleared
                // first, so the pair cannot be closed twice.
                if (b->enableCalled_) {
                    b->enableCalled_ = false;
                    SafeCall(*b, "OnDisable", [b] { b->OnDisable(); });
                }
                if (b->awoken_) SafeCall(*b, "OnDestroy", [b] { b->OnDestroy(); });
                // Routines and delayed calls end here, before the behaviour they belong to is
                // freed.
                OnBehaviourRemoved(*b);
            }
            SafeCall(*c, "OnRemoved", [c] { c->OnRemoved(); });
            c->MarkRemoved();
            lookups_->ContentChanged();
            g.scene().CompactBehaviours();  // before the component is freed: the list holds raw pointers
            g.scene().UnindexComponent(c);
            auto& list = g.components_;
            // Erasing the entry frees the component, so nothing after this may touch c.
            list.erase(std::remove_if(list.begin(), list.end(), [c](auto& e) { return e.component.get() == c; }),
                       list.end());
        }
        auto objs = std::move(pendingObjects_);
        pendingObjects_.clear();
        for (auto& ref : objs)
            if (GameObject* g = ref.get()) g->scene().RemoveNow(g);
    }
}

// The return value says whether an answer was remembered, apart from the answer itself, because
// "none found" is remembered too, as a null.
bool Engine::RecallOfType(std::type_index type, bool includeInactive, void*& found) const {
    const LookupCache::Memo* m = lookups_->Recall(LookupCache::Kind::OfType, {}, type, includeInactive);
    if (m) found = m->result;
    return m != nullptr;
}

// Points into the cache's own memo, so callers should copy the contents at once, as
// FindObjectsOfType does.
const std::vector<void*>* Engine::RecallAllOfType(std::type_index type, bool includeInactive) const {
    const LookupCache::Memo* m = lookups_->Recall(LookupCache::Kind::AllOfType, {}, type, includeInactive);
    return m ? &m->all : nullptr;
}

void Engine::RememberOfType(std::type_index type, bool includeInactive, void* found) const {
    lookups_->Remember(LookupCache::Kind::OfType, {}, type, includeInactive, found);
}

void Engine::RememberAllOfType(std::type_index type, bool includeInactive, std::vector<void*> all) const {
    lookups_->Remember(LookupCache::Kind::AllOfType, {}, type, includeInactive, nullptr, std::move(all));
}

// Prefers an active object over an inactive one, and within each the active scene over the
// persistent one. With an inactive match in the active scene and an active one among the
// survivors, the survivor wins; if both are inactive, the active scene's is returned. A failed
// search is remembered as well.
GameObject* Engine::Find(std::string_view name) const {
    if (const auto* m = lookups_->Recall(LookupCache::Kind::ByName, name, typeid(void), false))
        return static_cast<GameObject*>(m->result);
    GameObject* a = active_->Find(name);
    GameObject* p = a && a->activeInHierarchy() ? nullptr : persistent_->Find(name);
    GameObject* found = a && a->activeInHierarchy() ? a : p && p->activeInHierarchy() ? p : a ? a : p;
    lookups_->Remember(LookupCache::Kind::ByName, name, typeid(void), false, found);
    return found;
}

// Unlike Find, this has no inactive fallback: it gives null when every tagged object is inactive
// or pending removal. The persistent scene is searched only if the active one yields nothing.
GameObject* Engine::FindWithTag(std::string_view tag) const {
    if (const auto* m = lookups_->Recall(LookupCache::Kind::ByTag, tag, typeid(void), false))
        return static_cast<GameObject*>(m->result);
    GameObject* found = nullptr;
    for (Scene* s : {active_.get(), persistent_.get()}) {
        if (const std::vector<GameObject*>* tagged = s->Tagged(tag))
            for (GameObject* o : *tagged)
                if (o->activeInHierarchy() && !o->IsPendingRemoval()) {
                    found = o;
                    break;
                }
        if (found) break;
    }
    lookups_->Remember(LookupCache::Kind::ByTag, tag, typeid(void), false, found);
    return found;
}

// Reads the scenes' tag lists on each call and remembers nothing; matches in the active scene come
// first.
std::vector<GameObject*> Engine::FindObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (Scene* s : {active_.get(), persistent_.get()})
        if (const std::vector<GameObject*>* tagged = s->Tagged(tag))
            for (GameObject* o : *tagged)
                if (o->activeInHierarchy() && !o->IsPendingRemoval()) out.push_back(o);
    return out;
}

// ---- frame

// Engine systems are walked by index: a hook may make a new system (first use), which appends to the
// list; it then gets its first call in the same walk.
template <class F>
void Engine::ForEachBehaviour(F&& f) {
    // Walk a copy: calls may add behaviours or move objects between scenes. Nothing is freed before
    // the end of the frame, so the pointers stay valid. The copy is taken again only when a list
    // changed since the last walk.
    LookupCache& cache = *lookups_;
    LookupCache::BehaviourWalk& walk = cache.walk;
    std::vector<Behaviour*>& all = walk.behaviours;
    // The count is read once, here. Behaviours added during this walk are not in the copy and get
    // their first visit in a later walk.
    if (walk.version != cache.contentVersion()) {
        all.clear();
        all.insert(all.end(), persistent_->behaviours_.begin(), persistent_->behaviours_.end());
        all.insert(all.end(), active_->behaviours_.begin(), active_->behaviours_.end());
        walk.version = cache.contentVersion();
        walk.liveValid = false;
    }
    // A level holds hundreds of behaviours under switched-off parents and a few dozen live ones.
    // While no object or behaviour is switched on or off, the live ones are the ones found live by
    // the last walk, so only those are visited; once a call switches something, the rest of the
    // walk looks at every behaviour again. Order and results are those of a walk over all of them.
    const uint64_t epoch = cache.activationEpoch();
    // Tells whether the behaviour was live when reached, even if f then switches it off. Such a
    // switch moves the epoch, and the callers below look at that.
    auto visit = [&](Behaviour* b) {
        if (!b->IsAlive() || !b->isActiveAndEnabled()) return false;
        f(b);
        return true;
    };
    size_t from = 0;
    if (walk.liveValid && walk.liveEpoch == epoch) {
        for (uint32_t i : walk.live) {
            visit(all[i]);
            if (cache.activationEpoch() != epoch) {
                // Falls back to the full list just after the current behaviour. With live indices
                // 2, 5 and 9, a switch made by 5 continues at 6, so a newly enabled 7 is visited,
                // while 3 is already passed, as in a full walk.
                from = i + 1;
                break;
            }
        }
        if (cache.activationEpoch() == epoch) return;
        walk.liveValid = false;
    } else {
        // A walk over all of them from the start, with nothing switched on the way, finds the live set.
        walk.live.clear();
        for (size_t i = 0; i < all.size(); ++i) {
            if (visit(all[i])) walk.live.push_back(static_cast<uint32_t>(i));
            if (cache.activationEpoch() != epoch) {
                from = i + 1;
                break;
            }
        }
        // The live list is kept only if the epoch stood still throughout. A walk that broke off
        // leaves a partial list, which is not marked valid for the new epoch.
        if (cache.activationEpoch() == epoch) {
            walk.liveEpoch = epoch;
            walk.liveValid = true;
            return;
        }
    }
    for (size_t i = from; i < all.size(); ++i) visit(all[i]);
}

void Engine::Frame() {
    clock_->BeginFrame();
    const double now = clock_->Now();
    // A clock that steps back counts as no time passed.
    const double real = std::max(0.0, now - lastNow_);
    lastNow_ = now;
    ++time_.frameCount;
    time_.unscaledDeltaTime = real;
    time_.realtimeSinceStartup = now;
    // The cap applies before scaling, and only to game time. With a maximum of 0.1 and a scale of
    // 0.5, a 0.4 s hitch gives a deltaTime of 0.05, while unscaledDeltaTime stays 0.4.
    time_.deltaTime = std::min(real, time_.maximumDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;

    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnFrameBegin();

    // ForEachBehaviour hands over only behaviours that are alive, active and enabled as it reaches them.
    ForEachBehaviour([this](Behaviour* b) {
        if (!b->started_) {
            // Set before the call, so a Start that throws is not tried again every frame.
            b->started_ = true;
            SafeCall(*b, "Start", [b] { b->Start(); });
        }
    });

    fixedAccumulator_ += time_.deltaTime;
    // Spends game time in whole steps and carries the rest over. With a step of 0.02 and frames of
    // 1/60 s, the first frame runs none and the second, at about 0.0333, runs one and keeps about
    // 0.0133. The step must be above zero for the loop to end.
    while (fixedAccumulator_ >= time_.fixedDeltaTime - kWaitEpsilon) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        // While this is set, Time::deltaTime() answers with the fixed step.
        time_.inFixedStep = true;
        ForEachBehaviour([this](Behaviour* b) {
            // A behaviour added after this frame's Start walk has not started yet, so it gets no
            // FixedUpdate, Update or LateUpdate before its Start in a later frame.
            if (b->started_) SafeCall(*b, "FixedUpdate", [b] { b->FixedUpdate(); });
        });
        for (Scene* sc : {persistent_.get(), active_.get()}) {
            // A copy, so a step that adds or drops a scene system does not disturb the loops.
            // Within a scene, all systems finish stepping before any after-step hook runs.
            std::vector<SceneSystem*> systems = sc->systemOrder_;
            for (SceneSystem* s : systems) s->PhysicsStep(time_.fixedDeltaTime);
            for (SceneSystem* s : systems) s->AfterPhysicsStep();
        }
        time_.inFixedStep = false;
    }

    ForEachBehaviour([this](Behaviour* b) {
        if (b->started_ && b->WantsUpdate()) SafeCall(*b, "Update", [b] { b->Update(); });
    });
    // Delayed calls and routines run between Update and LateUpdate, so LateUpdate sees what they
    // changed.
    RunDelayedCalls();
    RunRoutines();
    ForEachBehaviour([this](Behaviour* b) {
        if (b->started_ && b->WantsUpdate()) SafeCall(*b, "LateUpdate", [b] { b->LateUpdate(); });
    });

    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnRender();

    ProcessRemovals();
    if (pendingLoad_) {
        const int idx = *pendingLoad_;
        // Cleared before loading, so a LoadScene call made by the builder is kept for the next
        // frame.
        pendingLoad_.reset();
        DoLoadScene(idx);
    }
    for (size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->OnFrameEnd();
}

// The slack keeps rounding from adding a frame: if sixty frames of 1/60 s sum to slightly under 1,
// RunFor(1) still stops after them. Zero or negative seconds run no frame.
void Engine::RunFor(double seconds) {
    const double end = clock_->Now() + seconds - kWaitEpsilon;
    while (clock_->Now() < end) Frame();
}

// ---- routines

namespace detail {
// Notes when a wait begins, for RunRoutines to measure against. Real-time waits start from the
// unscaled clock and so go on while game time is paused; the others use game time.
void BeginWait(WaitState& w, WaitKind kind, double seconds, std::function<bool()> until) {
    Engine& e = Engine::Current();
    w.kind = kind;
    w.seconds = seconds;
    w.frame = e.time().frameCount;
    w.start = kind == WaitKind::RealSeconds ? e.time().realtimeSinceStartup : e.time().time;
    w.until = std::move(until);
}
}  // namespace detail

bool RoutineHandle::Done() const {
    Engine* e = Engine::CurrentOrNull();
    // With no engine left, nothing can resume the routine, so it counts as done.
    return !e || e->IsRoutineDone(id);
}

// Takes over the coroutine and runs it at once up to its first wait. With a dead owner no entry
// would hold the frame, so it is destroyed on the spot.
RoutineHandle Engine::StartRoutine(Behaviour& owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    if (!owner.IsAlive()) {
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>(RoutineEntry{nextRoutineId_++, &owner, Ref<Behaviour>(&owner), h});
    RoutineEntry* e = entry.get();
    // Listed before its first run, so the body can already be found and stopped. Entries are held
    // by pointer, so e stays valid if the body starts more routines and the list reallocates.
    routines_.push_back(std::move(entry));
    ResumeRoutine(*e);
    return {e->id};
}

void Engine::ResumeRoutine(RoutineEntry& e) {
    // Keeps the clean-up in RunRoutines from destroying the coroutine while it is executing.
    e.running = true;
    e.handle.resume();
    e.running = false;
    auto& promise = e.handle.promise();
    // An exception that ended the body is kept in the promise; it is rethrown here only to read
    // its message. The owner may be gone by now, so it is described only if its reference still
    // holds.
    if (promise.error) {
        const std::exception_ptr err = std::exchange(promise.error, nullptr);
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
        ReportError(e.ownerRef ? Describe(*e.owner, "routine") : std::string("routine"), what);
        e.stopped = true;
    }
    if (e.handle.done()) e.stopped = true;
}

// Only marks the entry; the coroutine is freed later by RunRoutines, so a routine may stop itself.
void Engine::StopRoutine(RoutineHandle h) {
    for (auto& e : routines_)
        if (e->id == h.id) e->stopped = true;
}

void Engine::StopAllRoutines(const Behaviour& owner) {
    for (auto& e : routines_)
        if (e->owner == &owner) e->stopped = true;
}

// An unknown id counts as done, because entries of ended routines are erased.
bool Engine::IsRoutineDone(uint64_t id) const {
    for (auto& e : routines_)
        if (e->id == id) return e->stopped;
    return true;
}

size_t Engine::runningRoutineCount() const {
    size_t n = 0;
    for (auto& e : routines_) n += e->stopped ? 0 : 1;
    return n;
}

void Engine::RunRoutines() {
    // The count is fixed up front: routines started during this pass have already run up to their
    // first wait. Entries are erased only after the loop, so the indices hold.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->stopped) continue;
        if (!e->ownerRef) {
            e->stopped = true;
            continue;
        }
        const WaitState& w = e->handle.promise().wait;
        // A wait cannot end in the frame it began, so even a wait of zero seconds lasts until the
        // next frame.
        if (time_.frameCount <= w.frame) continue;
        bool ready = false;
        switch (w.kind) {
            case WaitKind::None:
            case WaitKind::NextFrame: ready = true; break;
            // A 0.5 s wait begun at game time 2.0 is ready in the first frame whose time reaches
            // 2.5, give or take the slack.
            case WaitKind::GameSeconds: ready = time_.time - w.start >= w.seconds - kWaitEpsilon; break;
            case WaitKind::RealSeconds: ready = time_.realtimeSinceStartup - w.start >= w.seconds - kWaitEpsilon; break;
            case WaitKind::Until:
                try {
                    // A missing condition counts as met. One that throws ends its routine instead
                    // of being asked again every frame.
                    ready = !w.until || w.until();
                } catch (const std::exception& ex) {
                    ReportError(Describe(*e->owner, "routine condition"), ex.what());
                    e->stopped = true;
                } catch (...) {
                    ReportError(Describe(*e->owner, "routine condition"), "unknown exception");
                    e->stopped = true;
                }
                break;
        }
        // The condition itself may have stopped the routine, so the flag is checked once more.
        if (ready && !e->stopped) ResumeRoutine(*e);
    }
    // Frames of ended routines are freed here, never while they run.
    auto it = std::remove_if(routines_.begin(), routines_.end(), [](auto& e) {
        if (e->stopped && !e->running) {
            e->handle.destroy();
            return true;
        }
        return false;
    });
    routines_.erase(it, routines_.end());
}

void Engine::OnBehaviourRemoved(Behaviour& b) {
    StopAllRoutines(b);
    CancelInvoke(b, nullptr);
}

// ---- delayed calls

void Engine::Invoke(Behaviour& owner, std::string name, double seconds, double repeat, std::function<void()> call) {
    delayed_.push_back({nextDelayedId_++, Ref<Behaviour>(&owner), &owner, std::move(name), time_.time,
                        std::max(0.0, seconds), repeat, time_.frameCount, std::move(call)});
}

// A null name cancels all calls of the owner. Entries are only marked, so a delayed call may
// cancel itself or others while the list is being walked.
void Engine::CancelInvoke(const Behaviour& owner, const std::string* name) {
    for (auto& d : delayed_)
        if (d.ownerKey == &owner && (!name || d.name == *name)) d.cancelled = true;
}

// False inside a one-time call that is just running, since it is marked before it is made; a
// repeating call still answers true.
bool Engine::IsInvoking(const Behaviour& owner, const std::string& name) const {
    for (auto& d : delayed_)
        if (d.ownerKey == &owner && d.name == name && !d.cancelled && d.owner) return true;
    return false;
}

void Engine::RunDelayedCalls() {
    const size_t n = delayed_.size();
    for (size_t i = 0; i < n; ++i) {
        if (delayed_[i].cancelled) continue;
        if (!delayed_[i].owner) {
            delayed_[i].cancelled = true;
            continue;
        }
        if (time_.frameCount <= delayed_[i].frame) continue;
        if (time_.time - delayed_[i].start < delayed_[i].seconds - kWaitEpsilon) continue;
        // The call may add delayed calls (reallocating the list): take what is needed first.
        std::function<void()> call = delayed_[i].call;
        Behaviour* owner = delayed_[i].owner.get();
        if (delayed_[i].repeat >= 0) {
            // The next interval counts from now, not from when the call was due. With a repeat of
            // 0.5, a call due at 1.0 but run at 1.01 comes next at 1.51, and missed repeats are
            // not made up.
            delayed_[i].start = time_.time;
            delayed_[i].seconds = delayed_[i].repeat;
            delayed_[i].frame = time_.frameCount;
        } else {
            // Marked before the call runs, so it is dropped below even if the call throws.
            delayed_[i].cancelled = true;
        }
        SafeCall(*owner, "delayed call", call);
    }
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](auto& d) { return d.cancelled; }), delayed_.end());
}

// ---- time facade

double Time::deltaTime() {
    const TimeState& t = Engine::Current().time();
    // Lets the same movement code work in both Update and FixedUpdate.
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
double Time::unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
double Time::time() { return Engine::Current().time().time; }
double Time::realtimeSinceStartup() { return Engine::Current().time().realtimeSinceStartup; }
double Time::timeScale() { return Engine::Current().time().timeScale; }
// Negative scales become zero, which pauses the game: from the next frame deltaTime is 0, so
// physics steps and game-second waits stand still while real-time waits go on.
void Time::SetTimeScale(double s) { Engine::Current().time().timeScale = std::max(0.0, s); }
double Time::fixedDeltaTime() { return Engine::Current().time().fixedDeltaTime; }
int64_t Time::frameCount() { return Engine::Current().time().frameCount; }

}  // namespace rb
