#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/bullet_bridge.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace rb {

using namespace physics_detail;

namespace physics_detail {
float DampingFor(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    const float perStep = std::max(0.0f, 1.0f - drag * dt);
    // Bullet scales velocity by (1 - d)^dt each step.
    return std::clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
}
}  // namespace physics_detail

namespace {

template <class T>
void EraseRecord(std::vector<std::unique_ptr<T>>& list, const T* r) {
    list.erase(std::remove_if(list.begin(), list.end(), [r](const auto& p) { return p.get() == r; }), list.end());
}

btTransform MakeTransform(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// Rays for queries: one callback for every query, filtering layers per collider (a compound's
// children can sit on different layers) and skipping one body when asked.
struct QueryRay : btCollisionWorld::RayResultCallback {
    btVector3 from, to;
    unsigned layerMask = ~0u;
    const btCollisionObject* ignore = nullptr;
    Collider* hitCollider = nullptr;
    Rigidbody* hitBody = nullptr;
    btVector3 normal;
    int part = -1;
    int triangle = -1;

    QueryRay(const btVector3& f, const btVector3& t, bool triggers) : from(f), to(t) {
        m_collisionFilterGroup = kQueryGroup;
        m_collisionFilterMask = kStaticGroup | kKinematicGroup | kBodyGroup | (triggers ? kSensorGroup : 0);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!RayResultCallback::needsCollision(proxy)) return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == ignore) return false;
        btVector3 lo = from, hi = from;
        lo.setMin(to);
        hi.setMax(to);
        return ReadyForQuery(*object, lo, hi);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* obj = r.m_collisionObject;
        Collider* c = nullptr;
        Rigidbody* b = nullptr;
        int childPart = -1, childTri = -1;
        if (r.m_localShapeInfo) {
            childPart = r.m_localShapeInfo->m_shapePart;
            childTri = r.m_localShapeInfo->m_triangleIndex;
        }
        if (obj->getUserIndex() == kColliderObject) {
            auto* rec = static_cast<ColliderRecord*>(obj->getUserPointer());
            c = rec->collider;
            b = rec->owner ? rec->owner->rb : nullptr;
        } else if (obj->getUserIndex() == kBodyObject) {
            auto* rec = static_cast<BodyRecord*>(obj->getUserPointer());
            b = rec->rb;
            // Compound children report their index as the triangle of a part -1.
            if (childTri >= 0 && childTri < static_cast<int>(rec->children.size())) c = rec->children[childTri]->collider;
            else if (!rec->children.empty()) c = rec->children.front()->collider;
            childPart = childTri = -1;
        }
        if (!c) return m_closestHitFraction;
        const int layer = c->gameObject().layer();
        if (layer < 0 || layer > 31 || !(layerMask & (1u << layer))) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = obj;
        hitCollider = c;
        hitBody = b;
        normal = normalInWorldSpace ? r.m_hitNormalLocal : obj->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        part = childPart;
        triangle = childTri;
        return r.m_hitFraction;
    }
};

// A ray against a box, worked out exactly in the box's frame. Bullet's general convex cast walks
// towards the surface in steps down to a tolerance, at some thousands of instructions a ray; a box
// needs a slab test. A ray that starts inside the box is left to Bullet (false).
bool RayTestBox(const btCollisionObject& o, const btVector3& from, const btVector3& to,
                btCollisionWorld::RayResultCallback& cb) {
    const auto& box = static_cast<const btBoxShape&>(*o.getCollisionShape());
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btTransform& xf = o.getWorldTransform();
    const btVector3 a = xf.invXform(from), b = xf.invXform(to);
    const btVector3 d = b - a;
    float enter = 0.0f, leave = 1.0f;
    int axis = -1;
    float side = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) {
            if (a[i] < -half[i] || a[i] > half[i]) return true;  // beside the slab and along it: a miss
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-half[i] - a[i]) * inv, t1 = (half[i] - a[i]) * inv;
        float s = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return true;
    }
    if (axis < 0) return false;  // the ray starts inside
    if (!(enter < cb.m_closestHitFraction)) return true;
    btVector3 n(0.0f, 0.0f, 0.0f);
    n[axis] = side;
    btCollisionWorld::LocalRayResult hit(&o, nullptr, xf.getBasis() * n, enter);
    cb.addSingleResult(hit, true);
    return true;
}

