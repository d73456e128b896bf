/*
 * Copies a truck's meshes into plain objects below a root and later moves those copies from a
 * recording. Build stores where each physics wheel hangs and how it stood at that moment, and
 * notes which copies belong to it. Pose puts the root at the blended body pose, works out the
 * wheels with the same WheelPose function and gives their copies the change since Build. Wheels
 * are matched by index, so the tables keep the order of the vehicle's wheel list. Pose does
 * nothing until Build has set the root.
 */
#include "game/play/truck_picture.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/truck/suspension_offroad_car.h"

namespace rb::game {

namespace {
bool Within(const Transform& t, const std::vector<Ref<GameObject>>& parts) {
    return std::any_of(parts.begin(), parts.end(), [&t](const Ref<GameObject>& p) {
        for (const Transform* at = &t; at; at = at->parent())
            if (p.get() == &at->gameObject()) return true;
        return false;
    });
}

// Rotation and position without scale, which lets Pose turn the matrix straight back into a
// quaternion.
glm::mat4 MatrixOf(const glm::vec3& p, const glm::quat& q) {
    glm::mat4 m = glm::mat4_cast(q);
    m[3] = glm::vec4(p, 1.0f);
    return m;
}

// The short way round between two roll angles in −π..π.
float BlendAngle(float a, float b, float f) {
    // From 3.0 to -3.0 the difference of -6.0 becomes 0.283, so half way gives 3.14 instead of 0.
    // The result may run past π, which is the same angle to a rotation.
    return a + std::remainder(b - a, glm::two_pi<float>()) * f;
}
}  // namespace

glm::mat4 TruckPicture::WheelPose(const WheelMount& m, const ReplayWheel& w) {
    // Kept within 0..travel: with a travel of 0.3 a recorded 0.5 counts as 0.3, and a value that
    // is not finite as 0. Build keeps travel from being negative, as std::clamp needs its limits
    // in order.
    const float spring = std::clamp(std::isfinite(w.suspension) ? w.suspension : 0.0f, 0.0f, m.travel);
    const glm::vec3 centre = m.position + m.rotation * (m.center - glm::vec3(0.0f, spring, 0.0f));
    // Read from the right: the wheel rolls about its own axle, then steers, then takes the mount's
    // rotation. Swapped, a steered wheel would roll about the unsteered axle. Steer is in degrees,
    // roll in radians.
    const glm::quat turn = m.rotation * glm::angleAxis(glm::radians(std::isfinite(w.steer) ? w.steer : 0.0f), glm::vec3(0, 1, 0)) *
                           glm::angleAxis(std::isfinite(w.roll) ? w.roll : 0.0f, glm::vec3(1, 0, 0));
    return MatrixOf(centre, turn);
}

void TruckPicture::Build(GameObject& root, GameObject& truck, std::shared_ptr<Material> material,
                         const std::vector<Ref<GameObject>>& leaveOut) {
    root_ = &root;
    Scene& scene = root.scene();
    const glm::mat4 toTruck = truck.transform().worldToLocalMatrix();
    // The wheels in the order the recording keeps them (the vehicle's), each with the visible hub
    // and wheel of the rig that follow it.
    std::vector<Ref<GameObject>> wheelLooks;
    std::vector<glm::mat4> wheelNow;  // each wheel's pose in the truck's frame as the truck stands now
    mounts_.clear();
    wheelParts_.clear();
    const auto* vehicle = truck.GetComponent<VehicleController>();
    const auto* rig = truck.GetComponent<SuspensionOffroadCar>();
    if (vehicle && rig) {
        for (size_t k = 0; k < vehicle->wheels.size() && static_cast<int>(k) < kReplayMaxWheels; ++k) {
            WheelCollider* c = vehicle->wheels[k].collider.get();
            GameObject* look = nullptr;
            for (const OffroadWheel& w : rig->Wheels)
                if (c && w.wheelCollider.get() == c) look = w.SteeringJoint1 ? w.SteeringJoint1.get() : w.Wheel.get();
            WheelMount m;
            ReplayWheel now;
            if (c) {
                const glm::mat4 at = toTruck * c->transform().localToWorldMatrix();
                m.position = glm::vec3(at[3]);
                m.rotation = glm::quat_cast(glm::mat3(glm::normalize(glm::vec3(at[0])), glm::normalize(glm::vec3(at[1])),
                                                      glm::normalize(glm::vec3(at[2]))));
                m.center = c->center;
                m.travel = std::max(c->suspensionDistance, 0.0f);
                // Goes through WheelPose like a recorded step, so at Pose time the difference
                // between the two is movement only.
                now = {c->suspensionLength(), c->rollAngle(), c->steerAngle};
            }
            // Added even when the collider or the rig wheel is missing; otherwise the later wheels
            // would slip out of step with the recording's indices.
            mounts_.push_back(m);
            wheelLooks.emplace_back(look);
            wheelNow.push_back(WheelPose(m, now));
        }
    }
    for (MeshRenderer* r : truck.GetComponentsInChildren<MeshRenderer>(false)) {
        if (!r->enabled || !r->mesh() || Within(r->transform(), leaveOut)) continue;
        const glm::mat4 local = toTruck * r->transform().localToWorldMatrix();
        GameObject* part = scene.CreateObject(root.name() + "Part", &root.transform());
        part->transform().SetLocalPosition(glm::vec3(local[3]));
        const glm::vec3 sx(local[0]), sy(local[1]), sz(local[2]);
        // The columns' lengths are the scale and the divided columns the rotation: a column (0, 2,
        // 0) gives scale 2 and axis (0, 1, 0).
        const glm::vec3 scale(glm::length(sx), glm::length(sy), glm::length(sz));
        part->transform().SetLocalScale(scale);
        part->transform().SetLocalRotation(glm::quat_cast(glm::mat3(sx / scale.x, sy / scale.y, sz / scale.z)));
        MeshRenderer* mr;
        if (material) {
            mr = part->AddComponent<MeshRenderer>(r->mesh(), material);
            mr->castShadows = false;
            mr->receiveShadows = false;
        } else {
            mr = part->AddComponent<MeshRenderer>(r->mesh(), r->sharedMaterial());
            mr->SetSharedMaterials(r->sharedMaterials());
            mr->castShadows = r->castShadows;
            mr->receiveShadows = r->receiveShadows;
        }
        for (size_t k = 0; k < wheelLooks.size(); ++k) {
            if (!wheelLooks[k] || !Within(r->transform(), {wheelLooks[k]})) continue;
            wheelParts_.push_back({Ref<GameObject>(part), static_cast<int>(k), wheelNow[k], part->transform().localPosition(),
                                   part->transform().localRotation()});
            break;
        }
    }
}

void TruckPicture::Pose(const Replay& run, double step) {
    GameObject* root = root_.get();
    const size_t n = run.steps.size();
    if (!root || n == 0) return;
    // With 10 steps, 12.5 becomes 9; step 2.25 gives i = 2, j = 3 and f = 0.25. On the last step j
    // equals i, so it blends with itself and stays in the list.
    const double at = std::clamp(std::isfinite(step) ? step : 0.0, 0.0, static_cast<double>(n - 1));
    const size_t i = static_cast<size_t>(at);
    const size_t j = std::min(i + 1, n - 1);
    const float f = static_cast<float>(at - static_cast<double>(i));
    const ReplayStep& a = run.steps[i];
    const ReplayStep& b = run.steps[j];
    root->transform().SetPosition(glm::mix(a.position, b.position, f));
    root->transform().SetRotation(glm::slerp(a.rotation, b.rotation, f));
    const int wheels = run.header.wheelCount;
    // Without wheelCount entries for each step the body still moves, and the wheels keep their
    // last local pose.
    if (wheels <= 0 || run.wheels.size() < n * static_cast<size_t>(wheels)) return;
    const ReplayWheel* wa = run.WheelsOf(i);
    const ReplayWheel* wb = run.WheelsOf(j);
    for (const WheelPart& p : wheelParts_) {
        GameObject* g = p.part.get();
        // A ghost recorded with another truck has other wheels: those it lacks stay as they are.
        if (!g || p.wheel >= wheels || static_cast<size_t>(p.wheel) >= mounts_.size()) continue;
        const ReplayWheel& x = wa[p.wheel];
        const ReplayWheel& y = wb[p.wheel];
        const ReplayWheel w{x.suspension + (y.suspension - x.suspension) * f, BlendAngle(x.roll, y.roll, f),
                            x.steer + (y.steer - x.steer) * f};
        // The part moves with the wheel's centre and turns about its own: the rig's hub and tyre sit
        // on the centre once driven, but a truck never pictured yet still holds them at rest beside it.
        const glm::mat4 wheel = WheelPose(mounts_[static_cast<size_t>(p.wheel)], w);
        g->transform().SetLocalPosition(p.position + glm::vec3(wheel[3]) - glm::vec3(p.wheelAtBuild[3]));
        // The wheel's turn now, times the inverse of its turn at Build, times the part's own
        // rotation. If the wheel stands as it did then, the first two cancel and the part keeps
        // its rotation.
        g->transform().SetLocalRotation(glm::normalize(glm::quat_cast(glm::mat3(wheel)) *
                                                       glm::inverse(glm::quat_cast(glm::mat3(p.wheelAtBuild))) * p.rotation));
    }
}

}  // namespace rb::game
