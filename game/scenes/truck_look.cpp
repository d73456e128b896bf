/*
 * Creates the visible parts of a truck as child objects: the body shell, the tyre and rim of a
 * wheel, and the optional extras. AddTruckBody works out the truck's layout and returns the key
 * positions as a TruckLookFrame; AddTruckExtras places its parts from that frame, so the body call
 * comes first and both need the same truck and the same parent frame. AddWheelLook stands apart
 * and dresses one wheel object per call. Nothing here is updated after it is built.
 */
#include "game/scenes/truck_look.h"

#include <algorithm>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "game/scenes/truck_model.h"

namespace rb::game {

namespace {

struct Maker {
    // Held by reference, so a Maker must not outlive the transform; AddTruckExtras makes one for
    // the length of its call.
    Transform& parent;
    std::string prefix;
    GameObject* Add(const std::string& name, std::shared_ptr<Mesh> mesh, const glm::vec3& c, const glm::vec3& at,
                    const glm::vec3& euler = glm::vec3(0.0f)) {
        GameObject* g = CreateMeshObject(parent.gameObject().scene(), prefix + name, std::move(mesh), Color(c, 1.0f), &parent);
        g->transform().SetLocalPosition(at);
        g->transform().SetLocalEulerAngles(euler);
        return g;
    }
    // A tube from a to b.
    void Tube(const std::string& name, const glm::vec3& a, const glm::vec3& b, float r, const glm::vec3& c) {
        const glm::vec3 d = b - a;
        const float len = glm::length(d);
        // Under a millimetre there is no reliable direction, and the division by len below could
        // be by zero.
        if (len < 1e-3f) return;
        GameObject* g = Add(name, Primitives::Cylinder(r, len, 10), c, (a + b) * 0.5f);
        // Cylinders stand along +y; turn +y onto the tube.
        const glm::vec3 up(0, 1, 0), dir = d / len;
        // For unit vectors the cross product's length is the sine of the angle and the dot product
        // its cosine, so atan2 gives the whole 0 to 180 degree range. A tube along +z gets axis
        // (1, 0, 0), sine 1 and cosine 0: a quarter turn about +x.
        const glm::vec3 axis = glm::cross(up, dir);
        const float s = glm::length(axis);
        // A vertical tube leaves no axis to divide by. Pointing up it needs no turn; pointing down
        // it gets a half turn about x.
        if (s > 1e-5f) g->transform().SetLocalRotation(glm::angleAxis(std::atan2(s, glm::dot(up, dir)), axis / s));
        else if (dir.y < 0.0f) g->transform().SetLocalRotation(glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0)));
    }
};

const glm::vec3 kSteel{0.16f, 0.16f, 0.17f};
const glm::vec3 kLamp{1.0f, 0.93f, 0.6f};
const glm::vec3 kRubber{0.05f, 0.05f, 0.05f};

}  // namespace

// The frame is filled in whether or not the body is drawn, so extras can still be placed. Its
// offsets repeat numbers used in TruckBodyMesh, such as the bumper's centre and the lamps' 0.27 m
// insets, and have to change with them.
TruckLookFrame AddTruckBody(Transform& parent, const TruckData& truck, bool drawn) {
    const TruckLayout l = LayoutOf(truck);
    if (drawn) {
        const auto materials = TruckBodyMaterials();
        // The materials are matched to the mesh's parts by position: paint, glass, lamps, the
        // order in which TruckBodyMesh starts its submeshes. The object is created with the first
        // and then given the full list.
        GameObject* shell = CreateMeshObject(parent.gameObject().scene(), parent.gameObject().name() + "_Shell",
                                             TruckBodyMesh(truck, l), materials.front(), &parent);
        shell->GetComponent<MeshRenderer>()->SetSharedMaterials(materials);
    }
    TruckLookFrame f;
    f.cabSize = glm::vec3(l.cabWidth, l.roof - l.beltline, l.roofFront - l.roofBack);
    f.cabTop = glm::vec3(0.0f, l.roof, 0.5f * (l.roofFront + l.roofBack));
    f.bedFloor = glm::vec3(0.0f, l.bedFloor + 0.025f, 0.5f * (l.rear + l.cabBack));
    f.bedSize = glm::vec3(l.width - 0.12f, 0.0f, l.cabBack - l.rear);
    f.bumper = glm::vec3(0.0f, l.sill + 0.06f, l.front + 0.06f);
    f.width = l.width;
    f.headLamp = glm::vec3(0.5f * l.width - 0.27f, l.beltline - 0.27f, l.front + 0.02f);
    f.tailLamp = glm::vec3(0.5f * l.width - 0.035f, 0.5f * (l.bedFloor + l.beltline), l.rear - 0.02f);
    return f;
}

// Only the sign of `outwards` counts. Wheels with equal lug or spoke counts share meshes, and all
// tyres share a material, so changing one of these for a single wheel would change the others; the
// rim material is made anew per call.
void AddWheelLook(GameObject& wheel, const TruckData& truck, float outwards) {
    Scene& scene = wheel.scene();
    CreateMeshObject(scene, wheel.name() + "Tyre", TyreMesh(truck.look.shape.lugs), TyreMaterial(), &wheel.transform());
    GameObject* rim = CreateMeshObject(scene, wheel.name() + "Rim", RimMesh(truck.look.shape.spokes), RimMaterial(truck.look.rim),
                                       &wheel.transform());
    // The rim is modelled on +Z: turned round for a wheel whose outside is its -Z.
    if (outwards < 0.0f) rim->transform().SetLocalEulerAngles(glm::vec3(0.0f, 180.0f, 0.0f));
    rim->GetComponent<MeshRenderer>()->castShadows = false;
}

