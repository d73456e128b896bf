#pragma once
// Inside the physics module only: the Bullet side of colliders and bodies. Nothing outside
// engine/physics includes this header.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

namespace rb {
class Collider;
class Rigidbody;
}  // namespace rb

namespace rb::physics_detail {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Collision groups. Bodies do not use Bullet's default group: anything that casts rays with the
// default filter would otherwise see triggers, and triggers must stay invisible to wheels.
enum Group : int {
    kStaticGroup = 2,
    kKinematicGroup = 4,
    kSensorGroup = 16,
    kBodyGroup = 64,
    kQueryGroup = 128,
};
constexpr int kStaticMask = kBodyGroup | kKinematicGroup | kQueryGroup;
constexpr int kSensorMask = kBodyGroup | kKinematicGroup | kQueryGroup;
constexpr int kBodyMask = kStaticGroup | kKinematicGroup | kSensorGroup | kBodyGroup | kQueryGroup;
constexpr int kKinematicMask = kBodyGroup | kSensorGroup | kQueryGroup;

// What a Bullet object's user pointer points at.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

// A collider's Bullet shape and what keeps it valid (the mesh interface of triangle meshes).
struct ShapeBuild {
    std::shared_ptr<const void> data;                        // mesh or height data the shape reads
    std::unique_ptr<btStridingMeshInterface> meshInterface;  // declared first: the shape points at it
    std::unique_ptr<btTriangleInfoMap> edges;                // smooths contacts across inner triangle edges
    std::unique_ptr<btCollisionShape> shape;
    glm::vec3 offset{0.0f};  // shape origin relative to the object, in the object's rotated frame (world units)
    float volume = 0.0f;     // for the automatic centre of mass
    ShapeBuild() = default;
    ShapeBuild(ShapeBuild&&) = default;
    ShapeBuild& operator=(ShapeBuild&& o) noexcept {
        shape.reset();  // the shape goes before what it points at
        shape = std::move(o.shape);
        meshInterface = std::move(o.meshInterface);
        data = std::move(o.data);
        edges = std::move(o.edges);
        offset = o.offset;
        volume = o.volume;
        return *this;
    }
    ~ShapeBuild() { shape.reset(); }
};

struct BodyRecord;

struct ColliderRecord {
    Collider* collider = nullptr;
    uint64_t id = 0;
    ShapeBuild build;
    std::unique_ptr<btCollisionObject> object;  // standalone colliders (static, trigger, concave)
    BodyRecord* owner = nullptr;                // body among the object and its parents, if any
    bool joined = false;                        // part of the owner's compound
    int childIndex = -1;
    bool dirty = true;
    glm::vec3 lastPos{0.0f};
    glm::quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 lastScale{1.0f};
};

struct BodyRecord {
    Rigidbody* rb = nullptr;
    uint64_t id = 0;
    std::unique_ptr<btCompoundShape> compound;  // declared first: the body points at it
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRecord*> children;  // in compound order (by collider id)
    bool dirty = true;
    bool inWorld = false;
    bool applyStoredVelocity = true;  // give the body the component's stored velocity at the next build
    glm::vec3 com{0.0f};              // centre of mass in the object's rotated frame (world units)
    glm::vec3 lastPos{0.0f};
    glm::quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    ~BodyRecord() { body.reset(); }
};

// Bullet's damping factor per second that matches "scale velocity by max(0, 1 - drag * dt) each step".
float DampingFor(float drag, float dt);

}  // namespace rb::physics_detail
