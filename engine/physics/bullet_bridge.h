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

// A static triangle mesh whose triangle tree is built only when something first comes near one of
// its triangles. Scattered solids (tree trunks, stones, a fence round the land) spread one mesh over a
// whole level, and its tree took a quarter of a short level's drive to build while the truck, kept off
// them, usually never meets one. A coarse grid of the triangles' bounds, made in one pass, says
// whether a box can meet any: a box that cannot is given no triangles, which is what the tree would
// give once Bullet's own box test has run on each; a box that can builds the tree, the very one an
// eager shape builds, and from then on the shape is Bullet's. Bullet reads the tree directly for
// rays and sweeps, so the world readies the shape first for those (QueryRay, the swept motion of
// continuous collision); contacts come through processAllTriangles.
// Until then the shape holds a stand-in tree of one empty leaf, so that a sweep Bullet cannot be kept
// from (it walks the tree whatever the box) finds nothing it could hit.
class OnDemandTreeMeshShape : public btBvhTriangleMeshShape {
public:
    static constexpr int kUserIndex = 0x7452;  // marks the shape, so a query can tell it without a cast

    explicit OnDemandTreeMeshShape(btStridingMeshInterface* mesh);
    ~OnDemandTreeMeshShape() override;
    OnDemandTreeMeshShape(const OnDemandTreeMeshShape&) = delete;
    OnDemandTreeMeshShape& operator=(const OnDemandTreeMeshShape&) = delete;
    // Bullet's getter is not const; it only reads.
    bool treeBuilt() const { return const_cast<OnDemandTreeMeshShape*>(this)->getOptimizedBvh() != standIn_; }
    // Whether a query inside the box (the shape's own space) may meet a triangle; builds the tree when
    // it may. False: the query can skip the shape, it has nothing there.
    bool ReadyFor(const btVector3& lo, const btVector3& hi) const;
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override;

private:
    void CellRange(const btVector3& lo, const btVector3& hi, int& x0, int& x1, int& z0, int& z1) const;

    struct Cell {
        btVector3 lo, hi;
        bool any = false;
    };
    btOptimizedBvh* standIn_ = nullptr;
    int columns_ = 1, rows_ = 1;
    btVector3 gridLo_, cell_;
    std::vector<Cell> cells_;
};

// A standalone collision object whose shape waits for its tree: readies it for a query inside the
// world-space box (lo, hi). False when the query can skip the object. Objects of any other shape are
// always ready.
bool ReadyForQuery(const btCollisionObject& object, const btVector3& lo, const btVector3& hi);
// Whether the object's shape still waits for its tree.
bool WaitsForTree(const btCollisionObject& object);

// Bullet's world, with the shapes that wait for their trees readied for the swept motion of
// continuous collision: Bullet sweeps a moving body's sphere through the trees directly, after the
// solver, from the body's place to where its velocities take it; the same prediction, made first,
// says where the sweep can reach.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void AddWaiting(btCollisionObject* object) { waiting_.push_back(object); }
    void RemoveWaiting(const btCollisionObject* object);

protected:
    void integrateTransforms(btScalar timeStep) override;

private:
    std::vector<btCollisionObject*> waiting_;  // standalone objects whose shape's tree is not built yet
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
    uint64_t seenVersion = ~uint64_t{0};  // the transform's version when last* were last compared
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
    uint64_t seenVersion = ~uint64_t{0};
    ~BodyRecord() { body.reset(); }
};

// Bullet's damping factor per second that matches "scale velocity by max(0, 1 - drag * dt) each step".
float DampingFor(float drag, float dt);

}  // namespace rb::physics_detail
