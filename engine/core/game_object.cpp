/*
 * Carries activation, renames, reparenting and component attachment from one object out to its
 * scene, its children and the engine's lookup cache. In a live scene, Notify walks down the
 * hierarchy and DeliverActive makes the calls on each component. Those calls run inside the change
 * itself and may change the same state again, so flags are set before each call and state is read
 * again afterwards. Layer names sit apart from this, in one mutex-guarded table.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/lookup_cache.h"
#include "engine/core/scene.h"

namespace rb {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), lookups_(&scene.engine().lookups()), name_(std::move(name)), transform_(*this) {}

// Marks all components dead before the first is destroyed, so a component's destructor that
// follows a Ref to a sibling reads null.
GameObject::~GameObject() {
    for (auto& e : components_) e.component->MarkRemoved();
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

std::vector<Component*> GameObject::components() const {
    std::vector<Component*> out;
    for (const auto& e : components_)
        if (e.component->IsAlive()) out.push_back(e.component.get());
    return out;
}

// Awake runs once, on the first activation, even for a disabled behaviour; only OnEnable also
// needs enabled_. enableCalled_ pairs the calls, so OnDisable never comes without an earlier
// OnEnable.
void GameObject::DeliverActive(Component& c, bool now) {
    Engine& engine = scene_->engine();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        if (now) {
            if (!b->awoken_) {
                b->awoken_ = true;
                engine.SafeCall(*b, "Awake", [b] { b->Awake(); });
            }
            // Awake may have switched the object or the behaviour off again.
            if (b->enabled_ && !b->enableCalled_ && activeInHierarchy()) {
                b->enableCalled_ = true;
                engine.SafeCall(*b, "OnEnable", [b] { b->OnEnable(); });
            }
        } else if (b->enableCalled_) {
            b->enableCalled_ = false;
            engine.SafeCall(*b, "OnDisable", [b] { b->OnDisable(); });
        }
    }
    // deliveredActive_ starts false, so a component that was never told it is active gets no
    // OnActiveChanged(false).
    if (c.deliveredActive_ != now) {
        c.deliveredActive_ = now;
        engine.SafeCall(c, "OnActiveChanged", [&c, now] { c.OnActiveChanged(now); });
    }
}

void GameObject::Notify(bool now) {
    // Walks a copy, because a call may attach components and reallocate components_. One added
    // that way gets its own delivery from Attach.
    std::vector<Component*> comps;
    comps.reserve(components_.size());
    for (auto& e : components_) comps.push_back(e.component.get());
    for (Component* c : comps) {
        if (activeInHierarchy() != now) return;  // a call in between changed it again
        if (c->IsAlive()) DeliverActive(*c, now);
    }
    const std::vector<Transform*> kids = transform_.children();
    for (Transform* k : kids) {
        GameObject& child = k->gameObject();
        // A child that is switched off itself was inactive before and stays so, hence its whole
        // subtree is skipped. The parent test drops children that a call has moved elsewhere since
        // the copy was taken.
        if (child.activeSelf_ && child.transform_.parent() == &transform_) child.Notify(now);
    }
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    const Transform* p = transform_.parent();
    const bool parentActive = p ? p->gameObject().activeInHierarchy() : true;
    activeSelf_ = active;
    // Must come before Notify: callbacks may ask isActiveAndEnabled, which would otherwise return
    // the answer cached before the switch.
    lookups().ActivationChanged();
    // Under an inactive parent the hierarchy state does not change, so only the flag is kept;
    // Notify reads it when the parent comes on.
    if (!scene_->isLive() || !parentActive) return;
    Notify(active);
}

// Runs with the new parent already set, so the caller passes the earlier state. A root moved under
// an inactive parent leaves roots, and wasActive true against now false sends Notify(false).
void GameObject::OnParentChanged(bool wasActive) {
    auto& roots = scene_->roots_;
    const bool isRoot = transform_.parent() == nullptr;
    auto it = std::find(roots.begin(), roots.end(), this);
    if (isRoot && it == roots.end()) roots.push_back(this);
    if (!isRoot && it != roots.end()) roots.erase(it);
    const bool now = activeInHierarchy();
    if (scene_->isLive() && now != wasActive) Notify(now);
}

void GameObject::SetRootOrder(int index) {
    auto& roots = scene_->roots_;
    // Removing first makes index count positions among the other roots. With A, B, C, giving A
    // index 5 clamps to 2 and yields B, C, A.
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    index = std::clamp(index, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + index, this);
}

// The scene is handed the old name as well, since name_ already holds the new one by then. SetTag
// works the same way.
void GameObject::SetName(std::string n) {
    if (n == name_) return;
    std::string old = std::exchange(name_, std::move(n));
    scene_->Renamed(this, old);
    lookups().ContentChanged();
}

void GameObject::SetTag(std::string t) {
    if (t == tag_) return;
    std::string old = std::exchange(tag_, std::move(t));
    scene_->Retagged(this, old);
    lookups().ContentChanged();
}

// Owner and serial are set before the scene indexes the component and OnAttached runs, as both may
// read them. Awake and OnEnable follow OnAttached, at once only if the scene is live and the
// object active.
void GameObject::Attach(std::unique_ptr<Component> c, Cloner cloner) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->serial_ = lookups().NextSerial();
    components_.push_back({std::move(c), cloner});
    scene_->IndexComponent(raw);
    scene_->engine().SafeCall(*raw, "OnAttached", [raw] { raw->OnAttached(); });
    if (auto* b = dynamic_cast<Behaviour*>(raw)) scene_->behaviours_.push_back(b);
    lookups().ContentChanged();
    if (scene_->isLive() && activeInHierarchy()) DeliverActive(*raw, true);
}

void Behaviour::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    gameObject().lookups().ActivationChanged();
    GameObject& g = gameObject();
    // While the object is inactive only the flag changes; DeliverActive looks at it on the next
    // activation.
    if (!g.scene().isLive() || !g.activeInHierarchy()) return;
    Engine& engine = g.scene().engine();
    if (e && !enableCalled_) {
        if (!awoken_) {
            awoken_ = true;
            engine.SafeCall(*this, "Awake", [this] { Awake(); });
        }
        enableCalled_ = true;
        engine.SafeCall(*this, "OnEnable", [this] { OnEnable(); });
    } else if (!e && enableCalled_) {
        enableCalled_ = false;
        engine.SafeCall(*this, "OnDisable", [this] { OnDisable(); });
    }
}

bool Behaviour::isActiveAndEnabled() const {
    const uint64_t epoch = gameObject().lookups().activationEpoch();
    // The cache's count starts at 1 and activeEpoch_ at 0, so the first call always climbs the
    // parents.
    if (activeEpoch_ != epoch) {
        activeCached_ = enabled_ && gameObject().activeInHierarchy();
        activeEpoch_ = epoch;
    }
    return activeCached_;
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return gameObject().scene().engine().StartRoutine(*this, std::move(routine));
}
void Behaviour::StopRoutine(RoutineHandle h) { gameObject().scene().engine().StopRoutine(h); }
void Behaviour::StopAllRoutines() { gameObject().scene().engine().StopAllRoutines(*this); }
void Behaviour::Invoke(std::string name, double seconds, std::function<void()> call) {
    gameObject().scene().engine().Invoke(*this, std::move(name), seconds, -1.0, std::move(call));
}
void Behaviour::InvokeRepeating(std::string name, double seconds, double every, std::function<void()> call) {
    // The floor keeps the period positive, so an interval of 0 becomes 1e-6 and stays distinct
    // from the -1.0 that Invoke passes for a single call.
    gameObject().scene().engine().Invoke(*this, std::move(name), seconds, std::max(every, 1e-6), std::move(call));
}
void Behaviour::CancelInvoke(const std::string& name) { gameObject().scene().engine().CancelInvoke(*this, &name); }
void Behaviour::CancelInvoke() { gameObject().scene().engine().CancelInvoke(*this, nullptr); }
bool Behaviour::IsInvoking(const std::string& name) const {
    return gameObject().scene().engine().IsInvoking(*this, name);
}

namespace {
struct LayerTable {
    std::mutex mu;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, int, std::less<>> byName{{"Default", 0},       {"TransparentFX", 1}, {"Ignore Raycast", 2},
                                                   {"Water", 4},         {"UI", 5},            {"Ground", 8},
                                                   {"Player", 9},        {"Trigger", 10},      {"Terrain", 11},
                                                   {"Vehicle", 12},      {"Obstacle", 13}};
};
LayerTable& Layers() {
    static LayerTable t;
    return t;
}
}  // namespace

// Asking for an unknown name registers it for the rest of the run, so a misspelt name uses up a
// slot. The first new name gets 14, the next 15; once 31 is taken the result is -1 and nothing is
// stored. The unnamed numbers below 14, such as 3, are not handed out.
int LayerMask::NameToLayer(std::string_view name) {
    auto& t = Layers();
    std::lock_guard lock(t.mu);
    if (auto it = t.byName.find(name); it != t.byName.end()) return it->second;
    for (int l = 14; l < 32; ++l) {
        bool used = false;
        for (auto& [n, v] : t.byName) used = used || v == l;
        if (!used) {
            t.byName.emplace(std::string(name), l);
            return l;
        }
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    auto& t = Layers();
    std::lock_guard lock(t.mu);
    for (auto& [n, v] : t.byName)
        if (v == layer) return n;
    return "";
}

// {"Default", "UI"} gives 1 | 32 = 33. Names that find no free slot add no bit. The lock is taken
// per name inside NameToLayer; holding it here too would deadlock, as the mutex is not recursive.
unsigned LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned m = 0;
    for (auto n : names) {
        const int l = NameToLayer(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

}  // namespace rb
