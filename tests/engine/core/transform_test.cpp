#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

// World values are remembered between reads; every kind of change anywhere above must show in the
// next read. One chain gets the changes one by one and is read after each; after each, a new chain
// gets all the changes so far and is read once, so a value kept past a change shows as a difference.
TEST(Transforms, WorldValuesFollowEveryChangeAboveThem) {
    Engine engine;
    Scene& s = engine.activeScene();
    struct Chain {
        Transform *root, *mid, *leaf, *other;
    };
    auto make = [&](const std::string& n) {
        Chain c;
        c.root = &s.CreateObject(n + "root")->transform();
        c.mid = &s.CreateObject(n + "mid", c.root)->transform();
        c.leaf = &s.CreateObject(n + "leaf", c.mid)->transform();
        c.other = &s.CreateObject(n + "other")->transform();
        c.mid->SetLocalPosition({0, 1, 2});
        c.leaf->SetLocalPosition({1, 0, 0});
        c.other->SetPosition({5, 5, 5});
        return c;
    };
    const std::vector<std::function<void(Chain&)>> changes = {
        [](Chain& c) { c.root->SetLocalPosition({3, 0, 0}); },
        [](Chain& c) { c.root->SetLocalRotation(EulerToQuat({0, 90, 0})); },
        [](Chain& c) { c.mid->SetLocalScale({2, 1, 1}); },
        [](Chain& c) { c.mid->SetLocalEulerAngles({30, 0, 0}); },
        [](Chain& c) { c.root->Rotate({0, 45, 0}); },
        [](Chain& c) { c.mid->Rotate({0, 0, 1}, 20.0f, Space::Self); },
        [](Chain& c) { c.root->SetPosition({-2, 1, 0}); },
        [](Chain& c) { c.mid->SetRotation(EulerToQuat({0, -30, 10})); },
        [](Chain& c) { c.root->Translate({0, 0, 4}); },
        [](Chain& c) { c.mid->LookAt(glm::vec3(9, 0, 9)); },
        [](Chain& c) { c.mid->SetParent(c.other, true); },
        [](Chain& c) { c.other->SetLocalPosition({0, -3, 0}); },
        [](Chain& c) { c.mid->SetParent(c.root, false); },
        [](Chain& c) { c.root->SetLocalScale({1, 3, 1}); },
        [](Chain& c) { c.mid->SetParent(nullptr, true); },
    };
    Chain read = make("r");
    (void)read.leaf->position();
    for (size_t i = 0; i < changes.size(); ++i) {
        // The version tells the change too, and moves on for nothing else (the fresh chain's changes,
        // the reads below).
        const uint64_t before = read.leaf->WorldVersion();
        changes[i](read);
        EXPECT_FALSE(read.leaf->WorldUnchangedSince(before)) << "change " << i;
        const uint64_t after = read.leaf->WorldVersion();
        Chain fresh = make("f" + std::to_string(i));
        for (size_t k = 0; k <= i; ++k) changes[k](fresh);
        SCOPED_TRACE("after change " + std::to_string(i));
        ExpectNear(read.leaf->position(), fresh.leaf->position());
        ExpectNear(read.leaf->forward(), fresh.leaf->forward());
        ExpectNear(read.leaf->up(), fresh.leaf->up());
        ExpectNear(read.mid->TransformPoint({1, 2, 3}), fresh.mid->TransformPoint({1, 2, 3}));
        // And against one worked out by hand: the leaf is 1 along the mid's own x.
        ExpectNear(read.leaf->position(), read.mid->position() + read.mid->rotation() * (glm::vec3(1, 0, 0) * read.mid->lossyScale()));
        EXPECT_TRUE(read.leaf->WorldUnchangedSince(after));
    }

    // A copy sits where its original sits, and moves on its own.
    GameObject* copy = s.Instantiate(read.mid->gameObject(), &read.other->gameObject().transform());
    Transform* copyLeaf = copy->transform().Find("rleaf");
    ASSERT_NE(copyLeaf, nullptr);
    copy->transform().SetLocalPosition({0, 0, 0});
    ExpectNear(copyLeaf->position(), read.other->TransformPoint(copy->transform().localRotation() *
                                                               (glm::vec3(1, 0, 0) * copy->transform().localScale())));
}

}  // namespace