// The same for a ball: where the ray first meets the sphere, solved outright.
bool RayTestSphere(const btCollisionObject& o, const btVector3& from, const btVector3& to,
                   btCollisionWorld::RayResultCallback& cb) {
    const float r = static_cast<const btSphereShape&>(*o.getCollisionShape()).getRadius();
    const btVector3 c = o.getWorldTransform().getOrigin();
    const btVector3 m = from - c, d = to - from;
    const float cc = m.dot(m) - r * r;
    if (cc <= 0.0f) return false;  // the ray starts inside
    const float aa = d.dot(d), bb = m.dot(d);
    if (bb >= 0.0f || aa <= 0.0f) return true;  // heading away, or no ray at all
    const float disc = bb * bb - aa * cc;
    if (disc < 0.0f) return true;
    const float t = (-bb - std::sqrt(disc)) / aa;
    if (!(t >= 0.0f && t <= 1.0f && t < cb.m_closestHitFraction)) return true;
    btCollisionWorld::LocalRayResult hit(&o, nullptr, (m + d * t).normalized(), t);
    cb.addSingleResult(hit, true);
    return true;
}

// The world's ray test without its broadphase walk. A level holds a few dozen objects, most of them
// triggers a solid ray skips, while the broadphase tree keeps the whole map's terrain and scenery at
// its top: nearly every node of it was visited for every wheel's ray. A plain pass over the objects
// culls by group and box first; boxes and balls left are met exactly (above), every other shape by
// the narrow phase the world's own test runs.
void RayTestObjects(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                    btCollisionWorld::RayResultCallback& cb) {
    btTransform fromT, toT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    const btVector3 delta = to - from;
    const btVector3 dir = delta.normalized();
    const btVector3 inv(dir[0] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[0], dir[1] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[1],
                        dir[2] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[2]);
    const unsigned signs[3] = {inv[0] < 0.0f, inv[1] < 0.0f, inv[2] < 0.0f};
    const btScalar lambdaMax = dir.dot(delta);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        if (cb.m_closestHitFraction == 0.0f) return;
        btCollisionObject* o = objects[i];
        btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        if (!proxy || !(proxy->m_collisionFilterGroup & cb.m_collisionFilterMask)) continue;
        if (!TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
        btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
        btScalar tmin = 1.0f;
        if (!btRayAabb2(from, inv, signs, bounds, tmin, 0.0f, lambdaMax)) continue;
        if (!cb.needsCollision(proxy)) continue;
        const int type = o->getCollisionShape()->getShapeType();
        if (type == BOX_SHAPE_PROXYTYPE && RayTestBox(*o, from, to, cb)) continue;
        if (type == SPHERE_SHAPE_PROXYTYPE && RayTestSphere(*o, from, to, cb)) continue;
        btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
    }
}

