#include "game/play/truck/suspension_rig_builder.h"

#include <array>
#include <optional>
#include <string>

#include "engine/core/scene.h"

namespace rb::game {

namespace {

// Turns a part's +Z along `forward` (truck frame), with `up` as its up direction.
glm::quat Facing(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0)) { return LookRotation(forward, up); }

// Makes parts in the truck's own frame whatever the truck's pose, and hands each to the look.
class PartMaker {
public:
    PartMaker(GameObject& truck, const RigLook& look) : truck_(truck), look_(look) {}

    GameObject* Make(const std::string& name, Transform& parent, const glm::vec3& truckPos,
                     const glm::quat& truckRot, std::optional<RigPartInfo> info) {
        GameObject* g = truck_.scene().CreateObject(name, &parent);
        Transform& t = g->transform();
        const Transform& root = truck_.transform();
        t.SetPosition(root.TransformPoint(truckPos));
        t.SetRotation(root.rotation() * truckRot);
        if (info && look_) look_(*g, *info);
        return g;
    }
    // A mount: an invisible frame that later parts hang from.
    GameObject* Mount(const std::string& name, Transform& parent, const glm::vec3& truckPos, const glm::quat& truckRot) {
        return Make(name, parent, truckPos, truckRot, std::nullopt);
    }
    Transform& truck() { return truck_.transform(); }

private:
    GameObject& truck_;
    const RigLook& look_;
};

struct AxleParts {
    GameObject* left = nullptr;    // the beam, at the left wheel
    GameObject* middle = nullptr;  // its middle
    GameObject* right = nullptr;   // its right end
};

}  // namespace

