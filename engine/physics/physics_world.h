#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionShape;
class btVector3;

namespace rb {

class Collider;
class Rigidbody;

namespace physics_detail {
struct ColliderRecord;
struct BodyRecord;
struct ShapeBuild;
class DynamicsWorld;
}  // namespace physics_detail

// Whether a query reports trigger colliders. Queries leave them out unless asked: wheels, ground
// tests and pointer picks all want solid things.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;    // valid until the collider is removed
    Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if any
    // Mesh colliders: the mesh's UVs interpolated at the hit. Terrain: 0..1 across the terrain (u along
    // +X, v along +Z). Other shapes: (0, 0).
    glm::vec2 textureCoord{0.0f};
    int triangleIndex = -1;  // mesh colliders only
};

class PhysicsWorld;

// Code that must run inside every physics step, before the world moves (the vehicle wheels). Each step
// calls OnPhysicsStep on every listener, then OnPhysicsSolve kSolverIterations times on every listener,
// so that contacts that push on the same body can settle together.
class PhysicsStepListener {
public:
    virtual ~PhysicsStepListener() = default;
    virtual void OnPhysicsStep(float dt) = 0;
    virtual void OnPhysicsSolve(float /*dt*/, int /*iteration*/) {}
    // The world is going away while the listener is still registered (its object moved to another
    // scene); the listener must forget it.
    virtual void OnPhysicsWorldGone(PhysicsWorld& /*world*/) {}
    static constexpr int kSolverIterations = 6;
};

// The physics of one scene: a Bullet discrete dynamics world stepped once per fixed tick by the engine.
// Colliders and rigid bodies register themselves while they are active; the world builds their Bullet
// objects lazily (at the next step or query), so components can be configured after they are added.
class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld& Of(Scene& scene) { return scene.System<PhysicsWorld>(); }

    Scene& scene() const { return *scene_; }
    glm::vec3 gravity() const { return gravity_; }
    void SetGravity(const glm::vec3& g);

    // Closest hit along a ray. `direction` need not be normalised; maxDistance is capped at
    // kMaxRayDistance. layerMask selects the layers of the colliders the ray may hit.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                 float maxDistance = kMaxRayDistance, unsigned layerMask = kDefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::Ignore);
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kMaxRayDistance,
                 unsigned layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);

    // The ray the wheels use: every layer, never triggers, never `ignore`. Safe inside a step listener
    // (it does not rebuild anything).
    bool CastWheelRay(const glm::vec3& origin, const glm::vec3& direction, float length, const Rigidbody* ignore,
                      RaycastHit& hit) const;

    // Builds pending objects and pushes moved transforms into the world now (the step does this too).
    void SyncTransforms();

    void AddStepListener(PhysicsStepListener* listener);
    void RemoveStepListener(PhysicsStepListener* listener);

    // Engine hooks.
    void PhysicsStep(double dt) override;
    void AfterPhysicsStep() override;

    int64_t stepCount() const { return steps_; }
    int colliderCount() const { return static_cast<int>(colliders_.size()); }
    int bodyCount() const { return static_cast<int>(bodies_.size()); }

    // Far enough for any level; rays are cut here because Bullet works in single precision.
    static constexpr float kMaxRayDistance = 10000.0f;
    // How long a body stays still before it sleeps (and costs next to nothing until touched).
    static constexpr float kSleepAfterSeconds = 0.5f;
    // Every layer except "Ignore Raycast" (2).
    static constexpr unsigned kDefaultRaycastLayers = ~(1u << 2);

    // Used by colliders and bodies.
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(Rigidbody& b);
    void Unregister(Rigidbody& b);
    void MarkDirty(Collider& c);
    void MarkDirty(Rigidbody& b);
    btDiscreteDynamicsWorld& bullet();
    float lastStep() const { return lastDt_; }

private:
    struct TriggerPair {
        uint64_t trigger;  // id of the trigger collider
        uint64_t other;    // id of the body (or of the collider when it has no body)
        bool operator<(const TriggerPair& o) const { return trigger != o.trigger ? trigger < o.trigger : other < o.other; }
        bool operator==(const TriggerPair& o) const { return trigger == o.trigger && other == o.other; }
    };
    struct TriggerEntry {
        Ref<Collider> trigger;
        Ref<Collider> other;
        Ref<Rigidbody> body;
    };

    void Sync();
    void BuildCollider(physics_detail::ColliderRecord& r);
    void RemoveColliderObjects(physics_detail::ColliderRecord& r);
    void RebuildBody(physics_detail::BodyRecord& b);
    physics_detail::BodyRecord* ResolveBody(const Collider& c) const;
    void FollowTransforms();
    void WriteBodyTransforms();
    void CollectTriggerEntries();
    void ForgetPairs(uint64_t id);
    // Wakes the sleeping bodies whose bounds meet the box (lo, hi): those a removed piece may have held up.
    void WakeBodiesTouching(const btVector3& lo, const btVector3& hi);
    void Retire(std::unique_ptr<btCollisionShape> shape);

    Scene* scene_;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<physics_detail::DynamicsWorld> world_;

    // Registration order is kept, so every walk over them is the same in every run.
    std::vector<std::unique_ptr<physics_detail::ColliderRecord>> colliders_;
    std::vector<std::unique_ptr<physics_detail::BodyRecord>> bodies_;
    std::vector<PhysicsStepListener*> listeners_;
    std::vector<physics_detail::ShapeBuild> graveyard_;  // shapes a compound may still point at
    bool dirty_ = false;
    bool reassign_ = false;  // a body came or went: colliders look for their body again
    bool stepping_ = false;
    float lastDt_ = 0.02f;
    int64_t steps_ = 0;

    std::vector<TriggerPair> touching_;        // trigger pairs overlapping after the last step
    std::vector<TriggerEntry> pendingEntries_;  // delivered in AfterPhysicsStep
};

// The active scene's physics, for game code.
struct Physics {
    static PhysicsWorld& World();
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = PhysicsWorld::kMaxRayDistance,
                        unsigned layerMask = PhysicsWorld::kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore) {
        return World().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
    }
    static constexpr unsigned kDefaultRaycastLayers = PhysicsWorld::kDefaultRaycastLayers;
    static constexpr unsigned kAllLayers = 0xFFFFFFFFu;
};

}  // namespace rb