void AddTruckExtras(Transform& parent, const TruckData& truck, const TruckLookFrame& f) {
    Maker m{parent, parent.gameObject().name() + "_"};
    const glm::vec3 trim = truck.look.trim;
    const float hw = f.width * 0.5f;
    // These are the roof's edges, not the cab's foot. With the default shape the cab's back meets
    // the body at z -0.32 and the roof ends at -0.26, so the roll bar at -0.51 clears the cab by
    // about 19 cm.
    const float cabBack = f.cabTop.z - f.cabSize.z * 0.5f;
    const float cabFront = f.cabTop.z + f.cabSize.z * 0.5f;
    for (const std::string& e : truck.look.extras) {
        if (e == "rollBar") {
            // Behind the cab, over the bed's front: two posts and the bar across.
            const float z = cabBack - 0.25f, top = f.cabTop.y + 0.12f;
            for (float side : {-1.0f, 1.0f})
                m.Tube(std::string("RollBarPost") + (side < 0 ? "L" : "R"), glm::vec3(side * (hw - 0.12f), f.bedFloor.y, z),
                       glm::vec3(side * (hw - 0.2f), top, z), 0.05f, trim);
            m.Tube("RollBarTop", glm::vec3(-(hw - 0.2f), top, z), glm::vec3(hw - 0.2f, top, z), 0.05f, trim);
        } else if (e == "lightBar") {
            const glm::vec3 at(0.0f, f.cabTop.y + 0.1f, cabFront - 0.2f);
            m.Add("LightBar", Primitives::Box(glm::vec3(f.cabSize.x * 0.8f, 0.1f, 0.14f)), kSteel, at);
            // The lamps sit at -0.3, -0.1, 0.1 and 0.3 of the cab's width, inside a bar that
            // reaches 0.4 each way. Their backs sink 1 cm into the bar, so no gap shows.
            for (int k = 0; k < 4; ++k)
                m.Add("LightBarLamp" + std::to_string(k), Primitives::Box(glm::vec3(0.16f, 0.08f, 0.04f)), kLamp,
                      at + glm::vec3((static_cast<float>(k) - 1.5f) * f.cabSize.x * 0.2f, 0.0f, 0.08f));
        } else if (e == "snorkel") {
            // The cab is 0.1 m narrower than the body, so this x is the cab's right side face and
            // the tube stands half out of it.
            const float x = hw - 0.05f, z = cabFront - 0.1f;
            m.Tube("Snorkel", glm::vec3(x, f.bumper.y + 0.2f, z), glm::vec3(x, f.cabTop.y + 0.25f, z), 0.06f, kSteel);
            m.Add("SnorkelHead", Primitives::Box(glm::vec3(0.16f, 0.12f, 0.22f)), kSteel, glm::vec3(x, f.cabTop.y + 0.3f, z + 0.05f));
        } else if (e == "bedRack") {
            // Leaves a twentieth of the bed's length free at each end.
            const float z0 = f.bedFloor.z - f.bedSize.z * 0.45f, z1 = f.bedFloor.z + f.bedSize.z * 0.45f;
            const float top = f.cabTop.y + 0.05f;
            for (float side : {-1.0f, 1.0f}) {
                const float x = side * (hw - 0.1f);
                const std::string s = side < 0 ? "L" : "R";
                m.Tube("BedRackRear" + s, glm::vec3(x, f.bedFloor.y, z0), glm::vec3(x, top, z0), 0.04f, trim);
                m.Tube("BedRackFront" + s, glm::vec3(x, f.bedFloor.y, z1), glm::vec3(x, top, z1), 0.04f, trim);
                m.Tube("BedRackRail" + s, glm::vec3(x, top, z0), glm::vec3(x, top, z1), 0.04f, trim);
            }
            m.Tube("BedRackCross", glm::vec3(-(hw - 0.1f), top, z0), glm::vec3(hw - 0.1f, top, z0), 0.04f, trim);
        } else if (e == "spareWheel") {
            // Lying flat in the bed.
            const float r = std::max(0.3f, truck.wheelRadius());
            // The wheel is 0.25 m thick, so a centre 0.13 m up leaves 5 mm above the floor.
            // Cylinders stand along +y, so it lies flat without a turn.
            const glm::vec3 at(0.0f, f.bedFloor.y + 0.13f, f.bedFloor.z - f.bedSize.z * 0.1f);
            m.Add("SpareWheel", Primitives::Cylinder(r, 0.25f, 18), kRubber, at);
            m.Add("SpareWheelHub", Primitives::Cylinder(r * 0.45f, 0.27f, 12), trim, at);
        } else if (e == "bullBar") {
            const float z = f.bumper.z + 0.18f;
            for (float side : {-1.0f, 1.0f})
                m.Tube(std::string("BullBarPost") + (side < 0 ? "L" : "R"), glm::vec3(side * hw * 0.45f, f.bumper.y - 0.05f, z),
                       glm::vec3(side * hw * 0.4f, f.bumper.y + 0.55f, z + 0.05f), 0.045f, kSteel);
            // Ends exactly where the two posts do; move them together or the corners come apart.
            m.Tube("BullBarTop", glm::vec3(-hw * 0.4f, f.bumper.y + 0.55f, z + 0.05f), glm::vec3(hw * 0.4f, f.bumper.y + 0.55f, z + 0.05f),
                   0.045f, kSteel);
            m.Tube("BullBarLow", glm::vec3(-hw * 0.7f, f.bumper.y + 0.15f, z), glm::vec3(hw * 0.7f, f.bumper.y + 0.15f, z), 0.045f, kSteel);
        }
    }
}

}  // namespace rb::game
