#include "engine/physics/collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "engine/physics/bullet_bridge.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace rb {

using namespace physics_detail;

PhysicsId::PhysicsId() {
    static std::atomic<uint64_t> next{1};
    value_ = next.fetch_add(1, std::memory_order_relaxed);
}

Collider::Collider(const Collider& o)
    : Component(o), enabled_(o.enabled_), trigger_(o.trigger_), friction_(o.friction_), restitution_(o.restitution_) {}

Collider::~Collider() {
    if (record_ && world_) world_->Unregister(*this);
}

void Collider::UpdateRegistration() {
    const bool want = active_ && enabled_ && IsAlive();
    if (want && !record_) PhysicsWorld::Of(gameObject().scene()).Register(*this);
    else if (!want && record_ && world_) world_->Unregister(*this);
}

void Collider::OnActiveChanged(bool activeInHierarchy) {
    active_ = activeInHierarchy;
    UpdateRegistration();
}

void Collider::OnRemoved() {
    active_ = false;
    UpdateRegistration();
}

void Collider::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    UpdateRegistration();
}

void Collider::SetTrigger(bool t) {
    if (trigger_ == t) return;
    trigger_ = t;
    Changed();
}

void Collider::SetFriction(float f) {
    friction_ = f;
    Changed();
}

void Collider::SetRestitution(float r) {
    restitution_ = r;
    Changed();
}

void Collider::Changed() {
    if (record_ && world_) world_->MarkDirty(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (record_ && !record_->dirty && record_->owner) return record_->owner->rb;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* b = t->gameObject().GetComponent<Rigidbody>(); b && b->isRegistered()) return b;
    return nullptr;
}

// ---- shapes

namespace {
float MaxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }
constexpr float kMinSize = 1e-4f;
}  // namespace

void BoxCollider::BuildShape(const glm::vec3& scale, ShapeBuild& out) const {
    const glm::vec3 half = glm::max(glm::abs(size_ * scale) * 0.5f, glm::vec3(kMinSize));
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // Bullet keeps its margin inside the box; small boxes need a smaller one to keep their size.
    box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
    out.shape = std::move(box);
    out.offset = center_ * scale;
    out.volume = 8.0f * half.x * half.y * half.z;
}

void SphereCollider::BuildShape(const glm::vec3& scale, ShapeBuild& out) const {
    const float r = std::max(radius_ * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}), kMinSize);
    out.shape = std::make_unique<btSphereShape>(r);
    out.offset = center_ * scale;
    out.volume = 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
}

void CapsuleCollider::BuildShape(const glm::vec3& scale, ShapeBuild& out) const {
    const int axis = std::clamp(direction_, 0, 2);
    const float across = axis == 0 ? MaxAbs(scale.y, scale.z) : axis == 1 ? MaxAbs(scale.x, scale.z) : MaxAbs(scale.x, scale.y);
    const float r = std::max(radius_ * across, kMinSize);
    const float h = std::max(height_ * std::abs(scale[axis]), 2.0f * r);
    const float cylinder = h - 2.0f * r;
    if (axis == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 1) out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
    else out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    out.offset = center_ * scale;
    const float pi = std::numbers::pi_v<float>;
    out.volume = pi * r * r * cylinder + 4.0f / 3.0f * pi * r * r * r;
}

MeshCollider::MeshCollider() = default;
MeshCollider::MeshCollider(const MeshCollider& o) : Collider(o), mesh_(o.mesh_), smoothEdges_(o.smoothEdges_) {}
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetMesh(std::shared_ptr<const CollisionMesh> m) {
    mesh_ = std::move(m);
    prepared_.reset();
    Changed();
}

void MeshCollider::SetSmoothEdges(bool on) {
    smoothEdges_ = on;
    prepared_.reset();
    Changed();
}

void MeshCollider::Prepare() {
    auto build = std::make_unique<ShapeBuild>();
    preparedScale_ = transform().lossyScale();
    prepared_.reset();
    BuildShape(preparedScale_, *build);
    if (build->shape) prepared_ = std::move(build);
}

