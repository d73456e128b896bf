#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/physics/collision_mesh.h"

class btCollisionShape;

namespace rb {

class PhysicsWorld;
class Rigidbody;
struct RaycastHit;
namespace physics_detail {
struct ColliderRecord;
struct BodyRecord;
struct ShapeBuild;
}  // namespace physics_detail

// A fresh id for every new or copied physics component: ids order pairs and walks deterministically
// without depending on addresses.
class PhysicsId {
public:
    PhysicsId();
    PhysicsId(const PhysicsId&) : PhysicsId() {}
    PhysicsId& operator=(const PhysicsId&) { return *this; }
    uint64_t value() const { return value_; }

private:
    uint64_t value_;
};

// Base of every collider. A collider joins the compound shape of the nearest rigid body among its
// object and parents; without one it is static and follows its transform. Triggers never collide:
// they report the bodies that enter them, and queries skip them unless asked.
class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o);
    ~Collider() override;

    bool enabled() const { return enabled_; }
    // A disabled collider neither collides nor triggers nor is hit by rays.
    void SetEnabled(bool e);
    bool isTrigger() const { return trigger_; }
    void SetTrigger(bool t);
    float friction() const { return friction_; }
    void SetFriction(float f);
    float restitution() const { return restitution_; }
    void SetRestitution(float r);

    // The body this collider is part of, once the world has placed it (after a step or a query).
    Rigidbody* attachedRigidbody() const;
    uint64_t id() const { return id_.value(); }
    // Registered with a world (active, enabled, not removed).
    bool isRegistered() const { return record_ != nullptr; }

    void OnActiveChanged(bool activeInHierarchy) override;
    void OnRemoved() override;

    // Used by the physics world.
    // Concave shapes (meshes, terrain) are always static and never join a body's compound.
    virtual bool isConcave() const { return false; }
    // Makes the Bullet shape for the object's current scale, and the shape's offset from the object.
    virtual void BuildShape(const glm::vec3& scale, physics_detail::ShapeBuild& out) const = 0;
    // Fills the texture coordinate of a ray hit (in world space) on this collider.
    virtual void CompleteHit(RaycastHit& /*hit*/, int /*part*/, int /*triangle*/, const glm::vec3& /*origin*/,
                             const glm::vec3& /*direction*/) const {}
    physics_detail::ColliderRecord* record() const { return record_; }

protected:
    // Shape parameters changed: rebuild at the next step or query.
    void Changed();

private:
    friend class PhysicsWorld;
    void UpdateRegistration();

    PhysicsId id_;
    bool enabled_ = true;
    bool trigger_ = false;
    float friction_ = 0.6f;
    float restitution_ = 0.0f;
    bool active_ = false;  // last active state delivered to this component
    physics_detail::ColliderRecord* record_ = nullptr;
    PhysicsWorld* world_ = nullptr;
};

class BoxCollider : public Collider {
public:
    glm::vec3 size() const { return size_; }
    void SetSize(const glm::vec3& s) { size_ = s; Changed(); }
    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& c) { center_ = c; Changed(); }
    void BuildShape(const glm::vec3& scale, physics_detail::ShapeBuild& out) const override;

private:
    glm::vec3 size_{1.0f};
    glm::vec3 center_{0.0f};
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; Changed(); }
    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& c) { center_ = c; Changed(); }
    void BuildShape(const glm::vec3& scale, physics_detail::ShapeBuild& out) const override;

private:
    float radius_ = 0.5f;
    glm::vec3 center_{0.0f};
};

// A capsule along one local axis (0 X, 1 Y, 2 Z); height is end to end, caps included.
class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; Changed(); }
    float height() const { return height_; }
    void SetHeight(float h) { height_ = h; Changed(); }
    int direction() const { return direction_; }
    void SetDirection(int axis) { direction_ = axis; Changed(); }
    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& c) { center_ = c; Changed(); }
    void BuildShape(const glm::vec3& scale, physics_detail::ShapeBuild& out) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
    glm::vec3 center_{0.0f};
};

// A static triangle mesh (roads, ramps, parking lots). The mesh is shared, never copied.
class MeshCollider : public Collider {
public:
    MeshCollider();
    MeshCollider(const MeshCollider& o);
    MeshCollider& operator=(const MeshCollider&) = delete;
    ~MeshCollider() override;

    const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const CollisionMesh> m);
    // Smooth contacts across the mesh's inner edges, for ground that things slide and roll over. Off
    // for solids that are only ever bumped into (tree trunks, stones, fences): the edge table is
    // most of a mesh's building time.
    bool smoothEdges() const { return smoothEdges_; }
    void SetSmoothEdges(bool on);
    bool isConcave() const override { return true; }
    void BuildShape(const glm::vec3& scale, physics_detail::ShapeBuild& out) const override;
    void CompleteHit(RaycastHit& hit, int part, int triangle, const glm::vec3& origin,
                     const glm::vec3& direction) const override;

    // Builds the shape now, at the transform's present scale, for the world to take when it first
    // needs it. A long road's triangle tree and edge table take some 15 ms: better spent while a level
    // loads than in its first frame. The shape is the one the world would have built.
    void Prepare();

private:
    std::shared_ptr<const CollisionMesh> mesh_;
    bool smoothEdges_ = true;
    mutable std::unique_ptr<physics_detail::ShapeBuild> prepared_;
    glm::vec3 preparedScale_{0.0f};
};

// A height-field terrain; see HeightField for the layout. The grid is shared, never copied.
class TerrainCollider : public Collider {
public:
    const std::shared_ptr<const HeightField>& heightField() const { return field_; }
    void SetHeightField(std::shared_ptr<const HeightField> f) { field_ = std::move(f); Changed(); }
    bool isConcave() const override { return true; }
    void BuildShape(const glm::vec3& scale, physics_detail::ShapeBuild& out) const override;
    void CompleteHit(RaycastHit& hit, int part, int triangle, const glm::vec3& origin,
                     const glm::vec3& direction) const override;

private:
    std::shared_ptr<const HeightField> field_;
};

}  // namespace rb