// Concave colliders ask for this on every new contact: it bends contact normals on inner triangle
// edges back to the surface normal, so wheels-less bodies do not hop over seams.
bool SmoothInnerEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                      const btCollisionObjectWrapper* w1, int part1, int index1) {
    if (w1->getCollisionObject()->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK)
        btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    else if (w0->getCollisionObject()->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK)
        btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
    return false;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(&scene) {
    // Bullet's default pools hold 4096 contact manifolds and collision algorithms, some 4 MB written
    // through at construction (a level start paid a few milliseconds for it, in its first frame). A
    // level's truck and hurdles touch a few dozen things at a time; past the pools Bullet allocates
    // as it goes, with the same results.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 256;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->setGravity(ToBt(gravity_));
    gContactAddedCallback = SmoothInnerEdges;
    // A body at rest sleeps after one second below Bullet's speed thresholds rather than its default
    // two: a landed hurdle stops costing contacts sooner. The setting is Bullet's, for every world.
    gDeactivationTime = kSleepAfterSeconds;
    // Static pieces sleep (below) and their boxes are refreshed only when they move.
    world_->setForceUpdateAllAabbs(false);
    lastDt_ = static_cast<float>(scene.engine().time().fixedDeltaTime);
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world (objects moved to another scene) must not keep pointers into it.
    std::vector<Collider*> orphans;
    std::vector<Rigidbody*> orphanBodies;
    for (auto& r : colliders_) {
        if (r->object) world_->removeCollisionObject(r->object.get());
        r->collider->record_ = nullptr;
        r->collider->world_ = nullptr;
        orphans.push_back(r->collider);
    }
    for (auto& b : bodies_) {
        if (b->inWorld) world_->removeRigidBody(b->body.get());
        if (!b->rb->isKinematic()) {
            b->rb->storedVelocity_ = ToGlm(b->body->getLinearVelocity());
            b->rb->storedAngular_ = ToGlm(b->body->getAngularVelocity());
        }
        b->rb->record_ = nullptr;
        b->rb->world_ = nullptr;
        orphanBodies.push_back(b->rb);
    }
    colliders_.clear();
    bodies_.clear();
    graveyard_.clear();
    const std::vector<PhysicsStepListener*> listeners = std::move(listeners_);
    listeners_.clear();
    for (PhysicsStepListener* l : listeners) l->OnPhysicsWorldGone(*this);
    // An object that now lives in another scene joins that scene's world.
    for (Rigidbody* b : orphanBodies)
        if (&b->gameObject().scene() != scene_) b->UpdateRegistration();
    for (Collider* c : orphans)
        if (&c->gameObject().scene() != scene_) c->UpdateRegistration();
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (auto& b : bodies_)
        if (b->rb->useGravity() && !b->rb->isKinematic()) b->body->setGravity(ToBt(g));
}

// ---- registration

void PhysicsWorld::Register(Collider& c) {
    if (c.record_) return;
    auto rec = std::make_unique<ColliderRecord>();
    rec->collider = &c;
    rec->id = c.id();
    c.record_ = rec.get();
    c.world_ = this;
    colliders_.push_back(std::move(rec));
    dirty_ = true;
}

void PhysicsWorld::Unregister(Collider& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    // Bodies may rest on a solid piece that goes: Bullet would leave them sleeping in the air. Nothing
    // rests on a trigger, and a body's own parts go with its rebuild.
    btVector3 lo, hi;
    const bool support = r->object && !c.isTrigger();
    if (support) r->object->getCollisionShape()->getAabb(r->object->getWorldTransform(), lo, hi);
    RemoveColliderObjects(*r);
    ForgetPairs(r->id);
    c.record_ = nullptr;
    EraseRecord(colliders_, r);
    dirty_ = true;
    if (support) WakeBodiesTouching(lo, hi);
}

void PhysicsWorld::Register(Rigidbody& b) {
    if (b.record_) return;
    auto rec = std::make_unique<BodyRecord>();
    rec->rb = &b;
    rec->id = b.id();
    rec->compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass(), nullptr, rec->compound.get(), btVector3(0, 0, 0));
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setUserIndex(kBodyObject);
    rec->body->setUserPointer(rec.get());
    b.record_ = rec.get();
    b.world_ = this;
    bodies_.push_back(std::move(rec));
    dirty_ = reassign_ = true;
}

