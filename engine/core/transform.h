#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

namespace rb {

class GameObject;

enum class Space { Self, World };

// Position, rotation and scale relative to a parent. Axes: +X right, +Y up, +Z forward; angles in
// degrees, Euler order Z then X then Y (yaw applied last), positive yaw turns forward towards right.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Local values
    glm::vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        Moved();
    }
    glm::quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) {
        localRotation_ = glm::normalize(q);
        Moved();
    }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        Moved();
    }

    // World values
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) { SetPosition(p); SetRotation(q); }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    void SetForward(const glm::vec3& f);

    glm::mat4 localToWorldMatrix() const;

    // A number that moves on whenever this transform's world pose or scale may have changed (its own
    // values, a parent's, its parent itself). WorldUnchangedSince(v) is true while nothing did since
    // WorldVersion() gave v: the physics world asks it of every collider every step, and most of them
    // never move. Asking for the version remembers the world rotation, so a later change is seen.
    uint64_t WorldVersion() const {
        rotation();
        return version_;
    }
    bool WorldUnchangedSince(uint64_t v) const { return rotationValid_ && version_ == v; }
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
    glm::vec3 TransformVector(const glm::vec3& v) const;
    glm::vec3 InverseTransformVector(const glm::vec3& v) const;

    void Translate(const glm::vec3& delta, Space relativeTo = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const glm::quat& turn, Space relativeTo = Space::Self);
    void Rotate(const glm::vec3& axis, float degrees, Space relativeTo = Space::Self);
    void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    void LookAt(const Transform& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0)) {
        LookAt(target.position(), worldUp);
    }

    // Hierarchy
    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local values are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path "a/b/c"; inactive children included.
    Transform* Find(std::string_view name) const;
    bool IsChildOf(const Transform& other) const;
    Transform& root();
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }

private:
    friend class GameObject;
    friend class Scene;
    void DetachFromParent();
    // The local values or the parent changed: the remembered world matrix and rotation of this
    // transform and of everything under it are dropped. A remembered value always has its parent's
    // remembered too, so the walk stops where both are already dropped.
    void Moved() {
        if (worldValid_ || rotationValid_) DropWorld();
    }
    void DropWorld() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    // The world matrix and rotation, worked out on demand and kept until Moved(): a truck's parts ask
    // where their parents are many times a step, and each answer was a product down the whole chain.
    mutable glm::mat4 world_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool worldValid_ = false;
    mutable bool rotationValid_ = false;
    // Counts the times the remembered values were dropped. While the rotation is remembered so is
    // every parent's, and nothing above has moved (a move drops everything remembered below it), so
    // an unchanged count with the rotation remembered means an unchanged world pose and scale.
    mutable uint64_t version_ = 0;
};

// Helpers shared with game code that thinks in Euler angles.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

}  // namespace rb
