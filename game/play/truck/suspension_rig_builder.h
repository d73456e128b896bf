#pragma once
#include <functional>
#include <span>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/controls.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/truck/suspension_offroad_car.h"

namespace rb::game {

// What a visible rig part is, so the look can give it a mesh. All parts are built in the truck's own
// frame (+x right, +y up, +z forward); "along z" below means the part's own +Z.
enum class RigPart {
    Wheel,           // tyre and rim, 0.8 across and 0.25 wide at scale 1, its axis along z
    Hub,             // SteeringJoint1: the outer joint that holds the wheel, spins with it, axis along z
    InnerJoint,      // SteeringJoint2: the inner drive joint of a front wheel, spins, axis along z
    Knuckle,         // steering knuckle of a front wheel
    AxleBeam,        // FrontLeftAxle / RearLeftAxle / RearRearLeftAxle: the beam runs along z, from
                     // this part to the right wheel (its length is 2 × the half track, see `length`)
    AxleMiddle,      // the differential housing at the beam's middle
    AxleEnd,         // FrontRightAxle etc.: the beam's right end
    AbsorberUp,      // the upper half of a shock absorber, pointing along z at the lower half
    AbsorberDown,    // the lower half, pointing along z at the upper half
    Spring,          // coil spring along z from 0 to 0.4953054 at scale 1 (stretched in z by the rig)
    ArmChassis,      // Arm1: the chassis end of a suspension link, pointing along z at the axle end
    ArmAxle,         // Arm2: the axle end of the link, pointing along z at the chassis end
    CardanFlange,    // Cardan1 / Cardan4 (and RearRearCardan1 / 4): a spinning flange, axis along z
    CardanShaft,     // Cardan2 / Cardan3: half of a telescoping shaft, running along z towards the other half
    SteeringBox,     // Steering
    SteeringShaft,   // SteeringShaft1 (column, along z towards the wheel) and SteeringShaft2 (box output)
    SteeringRod,     // the pitman arm, swinging about y
    TieRodEnd,       // TieRod1..4: half of a rod, along z towards its partner
    SteeringWheel,   // faces the column along z
    CenterMiddle,    // CenterMiddle: the transfer case
    CenterSide,      // CenterLeft / CenterRight
};

struct RigPartInfo {
    RigPart kind;
    int wheel = -1;        // wheel index for per-wheel parts
    float length = 0.0f;   // AxleBeam: rest distance between the wheel centres
};

// Gives a part its look (a mesh renderer and material). Called once per part as it is made.
using RigLook = std::function<void(GameObject& part, const RigPartInfo& info)>;

// The rig's tuning values (the fields of SuspensionOffroadCar) and where the cab's parts sit.
struct SuspensionRigDef {
    float WheelsRadius = 1.0f;
    float WheelsWidth = 1.0f;
    float SuspensionWidth = 0.1f;
    float FrontAxleOffset = 0.0f;
    float RearAxlesOffset = 0.0f;
    float RearRearAxlesOffset = 0.0f;
    float CenterHeight = 0.0f;
    float AbsorbersOffset = 0.05f;
    float SteeringWheelOffset_X = 0.0f;
    float SteeringWheelOffset_Y = 0.0f;
    float SteeringWheelOffset_Z = 0.0f;
    float SteeringSpeed = 100.0f;
    float SteeringAngleMultiplier = 1.0f;
    // How far below the wheel anchors the axles sit until the first physics step places them.
    float axleDrop = 0.15f;
    // The steering wheel's rest place in the truck's frame (before the offsets).
    glm::vec3 steeringWheel{-0.4f, 0.65f, 0.45f};
    Ref<GameObject> carBody;  // optional: shown or hidden from the tuning panel
};

// Builds the visible suspension of a truck as objects below `truck` around its physics wheels, adds
// SuspensionOffroadCar to the truck with every part, rest position and tuning value set, and runs the
// rebuilds once so the parts stand where the values put them. `wheels` are the truck's wheel colliders
// in rig order (front left, front right, rear left, rear right[, second rear left, right]), each on a
// direct child of the truck placed where the tuning values put it: its rest position is worked back
// from there. Four or six wheels; any other count builds nothing and returns null.
SuspensionOffroadCar* BuildSuspensionRig(GameObject& truck, std::span<WheelCollider* const> wheels,
                                         const SuspensionRigDef& def, const RigLook& look = {});

// The play scene's suspension panel: binds its three sliders to a rig (values shown at scene start,
// read while held). Ranges are the panel's own and are left as the scene made them.
void BindSuspensionSliders(SuspensionOffroadCar& rig, Slider* wheelWidth, Slider* suspensionWidth, Slider* wheelRadius);

}  // namespace rb::game