namespace physics_detail {

namespace {
// Beyond Bullet's own tolerances (a ray's edge slack, the triangle and convex margins), so a box
// told "nothing here" truly meets no triangle.
constexpr float kReadySlack = 0.25f;
constexpr int kGridSide = 64;
}  // namespace

OnDemandTreeMeshShape::OnDemandTreeMeshShape(btStridingMeshInterface* mesh)
    : btBvhTriangleMeshShape(mesh, true, false) {
    // Bullet has the mesh's bounds by now (scaled as the tree will be).
    gridLo_ = m_localAabbMin;
    const btVector3 span = m_localAabbMax - m_localAabbMin;
    columns_ = span.x() > 0.0f ? kGridSide : 1;
    rows_ = span.z() > 0.0f ? kGridSide : 1;
    cell_ = btVector3(std::max(span.x() / static_cast<float>(columns_), 1e-3f), 1.0f,
                      std::max(span.z() / static_cast<float>(rows_), 1e-3f));
    cells_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), Cell{});
    struct Fill : btInternalTriangleIndexCallback {
        OnDemandTreeMeshShape* self;
        void internalProcessTriangleIndex(btVector3* t, int, int) override {
            btVector3 lo = t[0], hi = t[0];
            lo.setMin(t[1]);
            lo.setMin(t[2]);
            hi.setMax(t[1]);
            hi.setMax(t[2]);
            int x0, x1, z0, z1;
            self->CellRange(lo, hi, x0, x1, z0, z1);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    Cell& c = self->cells_[static_cast<size_t>(z) * static_cast<size_t>(self->columns_) + static_cast<size_t>(x)];
                    if (!c.any) {
                        c.lo = lo;
                        c.hi = hi;
                        c.any = true;
                    } else {
                        c.lo.setMin(lo);
                        c.hi.setMax(hi);
                    }
                }
        }
    } fill;
    fill.self = this;
    const btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    m_meshInterface->InternalProcessAllTriangles(&fill, -big, big);

    // The stand-in: one leaf, a point at the mesh's lowest corner. A box that meets it is handed the
    // mesh's first triangle, which Bullet's own tests then find out of reach: only boxes that meet no
    // triangle ever walk the stand-in.
    btVector3 corner[3] = {m_localAabbMin, m_localAabbMin, m_localAabbMin};
    int tri[3] = {0, 1, 2};
    btTriangleIndexVertexArray one(1, tri, 3 * static_cast<int>(sizeof(int)), 3, corner[0].m_floats,
                                   static_cast<int>(sizeof(btVector3)));
    standIn_ = new (btAlignedAlloc(sizeof(btOptimizedBvh), 16)) btOptimizedBvh();
    standIn_->build(&one, true, m_localAabbMin, m_localAabbMax);
    setOptimizedBvh(standIn_, getLocalScaling());
    setUserIndex(kUserIndex);
}

OnDemandTreeMeshShape::~OnDemandTreeMeshShape() {
    // Bullet frees the tree it built (it owns that one), never the stand-in.
    standIn_->~btOptimizedBvh();
    btAlignedFree(standIn_);
}

void OnDemandTreeMeshShape::CellRange(const btVector3& lo, const btVector3& hi, int& x0, int& x1, int& z0, int& z1) const {
    auto at = [](float v, float from, float size, int n) {
        const float f = std::floor((v - from) / size);
        return static_cast<int>(std::clamp(f, 0.0f, static_cast<float>(n - 1)));
    };
    x0 = at(lo.x(), gridLo_.x(), cell_.x(), columns_);
    x1 = at(hi.x(), gridLo_.x(), cell_.x(), columns_);
    z0 = at(lo.z(), gridLo_.z(), cell_.z(), rows_);
    z1 = at(hi.z(), gridLo_.z(), cell_.z(), rows_);
}

