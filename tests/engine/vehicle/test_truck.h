#pragma once
// A pickup truck and its ground, written once for the vehicle tests, the rewind tests and the
// physics benchmark.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel_collider.h"

namespace rb::testing {

struct TruckSpec {
    float mass = 1500.0f;
    float wheelRadius = 0.4f;
    float track = 1.7f;        // left to right wheel
    float wheelBase = 2.8f;    // front to rear axle
    float anchorHeight = 0.6f;  // wheel anchors above the truck's origin
};

struct Truck {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    VehicleController* controller = nullptr;
    std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right
};

// The origin sits near ground level when the truck rests on its wheels; it faces +Z.
inline Truck MakeTruck(Scene& scene, glm::vec3 position, const TruckSpec& spec = {}) {
    Truck t;
    t.root = scene.CreateObject("Truck");
    t.root->transform().SetPosition(position);
    t.root->SetLayer(LayerMask::NameToLayer("Player"));
    auto* chassis = t.root->AddComponent<BoxCollider>();
    chassis->SetSize({1.8f, 0.8f, 4.6f});
    chassis->SetCenter({0.0f, 1.0f, 0.0f});
    GameObject* cab = scene.CreateObject("Cab", &t.root->transform());
    cab->transform().SetLocalPosition({0.0f, 1.75f, 0.2f});
    cab->AddComponent<BoxCollider>()->SetSize({1.7f, 0.7f, 2.0f});
    t.body = t.root->AddComponent<Rigidbody>();
    t.body->SetMass(spec.mass);
    t.body->SetCenterOfMass({0.0f, 0.55f, 0.0f});
    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = scene.CreateObject(names[i], &t.root->transform());
        const float x = (i % 2 == 0 ? -0.5f : 0.5f) * spec.track;
        const float z = (i < 2 ? 0.5f : -0.5f) * spec.wheelBase;
        w->transform().SetLocalPosition({x, spec.anchorHeight, z});
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = spec.wheelRadius;
        t.wheels.push_back(wc);
    }
    t.controller = t.root->AddComponent<VehicleController>();
    t.controller->readPlayerControls = false;
    return t;
}

// A flat height-field terrain of cells x cells cells of `cell` metres, its corner at `origin`.
inline GameObject* MakeFlatTerrain(Scene& scene, glm::vec3 origin, int cells, float cell) {
    auto field = std::make_shared<HeightField>(HeightField::Flat(cells + 1, cells + 1, glm::vec2(cell)));
    GameObject* g = scene.CreateObject("Terrain");
    g->transform().SetPosition(origin);
    g->SetLayer(LayerMask::NameToLayer("Ground"));
    g->AddComponent<TerrainCollider>()->SetHeightField(field);
    return g;
}

// A ramp mesh rising along +Z at `degrees`, `width` wide and `length` long on the slope, then a flat
// top `top` long; its foot's centre at `foot`. UVs run 0..1 along the whole piece.
inline GameObject* MakeRamp(Scene& scene, glm::vec3 foot, float degrees, float width, float length, float top) {
    auto m = std::make_shared<CollisionMesh>();
    const float a = degrees * 3.14159265f / 180.0f;
    const float h = std::sin(a) * length, run = std::cos(a) * length, w = width / 2;
    m->vertices = {{-w, 0, 0}, {w, 0, 0}, {-w, h, run}, {w, h, run}, {-w, h, run + top}, {w, h, run + top}};
    m->uvs = {{0, 0}, {1, 0}, {0, 0.5f}, {1, 0.5f}, {0, 1}, {1, 1}};
    // Wound so the faces point up.
    m->indices = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};
    GameObject* g = scene.CreateObject("Ramp");
    g->transform().SetPosition(foot);
    g->SetLayer(LayerMask::NameToLayer("Ground"));
    g->AddComponent<MeshCollider>()->SetMesh(m);
    return g;
}

inline float Heading(const Transform& t) {
    const glm::vec3 f = t.forward();
    return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
}

}  // namespace rb::testing