void PhysicsWorld::Unregister(Rigidbody& b) {
    BodyRecord* r = b.record_;
    if (!r) return;
    btVector3 lo, hi;
    const bool support = r->inWorld && !r->children.empty();
    if (support) r->body->getAabb(lo, hi);
    if (r->inWorld) world_->removeRigidBody(r->body.get());
    if (!b.isKinematic()) {
        b.storedVelocity_ = ToGlm(r->body->getLinearVelocity());
        b.storedAngular_ = ToGlm(r->body->getAngularVelocity());
    }
    for (auto& c : colliders_) {
        if (c->owner != r) continue;
        // Its shape may sit in the compound that goes now; the collider is rebuilt at the next sync.
        if (c->object) world_->removeCollisionObject(c->object.get());
        c->object.reset();
        c->owner = nullptr;
        c->joined = false;
        c->dirty = true;
    }
    graveyard_.emplace_back();
    graveyard_.back().shape = std::move(r->compound);
    r->body.reset();
    ForgetPairs(r->id);
    b.record_ = nullptr;
    EraseRecord(bodies_, r);
    dirty_ = reassign_ = true;
    if (support) WakeBodiesTouching(lo, hi);
}

void PhysicsWorld::MarkDirty(Collider& c) {
    if (!c.record_) return;
    c.record_->dirty = true;
    dirty_ = true;
}

void PhysicsWorld::MarkDirty(Rigidbody& b) {
    if (!b.record_) return;
    b.record_->dirty = true;
    dirty_ = true;
}

