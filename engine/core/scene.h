#pragma once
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
    void RemoveAll();
    void CompactBehaviours();

    Engine* engine_;
    int buildIndex_;
    std::string name_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Behaviour*> behaviours_;
    std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> systemOrder_;
};

}  // namespace rb
