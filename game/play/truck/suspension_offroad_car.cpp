/*
 * Poses the visible suspension, steering and drive parts of a truck from its wheel colliders, and
 * applies the tuning values to parts and colliders. Settings arrive through the sliders read in
 * Update or through DrawTuningPanel, and both run rebuild methods that write local positions and
 * scales. FixedUpdate works separately: it stores each wheel's pose and turn, poses the parts of
 * that wheel, and then poses the parts shared by the whole rig. That order matters, because the
 * shafts use the first wheel's turn and the axle beams use the stored wheel positions.
 */
#include "game/play/truck/suspension_offroad_car.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/render/renderer.h"

namespace rb::game {

namespace {

// Every part goes through these: a part the model lacks is skipped rather than dereferenced, so a
// truck missing a piece shows a gap instead of taking the game down.
Transform* T(const Ref<GameObject>& part) {
    GameObject* g = part.get();
    return g ? &g->transform() : nullptr;
}

void SetLocal(const Ref<GameObject>& part, const glm::vec3& p) {
    if (Transform* t = T(part)) t->SetLocalPosition(p);
}

// `part` turns its +Z towards `other` with the given up direction.
void Face(Transform* part, const Transform* other, const glm::vec3& up) {
    if (part && other) part->LookAt(other->position(), up);
}

// Rotation about the part's own Z axis.
void Spin(Transform* part, float degrees) {
    if (part) part->Rotate(glm::vec3(0, 0, 1), degrees, Space::Self);
}

// A missing part, or one without a parent, yields world up, so the result can go straight to
// LookAt as its up direction.
glm::vec3 UpOf(const Transform* t) { return t ? t->up() : glm::vec3(0, 1, 0); }
glm::vec3 ParentUp(const Transform& t) { return t.parent() ? t.parent()->up() : glm::vec3(0, 1, 0); }

// Left wheels (even index) move to -x, right wheels (odd index) to +x.
float Side(size_t wheelIndex) { return wheelIndex % 2 == 0 ? -1.0f : 1.0f; }

}  // namespace

void SuspensionOffroadCar::Start() {
    // Only the play scene's panel shows the truck's own values; elsewhere the sliders keep theirs.
    if (gameObject().scene().name() != "PlayScene") return;
    // Update copies a slider back into the truck while its flag is set, so a slider that still
    // held another value would replace the truck's setting.
    if (Slider* s = WheelWidthSlider.get()) s->SetValue(WheelsWidth);
    if (Slider* s = WheelRadiusSlider.get()) s->SetValue(WheelsRadius);
    if (Slider* s = SuspensionWidthSlider.get()) s->SetValue(SuspensionWidth);
}

// A set flag reapplies its setting every frame, even without a slider, in which case the field's
// current value is used.
void SuspensionOffroadCar::Update() {
    if (ISWheelWidth) {
        if (Slider* s = WheelWidthSlider.get()) WheelsWidth = s->value();
        DoWheelsRadiusWidth();
    }
    if (ISWheelRadius) {
        if (Slider* s = WheelRadiusSlider.get()) WheelsRadius = s->value();
        DoWheelsRadiusWidth();
    }
    if (IsSuspensionWidth) {
        if (Slider* s = SuspensionWidthSlider.get()) SuspensionWidth = s->value();
        DoSuspensionWidth();
    }
}

// Both wheel settings are scale factors on the model, with the wheel's local z as its width. The
// collider needs a real radius, so the same factor is multiplied by kColliderRadiusPerScale to
// keep the physics wheel in proportion to the visible one.
void SuspensionOffroadCar::DoWheelsRadiusWidth() {
    for (OffroadWheel& w : Wheels) {
        if (Transform* t = T(w.Wheel)) t->SetLocalScale(glm::vec3(WheelsRadius, WheelsRadius, WheelsWidth));
        if (WheelCollider* c = w.wheelCollider.get()) c->radius = WheelsRadius * kColliderRadiusPerScale;
    }
}

// Positions are computed from the stored rest positions or set outright, never added to the
// current ones, so repeated calls with the same settings do not make parts drift.
void SuspensionOffroadCar::DoSuspensionWidth() {
    const float W = SuspensionWidth;
    const float A = AbsorbersOffset;
    const float F = FrontAxleOffset;
    const float R = RearAxlesOffset;
    const float RR = RearRearAxlesOffset;
    OtherOffroadElements& o = otherElements;

    auto shifted = [](const glm::vec3& rest, float dx, float dz) { return glm::vec3(rest.x + dx, rest.y, rest.z + dz); };

    SetLocal(o.FrontLeftAxle, shifted(o.FrontLeftAxleDefPos, -W, F));
    SetLocal(o.FrontMiddleAxle, shifted(o.FrontMiddleAxleDefPos, 0.0f, W));
    // The right-hand axle parts have no rest position: W alone places them, and at W = 0 they sit
    // on their parent's origin.
    SetLocal(o.FrontRightAxle, glm::vec3(W, 0, 0));
    SetLocal(o.RearLeftAxle, shifted(o.RearLeftAxleDefPos, -W, -R));
    SetLocal(o.RearMiddleAxle, shifted(o.RearMiddleAxleDefPos, 0.0f, W));
    SetLocal(o.RearRightAxle, glm::vec3(W, 0, 0));
    if (isSixWheeler()) {
        // The third axle's shift includes R as well as its own RR, so moving the rear axle carries
        // it along and the gap between them depends on RR alone.
        SetLocal(o.RearRearLeftAxle, shifted(o.RearRearLeftAxleDefPos, -W, -(R + RR)));
        SetLocal(o.RearRearMiddleAxle, shifted(o.RearRearMiddleAxleDefPos, 0.0f, W));
        SetLocal(o.RearRearRightAxle, glm::vec3(W, 0, 0));
    }
    SetLocal(o.Steering, shifted(o.SteeringDefPos, 0.0f, F));

    for (size_t i = 0; i < Wheels.size() && i < 6; ++i) {
        OffroadWheel& w = Wheels[i];
        const float side = Side(i);
        // Wheels are expected in pairs from front to back, left before right. With W = 0.2, A =
        // 0.05, R = 0.1 and RR = 0.05, wheel 4 shifts its absorber by x -0.15 and z -0.15, and its
        // collider by x -0.2 and z -0.15.
        const float dz = i < 2 ? F : i < 4 ? -R : -(R + RR);
        SetLocal(w.AbsorberUp, shifted(w.AbsorberUpDefPos, side * (W - A), dz));
        if (WheelCollider* c = w.wheelCollider.get())
            c->transform().SetLocalPosition(shifted(w.WheelColliderDefPos, side * W, dz));
    }

    SetLocal(o.CenterLeft, glm::vec3(-W, 0, 0));
    SetLocal(o.CenterRight, glm::vec3(W, 0, 0));
}

void SuspensionOffroadCar::DoCenterHeight() {
    SetLocal(otherElements.CenterMiddle, otherElements.CenterDefPos + glm::vec3(0, CenterHeight, 0));
}

void SuspensionOffroadCar::DoSteeringWheelOffset() {
    SetLocal(otherElements.SteeringWheel,
             otherElements.SteeringWheelDefPos +
                 glm::vec3(SteeringWheelOffset_X, SteeringWheelOffset_Y, SteeringWheelOffset_Z));
}

void SuspensionOffroadCar::FixedUpdate() {
    // The rig's parts only show the wheels' motion (nothing physical hangs from them), so a run
    // that draws no pictures leaves them where they are.
    if (Wheels.empty() || !Renderer::Pictured(*this)) return;
    const float step = static_cast<float>(Time::fixedDeltaTime());

    // The visible steering follows the physics steering at SteeringSpeed degrees per second.
    if (WheelCollider* front = Wheels[0].wheelCollider.get()) {
        const float target = front->steerAngle;
        const float maxChange = SteeringSpeed * step;
        const float diff = target - smoothedSteeringAngle_;
        // Snapping to the target within the last step stops the angle from swinging around it. At
        // 100 degrees per second and a 0.02 s step the limit is 2 degrees, so a change from 0 to 5
        // runs 2, 4, 5.
        if (std::abs(diff) <= maxChange) smoothedSteeringAngle_ = target;
        else smoothedSteeringAngle_ += diff > 0.0f ? maxChange : -maxChange;
    }

    for (OffroadWheel& w : Wheels) {
        // The stored pose is read again by DoAxles after the loop; a wheel without a collider
        // keeps its previous one.
        if (WheelCollider* c = w.wheelCollider.get()) c->GetWorldPose(w.WCPosition, w.WCRotation);
        // With EVPConnected set, AngularVelocity is left as it is, and the joints and shafts turn
        // by whatever it holds.
        if (!EVPConnected) CalculateRotationSpeed(w);
        DoSteeringJoints(w);
        DoAbsorbers(w);
        DoArms(w);
        DoSprings(w);
        if (Transform* k = T(w.Knuckle)) k->SetLocalEulerAngles(glm::vec3(0, smoothedSteeringAngle_, 0));
    }
    DoCardans();
    DoSteeringWheel();
    DoTieRods();
    DoSteering();
    DoAxles();
}

void SuspensionOffroadCar::CalculateRotationSpeed(OffroadWheel& wheel) {
    const WheelCollider* c = wheel.wheelCollider.get();
    if (!c) return;
    const float step = static_cast<float>(Time::fixedDeltaTime());
    // The result is used as degrees per physics step, since Spin adds it once each step. Dividing
    // by 0.02 / step keeps the turn per second independent of the step length: 93 rpm gives 10
    // degrees at 0.02 s and 5 degrees at 0.01 s.
    wheel.AngularVelocity = c->rpm() / (0.02f / step) / 9.3f;
}

void SuspensionOffroadCar::DoSteeringJoints(OffroadWheel& wheel) {
    Spin(T(wheel.SteeringJoint2), wheel.AngularVelocity);
    Spin(T(wheel.SteeringJoint1), wheel.AngularVelocity);
}

void SuspensionOffroadCar::DoAbsorbers(OffroadWheel& wheel) {
    Transform* up = T(wheel.AbsorberUp);
    Transform* down = T(wheel.AbsorberDown);
    // LookAt cannot settle the roll when the up direction is parallel to the line of sight, so an
    // upright absorber needs a reference that lies across it, such as the truck's forward axis.
    const glm::vec3 forward = transform().forward();
    Face(up, down, forward);
    Face(down, up, forward);
}

void SuspensionOffroadCar::DoArms(OffroadWheel& wheel) {
    Transform* a1 = T(wheel.Arm1);
    Transform* a2 = T(wheel.Arm2);
    // The roll comes from the parent's up axis, because the arm's own is rewritten by this very
    // call.
    if (a1) Face(a1, a2, ParentUp(*a1));
    if (a2) Face(a2, a1, ParentUp(*a2));
}

void SuspensionOffroadCar::DoSprings(OffroadWheel& wheel) {
    Transform* spring = T(wheel.Spring);
    const Transform* up = T(wheel.AbsorberUp);
    const Transform* down = T(wheel.AbsorberDown);
    if (!spring || !up || !down) return;
    const float d = glm::distance(up->position(), down->position());
    // Only z stretches. The scale is 1 when the absorber ends are kSpringSeats +
    // kSpringModelLength apart and shrinks as they close; the distance must stay above
    // kSpringSeats for the scale to be positive.
    spring->SetLocalScale(glm::vec3(1.0f, 1.0f, (d - kSpringSeats) / kSpringModelLength));
}

void SuspensionOffroadCar::DoCardans() {
    OtherOffroadElements& o = otherElements;
    Transform* f1 = T(o.FrontCardan1);
    Transform* f2 = T(o.FrontCardan2);
    Transform* f3 = T(o.FrontCardan3);
    Transform* f4 = T(o.FrontCardan4);
    Transform* r1 = T(o.RearCardan1);
    Transform* r2 = T(o.RearCardan2);
    Transform* r3 = T(o.RearCardan3);
    Transform* r4 = T(o.RearCardan4);

    // LookAt replaces the whole rotation, so a spin added to these middle pieces would be lost at
    // the next step. They take their roll from the up axis of an end piece instead, and that piece
    // accumulates the spin below.
    Face(f2, f3, UpOf(f4));
    Face(f3, f2, UpOf(f4));
    Face(r2, r3, UpOf(r4));
    Face(r3, r2, UpOf(r4));

    Transform* rr1 = T(o.RearRearCardan1);
    Transform* rr2 = T(o.RearRearCardan2);
    Transform* rr3 = T(o.RearRearCardan3);
    Transform* rr4 = T(o.RearRearCardan4);
    // The second rear shaft is aimed only when all four pieces exist; the spins below skip absent
    // pieces by themselves.
    if (rr1 && rr2 && rr3 && rr4) {
        // The second rear shaft takes its first end's roll from RearRearCardan1, not from the far flange.
        Face(rr2, rr3, UpOf(rr1));
        Face(rr3, rr2, UpOf(rr4));
    }

    // One wheel's turn drives every shaft, front and rear, so the shafts stay in step with each
    // other even when the wheels turn at different rates.
    const float a = Wheels.empty() ? 0.0f : Wheels[0].AngularVelocity;
    Spin(f4, a);
    Spin(f1, -a);
    Spin(r4, a);
    Spin(r1, -a);
    Spin(rr1, -a);
    Spin(rr4, -a);
}

void SuspensionOffroadCar::DoSteeringWheel() {
    OtherOffroadElements& o = otherElements;
    Transform* wheel = T(o.SteeringWheel);
    Transform* shaft1 = T(o.SteeringShaft1);
    const Transform* shaft2 = T(o.SteeringShaft2);
    if (!shaft2) return;
    // DoSteering turns SteeringShaft2, and this axis passes that turn on: as the up direction of
    // both LookAt calls it rolls the steering wheel and the first shaft with it.
    const glm::vec3 right = shaft2->right();
    Face(wheel, shaft1, right);
    Face(shaft1, wheel, -right);
}

void SuspensionOffroadCar::DoTieRods() {
    OtherOffroadElements& o = otherElements;
    const glm::vec3 worldUp(0, 1, 0);
    // Each rod end aims at its partner, and world up keeps the roll level however the truck leans.
    Face(T(o.TieRod1), T(o.TieRod2), worldUp);
    Face(T(o.TieRod2), T(o.TieRod1), worldUp);
    Face(T(o.TieRod3), T(o.TieRod4), worldUp);
    Face(T(o.TieRod4), T(o.TieRod3), worldUp);
}

void SuspensionOffroadCar::DoSteering() {
    OtherOffroadElements& o = otherElements;
    if (Transform* rod = T(o.SteeringRod)) rod->SetLocalEulerAngles(glm::vec3(0, -smoothedSteeringAngle_, 0));
    // The steering wheel side turns by a multiple of the road wheel angle around a rest value of
    // 270: with a multiplier of 2, 10 degrees of steering gives 290.
    if (Transform* shaft = T(o.SteeringShaft2))
        shaft->SetLocalEulerAngles(glm::vec3(90, smoothedSteeringAngle_ * SteeringAngleMultiplier + 270.0f, 0));
    if (Wheels.size() >= 2) {
        Transform* k0 = T(Wheels[0].Knuckle);
        const Transform* k1 = T(Wheels[1].Knuckle);
        if (k0 && k1) k0->SetLocalRotation(k1->localRotation());
    }
}

void SuspensionOffroadCar::DoAxles() {
    const Transform& truck = transform();
    // An axle beam: its end rides at the left wheel's height and it points at the right wheel.
    auto follow = [](Transform* axle, const glm::vec3& left, const glm::vec3& right, const glm::vec3& up) {
        if (!axle) return;
        // The wheel position is in world space while the axle is placed in its parent's, so it is
        // converted first. Only the height is taken from it; x and z stay as DoSuspensionWidth set
        // them.
        const glm::vec3 inParent = axle->parent() ? axle->parent()->InverseTransformPoint(left) : left;
        glm::vec3 local = axle->localPosition();
        local.y = inParent.y;
        axle->SetLocalPosition(local);
        // Aiming comes after the move, because the direction to the right wheel depends on the
        // axle's new height.
        axle->LookAt(right, up);
    };
    if (Wheels.size() >= 2)
        follow(T(otherElements.FrontLeftAxle), Wheels[0].WCPosition, Wheels[1].WCPosition, -truck.forward());
    if (Wheels.size() >= 4)
        follow(T(otherElements.RearLeftAxle), Wheels[2].WCPosition, Wheels[3].WCPosition, truck.up());
    if (Wheels.size() >= 6)
        follow(T(otherElements.RearRearLeftAxle), Wheels[4].WCPosition, Wheels[5].WCPosition, truck.up());
}

void SuspensionOffroadCar::DrawTuningPanel(TuningPanelUi& ui) {
    if (!ShowGUI) return;
    ui.Box(glm::vec4(0, 0, 250, 270));
    // Like an immediate-mode "changed" flag: once any control changed in this pass, every rebuild
    // after it runs too.
    bool changed = false;
    int row = 0;
    auto slider = [&](const char* label, float labelWidth, float& value, float min, float max) {
        // Rows are 20 units apart: row 3 puts its label at y = 70 and its slider at y = 75.
        const float y = 20.0f * static_cast<float>(row);
        ui.Label(glm::vec4(10, 10 + y, labelWidth, 20), label);
        // The |= operator evaluates its right side every time, so each slider is still drawn after
        // an earlier one has changed.
        changed |= ui.HorizontalSlider(glm::vec4(130, 15 + y, 100, 20), value, min, max);
        ++row;
    };

    slider("Suspension width", 120, SuspensionWidth, 0.05f, 0.3f);
    slider("Front axle offset", 100, FrontAxleOffset, -0.07f, 0.3f);
    slider("Rear axles offset", 100, RearAxlesOffset, -0.14f, 0.3f);
    slider("Absorbers offset", 100, AbsorbersOffset, 0.0f, 0.3f);
    // Only controls drawn above a rebuild can trigger it: a new wheel radius skips this one but
    // runs the wheel, centre and steering wheel rebuilds below.
    if (changed) DoSuspensionWidth();
    slider("Wheels radius", 100, WheelsRadius, 1.0f, 1.5f);
    slider("Wheels width", 100, WheelsWidth, 1.0f, 1.5f);
    if (changed) DoWheelsRadiusWidth();
    slider("Center height", 100, CenterHeight, -0.1f, 0.1f);
    if (changed) DoCenterHeight();
    slider("Steering wheel X", 100, SteeringWheelOffset_X, -0.1f, 0.1f);
    slider("Steering wheel Y", 100, SteeringWheelOffset_Y, -0.1f, 0.1f);
    slider("Steering wheel Z", 130, SteeringWheelOffset_Z, -0.1f, 0.1f);
    if (changed) DoSteeringWheelOffset();
    // No rebuild follows, since FixedUpdate reads the speed afresh at each step.
    slider("Steering speed", 130, SteeringSpeed, 70.0f, 200.0f);
    if (GameObject* body = CarBody.get()) {
        bool shown = body->activeSelf();
        // Eleven sliders come before this, so the check box lies at y = 230 and ends at 250,
        // inside the box's height of 270.
        if (ui.Toggle(glm::vec4(10, 10 + 20.0f * static_cast<float>(row), 120, 20), shown, "Show car body"))
            body->SetActive(shown);
    }
}

}  // namespace rb::game
