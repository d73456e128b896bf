#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/engine.h"

using namespace rb;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, eps))) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST(Transforms, AxesFollowYawAndPitch) {
    struct Case {
        glm::vec3 euler, forward, right, up;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},    // yaw right
        {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},    // pitch down
        {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},    // roll
        {{0, 180, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    Engine engine;
    Transform& t = engine.activeScene().CreateObject("t")->transform();
    for (const Case& c : cases) {
        t.SetEulerAngles(c.euler);
        ExpectNear(t.forward(), c.forward);
        ExpectNear(t.right(), c.right);
        ExpectNear(t.up(), c.up);
        // Euler angles read back to the same rotation.
        const glm::quat back = EulerToQuat(t.eulerAngles());
        EXPECT_GT(std::abs(glm::dot(back, t.rotation())), 0.9999f);
    }
}

TEST(Transforms, WorldAndLocalThroughParents) {
    Engine engine;
    Scene& s = engine.activeScene();
    Transform& parent = s.CreateObject("p")->transform();
    Transform& child = s.CreateObject("c", &parent)->transform();
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, 1});
    ExpectNear(child.position(), {12, 0, 0});
    ExpectNear(child.forward(), {1, 0, 0});
    ExpectNear(parent.InverseTransformPoint(child.position()), {0, 0, 1});
    ExpectNear(parent.TransformDirection({0, 0, 1}), {1, 0, 0});
    child.SetPosition({10, 5, 0});
    ExpectNear(child.localPosition(), {0, 2.5f, 0});

    // Re-parenting keeps the world pose unless told otherwise.
    child.SetParent(nullptr, true);
    ExpectNear(child.position(), {10, 5, 0});
    child.SetParent(&parent, false);
    ExpectNear(child.localPosition(), {10, 5, 0});
    EXPECT_EQ(parent.Find("c"), &child);
    EXPECT_TRUE(child.IsChildOf(parent));
    parent.SetParent(&child);  // a cycle is refused
    EXPECT_EQ(parent.parent(), nullptr);
}

TEST(Transforms, LookAtTranslateRotate) {
    Engine engine;
    Transform& t = engine.activeScene().CreateObject("t")->transform();
    t.SetPosition({0, 0, 0});
    t.LookAt(glm::vec3(5, 0, 5));
    ExpectNear(t.forward(), glm::normalize(glm::vec3(1, 0, 1)));
    t.LookAt(glm::vec3(0, 0, -3), glm::vec3(0, 1, 0));
    ExpectNear(t.forward(), {0, 0, -1});
    ExpectNear(t.up(), {0, 1, 0});

    t.SetRotation(EulerToQuat({0, 90, 0}));
    t.Translate({0, 0, 2});  // own space: along forward (+X now)
    ExpectNear(t.position(), {2, 0, 0});
    t.Translate({0, 0, 2}, Space::World);
    ExpectNear(t.position(), {2, 0, 2});
    t.Rotate({0, 90, 0});  // own space yaw
    ExpectNear(t.forward(), {0, 0, -1});
    t.Rotate({0, 0, 1}, 90, Space::World);
    ExpectNear(t.forward(), {0, 0, -1});
    ExpectNear(t.up(), {-1, 0, 0});
}

}  // namespace