void PhysicsWorld::AddStepListener(PhysicsStepListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void PhysicsWorld::RemoveStepListener(PhysicsStepListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void PhysicsWorld::Retire(std::unique_ptr<btCollisionShape> shape) {
    if (!shape) return;
    graveyard_.emplace_back();
    graveyard_.back().shape = std::move(shape);
}

// ---- building

BodyRecord* PhysicsWorld::ResolveBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (Rigidbody* b = t->gameObject().GetComponent<Rigidbody>(); b && b->record_ && b->world_ == this)
            return b->record_;
    return nullptr;
}

void PhysicsWorld::RemoveColliderObjects(ColliderRecord& r) {
    if (r.joined && r.owner) {
        auto& kids = r.owner->children;
        kids.erase(std::remove(kids.begin(), kids.end(), &r), kids.end());
        r.owner->dirty = true;
        dirty_ = true;
    }
    if (r.object) {
        world_->RemoveWaiting(r.object.get());
        world_->removeCollisionObject(r.object.get());
        r.object.reset();
    }
    if (r.build.shape) graveyard_.push_back(std::move(r.build));
    r.build = ShapeBuild{};
    r.owner = nullptr;
    r.joined = false;
    r.childIndex = -1;
}

void PhysicsWorld::BuildCollider(ColliderRecord& r) {
    RemoveColliderObjects(r);
    r.dirty = false;
    Collider& c = *r.collider;
    const Transform& t = c.transform();
    const glm::vec3 scale = t.lossyScale();
    ShapeBuild sb;
    c.BuildShape(scale, sb);
    r.lastScale = scale;
    if (!sb.shape) return;  // nothing to collide with yet (a mesh collider without a mesh)
    r.build = std::move(sb);
    r.owner = ResolveBody(c);
    if (r.owner && !c.isTrigger() && !c.isConcave()) {
        r.joined = true;
        auto& kids = r.owner->children;
        kids.push_back(&r);
        std::sort(kids.begin(), kids.end(), [](const ColliderRecord* a, const ColliderRecord* b) { return a->id < b->id; });
        r.owner->dirty = true;
        return;
    }
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(r.build.shape.get());
    obj->setUserIndex(kColliderObject);
    obj->setUserPointer(&r);
    obj->setFriction(c.friction());
    obj->setRestitution(c.restitution());
    int flags = obj->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (r.build.edges) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    obj->setCollisionFlags(flags);
    r.lastPos = t.position();
    r.lastRot = t.rotation();
    obj->setWorldTransform(MakeTransform(r.lastPos + r.lastRot * r.build.offset, r.lastRot));
    // A static piece that rides on a body (a trigger or a mesh under it) never touches that body.
    if (r.owner) obj->setIgnoreCollisionCheck(r.owner->body.get(), true);
    const bool sensor = c.isTrigger();
    world_->addCollisionObject(obj.get(), sensor ? kSensorGroup : kStaticGroup, sensor ? kSensorMask : kStaticMask);
    // Static objects never wake (Bullet skips activating them); pairs still form with awake bodies.
    obj->setActivationState(ISLAND_SLEEPING);
    if (WaitsForTree(*obj)) world_->AddWaiting(obj.get());
    r.object = std::move(obj);
}

void PhysicsWorld::RebuildBody(BodyRecord& b) {
    b.dirty = false;
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (b.inWorld) {
        world_->removeRigidBody(&body);
        b.inWorld = false;
    }
    const Transform& t = rb.transform();
    const glm::vec3 pos = t.position();
    const glm::quat rot = t.rotation();
    const glm::quat inv = glm::inverse(rot);

    // A body of one collider on its own object collides through that collider's shape itself: a
    // compound of one child costs a tree walk and a child step on every contact, and Bullet gives a
    // compound only its bounding box's inertia (a rock spun like a crate).
    const bool direct = b.children.size() == 1 && &b.children.front()->collider->gameObject() == &rb.gameObject() &&
                        (!rb.customCom_ || *rb.customCom_ * t.lossyScale() == b.children.front()->build.offset);
    if (direct) {
        ColliderRecord& only = *b.children.front();
        b.com = only.build.offset;
        only.childIndex = 0;
        body.setCollisionShape(only.build.shape.get());
        Retire(std::move(b.compound));
    } else {
        struct Child {
            glm::vec3 pos;
            glm::quat rot;
        };
        std::vector<Child> rel;
        rel.reserve(b.children.size());
        glm::vec3 weighted(0.0f);
        float volume = 0.0f;
        for (ColliderRecord* c : b.children) {
            const Transform& ct = c->collider->transform();
            const glm::quat crot = ct.rotation();
            const glm::vec3 origin = ct.position() + crot * c->build.offset;
            Child ch{inv * (origin - pos), glm::normalize(inv * crot)};
            rel.push_back(ch);
            weighted += ch.pos * c->build.volume;
            volume += c->build.volume;
        }
        if (rb.customCom_) b.com = *rb.customCom_ * t.lossyScale();
        else b.com = volume > 0.0f ? weighted / volume : glm::vec3(0.0f);

        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
        for (size_t i = 0; i < b.children.size(); ++i) {
            compound->addChildShape(MakeTransform(rel[i].pos - b.com, rel[i].rot), b.children[i]->build.shape.get());
            b.children[i]->childIndex = static_cast<int>(i);
        }
        body.setCollisionShape(compound.get());
        Retire(std::move(b.compound));
        b.compound = std::move(compound);
    }

    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic()) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(flags);
        const float mass = std::max(rb.mass(), 1e-4f);
        btVector3 inertia(mass, mass, mass);
        if (!b.children.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.0f);
    }
    if (rb.useGravity() && !rb.isKinematic()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity_));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    body.setDamping(DampingFor(rb.drag(), lastDt_), DampingFor(rb.angularDrag(), lastDt_));
    float sweep = 0.0f;
    if (rb.continuousCollision() && !rb.isKinematic() && !b.children.empty()) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 side = hi - lo;
        sweep = 0.5f * std::min(side.x(), std::min(side.y(), side.z()));
    }
    // Bullet sweeps a sphere of this radius along a step longer than the threshold.
    body.setCcdMotionThreshold(sweep * (2.0f / 3.0f));
    body.setCcdSweptSphereRadius(sweep * 0.8f);
    if (!b.children.empty()) {
        body.setFriction(b.children.front()->collider->friction());
        body.setRestitution(b.children.front()->collider->restitution());
    }
    const btTransform xf = MakeTransform(pos + rot * b.com, rot);
    body.setCenterOfMassTransform(xf);
    body.setInterpolationWorldTransform(xf);
    body.updateInertiaTensor();
    if (b.applyStoredVelocity && !rb.isKinematic()) {
        body.setLinearVelocity(ToBt(rb.storedVelocity_));
        body.setAngularVelocity(ToBt(rb.storedAngular_));
        body.setInterpolationLinearVelocity(body.getLinearVelocity());
        body.setInterpolationAngularVelocity(body.getAngularVelocity());
    }
    b.applyStoredVelocity = false;
    world_->addRigidBody(&body, rb.isKinematic() ? kKinematicGroup : kBodyGroup,
                         rb.isKinematic() ? kKinematicMask : kBodyMask);
    b.inWorld = true;
    b.lastPos = pos;
    b.lastRot = rot;
}