bool OnDemandTreeMeshShape::ReadyFor(const btVector3& lo, const btVector3& hi) const {
    if (treeBuilt()) return true;
    const btVector3 slack(kReadySlack, kReadySlack, kReadySlack);
    const btVector3 a = lo - slack, z = hi + slack;
    // NaN bounds fail every comparison: build rather than guess.
    bool near = !(a.x() <= z.x() && a.y() <= z.y() && a.z() <= z.z());
    if (!near && TestAabbAgainstAabb2(a, z, m_localAabbMin, m_localAabbMax)) {
        int x0, x1, z0, z1;
        CellRange(a, z, x0, x1, z0, z1);
        for (int r = z0; r <= z1 && !near; ++r)
            for (int c = x0; c <= x1 && !near; ++c) {
                const Cell& cell = cells_[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)];
                near = cell.any && TestAabbAgainstAabb2(a, z, cell.lo, cell.hi);
            }
    }
    if (near) const_cast<OnDemandTreeMeshShape*>(this)->buildOptimizedBvh();
    return near;
}

void OnDemandTreeMeshShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                                const btVector3& aabbMax) const {
    if (!ReadyFor(aabbMin, aabbMax)) return;
    btBvhTriangleMeshShape::processAllTriangles(callback, aabbMin, aabbMax);
}

bool WaitsForTree(const btCollisionObject& object) {
    const btCollisionShape* shape = object.getCollisionShape();
    return shape && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE &&
           shape->getUserIndex() == OnDemandTreeMeshShape::kUserIndex &&
           !static_cast<const OnDemandTreeMeshShape*>(shape)->treeBuilt();
}

bool ReadyForQuery(const btCollisionObject& object, const btVector3& lo, const btVector3& hi) {
    if (!WaitsForTree(object)) return true;
    const auto* mesh = static_cast<const OnDemandTreeMeshShape*>(object.getCollisionShape());
    btVector3 localLo, localHi;
    btTransformAabb(lo, hi, 0.0f, object.getWorldTransform().inverse(), localLo, localHi);
    return mesh->ReadyFor(localLo, localHi);
}

}  // namespace physics_detail

void MeshCollider::BuildShape(const glm::vec3& scale, ShapeBuild& out) const {
    // A prepared shape is taken once, if the scale still holds (a new mesh drops it).
    if (std::unique_ptr<ShapeBuild> ready = std::move(prepared_); ready && preparedScale_ == scale) {
        out = std::move(*ready);
        return;
    }
    if (!mesh_ || mesh_->triangleCount() == 0 || !mesh_->IsValid()) return;
    auto iface = std::make_unique<btTriangleIndexVertexArray>();
    btIndexedMesh part;
    part.m_numTriangles = mesh_->triangleCount();
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh_->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = static_cast<int>(mesh_->vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh_->vertices.data());
    part.m_vertexStride = sizeof(glm::vec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    iface->addIndexedMesh(part, PHY_INTEGER);
    iface->setScaling(ToBt(scale));
    // The bounds Bullet would find by six support searches over every triangle (a pass each), in one
    // pass: the least and greatest scaled coordinate among the corners the triangles use.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (const uint32_t i : mesh_->indices) {
        const glm::vec3& v = mesh_->vertices[i];
        const btVector3 p(v.x * scale.x, v.y * scale.y, v.z * scale.z);
        lo.setMin(p);
        hi.setMax(p);
    }
    iface->setPremadeAabb(lo, hi);
    // A mesh with an edge table has its tree at once (the table is made from it); one without waits
    // for something to come near it.
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    if (smoothEdges_) shape = std::make_unique<btBvhTriangleMeshShape>(iface.get(), true, true);
    else shape = std::make_unique<OnDemandTreeMeshShape>(iface.get());
    // Without edge information, things sliding or rolling over the mesh bump on the inner edges.
    if (smoothEdges_) {
        out.edges = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(shape.get(), out.edges.get());
    }
    out.shape = std::move(shape);
    out.meshInterface = std::move(iface);
    out.data = mesh_;
}