SuspensionOffroadCar* BuildSuspensionRig(GameObject& truck, std::span<WheelCollider* const> wheels,
                                         const SuspensionRigDef& def, const RigLook& look) {
    const size_t count = wheels.size();
    if (count != 4 && count != 6) return nullptr;
    for (WheelCollider* w : wheels)
        if (!w || w->transform().parent() != &truck.transform()) return nullptr;

    auto* rig = truck.AddComponent<SuspensionOffroadCar>();
    rig->SteeringAngleMultiplier = def.SteeringAngleMultiplier;
    rig->SuspensionWidth = def.SuspensionWidth;
    rig->WheelsRadius = def.WheelsRadius;
    rig->WheelsWidth = def.WheelsWidth;
    rig->FrontAxleOffset = def.FrontAxleOffset;
    rig->RearAxlesOffset = def.RearAxlesOffset;
    rig->RearRearAxlesOffset = def.RearRearAxlesOffset;
    rig->CenterHeight = def.CenterHeight;
    rig->AbsorbersOffset = def.AbsorbersOffset;
    rig->SteeringWheelOffset_X = def.SteeringWheelOffset_X;
    rig->SteeringWheelOffset_Y = def.SteeringWheelOffset_Y;
    rig->SteeringWheelOffset_Z = def.SteeringWheelOffset_Z;
    rig->SteeringSpeed = def.SteeringSpeed;
    rig->CarBody = def.carBody;

    const float W = def.SuspensionWidth;
    const float F = def.FrontAxleOffset;
    const float R = def.RearAxlesOffset;
    const float RR = def.RearRearAxlesOffset;

    // Everything is laid out at rest (zero width and offsets), where the rest positions are read; the
    // rebuilds at the end move the parts to the truck's values, which is where the wheels already are.
    std::vector<glm::vec3> hubs(count);  // wheel centres at rest
    float anchorY = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3 p = wheels[i]->transform().localPosition();
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const float dz = i < 2 ? F : i < 4 ? -R : -(R + RR);
        const glm::vec3 rest(p.x - side * W, p.y, p.z - dz);
        hubs[i] = rest - glm::vec3(0, def.axleDrop, 0);
        anchorY += p.y / static_cast<float>(count);
    }

    PartMaker make(truck, look);
    Transform& root = make.truck();
    const glm::vec3 fwd(0, 0, 1), back(0, 0, -1), right(1, 0, 0), up(0, 1, 0);
    const glm::quat level(1, 0, 0, 0);
    const glm::quat lateral = Facing(right);  // +Z across the truck, to the right

    rig->Wheels.resize(count);
    OtherOffroadElements& o = rig->otherElements;

    // One beam axle per pair of wheels. Its frame is the one DoAxles gives it: +Z from the left wheel
    // to the right one; the front beam's up is the truck's back, the rear beams' up the truck's up.
    auto makeAxle = [&](size_t l, const char* leftName, const char* middleName, const char* rightName,
                        const glm::vec3& beamUp) {
        AxleParts a;
        const glm::vec3 L = hubs[l];
        const glm::vec3 Rt = hubs[l + 1];
        const float half = 0.5f * (Rt.x - L.x);
        const glm::quat beam = Facing(right, beamUp);
        a.left = make.Make(leftName, root, L, beam, RigPartInfo{RigPart::AxleBeam, -1, 2.0f * half});
        a.middle = make.Make(middleName, a.left->transform(), L + right * half, beam, RigPartInfo{RigPart::AxleMiddle});
        // The right end hangs from a frame whose +X runs along the beam (level at rest, then carried by
        // the beam), so "(W, 0, 0)" moves it outwards.
        GameObject* mount = make.Mount(std::string(rightName) + "Mount", a.middle->transform(), Rt, level);
        a.right = make.Make(rightName, mount->transform(), Rt, beam, RigPartInfo{RigPart::AxleEnd});
        return a;
    };
    const AxleParts front = makeAxle(0, "FrontLeftAxle", "FrontMiddleAxle", "FrontRightAxle", back);
    const AxleParts rear = makeAxle(2, "RearLeftAxle", "RearMiddleAxle", "RearRightAxle", up);
    AxleParts rearRear;
    if (count == 6) rearRear = makeAxle(4, "RearRearLeftAxle", "RearRearMiddleAxle", "RearRearRightAxle", up);
    o.FrontLeftAxle = front.left;
    o.FrontMiddleAxle = front.middle;
    o.FrontRightAxle = front.right;
    o.RearLeftAxle = rear.left;
    o.RearMiddleAxle = rear.middle;
    o.RearRightAxle = rear.right;
    o.RearRearLeftAxle = rearRear.left;
    o.RearRearMiddleAxle = rearRear.middle;
    o.RearRearRightAxle = rearRear.right;

    // Per wheel: knuckle (front) or hub mount, spinning joints, wheel, absorber, spring and a link.
    for (size_t i = 0; i < count; ++i) {
        OffroadWheel& w = rig->Wheels[i];
        const std::string n = std::to_string(i);
        const int wi = static_cast<int>(i);
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const glm::vec3 inward(-side, 0, 0);
        const glm::vec3 hub = hubs[i];
        const AxleParts& axle = i < 2 ? front : i < 4 ? rear : rearRear;
        Transform& end = (i % 2 == 0 ? axle.left : axle.right)->transform();
        const bool steered = i < 2;

        w.wheelCollider = wheels[i];
        Transform* carrier;
        if (steered) {
            // The knuckle turns about its mount's up, which rides on the beam.
            GameObject* mount = make.Mount("KnuckleMount" + n, end, hub, level);
            GameObject* knuckle = make.Make("Knuckle" + n, mount->transform(), hub, level, RigPartInfo{RigPart::Knuckle, wi});
            w.Knuckle = knuckle;
            w.SteeringJoint2 = make.Make("InnerJoint" + n, end, hub + inward * 0.18f, lateral, RigPartInfo{RigPart::InnerJoint, wi});
            carrier = &knuckle->transform();
        } else {
            carrier = &make.Mount("HubMount" + n, end, hub, level)->transform();
        }
        GameObject* hubPart = make.Make("Hub" + n, *carrier, hub, lateral, RigPartInfo{RigPart::Hub, wi});
        w.SteeringJoint1 = hubPart;
        w.Wheel = make.Make("Wheel" + n, hubPart->transform(), hub, lateral, RigPartInfo{RigPart::Wheel, wi});

        const glm::vec3 top(hub.x + inward.x * 0.35f, anchorY + 0.25f, hub.z);
        const glm::vec3 bottom = hub + inward * 0.3f + up * 0.05f;
        w.AbsorberUp = make.Make("AbsorberUp" + n, root, top, Facing(bottom - top, fwd), RigPartInfo{RigPart::AbsorberUp, wi});
        w.AbsorberDown = make.Make("AbsorberDown" + n, end, bottom, Facing(top - bottom, fwd), RigPartInfo{RigPart::AbsorberDown, wi});
        w.Spring = make.Make("Spring" + n, w.AbsorberUp->transform(), top + glm::normalize(bottom - top) * 0.05f,
                             Facing(bottom - top, fwd), RigPartInfo{RigPart::Spring, wi});

        // A trailing link from the chassis to the beam, towards the truck's middle.
        const float towardsMiddle = i < 2 ? -0.7f : 0.7f;
        const glm::vec3 chassisEnd(hub.x + inward.x * 0.45f, anchorY + 0.05f, hub.z + towardsMiddle);
        const glm::vec3 axleEnd = hub + inward * 0.45f + up * 0.05f;
        w.Arm1 = make.Make("Arm1_" + n, root, chassisEnd, Facing(axleEnd - chassisEnd), RigPartInfo{RigPart::ArmChassis, wi});
        w.Arm2 = make.Make("Arm2_" + n, end, axleEnd, Facing(chassisEnd - axleEnd), RigPartInfo{RigPart::ArmAxle, wi});

        w.AbsorberUpDefPos = w.AbsorberUp->transform().localPosition();
        w.WheelColliderDefPos = hubs[i] + glm::vec3(0, def.axleDrop, 0);
    }

    // Drive shafts: gearbox outputs on the chassis, differential inputs on the beams; each shaft is two
    // telescoping halves hanging from the flanges.
    const float frontZ = hubs[0].z;
    const float rearZ = hubs[2].z;
    const float mid = 0.5f * (frontZ + rearZ);
    const float shaftY = hubs[0].y + 0.08f;
    // Returns the parts in the order 1, 2, 3, 4.
    auto makeShaft = [&](const std::string& prefix, Transform& chassisSide, const glm::vec3& from, Transform& axleSide,
                         const glm::vec3& to) {
        const glm::vec3 along = glm::normalize(to - from);
        GameObject* c1 = make.Make(prefix + "1", chassisSide, from, Facing(along), RigPartInfo{RigPart::CardanFlange});
        GameObject* c4 = make.Make(prefix + "4", axleSide, to, Facing(-along), RigPartInfo{RigPart::CardanFlange});
        GameObject* c2 = make.Make(prefix + "2", c1->transform(), from + along * 0.06f, Facing(along), RigPartInfo{RigPart::CardanShaft});
        GameObject* c3 = make.Make(prefix + "3", c4->transform(), to - along * 0.06f, Facing(-along), RigPartInfo{RigPart::CardanShaft});
        return std::array<GameObject*, 4>{c1, c2, c3, c4};
    };
    const auto fc = makeShaft("FrontCardan", root, glm::vec3(0, shaftY + 0.05f, mid + 0.4f), front.middle->transform(),
                              glm::vec3(0, shaftY, frontZ - 0.12f));
    o.FrontCardan1 = fc[0];
    o.FrontCardan2 = fc[1];
    o.FrontCardan3 = fc[2];
    o.FrontCardan4 = fc[3];
    const auto rc = makeShaft("RearCardan", root, glm::vec3(0, shaftY + 0.05f, mid - 0.2f), rear.middle->transform(),
                              glm::vec3(0, shaftY, rearZ + 0.12f));
    o.RearCardan1 = rc[0];
    o.RearCardan2 = rc[1];
    o.RearCardan3 = rc[2];
    o.RearCardan4 = rc[3];
    if (count == 6) {
        const auto rrc = makeShaft("RearRearCardan", rear.middle->transform(), glm::vec3(0, shaftY, rearZ - 0.12f),
                                   rearRear.middle->transform(), glm::vec3(0, shaftY, hubs[4].z + 0.12f));
        o.RearRearCardan1 = rrc[0];
        o.RearRearCardan2 = rrc[1];
        o.RearRearCardan3 = rrc[2];
        o.RearRearCardan4 = rrc[3];
    }

    // Transfer case between the axles; its sides move out with the suspension width.
    GameObject* center = make.Make("CenterMiddle", root, glm::vec3(0, anchorY + 0.1f, mid), level, RigPartInfo{RigPart::CenterMiddle});
    o.CenterMiddle = center;
    o.CenterLeft = make.Make("CenterLeft", center->transform(), glm::vec3(0, anchorY + 0.1f, mid), level, RigPartInfo{RigPart::CenterSide});
    o.CenterRight = make.Make("CenterRight", center->transform(), glm::vec3(0, anchorY + 0.1f, mid), level, RigPartInfo{RigPart::CenterSide});

    // Steering: a box on the left rail ahead of the front axle, its output shaft and pitman arm, the
    // drag link to the left knuckle, the tie rod between the knuckles and the column up to the wheel.
    const glm::vec3 boxPos(hubs[0].x + 0.3f, anchorY + 0.15f, frontZ + 0.3f);
    GameObject* box = make.Make("Steering", root, boxPos, level, RigPartInfo{RigPart::SteeringBox});
    o.Steering = box;
    o.SteeringShaft2 = make.Make("SteeringShaft2", box->transform(), boxPos, Facing(-up, fwd), RigPartInfo{RigPart::SteeringShaft});
    GameObject* rod = make.Make("SteeringRod", box->transform(), boxPos - up * 0.12f, level, RigPartInfo{RigPart::SteeringRod});
    o.SteeringRod = rod;
    const glm::vec3 shaft1Pos = boxPos + up * 0.12f;
    GameObject* knuckle0 = rig->Wheels[0].Knuckle.get();
    GameObject* knuckle1 = rig->Wheels[1].Knuckle.get();
    const glm::vec3 rodEnd = boxPos - up * 0.12f + back * 0.2f;
    const glm::vec3 dragLinkEnd = hubs[0] + glm::vec3(0.12f, 0.08f, 0.15f);
    o.TieRod3 = make.Make("TieRod3", rod->transform(), rodEnd, Facing(dragLinkEnd - rodEnd), RigPartInfo{RigPart::TieRodEnd});
    o.TieRod4 = make.Make("TieRod4", knuckle0->transform(), dragLinkEnd, Facing(rodEnd - dragLinkEnd), RigPartInfo{RigPart::TieRodEnd});
    const glm::vec3 tieLeft = hubs[0] + glm::vec3(0.15f, -0.05f, -0.18f);
    const glm::vec3 tieRight = hubs[1] + glm::vec3(-0.15f, -0.05f, -0.18f);
    o.TieRod1 = make.Make("TieRod1", knuckle0->transform(), tieLeft, Facing(right), RigPartInfo{RigPart::TieRodEnd});
    o.TieRod2 = make.Make("TieRod2", knuckle1->transform(), tieRight, Facing(-right), RigPartInfo{RigPart::TieRodEnd});
    const glm::vec3 wheelPos = def.steeringWheel;
    o.SteeringShaft1 = make.Make("SteeringShaft1", box->transform(), shaft1Pos, Facing(wheelPos - shaft1Pos), RigPartInfo{RigPart::SteeringShaft});
    o.SteeringWheel = make.Make("SteeringWheel", root, wheelPos, Facing(shaft1Pos - wheelPos), RigPartInfo{RigPart::SteeringWheel});

    o.FrontLeftAxleDefPos = front.left->transform().localPosition();
    o.FrontMiddleAxleDefPos = front.middle->transform().localPosition();
    o.RearLeftAxleDefPos = rear.left->transform().localPosition();
    o.RearMiddleAxleDefPos = rear.middle->transform().localPosition();
    if (count == 6) {
        o.RearRearLeftAxleDefPos = rearRear.left->transform().localPosition();
        o.RearRearMiddleAxleDefPos = rearRear.middle->transform().localPosition();
    }
    o.SteeringDefPos = box->transform().localPosition();
    o.CenterDefPos = center->transform().localPosition();
    o.SteeringWheelDefPos = o.SteeringWheel->transform().localPosition();

    rig->DoSuspensionWidth();
    rig->DoWheelsRadiusWidth();
    rig->DoCenterHeight();
    rig->DoSteeringWheelOffset();
    return rig;
}

