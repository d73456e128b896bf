#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

using namespace rb;

namespace {

// 50 frames a second: every frame is exactly one physics step.
EngineConfig OneStepPerFrame() {
    EngineConfig c;
    c.clock = std::make_unique<SimulatedClock>(50.0);
    return c;
}

struct Fixture {
    Engine engine{OneStepPerFrame()};
    Scene& scene = engine.activeScene();
    PhysicsWorld& world = PhysicsWorld::Of(scene);

    GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size) {
        GameObject* g = scene.CreateObject(name);
        g->transform().SetPosition(pos);
        g->AddComponent<BoxCollider>()->SetSize(size);
        return g;
    }
    GameObject* Ground() { return Box("Ground", {0, -0.5f, 0}, {40, 1, 40}); }
    Rigidbody* DynamicBox(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f)) {
        return Box(name, pos, size)->AddComponent<Rigidbody>();
    }
    GameObject* Trigger(const std::string& name, glm::vec3 pos, glm::vec3 size) {
        GameObject* g = Box(name, pos, size);
        g->GetComponent<BoxCollider>()->SetTrigger(true);
        return g;
    }
};

// A terrain of `cells` x `cells` cells of `cell` metres whose corner sample sits at `origin`.
GameObject* AddTerrain(Scene& s, glm::vec3 origin, int cells, float cell, const std::function<float(int, int)>& h) {
    auto field = std::make_shared<HeightField>(HeightField::Flat(cells + 1, cells + 1, glm::vec2(cell)));
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) field->At(x, z) = h(x, z);
    GameObject* g = s.CreateObject("Terrain");
    g->transform().SetPosition(origin);
    g->SetLayer(LayerMask::NameToLayer("Ground"));
    g->AddComponent<TerrainCollider>()->SetHeightField(field);
    return g;
}