void PhysicsWorld::Sync() {
    if (!dirty_) return;
    if (reassign_) {
        reassign_ = false;
        for (auto& r : colliders_)
            if (ResolveBody(*r->collider) != r->owner) r->dirty = true;
    }
    for (auto& r : colliders_)
        if (r->dirty) BuildCollider(*r);
    for (auto& b : bodies_)
        if (b->dirty) RebuildBody(*b);
    graveyard_.clear();
    dirty_ = false;
}

void PhysicsWorld::SyncTransforms() {
    FollowTransforms();
    Sync();
}

void PhysicsWorld::FollowTransforms() {
    for (auto& r : colliders_) {
        if (!r->object) continue;
        const Transform& t = r->collider->transform();
        // Nothing moved it since it was last compared: the values below would be the same again.
        if (t.WorldUnchangedSince(r->seenVersion)) continue;
        const glm::vec3 scale = t.lossyScale();
        if (scale != r->lastScale) {
            r->dirty = dirty_ = true;
            continue;
        }
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        r->seenVersion = t.WorldVersion();
        if (p == r->lastPos && q == r->lastRot) continue;
        r->lastPos = p;
        r->lastRot = q;
        r->object->setWorldTransform(MakeTransform(p + q * r->build.offset, q));
        world_->updateSingleAabb(r->object.get());
    }
    for (auto& b : bodies_) {
        if (!b->inWorld) continue;
        const Transform& t = b->rb->transform();
        if (t.WorldUnchangedSince(b->seenVersion)) continue;
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        b->seenVersion = t.WorldVersion();
        if (p == b->lastPos && q == b->lastRot) continue;
        // Kinematic bodies follow their transform; a dynamic one was moved by code: a teleport.
        b->lastPos = p;
        b->lastRot = q;
        const btTransform xf = MakeTransform(p + q * b->com, q);
        b->body->setCenterOfMassTransform(xf);
        b->body->setInterpolationWorldTransform(xf);
        b->body->activate(true);
        world_->updateSingleAabb(b->body.get());
    }
}

void PhysicsWorld::WriteBodyTransforms() {
    for (auto& b : bodies_) {
        if (!b->inWorld || b->rb->isKinematic()) continue;
        const btTransform& xf = b->body->getCenterOfMassTransform();
        const glm::quat q = glm::normalize(ToGlm(xf.getRotation()));
        const glm::vec3 p = ToGlm(xf.getOrigin()) - q * b->com;
        Transform& t = b->rb->transform();
        t.SetPosition(p);
        t.SetRotation(q);
        // Read back: under a parent the stored local values round, and the next step compares exactly.
        b->lastPos = t.position();
        b->lastRot = t.rotation();
    }
}

void PhysicsWorld::WakeBodiesTouching(const btVector3& lo, const btVector3& hi) {
    // A little past the bounds: a resting body's box meets its support's within the contact margin.
    const btVector3 slack(0.1f, 0.1f, 0.1f);
    const btVector3 a = lo - slack, z = hi + slack;
    for (auto& b : bodies_) {
        if (!b->inWorld || b->rb->isKinematic() || b->body->isActive()) continue;
        btVector3 bl, bh;
        b->body->getAabb(bl, bh);
        if (TestAabbAgainstAabb2(a, z, bl, bh)) b->body->activate(true);
    }
}

