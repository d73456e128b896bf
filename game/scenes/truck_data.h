#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rb::game {

// One truck of assets/trucks.json. The list's order is the truck index of the garage, the play
// scene's truck list and the guide arrows (truck 0 first).
struct TruckData {
    std::string name;
    int price = 0;        // coins
    int requiredAds = 0;  // rewarded ads that unlock it instead of coins
    int wheelCount = 4;   // 4, or 6 with a second rear axle

    // Handling, in SI units.
    struct Handling {
        float mass = 1500.0f;          // kg
        float engineTorque = 420.0f;   // N·m at the crank, at full throttle, for a 5600 rpm red line
                                       // (another red line gets the torque of the same power)
        float topSpeedKmh = 110.0f;
        float brakeTorque = 4000.0f;   // N·m per wheel
        float steerAngle = 35.0f;      // degrees at standstill
        float grip = 1.0f;             // tyre friction multiplier
        float suspensionDistance = 0.3f;  // m of travel
        float suspensionSpring = 40000.0f;  // N/m
        float suspensionDamper = 4000.0f;   // N·s/m
    } handling;

    // The engine: how it turns and how it sounds. The idle and red-line speeds set the vehicle's rev
    // range as well; the gearing puts the red line at the top speed and the torque keeps the power,
    // so they change no driving figure.
    struct Engine {
        int cylinders = 4;
        float idleRpm = 800.0f;
        float redlineRpm = 5600.0f;
        float exhaustHz = 180.0f;  // the exhaust's resonance: lower sounds bigger
        float roughness = 0.2f;    // 0..1, from even firing to a lumpy one
        float intake = 0.5f;       // 0..1, the intake's roar under throttle
        float knock = 0.0f;        // 0..1, a diesel's clatter
    } engine;

    // Layout in the truck's own frame (+x right, +y up, +z forward), metres.
    struct Geometry {
        float track = 1.7f;            // between the left and right wheel centres
        float frontAxle = 1.45f;       // z of the front axle
        float rearAxle = -1.35f;       // z of the rear axle
        float secondRearAxle = -2.5f;  // z of the second rear axle (six wheels)
        float wheelHeight = -0.35f;    // y of the wheel anchors below the body centre
        glm::vec3 body{2.0f, 0.7f, 4.6f};  // chassis box size
    } geometry;

    // The suspension rig's starting values; the suspension panel's sliders start here too. The wheel
    // collider's radius is 0.4 × wheelsRadius.
    struct Rig {
        float wheelsRadius = 1.0f;
        float wheelsWidth = 1.0f;
        float suspensionWidth = 0.1f;
        float frontAxleOffset = 0.0f;
        float rearAxlesOffset = 0.0f;
        float rearRearAxlesOffset = 0.0f;
        float centerHeight = 0.0f;
        float absorbersOffset = 0.05f;
        float steeringSpeed = 100.0f;  // degrees a second
        float steeringAngleMultiplier = 1.0f;
    } rig;

    // Colours, linear 0..1.
    struct Look {
        glm::vec3 body{0.75f, 0.15f, 0.1f};
        glm::vec3 cab{0.85f, 0.85f, 0.85f};
        glm::vec3 trim{0.1f, 0.1f, 0.1f};
        glm::vec3 rim{0.72f, 0.73f, 0.75f};
        // A band along each side in this colour; none when unset.
        bool hasStripe = false;
        glm::vec3 stripe{1.0f};
        // Parts that tell the trucks apart: "rollBar", "lightBar", "snorkel", "bedRack", "spareWheel",
        // "bullBar" (see AddTruckExtras).
        std::vector<std::string> extras;
        // The body's proportions (see truck_model.h).
        struct Shape {
            float bonnet = 0.27f;    // share of the body's length ahead of the windscreen
            float cab = 0.30f;       // share of the body's length the cab stands on (a crew cab about 0.4)
            float roof = 0.62f;      // metres from the beltline to the roof
            float rake = 30.0f;      // degrees the windscreen leans back
            float round = 0.07f;     // radius of the body's rounded edges, metres
            bool flares = true;      // wheel-arch flares in the trim colour
            int spokes = 6;          // of the rims
            int lugs = 10;           // tread blocks round each half of a tyre
        } shape;
    } look;

    // The figures the garage shows: measured by `ridgeback validate-content`, which drives the truck
    // from rest at full throttle on flat ground and refuses stored figures that no longer match.
    // 0 when not stored.
    struct Measured {
        float topSpeedKmh = 0.0f;
        float zeroTo100 = 0.0f;  // seconds from rest to 100 km/h
    } measured;

    float wheelRadius() const { return rig.wheelsRadius * 0.4f; }
};

struct TruckList {
    std::vector<TruckData> trucks;
    std::string error;  // "" when the file was read; otherwise "<file>: <entry>: <reason>"
    bool ok() const { return error.empty(); }
};

// The folder of the game's data files: $RIDGEBACK_ASSETS, else the nearest share/ridgeback above the
// running program (<prefix>/share/ridgeback when installed; in a build folder, a link to assets/).
std::filesystem::path GameAssetsDir();

// Reads <assets>/trucks.json (or the given file). Never throws: a bad file gives an empty list and
// the reason.
TruckList LoadTrucks();
TruckList LoadTrucks(const std::filesystem::path& file);

}  // namespace rb::game