// A flat square of two triangles, size x size, centred on the object, with UVs 0..1 along +X and +Z.
std::shared_ptr<CollisionMesh> Quad(float size) {
    auto m = std::make_shared<CollisionMesh>();
    const float h = size / 2;
    m->vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

// Counts trigger entries and remembers whom they came from.
struct TriggerProbe : Behaviour {
    int entries = 0;
    std::vector<std::string> others;
    std::function<void(Collider&)> onEnter;
    void OnTriggerEnter(Collider& other) override {
        ++entries;
        others.push_back(other.gameObject().name());
        if (onEnter) onEnter(other);
    }
};

// ---- bodies

enum class GroundKind { Box, Terrain, Mesh };
enum class BodyKind { Box, Sphere, Capsule };
struct LandingCase {
    const char* name;
    GroundKind ground;
    BodyKind body;
    float restHeight;  // of the body's origin above the ground at y = 0
    float maxDrift;    // sideways; a sphere landing on a triangle seam may roll away
};

class Landing : public ::testing::TestWithParam<LandingCase> {};

TEST_P(Landing, FallsUnderGravityAndComesToRestOnTheGround) {
    const LandingCase& c = GetParam();
    Fixture f;
    switch (c.ground) {
        case GroundKind::Box: f.Ground(); break;
        case GroundKind::Terrain: AddTerrain(f.scene, {-20, 0, -20}, 20, 2.0f, [](int, int) { return 0.0f; }); break;
        case GroundKind::Mesh: f.scene.CreateObject("Road")->AddComponent<MeshCollider>()->SetMesh(Quad(40)); break;
    }
    GameObject* g = f.scene.CreateObject("Body");
    g->transform().SetPosition({0.3f, 5.0f, -0.2f});
    switch (c.body) {
        case BodyKind::Box: g->AddComponent<BoxCollider>(); break;
        case BodyKind::Sphere: g->AddComponent<SphereCollider>()->SetRadius(0.5f); break;
        case BodyKind::Capsule: {
            auto* cap = g->AddComponent<CapsuleCollider>();
            cap->SetRadius(0.3f);
            cap->SetHeight(2.0f);
            cap->SetDirection(0);  // lying along X, so it rests on its side without rolling off
            break;
        }
    }
    auto* body = g->AddComponent<Rigidbody>();
    body->SetMass(2.0f);

    // 25 steps of free fall: semi-implicit Euler drops g dt² n(n+1)/2.
    f.engine.RunFrames(25);
    const float expected = 5.0f - 9.81f * 0.02f * 0.02f * 25 * 26 / 2;
    EXPECT_NEAR(g->transform().position().y, expected, 1e-3f);
    EXPECT_NEAR(body->velocity().y, -9.81f * 0.5f, 1e-3f);

    f.engine.RunFrames(200);
    EXPECT_NEAR(g->transform().position().y, c.restHeight, 0.03f);
    EXPECT_NEAR(g->transform().position().x, 0.3f, c.maxDrift);
    EXPECT_LT(std::abs(body->velocity().y), 0.05f);
    if (c.maxDrift < 0.1f) {
        EXPECT_LT(glm::length(body->velocity()), 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, Landing,
    ::testing::Values(LandingCase{"BoxOnBox", GroundKind::Box, BodyKind::Box, 0.5f, 0.05f},
                      LandingCase{"BoxOnTerrain", GroundKind::Terrain, BodyKind::Box, 0.5f, 0.05f},
                      LandingCase{"BoxOnMesh", GroundKind::Mesh, BodyKind::Box, 0.5f, 0.05f},
                      LandingCase{"SphereOnBox", GroundKind::Box, BodyKind::Sphere, 0.5f, 0.05f},
                      LandingCase{"SphereOnTerrain", GroundKind::Terrain, BodyKind::Sphere, 0.5f, 3.0f},
                      LandingCase{"CapsuleOnBox", GroundKind::Box, BodyKind::Capsule, 0.3f, 0.05f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rigidbody, KinematicFollowsItsTransformAndDynamicCanBeTeleported) {
    Fixture f;
    auto* kin = f.DynamicBox("Kinematic", {0, 3, 0});
    kin->SetKinematic(true);
    auto* dyn = f.DynamicBox("Dynamic", {10, 3, 0});
    dyn->SetVelocity({1, 0, 0});
    dyn->SetUseGravity(false);
    f.engine.RunFrames(5);
    EXPECT_EQ(kin->transform().position(), glm::vec3(0, 3, 0));  // no gravity on a kinematic body
    EXPECT_NEAR(dyn->transform().position().x, 10.1f, 1e-4f);

    kin->transform().SetPosition({0, 8, 0});
    dyn->transform().SetPosition({-5, 3, 0});  // a teleport keeps the velocity
    f.engine.RunFrames(1);
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast({0, 20, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 8.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, kin);
    EXPECT_NEAR(dyn->transform().position().x, -4.98f, 1e-4f);
    EXPECT_NEAR(dyn->velocity().x, 1.0f, 1e-5f);
}

TEST(Rigidbody, KinematicModeKeepsAVelocityForLater) {
    Fixture f;
    auto* body = f.DynamicBox("Body", {0, 3, 0});
    body->SetUseGravity(false);
    body->SetVelocity({3, 0, 0});
    f.engine.RunFrames(1);
    body->SetKinematic(true);
    EXPECT_EQ(body->velocity(), glm::vec3(0.0f));  // entering kinematic mode clears it
    body->SetVelocity({0, 0, 2});
    const glm::vec3 held = body->transform().position();
    f.engine.RunFrames(10);
    EXPECT_EQ(body->transform().position(), held);
    EXPECT_EQ(body->velocity(), glm::vec3(0, 0, 2));
    body->SetKinematic(false);
    f.engine.RunFrames(10);
    EXPECT_NEAR(body->transform().position().z - held.z, 0.4f, 1e-4f);
    EXPECT_NEAR(body->transform().position().x, held.x, 1e-5f);
}

TEST(Rigidbody, HighDragHoldsABodyAndLowDragBarelyMatters) {
    Fixture f;
    auto* held = f.DynamicBox("Held", {0, 3, 0});
    auto* free = f.DynamicBox("Free", {5, 3, 0});
    for (Rigidbody* b : {held, free}) {
        b->SetUseGravity(false);
        b->SetVelocity({10, 0, 0});
    }
    held->SetDrag(2000.0f);
    free->SetDrag(0.01f);
    f.engine.RunFrames(50);
    EXPECT_NEAR(held->transform().position().x, 0.0f, 1e-4f);
    EXPECT_EQ(held->velocity(), glm::vec3(0.0f));
    // One second at 0.01 drag: 0.9998^50 of the speed is left.
    EXPECT_NEAR(free->velocity().x, 10.0f * std::pow(1.0f - 0.01f * 0.02f, 50.0f), 1e-3f);
}

TEST(Rigidbody, ForcesTorquesAndImpulses) {
    Fixture f;
    auto* b = f.DynamicBox("Body", {0, 10, 0});
    b->SetUseGravity(false);
    b->SetMass(4.0f);
    b->AddForce({8, 0, 0});  // 2 m/s² for one step
    f.engine.RunFrames(1);
    EXPECT_NEAR(b->velocity().x, 0.04f, 1e-5f);
    b->AddForce({0, 0, 1}, ForceMode::VelocityChange);
    EXPECT_NEAR(b->velocity().z, 1.0f, 1e-6f);
    b->AddForce({0, 8, 0}, ForceMode::Impulse);
    EXPECT_NEAR(b->velocity().y, 2.0f, 1e-6f);
    b->AddTorque({0, 1, 0}, ForceMode::VelocityChange);
    b->SetAngularDrag(0.0f);
    f.engine.RunFrames(1);
    EXPECT_NEAR(b->angularVelocity().y, 1.0f, 1e-4f);
}

TEST(Rigidbody, DeactivationTakesTheBodyOutAndActivationPutsItBack) {
    Fixture f;
    f.Ground();
    auto* body = f.DynamicBox("Body", {0, 0.5f, 0});
    f.engine.RunFrames(5);
    body->gameObject().SetActive(false);
    EXPECT_FALSE(body->isRegistered());
    EXPECT_FALSE(f.world.Raycast({0, 5, 0}, {0, -1, 0}, 3.0f));  // the body is gone from the world
    body->gameObject().transform().SetPosition({3, 4, 0});
    body->gameObject().SetActive(true);
    f.engine.RunFrames(100);
    EXPECT_NEAR(body->transform().position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(body->transform().position().y, 0.5f, 0.03f);
}

TEST(Rigidbody, CollidersOfChildrenJoinTheBodyInAnyOrder) {
    Fixture f;
    GameObject* root = f.scene.CreateObject("Truck");
    root->transform().SetPosition({0, 5, 0});
    root->AddComponent<BoxCollider>()->SetSize({2, 0.5f, 4});
    auto* body = root->AddComponent<Rigidbody>();  // added after the first collider
    GameObject* cab = f.scene.CreateObject("Cab", &root->transform());
    cab->transform().SetLocalPosition({0, 0.75f, 0.5f});
    cab->AddComponent<BoxCollider>()->SetSize({2, 1, 2});  // added after the body
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast({0, 20, 0.5f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, body);
    EXPECT_EQ(hit.collider->gameObject().name(), "Cab");
    EXPECT_NEAR(hit.point.y, 6.25f, 1e-3f);
    ASSERT_TRUE(f.world.Raycast({0, 20, -1.5f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Truck");
    // The centre of mass sits between the two boxes, weighted by volume (4 and 4 m³).
    EXPECT_NEAR(body->centerOfMass().y, 0.375f, 1e-4f);
    EXPECT_NEAR(body->centerOfMass().z, 0.25f, 1e-4f);
    f.engine.RunFrames(3);
    EXPECT_EQ(cab->transform().localPosition(), glm::vec3(0, 0.75f, 0.5f));  // children ride along
}

TEST(Rigidbody, RemovingTheGroundWakesASleepingBody) {
    Fixture f;
    GameObject* ground = f.Ground();
    auto* body = f.DynamicBox("Body", {0, 0.5f, 0});
    f.engine.RunFrames(300);
    ASSERT_TRUE(body->IsSleeping());
    f.engine.Destroy(ground);
    f.engine.RunFrames(20);
    EXPECT_LT(body->transform().position().y, 0.0f);
}

TEST(Rigidbody, SleepersWakeOnlyWhenTheirSupportGoes) {
    // Picking up a coin or passing a checkpoint removes a trigger; a crate far away lost nothing.
    Fixture f;
    f.Ground();
    GameObject* plank = f.Box("Plank", {10, 1.0f, 0}, {3, 0.2f, 3});
    auto* onPlank = f.DynamicBox("OnPlank", {10, 1.6f, 0});
    auto* onGround = f.DynamicBox("OnGround", {-10, 0.5f, 0});
    GameObject* coin = f.Trigger("Coin", {-10, 0.5f, 0}, {2, 2, 2});
    f.engine.RunFrames(300);
    ASSERT_TRUE(onPlank->IsSleeping() && onGround->IsSleeping());
    f.engine.Destroy(coin);
    f.engine.RunFrames(1);
    EXPECT_TRUE(onGround->IsSleeping()) << "a trigger holds nothing up";
    EXPECT_TRUE(onPlank->IsSleeping());
    f.engine.Destroy(plank);
    f.engine.RunFrames(1);
    EXPECT_FALSE(onPlank->IsSleeping());
    EXPECT_TRUE(onGround->IsSleeping()) << "it lay nowhere near the plank";
    f.engine.RunFrames(60);
    EXPECT_NEAR(onPlank->transform().position().y, 0.5f, 0.03f);
}

TEST(Rigidbody, ALoneColliderIsTheBodysShapeWithItsOwnInertia) {
    // A ball is not spun like the box around it: a solid sphere's inertia is 2/5 m r², not the
    // 2/3 m r² of its bounding box.
    Fixture f;
    GameObject* g = f.scene.CreateObject("Ball");
    g->transform().SetPosition({0, 10, 0});
    auto* sphere = g->AddComponent<SphereCollider>();
    sphere->SetRadius(0.5f);
    sphere->SetCenter({0, 0.25f, 0});
    auto* body = g->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetAngularDrag(0.0f);
    body->SetMass(2.0f);
    f.engine.RunFrames(1);
    EXPECT_NEAR(body->centerOfMass().y, 0.25f, 1e-6f);
    EXPECT_NEAR(body->worldCenterOfMass().y, 10.25f, 1e-5f);
    body->AddTorque({0, 0.2f, 0}, ForceMode::Impulse);
    f.engine.RunFrames(1);
    // I = 0.4 · 2 · 0.25 = 0.2 kg m² (Bullet's margin leaves the radius as it is).
    EXPECT_NEAR(body->angularVelocity().y, 1.0f, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast({0, 20, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, body);
    EXPECT_EQ(&hit.collider->gameObject(), g);
    EXPECT_NEAR(hit.point.y, 10.75f, 1e-3f);
}

TEST(Rigidbody, ContinuousCollisionStopsAThinBodyAtTheGround) {
    // A plank falling flat at 40 m/s moves 0.8 m a step, eight times its thickness: stepped plainly
    // it passes the ground's thin triangles between two steps.
    auto fall = [](bool continuous) {
        Fixture f;
        AddTerrain(f.scene, {-20, 0, -20}, 20, 2.0f, [](int, int) { return 0.0f; });
        auto* plank = f.DynamicBox("Plank", {0.3f, 4.0f, 0.2f}, {3.0f, 0.1f, 0.6f});
        plank->SetContinuousCollision(continuous);
        plank->SetVelocity({0, -40, 0});
        f.engine.RunFrames(100);
        return plank->transform().position().y;
    };
    EXPECT_LT(fall(false), -5.0f);
    EXPECT_NEAR(fall(true), 0.05f, 0.05f);
}

// ---- triggers

TEST(Triggers, OneEntryPerEntryOnBothSidesAndAgainAfterLeaving) {
    Fixture f;
    GameObject* trig = f.Trigger("Checkpoint", {0, 0, 0}, {4, 4, 4});
    auto* atTrigger = trig->AddComponent<TriggerProbe>();
    auto* body = f.DynamicBox("Truck", {-6, 0, 0}, {1, 1, 1});
    GameObject* cab = f.scene.CreateObject("Cab", &body->transform());
    cab->transform().SetLocalPosition({0, 0.8f, 0});
    cab->AddComponent<BoxCollider>()->SetSize({0.8f, 0.6f, 0.8f});  // a second part: still one entry
    auto* atBody = body->gameObject().AddComponent<TriggerProbe>();
    body->SetUseGravity(false);
    body->SetVelocity({5, 0, 0});

    f.engine.RunFrames(150);  // through the trigger and out the far side
    EXPECT_GT(body->transform().position().x, 6.0f);
    EXPECT_NEAR(body->velocity().x, 5.0f, 1e-4f);  // a trigger never pushes back
    EXPECT_EQ(atTrigger->entries, 1);
    EXPECT_EQ(atBody->entries, 1);
    ASSERT_EQ(atBody->others.size(), 1u);
    EXPECT_EQ(atBody->others[0], "Checkpoint");
    EXPECT_TRUE(atTrigger->others[0] == "Truck" || atTrigger->others[0] == "Cab");

    body->SetVelocity({-5, 0, 0});  // back through it: a second entry
    f.engine.RunFrames(150);
    EXPECT_EQ(atTrigger->entries, 2);
    EXPECT_EQ(atBody->entries, 2);
}

TEST(Triggers, StaticObjectsNeverTriggerAndDisabledTriggersStaySilent) {
    Fixture f;
    f.Ground();
    GameObject* trig = f.Trigger("Finish", {0, 0.5f, 0}, {4, 4, 4});  // overlaps the static ground
    auto* probe = trig->AddComponent<TriggerProbe>();
    auto* box = trig->GetComponent<BoxCollider>();
    box->SetEnabled(false);
    auto* body = f.DynamicBox("Truck", {0, 0.5f, 0});
    auto* atBody = body->gameObject().AddComponent<TriggerProbe>();
    f.engine.RunFrames(20);
    EXPECT_EQ(probe->entries, 0);
    EXPECT_EQ(atBody->entries, 0);
    box->SetEnabled(true);  // switched on while the body sits inside: that is an entry
    f.engine.RunFrames(3);
    EXPECT_EQ(probe->entries, 1);
    EXPECT_EQ(atBody->entries, 1);
    EXPECT_EQ(probe->others, std::vector<std::string>{"Truck"});
}

TEST(Triggers, DeactivatingAndRemovingInsideTheCallAreSafe) {
    // Two triggers entered in the same step (the coin's entry comes first, it was made first).
    struct Case {
        const char* name;
        bool coinHandlerDisablesTheBody;  // else the body's handler removes everything it can reach
        int bodyEntries;
    } cases[] = {{"trigger side first", true, 0}, {"body side removes all", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        GameObject* coin = f.Trigger("Coin", {0, 0, 0}, {2, 2, 2});
        GameObject* water = f.Trigger("Water", {0, 0, 0.5f}, {2, 2, 2});
        auto* coinProbe = coin->AddComponent<TriggerProbe>();
        auto* waterProbe = water->AddComponent<TriggerProbe>();
        auto* body = f.DynamicBox("Truck", {0, 3, 0});
        auto* atBody = body->gameObject().AddComponent<TriggerProbe>();
        // Counted out here: the probes are removed with their objects.
        int bodyEntries = 0, coinEntries = 0, waterEntries = 0;
        waterProbe->onEnter = [&](Collider&) { ++waterEntries; };
        coinProbe->onEnter = [&](Collider& other) {
            ++coinEntries;
            if (c.coinHandlerDisablesTheBody) other.GetComponent<BoxCollider>()->SetEnabled(false);
        };
        atBody->onEnter = [&](Collider& other) {
            ++bodyEntries;
            water->SetActive(false);
            other.gameObject().SetActive(false);
            f.engine.Destroy(&other.gameObject());
            f.engine.Destroy(body);
            f.engine.Destroy(&body->gameObject());
            // Queries inside the call already see the deactivations; removal waits for the frame's end.
            RaycastHit hit;
            ASSERT_TRUE(f.world.Raycast({0, 10, 0}, {0, -1, 0}, hit, 20.0f, Physics::kAllLayers, QueryTriggers::Collide));
            EXPECT_EQ(hit.collider->gameObject().name(), "Truck");
        };
        f.engine.RunFrames(60);
        EXPECT_EQ(coinEntries, 1);
        EXPECT_EQ(bodyEntries, c.bodyEntries);
        EXPECT_EQ(waterEntries, 0);  // switched off before its turn
        if (!c.coinHandlerDisablesTheBody) {
            EXPECT_EQ(f.world.bodyCount(), 0);
            EXPECT_EQ(f.world.colliderCount(), 0);
        }
    }
}

// ---- queries

TEST(Raycast, HitPointNormalDistanceOnPrimitives) {
    Fixture f;
    f.Box("Crate", {0, 1, 0}, {2, 2, 2});
    GameObject* ball = f.scene.CreateObject("Ball");
    ball->transform().SetPosition({10, 0, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(1.0f);
    struct Case {
        glm::vec3 origin, dir;
        const char* name;
        glm::vec3 point, normal;
        float distance;
    } cases[] = {
        {{0, 10, 0}, {0, -1, 0}, "Crate", {0, 2, 0}, {0, 1, 0}, 8},
        {{-5, 1, 0}, {2, 0, 0}, "Crate", {-1, 1, 0}, {-1, 0, 0}, 4},
        {{10, 0, -6}, {0, 0, 1}, "Ball", {10, 0, -1}, {0, 0, -1}, 5},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(f.world.Raycast(c.origin, c.dir, hit)) << c.name;
        EXPECT_EQ(hit.collider->gameObject().name(), c.name);
        EXPECT_NEAR(glm::length(hit.point - c.point), 0.0f, 2e-3f) << c.name;
        EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, 1e-3f) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
    EXPECT_FALSE(f.world.Raycast({0, 10, 0}, {0, -1, 0}, 7.9f));  // stops short of the crate
    EXPECT_FALSE(f.world.Raycast({0, 10, 0}, {0, 1, 0}));
}

// Boxes and balls are hit by a slab test and a quadratic of their own rather than Bullet's stepwise
// convex cast, which stops up to a centimetre short of the surface (its tolerance). Over rays from
// every side, some missing: a hit is where the ray first enters the shape, a miss never enters it, and
// Bullet's cast agrees but for its skin.
TEST(Raycast, BoxesAndBallsAreHitWhereTheRayFirstEntersThem) {
    Fixture f;
    const glm::vec3 centre(0, 1, 0), half(1.0f, 0.5f, 2.0f);
    const glm::quat turn = glm::angleAxis(0.6f, glm::normalize(glm::vec3(0.3f, 1, 0.2f)));
    GameObject* crate = f.Box("Crate", centre, 2.0f * half);
    crate->transform().SetRotation(turn);
    GameObject* ball = f.scene.CreateObject("Ball");
    ball->transform().SetPosition(centre);
    ball->AddComponent<SphereCollider>()->SetRadius(1.3f);
    auto inside = [&](GameObject* target, const glm::vec3& p, float slack) {
        if (target == ball) return glm::length(p - centre) < 1.3f + slack;
        const glm::vec3 local = glm::abs(glm::inverse(turn) * (p - centre));
        return local.x < half.x + slack && local.y < half.y + slack && local.z < half.z + slack;
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int hits = 0, misses = 0, compared = 0;
    for (GameObject* target : {crate, ball}) {
        for (GameObject* other : {crate, ball}) other->SetActive(other == target);
        for (int i = 0; i < 300; ++i) {
            const glm::vec3 origin = centre + 6.0f * glm::normalize(glm::vec3(u(rng), u(rng), u(rng)));
            const glm::vec3 dir = glm::normalize(centre + 2.2f * glm::vec3(u(rng), u(rng), u(rng)) - origin);
            RaycastHit hit;
            const bool ours = f.world.Raycast(origin, dir, hit, 10.0f);
            const int steps = ours ? static_cast<int>(hit.distance / 1e-3f) : 10000;
            for (int k = 0; k < steps; ++k)
                ASSERT_FALSE(inside(target, origin + dir * (k * 1e-3f), -1e-4f)) << target->name() << " ray " << i;
            if (!ours) {
                ++misses;
                continue;
            }
            ++hits;
            EXPECT_TRUE(inside(target, hit.point, 1e-4f)) << target->name() << " ray " << i;
            EXPECT_TRUE(inside(target, hit.point + dir * 2e-3f, 0.0f) || glm::abs(glm::dot(dir, hit.normal)) < 0.05f)
                << target->name() << " ray " << i;
            EXPECT_LT(glm::dot(dir, hit.normal), 0.0f) << target->name() << " ray " << i;
            const btVector3 from(origin.x, origin.y, origin.z), to = from + 10.0f * btVector3(dir.x, dir.y, dir.z);
            btCollisionWorld::ClosestRayResultCallback bullet(from, to);
            bullet.m_collisionFilterGroup = -1;
            f.world.bullet().rayTest(from, to, bullet);
            // Its cast gives up on the odd long ray that does meet the box; where it hits, it agrees.
            if (!bullet.hasHit()) continue;
            ++compared;
            const float skin = 0.011f / std::max(std::abs(glm::dot(dir, hit.normal)), 0.05f);
            EXPECT_NEAR(hit.distance, bullet.m_closestHitFraction * 10.0f, skin) << target->name() << " ray " << i;
        }
    }
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 100);
    EXPECT_GT(compared, hits * 9 / 10);
    // Exact on a face. A ray that starts inside is answered as Bullet answers it.
    crate->SetActive(true);
    crate->transform().SetRotation(glm::quat(1, 0, 0, 0));
    ball->SetActive(false);
    RaycastHit top;
    ASSERT_TRUE(f.world.Raycast({0.3f, 9.5f, -0.2f}, {0, -1, 0}, top));
    EXPECT_EQ(top.distance, 8.0f);
    EXPECT_EQ(top.normal, glm::vec3(0, 1, 0));
    btCollisionWorld::ClosestRayResultCallback fromInside(btVector3(0, 1, 0), btVector3(0, -4, 0));
    fromInside.m_collisionFilterGroup = -1;
    f.world.bullet().rayTest(fromInside.m_rayFromWorld, fromInside.m_rayToWorld, fromInside);
    EXPECT_EQ(f.world.Raycast({0, 1, 0}, {0, -1, 0}, 5.0f), fromInside.hasHit());
}

TEST(Raycast, MeshHitsInterpolateTheTextureCoordinates) {
    Fixture f;
    GameObject* road = f.scene.CreateObject("Road");
    road->transform().SetPosition({100, 2, 50});
    road->transform().SetLocalScale({2, 1, 2});
    road->transform().SetEulerAngles({0, 90, 0});
    road->AddComponent<MeshCollider>()->SetMesh(Quad(10));  // 20 x 20 after scaling
    // Local (x, z) = (5, -2.5) of the unscaled quad gives UV (1, 0.25); with the yaw of 90° local +X
    // points along world -Z and local +Z along world +X.
    const glm::vec3 target = road->transform().TransformPoint({2.5f, 0, -2.5f});
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(target + glm::vec3(0, 50, 0), {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 50.0f, 1e-4f);
    EXPECT_NEAR(glm::length(hit.point - target), 0.0f, 1e-4f);
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.y, 0.25f, 1e-5f);
    EXPECT_GE(hit.triangleIndex, 0);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    // From below the normal faces the ray.
    ASSERT_TRUE(f.world.Raycast(target - glm::vec3(0, 5, 0), {0, 1, 0}, hit));
    EXPECT_NEAR(hit.normal.y, -1.0f, 1e-5f);
}

TEST(Raycast, TerrainHitsFollowTheGridAndGiveItsTextureCoordinates) {
    Fixture f;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> height(0.0f, 6.0f);
    std::vector<float> heights(33 * 33);
    for (float& h : heights) h = height(rng);
    GameObject* t = AddTerrain(f.scene, {-40, -3, 10}, 32, 2.5f, [&](int x, int z) { return heights[z * 33 + x]; });
    const HeightField& field = *t->GetComponent<TerrainCollider>()->heightField();
    std::uniform_real_distribution<float> along(0.01f, 79.99f);
    for (int i = 0; i < 200; ++i) {
        const float x = along(rng), z = along(rng);
        RaycastHit hit;
        ASSERT_TRUE(f.world.Raycast({-40 + x, 50, 10 + z}, {0, -1, 0}, hit));
        EXPECT_NEAR(hit.point.y, -3 + field.SampleHeight(x, z), 2e-3f) << x << "," << z;
        EXPECT_NEAR(hit.textureCoord.x, x / 80.0f, 1e-4f);
        EXPECT_NEAR(hit.textureCoord.y, z / 80.0f, 1e-4f);
        EXPECT_GT(hit.normal.y, 0.0f);
    }
}

TEST(Raycast, LayerMasksTriggersAndDisabledColliders) {
    Fixture f;
    AddTerrain(f.scene, {-10, 0, -10}, 10, 2.0f, [](int, int) { return 0.0f; });
    GameObject* crate = f.Box("Crate", {0, 1, 0}, {1, 1, 1});  // Default layer, above the ground
    GameObject* zone = f.Trigger("Zone", {0, 3, 0}, {2, 2, 2});
    const unsigned ground = LayerMask::GetMask({"Ground"});
    RaycastHit hit;

    ASSERT_TRUE(f.world.Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Crate");  // triggers are skipped by default
    ASSERT_TRUE(f.world.Raycast({0, 10, 0}, {0, -1, 0}, hit, 20.0f, ground));
    EXPECT_EQ(hit.collider->gameObject().name(), "Terrain");
    EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
    ASSERT_TRUE(f.world.Raycast({0, 10, 0}, {0, -1, 0}, hit, 20.0f, Physics::kAllLayers, QueryTriggers::Collide));
    EXPECT_EQ(hit.collider->gameObject().name(), "Zone");
    crate->SetLayer(LayerMask::NameToLayer("Ignore Raycast"));
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));  // the default mask leaves that layer out
    EXPECT_EQ(hit.collider->gameObject().name(), "Terrain");
    crate->SetLayer(0);
    crate->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(f.world.Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Terrain");
    (void)zone;
}

}  // namespace

// A solid mesh without an edge table (trunks, stones, fences spread over a level) builds its triangle
// tree only when something first comes near a triangle. Whatever comes first, a ray, a resting
// contact or the sweep of a fast body, meets the mesh as it would with the tree built at once; a ray
// far from every triangle misses it.
TEST(MeshCollider, ASolidMeshMeetsWhatComesNearItWhateverComesFirst) {
    // A floor round the origin and a far square, so most of the mesh's bounds hold no triangle.
    auto mesh = std::make_shared<CollisionMesh>();
    const std::shared_ptr<CollisionMesh> quad = Quad(40);
    for (float cx : {0.0f, 300.0f}) {
        const uint32_t first = static_cast<uint32_t>(mesh->vertices.size());
        for (const glm::vec3 v : quad->vertices) mesh->vertices.push_back(v + glm::vec3(cx, 0, 0));
        for (uint32_t i : quad->indices) mesh->indices.push_back(first + i);
    }
    auto solid = [&](Fixture& f) {
        auto* m = f.scene.CreateObject("Solids")->AddComponent<MeshCollider>();
        m->SetSmoothEdges(false);
        m->SetMesh(mesh);
    };
    {
        SCOPED_TRACE("rays");
        Fixture f;
        solid(f);
        RaycastHit hit;
        EXPECT_FALSE(f.world.Raycast({150, 5, 0}, {0, -1, 0}, hit, 20.0f));
        ASSERT_TRUE(f.world.Raycast({3, 5, 1}, {0, -1, 0}, hit, 20.0f));
        EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
        ASSERT_TRUE(f.world.Raycast({303, 2, 1}, {0, -1, 0}, hit, 20.0f));
        EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
    }
    {
        SCOPED_TRACE("a resting contact");
        Fixture f;
        solid(f);
        Rigidbody* box = f.DynamicBox("Box", {0.3f, 5.0f, -0.2f});
        f.engine.RunFrames(200);
        EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
    }
    {
        SCOPED_TRACE("the sweep of a plank falling 0.8 m a step (from 0.78 m above the floor to below it)");
        Fixture f;
        solid(f);
        auto* plank = f.DynamicBox("Plank", {0.3f, 4.0f, 0.2f}, {3.0f, 0.1f, 0.6f});
        plank->SetContinuousCollision(true);
        plank->SetVelocity({0, -40, 0});
        f.engine.RunFrames(100);
        EXPECT_NEAR(plank->transform().position().y, 0.05f, 0.05f);
    }
}

// A mesh prepared while a level loads is the shape the world would have built in its first step: a
// box tumbling over bumps ends bit for bit where it ends on an unprepared mesh. A mesh rescaled after
// its preparation is built afresh at its new scale.
TEST(MeshCollider, APreparedMeshIsTheShapeTheWorldWouldBuild) {
    auto bumps = std::make_shared<CollisionMesh>();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> height(0.0f, 0.8f);
    const int n = 12;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) bumps->vertices.push_back({x * 2.0f - n, height(rng), z * 2.0f - n});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            bumps->indices.insert(bumps->indices.end(), {a, c, b, b, c, d});
        }
    // Where the box rests; the ground's height scale is set before or after the preparation.
    auto rest = [&](bool prepare, float scaleBefore, float scaleAfter) {
        Fixture f;
        GameObject* ground = f.scene.CreateObject("Bumps");
        ground->transform().SetLocalScale({1, scaleBefore, 1});
        auto* mesh = ground->AddComponent<MeshCollider>();
        mesh->SetMesh(bumps);
        if (prepare) mesh->Prepare();
        ground->transform().SetLocalScale({1, scaleAfter, 1});
        Rigidbody* box = f.DynamicBox("Box", {0.3f, 5.0f, -0.2f});
        box->transform().SetEulerAngles({20, 10, 35});
        for (int i = 0; i < 150; ++i) f.engine.Frame();
        return box->transform().position();
    };
    const glm::vec3 built = rest(false, 1, 1), built3 = rest(false, 3, 3);
    EXPECT_NE(built, built3);
    EXPECT_EQ(rest(true, 1, 1), built);
    EXPECT_EQ(rest(true, 1, 3), built3);
}
