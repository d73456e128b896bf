#pragma once
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/vehicle_input.h"

namespace rb {

class VehicleCamera;

// The process-wide registry of the vehicle package: the active player vehicle, the active player
// camera and the mobile control mode. References read as null once their object is removed.
struct PlayerVehicles {
    static VehicleController* ActiveVehicle();
    static void SetActiveVehicle(VehicleController* v);
    static VehicleCamera* ActiveCamera();
    static void SetActiveCamera(VehicleCamera* c);

    static MobileControlMode mobileControlMode();
    static void SetMobileControlMode(MobileControlMode m);
    static int mobileControlModeIndex() { return static_cast<int>(mobileControlMode()); }
    static void SetMobileControlModeIndex(int m);  // 0..3; other values are ignored

    // Writes the engine-sound values of the active player vehicle (nothing when there is none).
    static void SetEngineSound(const EngineSound& s);
    // The third-person distance of the active player camera (0 when there is none).
    static float cameraDistance();
    static void SetCameraDistance(float d);

    // Back to a fresh process: no vehicle, no camera, touch buttons, no pending controls.
    static void Reset();
};

}  // namespace rb