// ---- stepping

void PhysicsWorld::PhysicsStep(double dtIn) {
    const float dt = static_cast<float>(dtIn);
    if (dt <= 0.0f) return;
    if (dt != lastDt_) {
        lastDt_ = dt;
        for (auto& b : bodies_)
            b->body->setDamping(DampingFor(b->rb->drag(), dt), DampingFor(b->rb->angularDrag(), dt));
    }
    FollowTransforms();
    Sync();
    stepping_ = true;
    const std::vector<PhysicsStepListener*> listeners = listeners_;
    for (PhysicsStepListener* l : listeners) l->OnPhysicsStep(dt);
    for (int i = 0; i < PhysicsStepListener::kSolverIterations; ++i)
        for (PhysicsStepListener* l : listeners) l->OnPhysicsSolve(dt, i);
    // One step of exactly dt: the engine owns the fixed tick.
    world_->stepSimulation(dt, 0, dt);
    stepping_ = false;
    ++steps_;
    WriteBodyTransforms();
    CollectTriggerEntries();
}

void PhysicsWorld::CollectTriggerEntries() {
    struct Found {
        TriggerPair key;
        ColliderRecord* trigger;
        BodyRecord* body;
        int child;
    };
    std::vector<Found> found;
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        int bodySide = -1;
        ColliderRecord* trig = nullptr;
        BodyRecord* body = nullptr;
        if (a->getUserIndex() == kColliderObject && b->getUserIndex() == kBodyObject) {
            trig = static_cast<ColliderRecord*>(a->getUserPointer());
            body = static_cast<BodyRecord*>(b->getUserPointer());
            bodySide = 1;
        } else if (b->getUserIndex() == kColliderObject && a->getUserIndex() == kBodyObject) {
            trig = static_cast<ColliderRecord*>(b->getUserPointer());
            body = static_cast<BodyRecord*>(a->getUserPointer());
            bodySide = 0;
        }
        if (!trig || !body || !trig->collider->isTrigger() || body->children.empty()) continue;
        int child = -1;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > 0.0f) continue;
            child = bodySide == 0 ? pt.m_index0 : pt.m_index1;
            if (child < 0 || child >= static_cast<int>(body->children.size())) child = 0;
            break;
        }
        if (child < 0) continue;
        found.push_back({{trig->id, body->id}, trig, body, child});
    }
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
        if (!(x.key == y.key)) return x.key < y.key;
        return x.body->children[x.child]->id < y.body->children[y.child]->id;
    });
    std::vector<TriggerPair> now;
    now.reserve(found.size());
    for (const Found& f : found) {
        if (!now.empty() && now.back() == f.key) continue;  // one entry per body, whatever its parts
        now.push_back(f.key);
        if (std::binary_search(touching_.begin(), touching_.end(), f.key)) continue;
        pendingEntries_.push_back(
            {Ref<Collider>(f.trigger->collider), Ref<Collider>(f.body->children[f.child]->collider), Ref<Rigidbody>(f.body->rb)});
    }
    touching_ = std::move(now);
}

void PhysicsWorld::ForgetPairs(uint64_t id) {
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                   [id](const TriggerPair& p) { return p.trigger == id || p.other == id; }),
                    touching_.end());
}

