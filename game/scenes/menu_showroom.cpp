#include "game/scenes/menu_showroom.h"

#include <string>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "game/menu/showroom_burst.h"
#include "game/menu/showroom_drop.h"
#include "game/scenes/truck_look.h"

namespace rb::game {

namespace {

using glm::vec2;
using glm::vec3;

Color ToColor(const vec3& c) { return Color(c, 1.0f); }

// A simple showroom model: chassis, cab, bumper, wheels and two headlights (switched off here; the
// settings switch them with the weather).
GameObject* BuildShowroomTruck(Scene& scene, Transform& parent, const TruckData& t, int index,
                               std::vector<GameObject*>& headlights) {
    GameObject* root = scene.CreateObject("ShowroomTruck" + std::to_string(index), &parent);
    const auto& g = t.geometry;
    const float wheelR = t.wheelRadius();
    const float bodyY = wheelR + g.body.y * 0.5f + 0.15f;
    GameObject* body = CreateMeshObject(scene, "Body", Primitives::Box(g.body), ToColor(t.look.body), &root->transform());
    body->transform().SetLocalPosition({0.0f, bodyY, 0.0f});
    const vec3 cabSize{g.body.x * 0.92f, g.body.y * 1.1f, g.body.z * 0.34f};
    GameObject* cab = CreateMeshObject(scene, "Cab", Primitives::Box(cabSize), ToColor(t.look.cab), &root->transform());
    cab->transform().SetLocalPosition({0.0f, bodyY + g.body.y * 0.5f + cabSize.y * 0.5f, g.body.z * 0.12f});
    GameObject* bumper = CreateMeshObject(scene, "Bumper", Primitives::Box({g.body.x * 1.02f, 0.18f, 0.2f}),
                                          ToColor(t.look.trim), &root->transform());
    bumper->transform().SetLocalPosition({0.0f, bodyY - g.body.y * 0.3f, g.body.z * 0.5f + 0.08f});
    TruckLookFrame frame;
    frame.cabSize = cabSize;
    frame.cabTop = {0.0f, bodyY + g.body.y * 0.5f + cabSize.y, g.body.z * 0.12f};
    frame.bedSize = {g.body.x * 0.9f, 0.0f, g.body.z * 0.45f};
    frame.bedFloor = {0.0f, bodyY + g.body.y * 0.5f, -g.body.z * 0.25f};
    frame.bumper = {0.0f, bodyY - g.body.y * 0.3f, g.body.z * 0.5f + 0.08f};
    frame.width = g.body.x;
    frame.headLamp = {g.body.x * 0.5f - 0.24f, bodyY + g.body.y * 0.15f, g.body.z * 0.5f + 0.015f};
    frame.tailLamp = {g.body.x * 0.5f - 0.14f, bodyY + g.body.y * 0.15f, -g.body.z * 0.5f - 0.015f};
    AddTruckBodyDetails(root->transform(), t, frame);
    AddTruckExtras(root->transform(), t, frame);

    std::vector<float> axles{g.frontAxle, g.rearAxle};
    if (t.wheelCount == 6) axles.push_back(g.secondRearAxle);
    auto wheelMesh = Primitives::Cylinder(wheelR, 0.32f * t.rig.wheelsWidth, 20);
    int w = 0;
    for (float z : axles)
        for (float side : {-1.0f, 1.0f}) {
            GameObject* wheel = CreateMeshObject(scene, "Wheel" + std::to_string(w++), wheelMesh, ToColor(t.look.trim),
                                                 &root->transform());
            wheel->transform().SetLocalPosition({side * g.track * 0.5f, wheelR, z});
            wheel->transform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
        }
    for (float side : {-1.0f, 1.0f}) {
        GameObject* hl = scene.CreateObject(std::string(side < 0 ? "HeadLightL" : "HeadLightR") + std::to_string(index),
                                            &root->transform());
        hl->transform().SetLocalPosition({side * g.body.x * 0.35f, bodyY, g.body.z * 0.5f + 0.05f});
        auto* light = hl->AddComponent<Light>(LightType::Spot);
        light->color = Color(1.0f, 0.95f, 0.8f, 1.0f);
        light->intensity = 2.0f;
        light->range = 18.0f;
        light->spotAngle = 50.0f;
        light->shadows = false;
        hl->SetActive(false);
        headlights.push_back(hl);
    }
    root->AddComponent<ShowroomDrop>();
    return root;
}

}  // namespace

MenuShowroom BuildMenuShowroom(Scene& scene, const std::vector<TruckData>& trucks, const glm::vec4& dayAmbient) {
    MenuShowroom out;
    GameObject* cam = scene.CreateObject("MenuCamera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->fieldOfView = 50.0f;
    cam->transform().SetPosition({0.0f, 2.8f, 8.5f});
    cam->transform().LookAt(vec3(0.0f, 1.0f, 0.0f));

    out.sun = scene.CreateObject("DirectionalLight");
    auto* sunLight = out.sun->AddComponent<Light>(LightType::Directional);
    sunLight->intensity = 1.1f;
    out.sun->transform().SetEulerAngles({50.0f, -30.0f, 0.0f});
    RenderSettings& look = RenderSettings::Of(scene);
    look.sun = sunLight;
    out.skyDay = Material::Create("Skybox/Gradient");
    out.skyNight = Material::Create("Skybox/Night");
    look.skybox = out.skyDay;
    look.ambientLight = dayAmbient;

    GameObject* showroom = scene.CreateObject("Showroom");
    CreateMeshObject(scene, "ShowroomFloor", Primitives::Plane(vec2(60.0f)), Color(0.32f, 0.33f, 0.30f, 1.0f),
                     &showroom->transform());
    GameObject* stand = CreateMeshObject(scene, "ShowroomStand", Primitives::Cylinder(3.4f, 0.1f, 40),
                                         Color(0.55f, 0.56f, 0.58f, 1.0f), &showroom->transform());
    stand->transform().SetLocalPosition({0.0f, 0.05f, 0.0f});
    GameObject* trucksRoot = scene.CreateObject("ShowroomTrucks", &showroom->transform());
    trucksRoot->transform().SetLocalPosition({0.0f, 0.1f, 0.0f});
    trucksRoot->transform().SetLocalEulerAngles({0.0f, 35.0f, 0.0f});
    for (size_t i = 0; i < trucks.size(); ++i) {
        GameObject* model = BuildShowroomTruck(scene, trucksRoot->transform(), trucks[i], static_cast<int>(i), out.headlights);
        model->SetActive(i == 4);
        out.trucks.push_back(model);
    }

    out.effect = scene.CreateObject("ExplosionEffect", &showroom->transform());
    out.effect->transform().SetLocalPosition({0.0f, 0.2f, 0.0f});
    ParticleSettings burst = ParticleSettings::Dust();
    burst.emissionRate = 400.0f;
    burst.boxSize = {4.0f, 0.2f, 4.0f};
    burst.velocity = {0.0f, 2.5f, 0.0f};
    burst.velocityJitter = {2.0f, 1.0f, 2.0f};
    burst.lifetime = 1.0f;
    out.effect->AddComponent<ParticleSystem>(burst);
    out.effect->AddComponent<ShowroomBurst>();

    out.rain = scene.CreateObject("RAIN");
    out.rain->AddComponent<ParticleSystem>(ParticleSettings::Rain());
    out.rain->SetActive(false);
    return out;
}

}  // namespace rb::game
