#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"

namespace rb {

class Engine;

// Per-scene service (the physics world is one). Called by the scene's frame in a fixed order.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void PhysicsStep(double /*dt*/) {}
    virtual void AfterPhysicsStep() {}  // trigger entries are delivered here
    virtual void OnObjectRemoved(GameObject& /*obj*/) {}
};

class Scene {
public:
    Scene(Engine& engine, int buildIndex, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    Engine& engine() const { return *engine_; }
    // False while the scene builder runs: lifecycle calls wait until the scene is complete.
    bool isLive() const { return live_; }

    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Copies an object with its children and components; the copy is live at once.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);

    // All objects in creation order; roots in sibling order.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    const std::vector<GameObject*>& roots() const { return roots_; }

    // By name, inactive objects included; an active one wins over inactive ones of the same name.
    GameObject* Find(std::string_view name) const;
    // Every object of the scene with this name or tag, in the order of objects(); nullptr for none.
    const std::vector<GameObject*>* Named(std::string_view name) const;
    const std::vector<GameObject*>* Tagged(std::string_view tag) const;
    // Appends the scene's components that are a T (alive, on objects not queued for removal, active
    // in the hierarchy unless includeInactive), in the order a walk over objects() would meet them.
    template <class T>
    void CollectOfType(bool includeInactive, std::vector<T*>& out) const {
        struct Found {
            uint64_t object, component;
            T* item;
        };
        std::vector<Found> found;
        for (const auto& [type, list] : byType_) {
            // One list holds one type, so its first entry answers for all of them.
            if (list.empty() || !dynamic_cast<T*>(list.front())) continue;
            for (Component* c : list) {
                const GameObject& g = c->gameObject();
                if (c->IsAlive() && !g.IsPendingRemoval() && (includeInactive || g.activeInHierarchy()))
                    found.push_back({g.serial_, c->serial_, dynamic_cast<T*>(c)});
            }
        }
        auto before = [](const Found& a, const Found& b) {
            return a.object != b.object ? a.object < b.object : a.component < b.component;
        };
        if (!std::is_sorted(found.begin(), found.end(), before)) std::sort(found.begin(), found.end(), before);
        out.reserve(out.size() + found.size());
        for (const Found& f : found) out.push_back(f.item);
    }

    template <class T, class... Args>
    T& System(Args&&... args) {
        auto it = systems_.find(typeid(T));
        if (it == systems_.end()) {
            auto s = std::make_unique<T>(*this, std::forward<Args>(args)...);
            T& ref = *s;
            systems_.emplace(typeid(T), std::move(s));
            systemOrder_.push_back(&ref);
            return ref;
        }
        return static_cast<T&>(*it->second);
    }
    template <class T>
    T* FindSystem() const {
        auto it = systems_.find(typeid(T));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    friend class Engine;
    friend class GameObject;
    friend class Behaviour;
    GameObject* CopyTree(const GameObject& src, Transform* parent, std::vector<GameObject*>& created);
    void Adopt(std::unique_ptr<GameObject> obj);
    std::unique_ptr<GameObject> Release(GameObject* obj);
    void MakeLive();
    void RemoveNow(GameObject* obj);
    void Forget(const std::vector<GameObject*>& gone);  // removed objects of this scene leave its lists (and are freed)
    void RemoveAll();
    void CompactBehaviours();
    // The look-up lists, kept as objects enter and leave, are renamed or retagged, and as
    // components are attached and freed.
    void IndexObject(GameObject* g);
    void UnindexObjects(const std::vector<GameObject*>& gone);  // objects already marked removed
    void UnindexObject(GameObject* g);                          // a live object moving to another scene
    void Renamed(GameObject* g, const std::string& old);
    void Retagged(GameObject* g, const std::string& old);
    void IndexComponent(Component* c);
    void UnindexComponent(Component* c);

    Engine* engine_;
    int buildIndex_;
    std::string name_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Behaviour*> behaviours_;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using ObjectIndex = std::unordered_map<std::string, std::vector<GameObject*>, TextHash, std::equal_to<>>;
    ObjectIndex byName_, byTag_;
    // By each component's own (most derived) type.
    std::unordered_map<std::type_index, std::vector<Component*>> byType_;
    static void AddInOrder(ObjectIndex& index, const std::string& key, GameObject* g);
    static void Drop(ObjectIndex& index, const std::string& key, GameObject* g);
    std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> systemOrder_;
};

}  // namespace rb