void PhysicsWorld::AfterPhysicsStep() {
    if (pendingEntries_.empty()) return;
    // Calls may deactivate or remove anything, start new entries or query the world: walk a copy and
    // check every piece before each call.
    const std::vector<TriggerEntry> entries = std::move(pendingEntries_);
    pendingEntries_.clear();
    Engine& engine = scene_->engine();
    auto stillThere = [](const TriggerEntry& e) {
        return e.trigger && e.trigger->isRegistered() && e.other && e.other->isRegistered() && e.body &&
               e.body->isRegistered();
    };
    auto deliver = [&](GameObject& target, Collider& with, const TriggerEntry& e) {
        std::vector<Ref<Behaviour>> receivers;
        for (Behaviour* b : target.GetComponents<Behaviour>()) receivers.emplace_back(b);
        for (auto& ref : receivers) {
            Behaviour* b = ref.get();
            if (!b || !b->isActiveAndEnabled() || !stillThere(e)) continue;
            engine.SafeCall(*b, "OnTriggerEnter", [&] { b->OnTriggerEnter(with); });
        }
    };
    for (const TriggerEntry& e : entries) {
        if (!stillThere(e)) continue;
        deliver(e.trigger->gameObject(), *e.other, e);
        if (!stillThere(e)) continue;
        if (&e.body->gameObject() != &e.trigger->gameObject()) deliver(e.body->gameObject(), *e.trigger, e);
    }
}

// ---- queries

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           unsigned layerMask, QueryTriggers triggers) {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
    if (!stepping_) Sync();
    const glm::vec3 dir = direction / len;
    const float dist = std::min(maxDistance, kMaxRayDistance);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    QueryRay ray(from, to, triggers == QueryTriggers::Collide);
    ray.layerMask = layerMask;
    RayTestObjects(*world_, from, to, ray);
    if (!ray.hasHit()) return false;
    hit = RaycastHit{};
    hit.distance = ray.m_closestHitFraction * dist;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(ToGlm(ray.normal));
    hit.collider = ray.hitCollider;
    hit.rigidbody = ray.hitBody;
    ray.hitCollider->CompleteHit(hit, ray.part, ray.triangle, origin, dir);
    return true;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, unsigned layerMask,
                           QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::CastWheelRay(const glm::vec3& origin, const glm::vec3& direction, float length,
                                const Rigidbody* ignore, RaycastHit& hit) const {
    if (!(length > 0.0f)) return false;
    const glm::vec3 dir = glm::normalize(direction);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    QueryRay ray(from, to, false);
    if (ignore && ignore->record_) ray.ignore = ignore->record_->body.get();
    RayTestObjects(*world_, from, to, ray);
    if (!ray.hasHit()) return false;
    hit = RaycastHit{};
    hit.distance = ray.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(ToGlm(ray.normal));
    hit.collider = ray.hitCollider;
    hit.rigidbody = ray.hitBody;
    return true;
}

namespace physics_detail {

void DynamicsWorld::RemoveWaiting(const btCollisionObject* object) {
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), object), waiting_.end());
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [](const btCollisionObject* o) { return !WaitsForTree(*o); }),
                   waiting_.end());
    for (int i = 0; i < m_nonStaticRigidBodies.size() && !waiting_.empty(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        // Bullet sweeps only these, from where the body is to where it is predicted to be.
        if (!body->isActive() || body->isStaticOrKinematicObject() || body->getCcdSquareMotionThreshold() == 0.0f) continue;
        btTransform predicted;
        body->predictIntegratedTransform(timeStep, predicted);
        btVector3 lo = body->getWorldTransform().getOrigin(), hi = lo;
        lo.setMin(predicted.getOrigin());
        hi.setMax(predicted.getOrigin());
        // The swept sphere's box with its margin, and the same again to spare.
        const btScalar r = 2.0f * (body->getCcdSweptSphereRadius() + body->getCollisionShape()->getMargin());
        lo -= btVector3(r, r, r);
        hi += btVector3(r, r, r);
        for (btCollisionObject* o : waiting_) ReadyForQuery(*o, lo, hi);
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
}

}  // namespace physics_detail

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return *world_; }

PhysicsWorld& Physics::World() { return Engine::Current().activeScene().System<PhysicsWorld>(); }

}  // namespace rb
