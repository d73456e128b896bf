#pragma once
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/world_synths.h"
#include "engine/core/engine.h"
#include "engine/render/render_types.h"
#include "engine/vehicle/wheel_collider.h"

namespace rb {
class Rigidbody;
class VehicleController;
}  // namespace rb

namespace rb::game {

class MudPatch;

// The sounds of what the truck does, read from it every frame and every physics step: its tyres by
// speed, slip and the ground under them, the air by its speed, a thump when a wheel lands hard, and a
// splash and bubbles when it goes into water. The engine's voice is the vehicle controller's own hook.
// What moves with the game's time (tyres, air) slows with it, so a frozen game falls quiet.
class TruckSounds : public Behaviour {
public:
    // Sources on children of the truck, set by the scene set-up.
    Ref<AudioSource> Tyres, Wind, Thump, Splash, Bubbles;
    float thumpVolume = 0.8f;   // at the hardest landing
    float splashVolume = 1.0f;  // at speed
    float hardLanding = 1.2f;   // m/s a spring must be squeezed at before a landing thumps
    float bubbleSeconds = 2.5f;  // how long the bubbling takes to die down (real time)

    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;

    // What a wheel's contact rolls on: mud where a mud patch covers it, a bridge where a bridge's deck
    // or a ramp lies, the road, the terrain's grass, and dirt everywhere else.
    struct Ground {
        std::vector<MudPatch*> mud;
        std::vector<Bounds> decks;  // where the bridges' decks lie (they do not move)
    };
    static GroundSurface SurfaceOf(const WheelHit& hit, const Ground& ground);
    // The ground's mud patches and bridge decks, from the active scene.
    static Ground FindGround();
    // What a collider is by its name (and its parents'), before mud or a deck is looked for.
    static GroundSurface SurfaceByName(const Collider* c);

private:
    GroundSurface Surface(const WheelHit& hit);
    // The truck's own parts, looked up once when it is switched on.
    Ref<VehicleController> vehicle_;
    Ref<Rigidbody> body_;
    Ground ground_;
    // The surface by name of the colliders the wheels touched last, so the names are read once.
    struct Known {
        const Collider* collider = nullptr;
        GroundSurface surface = GroundSurface::Dirt;
    };
    Known known_[4];
    int nextKnown_ = 0;
    double groundNext_ = -1e9;  // game time to gather the ground lists again
    int groundLooks_ = 0;
    std::vector<float> lastLength_;
    double enabledAt_ = 0.0;
    double lastThump_ = -1e9;
    float bubbling_ = 0.0f;
    uint32_t rolls_ = 0;
};

}  // namespace rb::game