void BindSuspensionSliders(SuspensionOffroadCar& rig, Slider* wheelWidth, Slider* suspensionWidth, Slider* wheelRadius) {
    rig.WheelWidthSlider = wheelWidth;
    rig.SuspensionWidthSlider = suspensionWidth;
    rig.WheelRadiusSlider = wheelRadius;
    Ref<SuspensionOffroadCar> self(&rig);
    auto bind = [&](Slider* s, void (SuspensionOffroadCar::*down)(), void (SuspensionOffroadCar::*up)()) {
        if (!s) return;
        s->onPointerDown.AddListener([self, down] {
            if (SuspensionOffroadCar* r = self.get()) (r->*down)();
        });
        s->onPointerUp.AddListener([self, up] {
            if (SuspensionOffroadCar* r = self.get()) (r->*up)();
        });
    };
    bind(wheelWidth, &SuspensionOffroadCar::OnPointerDownWheelWidth, &SuspensionOffroadCar::OnPointerUpWheelWidth);
    bind(suspensionWidth, &SuspensionOffroadCar::OnPointerDownSuspensionWidth, &SuspensionOffroadCar::OnPointerUpSuspensionWidth);
    bind(wheelRadius, &SuspensionOffroadCar::OnPointerDownWheelRadius, &SuspensionOffroadCar::OnPointerUpWheelRadius);
}

}  // namespace rb::game
