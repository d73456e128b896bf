#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/controls.h"
#include "engine/vehicle/wheel_collider.h"

namespace rb::game {

// One wheel of the visible rig and the physics wheel it follows.
struct OffroadWheel {
    Ref<WheelCollider> wheelCollider;  // pose, spin and steering come from here; radius and position go back
    Ref<GameObject> SteeringJoint1, SteeringJoint2;  // optional; spin with the wheel
    Ref<GameObject> Wheel;                           // the wheel model; scaled by the wheel-size rebuild
    Ref<GameObject> Arm1, Arm2;                      // optional as a pair
    Ref<GameObject> AbsorberUp, AbsorberDown;
    Ref<GameObject> Spring;   // stretched between the absorber ends
    Ref<GameObject> Knuckle;  // needed on wheels 0 and 1, optional on the others

    glm::vec3 WCPosition{0.0f};                  // wheel pose in this physics step
    glm::quat WCRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float AngularVelocity = 0.0f;                // degrees per physics step
    glm::vec3 AbsorberUpDefPos{0.0f};            // rest local positions
    glm::vec3 WheelColliderDefPos{0.0f};
};

struct OtherOffroadElements {
    Ref<GameObject> FrontCardan1, FrontCardan2, FrontCardan3, FrontCardan4;
    Ref<GameObject> RearCardan1, RearCardan2, RearCardan3, RearCardan4;
    Ref<GameObject> RearRearCardan1, RearRearCardan2, RearRearCardan3, RearRearCardan4;  // optional
    Ref<GameObject> SteeringWheel, SteeringRod, SteeringShaft1, SteeringShaft2, Steering;
    Ref<GameObject> TieRod1, TieRod2, TieRod3, TieRod4;
    Ref<GameObject> FrontLeftAxle, FrontMiddleAxle, FrontRightAxle;
    Ref<GameObject> CenterLeft, CenterRight, CenterMiddle;
    Ref<GameObject> RearLeftAxle, RearMiddleAxle, RearRightAxle;
    Ref<GameObject> RearRearLeftAxle, RearRearMiddleAxle, RearRearRightAxle;

    glm::vec3 FrontLeftAxleDefPos{0.0f}, FrontMiddleAxleDefPos{0.0f};
    glm::vec3 RearLeftAxleDefPos{0.0f}, RearMiddleAxleDefPos{0.0f};
    glm::vec3 RearRearLeftAxleDefPos{0.0f}, RearRearMiddleAxleDefPos{0.0f};
    glm::vec3 SteeringDefPos{0.0f}, CenterDefPos{0.0f}, SteeringWheelDefPos{0.0f};
};

// What the development tuning panel needs from an immediate-mode UI. Rectangles are pixels from the
// top-left corner: x, y, width, height. Each control returns true when the user changed its value in
// this drawing pass.
class TuningPanelUi {
public:
    virtual ~TuningPanelUi() = default;
    virtual void Box(const glm::vec4& rect) = 0;
    virtual void Label(const glm::vec4& rect, const std::string& text) = 0;
    virtual bool HorizontalSlider(const glm::vec4& rect, float& value, float min, float max) = 0;
    virtual bool Toggle(const glm::vec4& rect, bool& on, const std::string& text) = 0;
};

// Animates a truck's visible suspension (axles, cardans, tie rods, steering column, absorbers, springs,
// arms, knuckles) every physics step from its physics wheels, and rebuilds it when the suspension
// panel's sliders change wheel width, wheel radius or suspension width. Radius and width also resize
// and move the physics wheels, so they change how the truck drives. Four wheels, or six with a second
// rear axle (wheel order: front left, front right, rear left, rear right, second rear left, right).
class SuspensionOffroadCar : public Behaviour {
public:
    std::vector<OffroadWheel> Wheels;
    OtherOffroadElements otherElements;
    Ref<GameObject> CarBody;

    float SteeringAngleMultiplier = 0.0f;
    float SuspensionWidth = 0.0f;
    float WheelsRadius = 0.0f;
    float WheelsWidth = 0.0f;
    float FrontAxleOffset = 0.0f;
    float RearAxlesOffset = 0.0f;
    float RearRearAxlesOffset = 0.0f;
    float CenterHeight = 0.0f;
    float AbsorbersOffset = 0.0f;
    float SteeringWheelOffset_X = 0.0f;
    float SteeringWheelOffset_Y = 0.0f;
    float SteeringWheelOffset_Z = 0.0f;
    float SteeringSpeed = 0.0f;  // degrees per second
    bool ShowGUI = false;
    bool EVPConnected = false;  // AngularVelocity is supplied from outside

    // The held slider of the suspension panel; shared by every rig of the process. Only the
    // pointer-up handlers clear them.
    static inline bool ISWheelWidth = false;
    static inline bool ISWheelRadius = false;
    static inline bool IsSuspensionWidth = false;

    Ref<Slider> WheelWidthSlider, SuspensionWidthSlider, WheelRadiusSlider;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // Bound to the panel's sliders.
    void OnPointerDownWheelWidth() { ISWheelWidth = true; }
    void OnPointerUpWheelWidth() { ISWheelWidth = false; }
    void OnPointerDownWheelRadius() { ISWheelRadius = true; }
    void OnPointerUpWheelRadius() { ISWheelRadius = false; }
    void OnPointerDownSuspensionWidth() { IsSuspensionWidth = true; }
    void OnPointerUpSuspensionWidth() { IsSuspensionWidth = false; }

    // Rebuilds from the rest positions and the geometry values.
    void DoWheelsRadiusWidth();
    void DoSuspensionWidth();
    void DoCenterHeight();
    void DoSteeringWheelOffset();

    // The per-step animation, in the order FixedUpdate runs it.
    void CalculateRotationSpeed(OffroadWheel& wheel);
    void DoSteeringJoints(OffroadWheel& wheel);
    void DoAbsorbers(OffroadWheel& wheel);
    void DoArms(OffroadWheel& wheel);
    void DoSprings(OffroadWheel& wheel);
    void DoCardans();
    void DoSteeringWheel();
    void DoTieRods();
    void DoSteering();
    void DoAxles();

    // The development tuning panel; draws nothing unless ShowGUI is set. Called by the build's
    // immediate-mode UI pass.
    void DrawTuningPanel(TuningPanelUi& ui);

    float SmoothedSteeringAngle() const { return smoothedSteeringAngle_; }
    bool isSixWheeler() const { return Wheels.size() > 4; }

    // Collider radius per unit of wheel scale: the wheel model is made 0.8 units across at scale 1.
    static constexpr float kColliderRadiusPerScale = 0.4f;
    // Spring model: 0.4953054 units long at scale 1, seated 0.05 inside each absorber end.
    static constexpr float kSpringModelLength = 0.4953054f;
    static constexpr float kSpringSeats = 0.1f;

private:
    float smoothedSteeringAngle_ = 0.0f;
};

}  // namespace rb::game
