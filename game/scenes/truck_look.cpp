#include "game/scenes/truck_look.h"

#include <algorithm>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"

namespace rb::game {

namespace {

struct Maker {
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
        if (len < 1e-3f) return;
        GameObject* g = Add(name, Primitives::Cylinder(r, len, 10), c, (a + b) * 0.5f);
        // Cylinders stand along +y; turn +y onto the tube.
        const glm::vec3 up(0, 1, 0), dir = d / len;
        const glm::vec3 axis = glm::cross(up, dir);
        const float s = glm::length(axis);
        if (s > 1e-5f) g->transform().SetLocalRotation(glm::angleAxis(std::atan2(s, glm::dot(up, dir)), axis / s));
        else if (dir.y < 0.0f) g->transform().SetLocalRotation(glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0)));
    }
};

const glm::vec3 kSteel{0.16f, 0.16f, 0.17f};
const glm::vec3 kLamp{1.0f, 0.93f, 0.6f};
const glm::vec3 kRubber{0.05f, 0.05f, 0.05f};
const glm::vec3 kGlass{0.09f, 0.12f, 0.16f};
const glm::vec3 kTail{0.78f, 0.06f, 0.05f};

}  // namespace

void AddTruckBodyDetails(Transform& parent, const TruckData& truck, const TruckLookFrame& f) {
    Maker m{parent, parent.gameObject().name() + "_"};
    const glm::vec3 cs = f.cabSize;
    const glm::vec3 cab = f.cabTop - glm::vec3(0.0f, cs.y * 0.5f, 0.0f);
    const float glassY = cab.y + cs.y * 0.18f;
    // Glass sits a little proud of the cab so it never fights the paint for the same pixels.
    constexpr float kProud = 0.012f, kPane = 0.02f;
    m.Add("Windscreen", Primitives::Box(glm::vec3(cs.x * 0.82f, cs.y * 0.42f, kPane)), kGlass,
          glm::vec3(0.0f, glassY, cab.z + cs.z * 0.5f + kProud));
    m.Add("RearWindow", Primitives::Box(glm::vec3(cs.x * 0.7f, cs.y * 0.3f, kPane)), kGlass,
          glm::vec3(0.0f, glassY + cs.y * 0.04f, cab.z - cs.z * 0.5f - kProud));
    for (float side : {-1.0f, 1.0f})
        m.Add(std::string("SideWindow") + (side < 0 ? "L" : "R"), Primitives::Box(glm::vec3(kPane, cs.y * 0.4f, cs.z * 0.64f)),
              kGlass, glm::vec3(side * (cs.x * 0.5f + kProud), glassY, cab.z));

    // The bed: open on top, walls on the sides and a tailgate at the back.
    if (f.bedSize.z > 0.1f && f.bedSize.x > 0.1f) {
        constexpr float kWall = 0.07f, kHeight = 0.28f;
        const glm::vec3 b = f.bedFloor;
        for (float side : {-1.0f, 1.0f})
            m.Add(std::string("BedWall") + (side < 0 ? "L" : "R"), Primitives::Box(glm::vec3(kWall, kHeight, f.bedSize.z)),
                  truck.look.body, glm::vec3(side * (f.bedSize.x - kWall) * 0.5f, b.y + kHeight * 0.5f, b.z));
        m.Add("Tailgate", Primitives::Box(glm::vec3(f.bedSize.x, kHeight, kWall)), truck.look.body,
              glm::vec3(0.0f, b.y + kHeight * 0.5f, b.z - (f.bedSize.z - kWall) * 0.5f));
    }
    for (float side : {-1.0f, 1.0f}) {
        const std::string s = side < 0 ? "L" : "R";
        if (f.headLamp.z != 0.0f)
            m.Add("HeadLamp" + s, Primitives::Box(glm::vec3(0.3f, 0.16f, 0.03f)), kLamp,
                  glm::vec3(side * f.headLamp.x, f.headLamp.y, f.headLamp.z));
        if (f.tailLamp.z != 0.0f)
            m.Add("TailLamp" + s, Primitives::Box(glm::vec3(0.16f, 0.22f, 0.03f)), kTail,
                  glm::vec3(side * f.tailLamp.x, f.tailLamp.y, f.tailLamp.z));
    }
}

void AddTruckExtras(Transform& parent, const TruckData& truck, const TruckLookFrame& f) {
    Maker m{parent, parent.gameObject().name() + "_"};
    const glm::vec3 trim = truck.look.trim;
    const float hw = f.width * 0.5f;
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
            for (int k = 0; k < 4; ++k)
                m.Add("LightBarLamp" + std::to_string(k), Primitives::Box(glm::vec3(0.16f, 0.08f, 0.04f)), kLamp,
                      at + glm::vec3((static_cast<float>(k) - 1.5f) * f.cabSize.x * 0.2f, 0.0f, 0.08f));
        } else if (e == "snorkel") {
            const float x = hw - 0.05f, z = cabFront - 0.1f;
            m.Tube("Snorkel", glm::vec3(x, f.bumper.y + 0.2f, z), glm::vec3(x, f.cabTop.y + 0.25f, z), 0.06f, kSteel);
            m.Add("SnorkelHead", Primitives::Box(glm::vec3(0.16f, 0.12f, 0.22f)), kSteel, glm::vec3(x, f.cabTop.y + 0.3f, z + 0.05f));
        } else if (e == "bedRack") {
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
            const glm::vec3 at(0.0f, f.bedFloor.y + 0.13f, f.bedFloor.z - f.bedSize.z * 0.1f);
            m.Add("SpareWheel", Primitives::Cylinder(r, 0.25f, 18), kRubber, at);
            m.Add("SpareWheelHub", Primitives::Cylinder(r * 0.45f, 0.27f, 12), trim, at);
        } else if (e == "bullBar") {
            const float z = f.bumper.z + 0.18f;
            for (float side : {-1.0f, 1.0f})
                m.Tube(std::string("BullBarPost") + (side < 0 ? "L" : "R"), glm::vec3(side * hw * 0.45f, f.bumper.y - 0.05f, z),
                       glm::vec3(side * hw * 0.4f, f.bumper.y + 0.55f, z + 0.05f), 0.045f, kSteel);
            m.Tube("BullBarTop", glm::vec3(-hw * 0.4f, f.bumper.y + 0.55f, z + 0.05f), glm::vec3(hw * 0.4f, f.bumper.y + 0.55f, z + 0.05f),
                   0.045f, kSteel);
            m.Tube("BullBarLow", glm::vec3(-hw * 0.7f, f.bumper.y + 0.15f, z), glm::vec3(hw * 0.7f, f.bumper.y + 0.15f, z), 0.045f, kSteel);
        }
    }
}

}  // namespace rb::game
