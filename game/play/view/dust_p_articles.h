#pragma once
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/particle_system.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel_collider.h"

namespace rb::game {

// Dust thrown up behind the driven wheels while the truck accelerates on the ground. Each wheel has
// an emitter that is carried to the back of its tyre's contact every frame; dust already in the air
// stays where it was thrown.
class DustPArticles : public Behaviour {
public:
    Ref<GameObject> DustParticle;               // holds the emitters; active while dust is thrown
    Ref<VehicleController> vehicle;             // whose throttle counts
    std::vector<Ref<WheelCollider>> wheels;     // the wheels that throw dust
    std::vector<Ref<ParticleSystem>> emitters;  // one per wheel, same order
    float minThrottle = 0.2f;                   // lighter pressure only rolls
    float maxSpeed = 16.0f;                     // m/s: faster, the tyres bite and throw no dust
    float emissionRate = 40.0f;                 // puffs a second per wheel at full throttle

    // The race control's press and release: held, it counts as full throttle.
    void OnRacePointerDown();
    void OnRacePointerUp();
    // Start and stop throwing dust (puffs in the air finish either way).
    void DustParticleOn();
    void DustParticleOff();

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

    // Engine on, pressing forwards and not yet fast.
    bool IsAccelerating() const;
    bool isThrowingDust() const { return on_; }

private:
    bool raceHeld_ = false;
    bool on_ = false;
};

}  // namespace rb::game
