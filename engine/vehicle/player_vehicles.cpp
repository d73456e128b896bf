/*
 * Keeps the player's current vehicle, camera and touch-control mode in one registry shared by the
 * whole process. Vehicle and camera are held as Refs and may be absent; the settings passed on to
 * them are then dropped, and the camera distance reads as 0.
 */
#include "engine/vehicle/player_vehicles.h"

#include "engine/vehicle/vehicle_camera.h"

namespace rb {

namespace {
struct Registry {
    Ref<VehicleController> vehicle;
    Ref<VehicleCamera> camera;
    MobileControlMode mode = MobileControlMode::TouchButtons;
};
// The local static is built on the first call, so the registry is ready whichever caller comes
// first.
Registry& Get() {
    static Registry r;
    return r;
}
}  // namespace

VehicleController* PlayerVehicles::ActiveVehicle() { return Get().vehicle.get(); }
void PlayerVehicles::SetActiveVehicle(VehicleController* v) { Get().vehicle = Ref<VehicleController>(v); }
VehicleCamera* PlayerVehicles::ActiveCamera() { return Get().camera.get(); }
void PlayerVehicles::SetActiveCamera(VehicleCamera* c) { Get().camera = Ref<VehicleCamera>(c); }

MobileControlMode PlayerVehicles::mobileControlMode() { return Get().mode; }
void PlayerVehicles::SetMobileControlMode(MobileControlMode m) { Get().mode = m; }
void PlayerVehicles::SetMobileControlModeIndex(int m) {
    // Indices outside 0 to 3, such as -1 or 4, leave the mode as it was.
    if (m >= 0 && m <= 3) Get().mode = static_cast<MobileControlMode>(m);
}

void PlayerVehicles::SetEngineSound(const EngineSound& s) {
    // Stored on the vehicle and not in the registry, so a vehicle made active later does not
    // receive it from here.
    if (VehicleController* v = ActiveVehicle()) v->engineSound = s;
}

float PlayerVehicles::cameraDistance() {
    VehicleCamera* c = ActiveCamera();
    return c ? c->thirdPersonDistance : 0.0f;
}

void PlayerVehicles::SetCameraDistance(float d) {
    if (VehicleCamera* c = ActiveCamera()) c->thirdPersonDistance = d;
}

void PlayerVehicles::Reset() {
    Get() = Registry{};
    PlayerControls::Instance().Reset();
}

}  // namespace rb
