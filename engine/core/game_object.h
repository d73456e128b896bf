#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"

namespace rb {

class GameObject;
class Scene;
class Engine;
class Collider;  // defined by the physics layer; behaviours receive it on trigger entry
class LookupCache;  // engine/core/lookup_cache.h

// Anything attached to an object. Plain components carry data (colliders, renderers, UI widgets);
// behaviours add the lifecycle calls.
class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o) {}
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

    // Called by the object when its active state in the hierarchy changes (for non-behaviour
    // components that register with systems, e.g. colliders, renderers).
    virtual void OnActiveChanged(bool /*activeInHierarchy*/) {}
    // Called right after the component is attached (its object is set) and after a copy is attached.
    virtual void OnAttached() {}
    // Called just before the component is removed for good.
    virtual void OnRemoved() {}

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    GameObject* owner_ = nullptr;
    uint64_t serial_ = 0;           // when attached (LookupCache::NextSerial)
    bool deliveredActive_ = false;  // last active state delivered, so no state is delivered twice
};

// A component with lifecycle calls. All calls are made by the engine only.
class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_) {}

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Which per-frame calls a behaviour takes; overriding classes leave these true. Engines skip the
    // call for behaviours that said no, which keeps empty calls off the hot path.
    virtual bool WantsUpdate() const { return true; }

    // Routines run at once up to their first wait, then once per frame after the per-frame calls.
    // They end with the object's removal or a stop, not when the object is deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();  // only this behaviour's

    // Delayed calls by name, after game seconds; cancelled by name.
    void Invoke(std::string name, double seconds, std::function<void()> call);
    void InvokeRepeating(std::string name, double seconds, double repeatEvery, std::function<void()> call);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
    mutable bool activeCached_ = false;    // isActiveAndEnabled as of activeEpoch_
    mutable uint64_t activeEpoch_ = 0;     // LookupCache::activationEpoch then; 0: never worked out
};

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t);
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Takes effect at once: enable/disable calls run inside this call.
    void SetActive(bool active);

    // Removal is queued to the end of the frame.
    bool IsPendingRemoval() const { return pendingRemoval_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Cloner cloner = nullptr;
        if constexpr (std::is_copy_constructible_v<T>) {
            cloner = [](const Component& src) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(src));
            };
        }
        Attach(std::move(c), cloner);
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& e : components_)
            if (auto* p = dynamic_cast<T*>(e.component.get()); p && p->IsAlive()) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& e : components_)
            if (auto* p = dynamic_cast<T*>(e.component.get()); p && p->IsAlive()) out.push_back(p);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* p = GetComponent<T>()) return p;
        for (Transform* c : transform_.children())
            if (T* p = c->gameObject().GetComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (T* p = t->gameObject().GetComponent<T>()) return p;
        return nullptr;
    }
    std::vector<Component*> components() const;

    // Used by the engine and by copies.
    using Cloner = std::unique_ptr<Component> (*)(const Component&);

private:
    friend class Scene;
    friend class Engine;
    friend class Transform;
    friend class Behaviour;
    struct Entry {
        std::unique_ptr<Component> component;
        Cloner cloner;
    };
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* p : GetComponents<T>()) out.push_back(p);
        for (Transform* c : transform_.children())
            c->gameObject().CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c, Cloner cloner);
    LookupCache& lookups() const { return *lookups_; }
    void OnParentChanged(bool wasActive);
    void Notify(bool nowActive);
    void DeliverActive(Component& c, bool nowActive);
    void SetRootOrder(int index);

    Scene* scene_;
    // Its engine's, which its changes move on. Held here because a behaviour reads it on every
    // isActiveAndEnabled: reached through the scene and the engine, it cost a tracks level 350 more
    // instructions a frame (1.4 % of the game's share).
    LookupCache* lookups_;
    uint64_t serial_ = 0;  // when it entered its scene's list (LookupCache::NextSerial)
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool pendingRemoval_ = false;
    Transform transform_;
    std::vector<Entry> components_;
};

inline Transform& Component::transform() const { return owner_->transform(); }
inline const std::string& Component::name() const { return owner_->name(); }
inline const std::string& Component::tag() const { return owner_->tag(); }
inline bool Component::CompareTag(std::string_view t) const { return owner_->CompareTag(t); }
template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}

// Switches the object a handle points to on or off; a handle whose object is gone does nothing, so a
// panel or button a screen keeps can be shown or hidden without asking first.
inline void Show(const Ref<GameObject>& obj, bool on) {
    if (GameObject* g = obj.get()) g->SetActive(on);
}

// Collision and render layers by name. "Default" is 0; other names get the next free slot the first
// time they are asked for, so every part of the program agrees on them.
struct LayerMask {
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    static unsigned GetMask(std::initializer_list<std::string_view> names);
    static constexpr unsigned Everything = 0xFFFFFFFFu;
};

}  // namespace rb
