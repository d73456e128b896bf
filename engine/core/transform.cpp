/*
 * Holds the local pose of an object and derives its world pose from the chain of parents. World
 * matrix and world rotation are computed on demand and cached; code that changes a local value or
 * parent_ calls Moved() afterwards, and DropWorld clears the caches down the tree. Setters that
 * take world values convert them through the parent, so only local values are stored as the
 * source. SetParent and DetachFromParent keep parent_ and the parent's children_ in step.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/lookup_cache.h"

namespace rb {

// Takes degrees. The product turns about z first, then x, then y; QuatToEuler undoes exactly this
// order, so the two must change together.
glm::quat EulerToQuat(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

// Folds an angle into 0 up to 360: -90 gives 270 and 725 gives 5. Values a hair under 360 become
// 0, so rounding noise around zero does not read as a full turn.
static float Wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    if (w >= 360.0f - 1e-4f) w = 0.0f;
    return w;
}

glm::vec3 QuatToEuler(const glm::quat& qIn) {
    // Inverse of Y * X * Z: read the rotation matrix's columns.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; for R = Ry Rx Rz: m[2][1] = -sin(x)
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    // The clamp above keeps rounding from pushing the sine past 1, where asin gives NaN.
    float x = std::asin(sx);
    float y, z;
    // Fails when the pitch is within about 0.26 degrees of straight up or down, where yaw and roll
    // turn about the same line.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        // At pitch 90, yaw 30 with roll 10 comes back as yaw 20 with roll 0, the same orientation.
        z = 0.0f;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

// Builds the rotation that turns +z onto forwardIn with +y as near upIn as it can be. A forward of
// no length gives the identity.
glm::quat LookRotation(const glm::vec3& forwardIn, const glm::vec3& upIn) {
    if (glm::length(forwardIn) < 1e-7f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = glm::normalize(forwardIn);
    glm::vec3 r = glm::cross(upIn, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight along the up vector: pick any right axis.
        r = glm::cross(std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    // Worked out again from f and r, because upIn need not be at right angles to forward.
    const glm::vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) {
    localRotation_ = EulerToQuat(d);
    Moved();
}

void Transform::DropWorld() const {
    worldValid_ = rotationValid_ = false;
    ++version_;
    // A child with neither cache valid can be skipped with all below it: computing a world value
    // fills the same cache in every parent above, so no descendant can hold a valid one.
    for (const Transform* c : children_)
        if (c->worldValid_ || c->rotationValid_) c->DropWorld();
}

glm::mat4 Transform::localToWorldMatrix() const {
    if (worldValid_) return world_;
    // Translation * rotation * scale written out: the values the two 4 x 4 products give (their
    // other factors are zeros and ones), without the products. Every world position of a child
    // comes through here, once per parent above it, many times a frame.
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    const glm::mat4 m(glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
                      glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
    // Climbs until it meets a valid cache or the top, and leaves each matrix on the way cached.
    world_ = parent_ ? parent_->localToWorldMatrix() * m : m;
    worldValid_ = true;
    return world_;
}

// Needs only the parent's matrix, so asking for a position does not build this transform's own.
glm::vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const glm::vec3& p) {
    // Under a parent at x = 10 with scale 2 and no rotation, a world x of 14 is stored as 2.
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Moved();
}

glm::quat Transform::rotation() const {
    if (rotationValid_) return worldRotation_;
    // Normalized at each level so that rounding does not build up along a deep chain.
    worldRotation_ = parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
    rotationValid_ = true;
    return worldRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    Moved();
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(EulerToQuat(d)); }

// Multiplies axis by axis and ignores rotation, so it is only approximate when a turned child sits
// under an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetForward(const glm::vec3& f) { SetRotation(LookRotation(f, glm::vec3(0, 1, 0))); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}
// The 0 in w leaves out the translation; rotation and scale still apply.
glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f));
}
glm::vec3 Transform::InverseTransformVector(const glm::vec3& v) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(v, 0.0f));
}

void Transform::Translate(const glm::vec3& delta, Space relativeTo) {
    if (relativeTo == Space::World) SetPosition(position() + delta);
    else SetPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space relativeTo) { Rotate(EulerToQuat(eulerDegrees), relativeTo); }

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(const glm::quat& q, Space relativeTo) {
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space relativeTo) {
    // An axis of no length cannot be normalized, so the call does nothing.
    if (glm::length(axis) < 1e-9f) return;
    const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    if (glm::length(axis) < 1e-9f) return;
    const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // Position and rotation turn by the same q, so the same side keeps facing the point. A quarter
    // turn about y around the origin takes (1, 0, 0) to (0, 0, -1).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 dir = target - position();
    if (glm::length(dir) < 1e-7f) return;
    SetRotation(LookRotation(dir, worldUp));
}

// Cuts the link only: it neither enters the object among the scene's roots nor calls
// OnParentChanged, which is left to the caller.
void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
    Moved();
    owner_->lookups().ActivationChanged();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && (parent == this || parent->IsChildOf(*this))) return;  // would make a cycle
    const bool wasActive = owner_->activeInHierarchy();
    // The world pose and wasActive are read before the links change, as afterwards they would come
    // from the new parent.
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    const glm::vec3 ws = lossyScale();
    DetachFromParent();
    parent_ = parent;
    Moved();
    owner_->lookups().ActivationChanged();
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // A world scale of 6 under a parent of scale 2 becomes a local 3. An axis where the
        // parent's scale is 0 takes the world value instead of dividing by zero.
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z);
        Moved();
    }
    // Told last, when links and pose are final.
    owner_->OnParentChanged(wasActive);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Matches direct children only, one path part per level. For "Arm/Hand", an "Arm" without a "Hand"
// is passed over and the next "Arm" is tried.
Transform* Transform::Find(std::string_view name) const {
    const auto slash = name.find('/');
    const std::string_view head = name.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject().name() == head) {
            if (slash == std::string_view::npos) return c;
            if (Transform* t = c->Find(name.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

// Starts at this transform, so it is also true for itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// Gives 0 for every transform without a parent, whatever its order among the roots.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        owner_->SetRootOrder(index);
        return;
    }
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after the removal, so the index counts places among the other siblings: A moved to 1
    // in A, B, C gives B, A, C, and too large an index puts it last.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

}  // namespace rb
