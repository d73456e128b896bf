#include "game/scenes/play_truck_builder.h"

#include <cmath>
#include <map>
#include <vector>
#include <glm/gtc/constants.hpp>

#include "engine/audio/audio_source.h"
#include "engine/audio/engine_synth.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/rewind/rewind_recorder.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/play/sound/truck_sounds.h"
#include "game/play/truck/suspension_rig_builder.h"
#include "game/play/view/ground_effects.h"
#include "game/scenes/play_sounds.h"
#include "game/scenes/truck_look.h"


namespace rb::game {

namespace {

std::shared_ptr<Material> Paint(const glm::vec3& c) {
    auto m = Material::Create("Standard");
    m->SetColor(Color(c, 1.0f));
    return m;
}

GameObject* Part(GameObject& parent, const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                 const glm::vec3& pos, const glm::vec3& euler = glm::vec3(0.0f)) {
    GameObject* g = CreateMeshObject(parent.scene(), name, std::move(mesh), std::move(mat), &parent.transform());
    g->transform().SetLocalPosition(pos);
    g->transform().SetLocalEulerAngles(euler);
    return g;
}

// The look of the rig's parts: dark steel, rubber tyres, a yellow spring. When nothing draws (a
// headless run) the parts get their objects, but no mesh is made for them: six trucks of some forty
// parts each cost a headless run more than its first hundred frames.
RigLook MakeRigLook(const TruckData& data, bool drawn) {
    auto steel = Paint(glm::vec3(0.22f));
    auto rubber = Paint(glm::vec3(0.06f));
    auto spring = Paint(glm::vec3(0.9f, 0.75f, 0.1f));
    auto trim = Paint(data.look.trim);
    const auto unseen = std::make_shared<Mesh>();
    return [=](GameObject& part, const RigPartInfo& info) {
        // Meshes along the part's own +Z, as the rig builder describes each kind.
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> mat = steel;
        glm::vec3 euler(90, 0, 0);  // cylinders stand along Y; turn them onto Z
        glm::vec3 offset(0.0f);
        switch (info.kind) {
            case RigPart::Wheel:
                // Left wheels (even indices) face out along their -Z.
                if (drawn) AddWheelLook(part, data, info.wheel % 2 == 0 ? -1.0f : 1.0f);
                return;
            case RigPart::Hub: mesh = Primitives::Cylinder(0.1f, 0.2f, 8); mat = trim; break;
            case RigPart::InnerJoint: mesh = Primitives::Cylinder(0.08f, 0.12f, 10); break;
            case RigPart::Knuckle: mesh = Primitives::Box(glm::vec3(0.12f, 0.22f, 0.12f)); euler = glm::vec3(0.0f); break;
            case RigPart::AxleBeam:
                mesh = Primitives::Cylinder(0.05f, std::max(0.1f, info.length), 10);
                offset = glm::vec3(0, 0, 0.5f * info.length);
                break;
            case RigPart::AxleMiddle: mesh = Primitives::Sphere(0.16f, 8, 10); euler = glm::vec3(0.0f); break;
            case RigPart::AxleEnd: mesh = Primitives::Cylinder(0.06f, 0.1f, 8); break;
            case RigPart::AbsorberUp:
            case RigPart::AbsorberDown:
                mesh = Primitives::Cylinder(0.04f, 0.3f, 8);
                offset = glm::vec3(0, 0, 0.15f);
                break;
            // Mostly hidden under the body: a few sides and segments read as a coil.
            case RigPart::Spring: mesh = Primitives::CoilSpring(CoilSpringDesc{0.07f, 0.016f, 0.4953054f, 4.5f, 7, 3}); mat = spring; break;
            case RigPart::ArmChassis:
            case RigPart::ArmAxle:
                mesh = Primitives::Cylinder(0.025f, 0.25f, 6);
                offset = glm::vec3(0, 0, 0.12f);
                break;
            case RigPart::CardanFlange: mesh = Primitives::Cylinder(0.07f, 0.04f, 10); break;
            case RigPart::CardanShaft:
                mesh = Primitives::Cylinder(0.03f, 0.5f, 8);
                offset = glm::vec3(0, 0, 0.25f);
                break;
            case RigPart::SteeringBox: mesh = Primitives::Box(glm::vec3(0.15f)); euler = glm::vec3(0.0f); break;
            case RigPart::SteeringShaft:
                mesh = Primitives::Cylinder(0.02f, 0.4f, 6);
                offset = glm::vec3(0, 0, 0.2f);
                break;
            case RigPart::SteeringRod: mesh = Primitives::Box(glm::vec3(0.04f, 0.04f, 0.2f)); euler = glm::vec3(0.0f); break;
            case RigPart::TieRodEnd:
                mesh = Primitives::Cylinder(0.02f, 0.4f, 6);
                offset = glm::vec3(0, 0, 0.2f);
                break;
            case RigPart::SteeringWheel: mesh = Primitives::Cylinder(0.18f, 0.03f, 16); mat = rubber; break;
            case RigPart::CenterMiddle: mesh = Primitives::Box(glm::vec3(0.3f, 0.2f, 0.35f)); euler = glm::vec3(0.0f); break;
            case RigPart::CenterSide: mesh = Primitives::Box(glm::vec3(0.1f)); euler = glm::vec3(0.0f); break;
        }
        if (!mesh) return;
        if (!drawn) {
            mesh = unseen;
        } else {
            // Every truck's part of a kind (and length) is the same mesh: one copy serves them all.
            static std::map<std::pair<int, int>, std::weak_ptr<Mesh>> shared;
            auto& slot = shared[{static_cast<int>(info.kind), static_cast<int>(std::lround(info.length * 1000.0f))}];
            if (auto made = slot.lock()) mesh = made;
            else slot = mesh;
        }
        // The part's own object keeps its transform for the rig; the look hangs below it.
        GameObject* look = CreateMeshObject(part.scene(), part.name() + "Look", mesh, mat, &part.transform());
        look->transform().SetLocalPosition(offset);
        look->transform().SetLocalEulerAngles(euler);
        look->GetComponent<MeshRenderer>()->castShadows = info.kind == RigPart::Wheel;
    };
}

void SetupController(VehicleController& v, const TruckData& d) {
    const auto& h = d.handling;
    v.maxEngineTorque = h.engineTorque;
    v.maxBrakeTorque = h.brakeTorque;
    v.handbrakeTorque = h.brakeTorque * 1.5f;
    v.maxSteerAngle = h.steerAngle;
    v.highSpeedSteerAngle = std::min(h.steerAngle, 10.0f);
    // The rev range is the engine's; the launch, the shift points and how fast the revs move keep
    // their place in it, and the torque is the one that gives the same power over it (the final
    // drive below follows the red line), so a truck pulls the same whatever its range.
    const float scale = d.engine.redlineRpm / v.maxRpm;
    v.maxEngineTorque = h.engineTorque / scale;
    v.idleRpm = d.engine.idleRpm;
    v.maxRpm = d.engine.redlineRpm;
    v.launchRpm *= scale;
    v.shiftUpRpm *= scale;
    v.shiftDownRpm *= scale;
    v.rpmRate *= scale;
    // The final drive puts the top gear at the top speed with the engine at its limit.
    const float topSpeed = h.topSpeedKmh / 3.6f;
    const float wheelTurn = glm::two_pi<float>() * d.wheelRadius();
    const float topGear = v.gearRatios.empty() ? 1.0f : v.gearRatios.back();
    v.finalDrive = v.maxRpm / 60.0f * wheelTurn / (topSpeed * topGear);
}

}  // namespace

std::string PlayTruckName(int index) { return "PickUpTruck" + std::to_string(index); }

PlayTruck BuildPlayTruck(Scene& scene, const TruckData& d, int index) {
    PlayTruck out;
    const std::string n = std::to_string(index);
    GameObject* truck = scene.CreateObject(PlayTruckName(index));
    truck->SetTag("Player");
    out.truck = truck;
    truck->transform().SetPosition(glm::vec3(0, 2, 0));

    const auto& g = d.geometry;
    auto* body = truck->AddComponent<Rigidbody>();
    body->SetMass(d.handling.mass);
    body->SetDrag(0.01f);
    body->SetAngularDrag(0.5f);
    auto* box = truck->AddComponent<BoxCollider>();
    box->SetSize(g.body);
    // Low centre of mass: a truck that rolls over on every bend is no fun.
    body->SetCenterOfMass(glm::vec3(0, -0.45f * g.body.y, 0.1f));

    // The look: the body built from the truck's data (its mesh only when anything draws), and its extras.
    const Renderer* renderer = scene.engine().FindSystem<Renderer>();
    const bool drawn = renderer && renderer->drawsPictures();
    GameObject* look = scene.CreateObject("CarBody" + n, &truck->transform());
    const TruckLookFrame frame = AddTruckBody(look->transform(), d, drawn);
    AddTruckExtras(look->transform(), d, frame);

    // Wheels, in the rig's order, each on a direct child of the truck.
    const float x = g.track * 0.5f;
    std::vector<glm::vec3> at = {{-x, g.wheelHeight, g.frontAxle}, {x, g.wheelHeight, g.frontAxle},
                                 {-x, g.wheelHeight, g.rearAxle},  {x, g.wheelHeight, g.rearAxle}};
    if (d.wheelCount == 6) {
        at.push_back({-x, g.wheelHeight, g.secondRearAxle});
        at.push_back({x, g.wheelHeight, g.secondRearAxle});
    }
    static const char* kWheelNames[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR", "WheelRRL", "WheelRRR"};
    std::vector<WheelCollider*> wheels;
    auto* controller = truck->AddComponent<VehicleController>();
    for (size_t i = 0; i < at.size(); ++i) {
        GameObject* w = scene.CreateObject(std::string(kWheelNames[i]) + n, &truck->transform());
        w->transform().SetLocalPosition(at[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = d.wheelRadius();
        wc->suspensionDistance = d.handling.suspensionDistance;
        wc->spring = d.handling.suspensionSpring;
        wc->damper = d.handling.suspensionDamper;
        wc->forwardFriction = d.handling.grip;
        wc->sidewaysFriction = d.handling.grip;
        wheels.push_back(wc);
        VehicleWheel vw;
        vw.collider = wc;
        vw.steer = i < 2;
        vw.handbrake = i >= 2;
        vw.drive = true;
        controller->wheels.push_back(vw);
    }
    SetupController(*controller, d);

    SuspensionRigDef rig;
    rig.WheelsRadius = d.rig.wheelsRadius;
    rig.WheelsWidth = d.rig.wheelsWidth;
    rig.SuspensionWidth = d.rig.suspensionWidth;
    rig.FrontAxleOffset = d.rig.frontAxleOffset;
    rig.RearAxlesOffset = d.rig.rearAxlesOffset;
    rig.RearRearAxlesOffset = d.rig.rearRearAxlesOffset;
    rig.CenterHeight = d.rig.centerHeight;
    rig.AbsorbersOffset = d.rig.absorbersOffset;
    rig.SteeringSpeed = d.rig.steeringSpeed;
    rig.SteeringAngleMultiplier = d.rig.steeringAngleMultiplier;
    rig.steeringWheel = glm::vec3(-0.4f, g.body.y * 0.55f, g.body.z * 0.12f);
    rig.carBody = look;
    BuildSuspensionRig(*truck, wheels, rig, MakeRigLook(d, drawn));

    truck->AddComponent<RewindRecorder>();
    truck->AddComponent<PickupTruckplayerController>();

    // Ground effects: tracks where the tyres touch the terrain, its centre point, dust while pulling
    // away. Added after the controller, which places the level's ground at its start.
    {
        std::vector<GameObject*> tyres;
        if (auto* r = truck->GetComponent<SuspensionOffroadCar>())
            for (const OffroadWheel& w : r->Wheels) tyres.push_back(w.Wheel.get());
        AddTruckGroundEffects(*truck, tyres, wheels, FindTerrainObject(scene), n, 0.25f * d.rig.wheelsWidth);
    }

    // What the chase camera looks at: over the cab and a little ahead, so the truck sits low in the
    // picture with the way ahead above it.
    GameObject* lookAt = scene.CreateObject("ChaseTarget" + n, &truck->transform());
    lookAt->transform().SetLocalPosition(glm::vec3(0.0f, g.body.y + 0.55f, 2.5f));

    // The guide arrow floats over the cab.
    GameObject* arrow = scene.CreateObject("DirectionalArrow" + n, &truck->transform());
    arrow->transform().SetLocalPosition(glm::vec3(0, g.body.y + 1.3f, 0.4f));
    auto arrowPaint = Paint(glm::vec3(1.0f, 0.55f, 0.05f));
    Part(*arrow, "ArrowShaft" + n, Primitives::Box(glm::vec3(0.25f, 0.12f, 0.9f)), arrowPaint, glm::vec3(0, 0, -0.15f));
    Part(*arrow, "ArrowHeadL" + n, Primitives::Box(glm::vec3(0.12f, 0.12f, 0.55f)), arrowPaint, glm::vec3(-0.15f, 0, 0.35f),
         glm::vec3(0, 35, 0));
    Part(*arrow, "ArrowHeadR" + n, Primitives::Box(glm::vec3(0.12f, 0.12f, 0.55f)), arrowPaint, glm::vec3(0.15f, 0, 0.35f),
         glm::vec3(0, -35, 0));
    out.arrow = arrow;

    for (int side = -1; side <= 1; side += 2) {
        GameObject* hl = scene.CreateObject("HeadLight" + n + (side < 0 ? "L" : "R"), &truck->transform());
        hl->transform().SetLocalPosition(glm::vec3(static_cast<float>(side) * g.body.x * 0.35f, 0.0f, g.body.z * 0.5f + 0.05f));
        hl->transform().SetLocalEulerAngles(glm::vec3(6, 0, 0));
        auto* l = hl->AddComponent<Light>(LightType::Spot);
        l->intensity = 2.0f;
        l->range = 40.0f;
        l->spotAngle = 50.0f;
        l->color = Color(1.0f, 0.95f, 0.8f, 1.0f);
        l->shadows = false;
        hl->SetActive(false);
        (side < 0 ? out.headLightLeft : out.headLightRight) = hl;
    }

    // The truck's sounds, in the world on the truck. The engine's voice follows the controller's rpm,
    // throttle and switch through the package's hook; the rest follow what the truck does.
    auto source = [&](const std::string& name, float volume) {
        GameObject* g = scene.CreateObject(name + n, &truck->transform());
        auto* s = g->AddComponent<AudioSource>();
        s->volume = volume;
        s->spatialBlend = 1.0f;
        s->minDistance = 12.0f;  // the chase camera hears its truck at full
        s->maxDistance = 300.0f;
        return s;
    };
    AudioSource* engineSound = source("EngineSound", SoundMix::kEngine);
    engineSound->synth = PlaySounds::EngineOf(d, index);
    engineSound->loop = true;
    Ref<AudioSource> engineRef(engineSound);
    controller->engineAudio = [engineRef](const EngineAudioState& s) {
        if (!engineRef) return;
        engineRef->params[EngineSynth::kRpm] = s.rpm;
        engineRef->params[EngineSynth::kLoad] = s.load;
        engineRef->params[EngineSynth::kLevel] = s.level;
        engineRef->params[EngineSynth::kRunning] = s.running ? 1.0f : 0.0f;
    };
    auto* sounds = truck->AddComponent<TruckSounds>();
    AudioSource* tyres = source("TyreSound", SoundMix::kTyres);
    tyres->synth = PlaySounds::Tyres(index);
    sounds->Tyres = tyres;
    AudioSource* wind = source("WindSound", SoundMix::kWind);
    wind->synth = PlaySounds::Wind(index);
    sounds->Wind = wind;
    AudioSource* thump = source("ThumpSound", SoundMix::kThump);
    thump->clip = PlaySounds::Thump();
    thump->playOnAwake = false;
    sounds->Thump = thump;
    sounds->thumpVolume = SoundMix::kThump;
    AudioSource* splash = source("SplashSound", SoundMix::kSplash);
    splash->clip = PlaySounds::Splash();
    splash->playOnAwake = false;
    sounds->Splash = splash;
    sounds->splashVolume = SoundMix::kSplash;
    AudioSource* bubbles = source("BubbleSound", SoundMix::kBubbles);
    bubbles->synth = PlaySounds::Bubbles(index);
    bubbles->playOnAwake = false;
    sounds->Bubbles = bubbles;

    truck->SetActive(false);
    return out;
}

}  // namespace rb::game
