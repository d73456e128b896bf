/*
 * Builds the main menu's 3D scene in one pass and hands back pointers to the parts that get
 * switched later. Camera, sun and sky come first, then fog, lawn and stand, then one model per
 * truck, and last the selection effect and the rain. The trucks share one turned parent on top of
 * the stand, so they all occupy the same spot and visibility alone decides which is seen. Each
 * truck's headlights go into one flat list shared by the whole row, filled in truck order.
 */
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
#include "game/play/view/ground_shaders.h"
#include "game/play/view/sky_look.h"
#include "game/scenes/truck_look.h"
#include "game/scenes/truck_model.h"

namespace rb::game {

namespace {

using glm::vec2;
using glm::vec3;


// The showroom model: the play truck's body and wheels standing on the floor (no rig), and two
// headlights (switched off here; the settings switch them with the weather).
GameObject* BuildShowroomTruck(Scene& scene, Transform& parent, const TruckData& t, int index,
                               std::vector<GameObject*>& headlights) {
    GameObject* root = scene.CreateObject("ShowroomTruck" + std::to_string(index), &parent);
    const auto& g = t.geometry;
    const TruckLayout layout = LayoutOf(t);
    // The truck's own frame, lifted so the tyres stand on the floor.
    GameObject* model = scene.CreateObject("ShowroomModel" + std::to_string(index), &root->transform());
    // The lift puts the wheel centres one wheel radius above the root. With a radius of 0.5 and a
    // rest height of -0.3 it is 0.8, so the centres land at 0.5 and the tyres touch 0. It sits on
    // the inner object, which leaves the root's origin at floor level.
    model->transform().SetLocalPosition({0.0f, layout.wheelRadius - layout.wheelRestY, 0.0f});
    const TruckLookFrame frame = AddTruckBody(model->transform(), t);
    AddTruckExtras(model->transform(), t, frame);
    int w = 0;
    for (float z : layout.axles)
        for (float side : {-1.0f, 1.0f}) {
            // Numbered axle by axle, negative x side first: the first axle gets Wheel0 and Wheel1,
            // the second Wheel2 and Wheel3. The numbers restart for each truck.
            GameObject* wheel = scene.CreateObject("Wheel" + std::to_string(w++), &model->transform());
            wheel->transform().SetLocalPosition({side * g.track * 0.5f, layout.wheelRestY, z});
            wheel->transform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});  // +Z across, to the right
            // Scale acts in the wheel's own axes, before the turn above: x and y take the radius,
            // and z, which then points across the truck, takes the width.
            wheel->transform().SetLocalScale({t.rig.wheelsRadius, t.rig.wheelsRadius, t.rig.wheelsWidth});
            AddWheelLook(*wheel, t, side);
        }
    // The headlights hang from the root, not from the lifted model, so they need the same lift
    // added by hand.
    const float bodyY = layout.wheelRadius - layout.wheelRestY;
    for (float side : {-1.0f, 1.0f}) {
        GameObject* hl = scene.CreateObject(std::string(side < 0 ? "HeadLightL" : "HeadLightR") + std::to_string(index),
                                            &root->transform());
        // At 0.35 of the body width the lamps sit inside the half width of 0.5, and just ahead of
        // the nose: a body 5 long puts them at z = 2.55.
        hl->transform().SetLocalPosition({side * g.body.x * 0.35f, bodyY, g.body.z * 0.5f + 0.05f});
        auto* light = hl->AddComponent<Light>(LightType::Spot);
        light->color = Color(1.0f, 0.95f, 0.8f, 1.0f);
        light->intensity = 2.0f;
        light->range = 18.0f;
        light->spotAngle = 50.0f;
        light->shadows = false;
        hl->SetActive(false);
        // Left then right for each truck, so truck i owns entries 2i and 2i + 1.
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
    // Aims from the position set just before, so the two calls must keep this order.
    cam->transform().LookAt(vec3(0.0f, 1.0f, 0.0f));

    out.sun = scene.CreateObject("DirectionalLight");
    auto* sunLight = out.sun->AddComponent<Light>(LightType::Directional);
    sunLight->intensity = 1.1f;
    out.sun->transform().SetEulerAngles({50.0f, -30.0f, 0.0f});
    RenderSettings& look = RenderSettings::Of(scene);
    look.sun = sunLight;
    out.skyDay = Material::Create("Skybox/Gradient");
    // Below the horizon the sky shows only past the lawn's fogged edge: there it is the haze too.
    out.skyDay->SetColor("_GroundColor", Color(0.72f, 0.82f, 0.92f, 1.0f));
    out.skyNight = Material::Create("Skybox/Night");
    look.skybox = out.skyDay;
    auto* clouds = out.sun->AddComponent<SkyLook>();
    clouds->day = out.skyDay;
    clouds->night = out.skyNight;
    look.ambientLight = dayAmbient;

    // The stand sits on a lawn that runs out to the horizon: the fog takes its edge, so the sky
    // meets grass rather than the rim of a grey sheet.
    // (The weather setting gives the fog its sky's colour.)
    look.fog = true;
    // The same colour as the day sky's ground colour above. Change both together, or the lawn's
    // far edge shows against the sky.
    look.fogColor = Color(0.72f, 0.82f, 0.92f, 1.0f);
    look.fogStartDistance = 40.0f;
    // The lawn is 400 across and ends 200 from the centre. Its nearest edge is behind the camera,
    // 191.5 away, so the fog is full before any edge.
    look.fogEndDistance = 190.0f;
    GameObject* showroom = scene.CreateObject("Showroom");
    CreateMeshObject(scene, "ShowroomFloor", Primitives::Plane(vec2(400.0f)),
                     MakeTerrainGroundMaterial(Color(0.17f, 0.24f, 0.11f, 1.0f)), &showroom->transform());
    GameObject* stand = CreateMeshObject(scene, "ShowroomStand", Primitives::Cylinder(3.4f, 0.1f, 40),
                                         Color(0.55f, 0.56f, 0.58f, 1.0f), &showroom->transform());
    // Half the stand's 0.1 height, so its underside rests on the floor and its top is at 0.1,
    // where the trucks' parent is placed.
    stand->transform().SetLocalPosition({0.0f, 0.05f, 0.0f});
    GameObject* trucksRoot = scene.CreateObject("ShowroomTrucks", &showroom->transform());
    trucksRoot->transform().SetLocalPosition({0.0f, 0.1f, 0.0f});
    trucksRoot->transform().SetLocalEulerAngles({0.0f, 35.0f, 0.0f});
    for (size_t i = 0; i < trucks.size(); ++i) {
        GameObject* model = BuildShowroomTruck(scene, trucksRoot->transform(), trucks[i], static_cast<int>(i), out.headlights);
        // The index counts from zero, so this is the fifth truck; with a shorter list none starts
        // visible.
        model->SetActive(i == 4);
        out.trucks.push_back(model);
    }

    out.effect = scene.CreateObject("ExplosionEffect", &showroom->transform());
    out.effect->transform().SetLocalPosition({0.0f, 0.2f, 0.0f});
    ParticleSettings burst = ParticleSettings::Dust();
    // With a lifetime of one second, this rate levels off at about 400 live particles.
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
