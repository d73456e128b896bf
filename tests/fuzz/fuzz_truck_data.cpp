// The truck list loader: any file gives trucks the garage and the physics can use, or an empty list
// with a reason; never an exception, never a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "game/scenes/truck_data.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_data_file.h"

namespace {

// Both bounds are inclusive, and NaN or an infinity fails whatever the range, so one call covers
// both the finite check and the limits.
bool Within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool Unit(const glm::vec3& c) { return Within(c.x, 0, 1) && Within(c.y, 0, 1) && Within(c.z, 0, 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each input overwrites this same path, so nothing carries over from the input before, and the
    // path is also the prefix expected in the loader's error.
    const auto file = rb::fuzz::ScratchDir() / "trucks.json";
    rb::fuzz::WriteFile(file, data, size);
    const rb::game::TruckList list = rb::game::LoadTrucks(file);
    // A refused file must leave no half-read trucks behind. rfind with position 0 can match only
    // at the start, so the reason has to open with the file's path and a colon.
    if (!list.ok()) {
        FUZZ_CHECK(list.trucks.empty());
        FUZZ_CHECK(list.error.rfind(file.string() + ": ", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(!list.trucks.empty() && list.trucks.size() <= 64);
    for (const rb::game::TruckData& t : list.trucks) {
        FUZZ_CHECK(!t.name.empty() && t.name.size() <= 40);
        FUZZ_CHECK(t.price >= 0 && t.price <= 10000000);
        FUZZ_CHECK(t.requiredAds >= 0 && t.requiredAds <= 100);
        FUZZ_CHECK(t.wheelCount == 4 || t.wheelCount == 6);
        const auto& h = t.handling;
        FUZZ_CHECK(Within(h.mass, 200, 20000) && Within(h.engineTorque, 50, 5000) && Within(h.topSpeedKmh, 10, 400));
        FUZZ_CHECK(Within(h.brakeTorque, 100, 100000) && Within(h.steerAngle, 5, 60) && Within(h.grip, 0.1f, 5));
        FUZZ_CHECK(Within(h.suspensionDistance, 0.02f, 2) && Within(h.suspensionSpring, 100, 1e6f) &&
                   Within(h.suspensionDamper, 0, 2e5f));
        const auto& e = t.engine;
        FUZZ_CHECK(e.cylinders >= 1 && e.cylinders <= 16);
        // The redline's lower bound follows the truck's own idle speed: idling at 400 needs at
        // least 1000, idling at 2000 at least 5000. Idle is checked first, so that bound is built
        // from a value already in range.
        FUZZ_CHECK(Within(e.idleRpm, 400, 2000) && Within(e.redlineRpm, 2.5f * e.idleRpm, 12000));
        FUZZ_CHECK(Within(e.exhaustHz, 40, 1000) && Within(e.roughness, 0, 1) && Within(e.intake, 0, 1) && Within(e.knock, 0, 1));
        const auto& g = t.geometry;
        FUZZ_CHECK(Within(g.track, 0.5f, 5));
        // Axle positions must fall strictly from front to rear; two axles at the same place fail.
        // The second rear axle counts only with six wheels, so its value is ignored for four.
        FUZZ_CHECK(g.frontAxle > g.rearAxle);
        if (t.wheelCount == 6) FUZZ_CHECK(g.secondRearAxle < g.rearAxle);
        for (int i = 0; i < 3; ++i) FUZZ_CHECK(Within(g.body[i], 0.2f, 20));
        FUZZ_CHECK(Within(t.wheelRadius(), 0.2f, 1.2f));
        FUZZ_CHECK(Within(t.rig.steeringSpeed, 1, 1000));
        FUZZ_CHECK(Unit(t.look.body) && Unit(t.look.cab) && Unit(t.look.trim));
    }
    return 0;
}