namespace {

// The hit point, distance and barycentric coordinates of a ray on a triangle, in double precision so
// that long rays keep centimetre accuracy.
bool IntersectTriangle(const glm::vec3& o, const glm::vec3& d, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                       float& t, float& b1, float& b2) {
    const glm::dvec3 O(o), D(d), A(a), B(b), C(c);
    const glm::dvec3 e1 = B - A, e2 = C - A;
    const glm::dvec3 p = glm::cross(D, e2);
    const double det = glm::dot(e1, p);
    if (std::abs(det) < 1e-12) return false;
    const double inv = 1.0 / det;
    const glm::dvec3 s = O - A;
    const double u = glm::dot(s, p) * inv;
    const glm::dvec3 q = glm::cross(s, e1);
    const double v = glm::dot(D, q) * inv;
    t = static_cast<float>(glm::dot(e2, q) * inv);
    b1 = static_cast<float>(std::clamp(u, 0.0, 1.0));
    b2 = static_cast<float>(std::clamp(v, 0.0, 1.0 - std::clamp(u, 0.0, 1.0)));
    return true;
}

}  // namespace

void MeshCollider::CompleteHit(RaycastHit& hit, int /*part*/, int triangle, const glm::vec3& origin,
                               const glm::vec3& direction) const {
    if (!mesh_ || triangle < 0 || triangle >= mesh_->triangleCount()) return;
    hit.triangleIndex = triangle;
    const Transform& t = transform();
    const glm::vec3 pos = t.position(), scale = t.lossyScale();
    const glm::quat rot = t.rotation();
    const size_t base = static_cast<size_t>(triangle) * 3;
    auto world = [&](size_t i) { return pos + rot * (mesh_->vertices[mesh_->indices[base + i]] * scale); };
    float dist = 0.0f, b1 = 0.0f, b2 = 0.0f;
    if (IntersectTriangle(origin, direction, world(0), world(1), world(2), dist, b1, b2) && dist >= 0.0f) {
        hit.distance = dist;
        hit.point = origin + direction * dist;
    }
    hit.textureCoord = mesh_->InterpolateUV(triangle, b1, b2);
}

void TerrainCollider::BuildShape(const glm::vec3& scale, ShapeBuild& out) const {
    if (!field_ || !field_->IsValid()) return;
    float lo = field_->minHeight(), hi = field_->maxHeight();
    // A flat field would have a bounding box without height; give it some.
    if (hi - lo < 1e-3f) {
        lo -= 0.5f;
        hi += 0.5f;
    }
    auto shape = std::make_unique<btHeightfieldTerrainShape>(field_->columns, field_->rows, field_->heights.data(), lo, hi,
                                                             1, false);
    const glm::vec3 s = glm::abs(scale);
    shape->setLocalScaling(btVector3(field_->cellSize.x * s.x, s.y, field_->cellSize.y * s.z));
    // No inner-edge information here: it costs 0.1 s for a 256 x 256 field at every load and made no
    // difference to bodies landing on a grid.
    shape->buildAccelerator();
    out.shape = std::move(shape);
    // Bullet centres the grid on its bounding box; the object's origin is the corner sample.
    out.offset = glm::vec3(field_->width() * 0.5f * s.x, (lo + hi) * 0.5f * s.y, field_->length() * 0.5f * s.z);
    out.data = field_;
}

void TerrainCollider::CompleteHit(RaycastHit& hit, int, int, const glm::vec3&, const glm::vec3&) const {
    // The hit came from the shape BuildShape made, so the heights were checked then; the texture
    // coordinate needs only the grid's extent. (IsValid here scanned every height for every ray.)
    if (!field_ || field_->columns < 2 || field_->rows < 2 || !(field_->cellSize.x > 0.0f) || !(field_->cellSize.y > 0.0f))
        return;
    const Transform& t = transform();
    const glm::vec3 s = glm::abs(t.lossyScale());
    const glm::vec3 local = glm::inverse(t.rotation()) * (hit.point - t.position());
    hit.textureCoord = glm::clamp(glm::vec2(local.x / (field_->width() * s.x), local.z / (field_->length() * s.z)),
                                  glm::vec2(0.0f), glm::vec2(1.0f));
}

}  // namespace rb
