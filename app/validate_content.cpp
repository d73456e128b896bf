/*
 * Checks the game's truck and level files and reports each problem with its file, entry and
 * reason. Trucks are tested against rules for the list and, on request, built and driven in a
 * simulated engine to compare their real figures with the stored ones. Each level is turned into a
 * LevelWorld, a simple model of boxes, ramps, road and terrain, over which a LevelChecker walks
 * the route from start to finish. All findings go into one ContentReport, which RunValidateContent
 * prints and turns into an exit code. Measuring swaps the global preference store, so nothing else
 * may use that store meanwhile.
 */
#include "app/validate_content.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "engine/render/primitives.h"
#include "engine/rewind/rewind_recorder.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/play/truck/suspension_offroad_car.h"
#include "game/scenes/level_data.h"
#include "game/scenes/play_truck_builder.h"
#include "game/scenes/play_world_builder.h"

namespace rb::app {

namespace fs = std::filesystem;
using game::LevelData;
using game::Placement;
using game::TruckData;

// ---------------------------------------------------------------------------------------------------
// Trucks on the proving ground

namespace {

// The parts of 3.9's rig every truck model must carry: the rig checks none of them itself.
std::vector<std::string> MissingParts(const game::SuspensionOffroadCar& rig, int wheelCount) {
    std::vector<std::string> out;
    auto need = [&out](const Ref<GameObject>& g, const std::string& name) {
        if (!g) out.push_back(name);
    };
    // A wrong count is reported once, and the loop below still examines whatever wheels exist, so
    // one run lists all the gaps.
    if (static_cast<int>(rig.Wheels.size()) != wheelCount)
        out.push_back("Wheels (" + std::to_string(rig.Wheels.size()) + " of " + std::to_string(wheelCount) + ")");
    for (size_t i = 0; i < rig.Wheels.size(); ++i) {
        const auto& w = rig.Wheels[i];
        const std::string at = "Wheels[" + std::to_string(i) + "].";
        if (!w.wheelCollider) out.push_back(at + "wheelCollider");
        need(w.Wheel, at + "Wheel");
        need(w.AbsorberUp, at + "AbsorberUp");
        need(w.AbsorberDown, at + "AbsorberDown");
        need(w.Spring, at + "Spring");
        // Only the wheels at index 0 and 1 need a knuckle. The two arms are optional, but as a
        // pair: having neither is accepted, having one is not.
        if (i < 2) need(w.Knuckle, at + "Knuckle");
        if (static_cast<bool>(w.Arm1) != static_cast<bool>(w.Arm2)) out.push_back(at + "Arm1/Arm2 (one without the other)");
    }
    const auto& e = rig.otherElements;
    // The table holds pointers to the references, so each part is tested in place by the same
    // `need` as the wheels.
    const std::pair<const Ref<GameObject>*, const char*> parts[] = {
        {&e.FrontCardan1, "FrontCardan1"}, {&e.FrontCardan2, "FrontCardan2"}, {&e.FrontCardan3, "FrontCardan3"},
        {&e.FrontCardan4, "FrontCardan4"}, {&e.RearCardan1, "RearCardan1"},   {&e.RearCardan2, "RearCardan2"},
        {&e.RearCardan3, "RearCardan3"},   {&e.RearCardan4, "RearCardan4"},   {&e.SteeringWheel, "SteeringWheel"},
        {&e.SteeringRod, "SteeringRod"},   {&e.SteeringShaft1, "SteeringShaft1"}, {&e.SteeringShaft2, "SteeringShaft2"},
        {&e.Steering, "Steering"},         {&e.TieRod1, "TieRod1"},           {&e.TieRod2, "TieRod2"},
        {&e.TieRod3, "TieRod3"},           {&e.TieRod4, "TieRod4"},           {&e.FrontLeftAxle, "FrontLeftAxle"},
        {&e.FrontMiddleAxle, "FrontMiddleAxle"}, {&e.FrontRightAxle, "FrontRightAxle"}, {&e.CenterLeft, "CenterLeft"},
        {&e.CenterRight, "CenterRight"},   {&e.CenterMiddle, "CenterMiddle"}, {&e.RearLeftAxle, "RearLeftAxle"},
        {&e.RearMiddleAxle, "RearMiddleAxle"}, {&e.RearRightAxle, "RearRightAxle"},
    };
    for (const auto& [g, name] : parts) need(*g, name);
    // The third axle is required only of a six-wheeler; a truck with four wheels passes without
    // it.
    if (wheelCount == 6) {
        need(e.RearRearLeftAxle, "RearRearLeftAxle");
        need(e.RearRearMiddleAxle, "RearRearMiddleAxle");
        need(e.RearRearRightAxle, "RearRearRightAxle");
    }
    return out;
}

}  // namespace

// Drives the truck in a private engine with a simulated 60 Hz clock, so the result does not depend
// on how fast the machine is. It lets the truck settle, holds full throttle and records the best
// speed and the time to 100 km/h. A negative zeroTo100 means that speed was never reached.
TruckFigures MeasureTruck(const TruckData& data) {
    TruckFigures f;
    f.massKg = data.handling.mass;
    // The truck's own behaviours read the store; a throwaway one keeps the player's untouched.
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    // The store must be in place before the engine exists. The inner block destroys the engine
    // first, so the truck's behaviours never outlive the store they read.
    Prefs::Use(store.get());
    {
        EngineConfig cfg;
        cfg.clock = std::make_unique<SimulatedClock>(60.0);
        Engine engine(std::move(cfg));
        engine.System<AudioSystem>();
        GameObject* truck = nullptr;
        engine.RegisterScene(0, "ProvingGround", [&](Scene& s) {
            // A straight, flat road long enough for any top speed.
            for (int k = 0; k < 20; ++k) {
                GameObject* ground = s.CreateObject("ProvingRoad" + std::to_string(k));
                ground->SetLayer(LayerMask::NameToLayer("Ground"));
                // Twenty slabs of 500 m have their centres at z = -4250, -3750 and so on to 5250,
                // which makes one unbroken road from -4500 to 5500. Each is 1 m thick and centred
                // at -0.5, so the surface lies at height 0.
                ground->transform().SetPosition(glm::vec3(0, -0.5f, -4500.0f + 250.0f + 500.0f * static_cast<float>(k)));
                ground->AddComponent<BoxCollider>()->SetSize(glm::vec3(60, 1, 500));
            }
            truck = game::BuildPlayTruck(s, data, 0).truck;
            // Only the driving matters here: no level to build, nothing to record.
            truck->GetComponent<game::PickupTruckplayerController>()->SetEnabled(false);
            truck->GetComponent<RewindRecorder>()->SetEnabled(false);
            truck->transform().SetPosition(glm::vec3(0, 1.2f, -4400));
            truck->SetActive(true);
        });
        // `truck` is assigned inside the scene's build function, so it can be used only after this
        // call.
        engine.StartScene(0);
        auto* v = truck->GetComponent<VehicleController>();
        if (auto* rig = truck->GetComponent<game::SuspensionOffroadCar>()) f.missingRigParts = MissingParts(*rig, data.wheelCount);
        else f.missingRigParts.push_back("the suspension rig itself");
        // The inputs come from this method alone: brake first to hold the truck while it settles,
        // then throttle.
        v->readPlayerControls = false;
        v->SetEngineOn(true);
        v->input = VehicleInput{};
        v->input.brake = 1.0f;
        engine.RunFor(1.5);  // the truck settles on its springs
        v->input = VehicleInput{};
        v->input.throttle = 1.0f;
        // Timing starts after the settling, so those 1.5 seconds count in neither figure.
        const double t0 = engine.time().time;
        float best = 0.0f;
        double bestAt = t0;
        // Full throttle until the speed has stopped rising for five seconds.
        while (engine.time().time - t0 < 180.0) {
            // The 180 second limit ends the run for a truck that keeps gaining speed slowly.
            engine.Frame();
            const double now = engine.time().time;
            const float kmh = v->speedKmh();
            // Recorded once, at the first frame at or above 100 km/h, so the figure is late by at
            // most one frame, about 0.017 s.
            if (f.zeroTo100 < 0.0f && kmh >= 100.0f) f.zeroTo100 = static_cast<float>(now - t0);
            // Gains of up to 0.05 km/h do not restart the five seconds. Without this margin a
            // truck creeping towards its limit, or jittering around it, would keep the loop going.
            // The best speed is thus at most 0.05 km/h too low.
            if (kmh > best + 0.05f) {
                best = kmh;
                bestAt = now;
            }
            if (now - bestAt > 5.0) break;
        }
        f.topSpeedKmh = best;
    }
    // The global pointer is cleared while `store` is still alive; the store itself dies at the
    // return, and a pointer left behind would dangle.
    Prefs::Use(nullptr);
    PlayerVehicles::Reset();
    return f;
}

// ---------------------------------------------------------------------------------------------------
// Levels: a model of what a truck meets on its way

namespace {

constexpr float kMaxStep = 0.7f;     // metres a truck climbs within a metre of road (35°)
constexpr float kRouteStep = 1.0f;   // metres between the samples of a straight way
constexpr float kCoinReach = 16.0f;  // metres a coin may lie off the line through the checkpoints
constexpr float kMaxJump = 16.0f;    // metres a truck flies off a ramp before it must land

glm::quat YawQ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

// A box turned about the vertical axis.
struct Volume {
    glm::vec3 centre{0.0f};
    float yaw = 0.0f;
    glm::vec3 size{1.0f};
    std::string name;
    // Moves the point into the box's own axes by undoing first the position and then the turn.
    // With a yaw of 90 degrees, a point 1 m along world +x from the centre becomes (0, 0, 1), so
    // it is measured against size.z and not size.x.
    glm::vec3 Local(const glm::vec3& p) const { return glm::inverse(YawQ(yaw)) * (p - centre); }
    bool Contains(const glm::vec3& p) const {
        const glm::vec3 l = Local(p);
        return std::abs(l.x) <= size.x * 0.5f && std::abs(l.y) <= size.y * 0.5f && std::abs(l.z) <= size.z * 0.5f;
    }
    // Tests the footprint only: the point is given the centre's height, so any height counts as
    // over the box.
    bool Over(float x, float z) const {
        const glm::vec3 l = Local(glm::vec3(x, centre.y, z));
        return std::abs(l.x) <= size.x * 0.5f && std::abs(l.z) <= size.z * 0.5f;
    }
};

// Something a wheel can stand on at a point: its top, and how far down the solid under it reaches.
struct Surface {
    float top;
    float bottom;
    std::string name;
};

// Answers what lies at a point of the level: the surfaces there and the volume that fails a truck.
// The constructor sorts the level into volumes that fail, solids, ramps and road samples, and the
// queries scan those lists. Names given to the volumes end up in the reports, and WalkLine also
// recognises ramps by theirs. The level, terrain and parking data are borrowed and must outlive
// this object.
class LevelWorld {
public:
    LevelWorld(const LevelData& l, const game::TerrainEnvData& terrainData, const game::TerrainGround* terrain,
               const game::ParkingEnvData& parking)
        : level_(l), terrain_(terrain), parking_(l.mode == 4 ? &parking : nullptr) {
        for (size_t i = 0; i < l.water.size(); ++i) fail_.push_back(VolumeAt(l.water[i], "water[" + std::to_string(i) + "]"));
        if (l.sea) fail_.push_back(VolumeAt(*l.sea, "sea"));
        if (terrain_)
            for (size_t i = 0; i < terrainData.water.size(); ++i) {
                const Placement& w = terrainData.water[i];
                // The file gives this water's height relative to the terrain, so the ground height
                // at its centre is added. The river stretches below are used at the positions they
                // come with.
                Volume v{glm::vec3(w.position.x, terrain_->HeightAt(w.position.x, w.position.z) + w.position.y, w.position.z), w.yaw,
                         w.size, "the terrain's water[" + std::to_string(i) + "]"};
                fail_.push_back(v);
            }
        if (terrain_) {
            const auto rivers = terrainData.RiverWater();
            for (size_t i = 0; i < rivers.size(); ++i)
                fail_.push_back({rivers[i].position, rivers[i].yaw, rivers[i].size, "the terrain's river (stretch " + std::to_string(i + 1) + ")"});
        }
        if (l.fallingPoint) {
            // The volume is kept even when it is disabled, because the route check still treats it
            // as a gap to fly over; it fails the truck only when enabled.
            falling_ = VolumeAt(l.fallingPoint->place, "fallingPoint");
            if (l.fallingPoint->enabled) fail_.push_back(*falling_);
        }
        for (size_t i = 0; i < l.props.size(); ++i)
            if (l.props[i].solid) solids_.push_back(PropVolume(l.props[i], At(l.props[i].place.position), "props[" + std::to_string(i) + "]"));
        if (l.ground && l.onTerrain) solids_.push_back(VolumeAt(*l.ground, "ground"));
        if (parking_) {
            const glm::vec3 c = parking_->center;
            // The slab is 1 m thick and lowered by half of that, so its top is exactly at the
            // lot's centre height.
            lot_ = Volume{c - glm::vec3(0, 0.5f, 0), 0.0f, glm::vec3(parking_->size.x, 1.0f, parking_->size.y), "the parking lot"};
            const float hx = parking_->size.x * 0.5f, hz = parking_->size.y * 0.5f;
            // Each kerb is a box 1 m wide and high, centred on an edge of the lot and standing on
            // its surface. Its top is 1 m up, more than kMaxStep, so a route that crosses the edge
            // meets a wall.
            solids_.push_back({c + glm::vec3(0, 0.5f, hz), 0, glm::vec3(parking_->size.x, 1, 1), "the lot's kerb"});
            solids_.push_back({c + glm::vec3(0, 0.5f, -hz), 0, glm::vec3(parking_->size.x, 1, 1), "the lot's kerb"});
            solids_.push_back({c + glm::vec3(hx, 0.5f, 0), 0, glm::vec3(1, 1, parking_->size.y), "the lot's kerb"});
            solids_.push_back({c + glm::vec3(-hx, 0.5f, 0), 0, glm::vec3(1, 1, parking_->size.y), "the lot's kerb"});
            for (size_t i = 0; i < parking_->props.size(); ++i)
                if (parking_->props[i].solid)
                    solids_.push_back(PropVolume(parking_->props[i], parking_->props[i].place.position,
                                                 "environments.json parking.props[" + std::to_string(i) + "]"));
        }
        // Ramps stay out of `solids_` because their top depends on where along the ramp one
        // stands.
        for (size_t i = 0; i < l.ramps.size(); ++i) ramps_.push_back({At(l.ramps[i].position), l.ramps[i].yaw, l.ramps[i].size,
                                                                      "ramps[" + std::to_string(i) + "]"});
        if (!l.roadPoints.empty()) {
            std::vector<glm::vec3> pts;
            for (const auto& p : l.roadPoints) pts.push_back(At(p));
            const CatmullRomSpline spline(pts);
            road_ = spline.SampleEvenly(1.0f);
        }
    }

    // Where a point of the file lies in the world (terrain modes: y is a height above the terrain).
    glm::vec3 At(const glm::vec3& p) const {
        return terrain_ ? glm::vec3(p.x, terrain_->HeightAt(p.x, p.z) + p.y, p.z) : p;
    }
    // The base point of a volume that stands on the ground (checkpoints, finish).
    glm::vec3 Base(const Placement& p) const { return At(p.position); }

    std::vector<Surface> SurfacesAt(float x, float z) const {
        std::vector<Surface> out;
        if (terrain_ && terrain_->field) {
            // Points outside the height field get no terrain surface, so a route that leaves the
            // map runs out of ground. The bottom is minus infinity, which makes everything below
            // the terrain count as inside it.
            const float lx = x - terrain_->origin.x, lz = z - terrain_->origin.z;
            if (lx >= 0 && lz >= 0 && lx <= terrain_->field->width() && lz <= terrain_->field->length())
                out.push_back({terrain_->HeightAt(x, z), -std::numeric_limits<float>::infinity(), "the terrain"});
        }
        if (lot_ && lot_->Over(x, z)) out.push_back({lot_->centre.y + 0.5f, lot_->centre.y - 0.5f, lot_->name});
        for (const Volume& s : solids_)
            if (s.Over(x, z)) out.push_back({s.centre.y + s.size.y * 0.5f, s.centre.y - s.size.y * 0.5f, s.name});
        for (const Volume& r : ramps_)
            if (r.Over(x, z)) {
                // `t` runs from 0 at the local -z end to 1 at the +z end, and the ramp's position
                // is its base, not its middle. For a ramp 10 m long and 3 m high, the point at
                // local z = 2.5 has t = 0.75 and a top 2.25 m above the base.
                const float t = std::clamp(r.Local(glm::vec3(x, r.centre.y, z)).z / r.size.z + 0.5f, 0.0f, 1.0f);
                out.push_back({r.centre.y + r.size.y * t, r.centre.y, r.name});
            }
        if (!road_.empty()) {
            const float hw = level_.roadWidth * 0.5f;
            float best = std::numeric_limits<float>::max();
            const CatmullRomSpline::Sample* near = nullptr;
            for (const auto& s : road_) {
                const float d = glm::length(glm::vec2(s.position.x - x, s.position.z - z));
                if (d < best) {
                    best = d;
                    near = &s;
                }
            }
            // The nearest sample in plan decides. Within half the width the point is on the road,
            // a slab 0.6 m deep. Up to 3 m further out it is on the bank, 0.25 m lower, unless the
            // level has no bank or the sample lies on a bridge, where the ground beside the road
            // is open.
            if (near && best <= hw) out.push_back({near->position.y, near->position.y - 0.6f, "the road"});
            else if (near && level_.roadBank > 0.0f && best <= hw + 3.0f && !OnBridge(near->distance))
                out.push_back({near->position.y - 0.25f, near->position.y - 0.25f - level_.roadBank, "the road's bank"});
        }
        return out;
    }

    // The volume that fails the level at a point, if any.
    const Volume* FailAt(const glm::vec3& p) const {
        for (const Volume& v : fail_)
            if (v.Contains(p)) return &v;
        return nullptr;
    }
    bool InFallingZone(float x, float z) const { return falling_ && falling_->Over(x, z); }

    // The highest top within the truck's reach from `fromY`, if any.
    std::optional<Surface> GroundNear(float x, float z, float below, float above, float fromY) const {
        // Picks the highest top between fromY - below and fromY + above, both ends included.
        // `above` may be negative, which then demands ground at least that far beneath fromY.
        std::optional<Surface> best;
        for (const Surface& s : SurfacesAt(x, z))
            if (s.top >= fromY - below && s.top <= fromY + above && (!best || s.top > best->top)) best = s;
        return best;
    }

    const Volume* lot() const { return lot_ ? &*lot_ : nullptr; }
    bool HasRoad() const { return !road_.empty(); }

private:
    Volume VolumeAt(const Placement& p, const std::string& name) const { return {At(p.position), p.yaw, p.size, name}; }
    static Volume PropVolume(const game::PropData& p, const glm::vec3& centre, const std::string& name) {
        glm::vec3 size = p.place.size;
        // Round props are treated as boxes around them: a cylinder gets a square base of its
        // larger width and a sphere a cube of size.x. The corners reach beyond the real shape, so
        // the check errs towards reporting a collision.
        if (p.shape == game::PropData::Shape::Cylinder) size.x = size.z = std::max(size.x, size.z);
        if (p.shape == game::PropData::Shape::Sphere) size = glm::vec3(size.x);
        return {centre, p.place.yaw, size, name};
    }
    // `d` is a distance along the road's spline, in the same measure as the bridge's `from` and
    // `to`.
    bool OnBridge(float d) const {
        for (const auto& b : level_.bridges)
            if (d >= b.from && d <= b.to) return true;
        return false;
    }

    const LevelData& level_;
    const game::TerrainGround* terrain_;
    const game::ParkingEnvData* parking_;
    std::vector<Volume> fail_;
    std::optional<Volume> falling_;
    std::vector<Volume> solids_;
    std::vector<Volume> ramps_;
    std::optional<Volume> lot_;
    std::vector<CatmullRomSpline::Sample> road_;
};

// Each argument is cast to double, so the format may use only floating-point conversions such as
// %.1f; a %d would be undefined behaviour. Text beyond 199 characters is cut.
template <typename... A>
std::string Fmt(const char* f, A... a) {
    char buf[200];
    std::snprintf(buf, sizeof buf, f, static_cast<double>(a)...);
    return buf;
}
std::string At2(const glm::vec3& p) { return Fmt("(%.0f, %.0f)", p.x, p.z); }

// Runs the checks of one level against its LevelWorld and appends what it finds to a list shared
// with the other levels. The order in Run matters: the start and standing volumes are tested
// alone, then the route built from them is walked and the coins are measured against it. Both
// inputs are held by reference and must outlive the checker.
class LevelChecker {
public:
    LevelChecker(const LevelData& l, const LevelWorld& w, std::vector<ContentProblem>& out) : l_(l), w_(w), out_(out) {}

    void Run() {
        CheckStart();
        std::vector<std::pair<std::string, glm::vec3>> route;
        // The route lists start, checkpoints, onFinish and finish, in the order a truck meets
        // them. The names beside the points are the entries that later reports refer to.
        route.emplace_back("start", l_.mode == 4 ? parkingStart_ : w_.At(l_.start.position));
        for (size_t i = 0; i < l_.checkpoints.size(); ++i) {
            const std::string entry = "checkpoints[" + std::to_string(i) + "]";
            CheckStanding(entry, "checkpoint", w_.Base(l_.checkpoints[i]));
            route.emplace_back(entry, w_.Base(l_.checkpoints[i]));
        }
        CheckStanding("onFinish", "volume that opens the finish", w_.Base(l_.onFinish));
        CheckStanding("finish", "finish", w_.Base(l_.finish));
        route.emplace_back("onFinish", w_.Base(l_.onFinish));
        route.emplace_back("finish", w_.Base(l_.finish));
        // The finish comes to life at "OnFinish": that volume must lie on the way to the finish.
        const glm::vec3 last = route[route.size() - 3].second, on = w_.Base(l_.onFinish), fin = w_.Base(l_.finish);
        auto flat = [](const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); };
        // With 100 m from the last checkpoint to the finish, an onFinish 130 m from that
        // checkpoint is reported by the first test. One lying 2 m behind the checkpoint is 102 m
        // from the finish and is reported by the second, which allows a metre of slack.
        if (flat(last, on) >= flat(last, fin) || flat(on, fin) >= flat(last, fin) + 1.0f)
            Report("onFinish", "lies beyond the finish: a truck reaches the finish before the volume that opens it");
        if (flat(on, fin) > 120.0f) Report("onFinish", Fmt("is %.0f m from the finish; put it just ahead of it", flat(on, fin)));
        CheckFinishOpensLast();
        Walk(route);
        CheckCoins(route);
        if (l_.mode == 3 && !w_.HasRoad()) Report("road", "a spline level needs its road");
    }

    // In mode 4 this must be called before Run: the start comes from the parking environment, and
    // CheckStart and the route would otherwise use the origin.
    void SetParkingStart(const glm::vec3& p, float yaw) {
        parkingStart_ = p;
        parkingYaw_ = yaw;
    }

private:
    void Report(const std::string& entry, const std::string& what) { out_.push_back({l_.file, entry, what}); }

    // A volume that stands on its base point, as the play scene builds it: a metre of it below ground.
    Volume Standing(const Placement& p, const std::string& name) const {
        // For a volume 6 m high the centre is 2 m above the base, so it reaches from 1 m below the
        // base to 5 m above it.
        return {w_.Base(p) + glm::vec3(0.0f, p.size.y * 0.5f - 1.0f, 0.0f), p.yaw, p.size, name};
    }

    // "OnFinish" is switched on together with the last checkpoint. Inside that checkpoint's volume it
    // cannot be entered before every checkpoint is taken; as wide and as high as its gate, no truck
    // takes the last checkpoint and passes it by, which would leave the finish shut.
    void CheckFinishOpensLast() {
        if (l_.checkpoints.empty()) return;
        const std::string last = "checkpoints[" + std::to_string(l_.checkpoints.size() - 1) + "]";
        const Volume gate = Standing(l_.checkpoints.back(), last);
        const Volume on = Standing(l_.onFinish, "onFinish");
        constexpr float kSlack = 0.05f;  // metres: rounding in the files
        bool inside = true;
        for (int k = 0; k < 8 && inside; ++k) {
            // The three low bits of `k` choose the sign on each axis, so 0 to 7 visit all eight
            // corners; 5, for example, gives (+, -, +). Each corner is turned into world space
            // with onFinish's yaw and then into the gate's axes. Both are convex boxes, so if the
            // corners are inside, the whole volume is.
            const glm::vec3 corner(k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f);
            const glm::vec3 l = gate.Local(on.centre + YawQ(on.yaw) * (corner * on.size));
            inside = std::abs(l.x) <= gate.size.x * 0.5f + kSlack && std::abs(l.y) <= gate.size.y * 0.5f + kSlack &&
                     std::abs(l.z) <= gate.size.z * 0.5f + kSlack;
        }
        // The size comparison makes sense only for a volume already inside the gate, hence the
        // `else`. Depth along z is not compared, so onFinish may be thinner than the checkpoint.
        if (!inside)
            Report("onFinish", "opens the finish before every checkpoint is taken: it must sit inside the volume of the last "
                               "checkpoint, " + last + ", which it is switched on with");
        else if (on.size.x < gate.size.x - kSlack || on.size.y < gate.size.y - kSlack)
            Report("onFinish", "is narrower or lower than " + last + ": a truck can take the last checkpoint beside it and "
                               "find the finish shut");
    }

    // Start: the truck's body above ground, clear of every solid and of water.
    void CheckStart() {
        // The parking start is used as it stands, while other starts pass through At and so gain
        // the terrain height in terrain modes.
        const glm::vec3 c = l_.mode == 4 ? parkingStart_ : w_.At(l_.start.position);
        const float yaw = l_.mode == 4 ? parkingYaw_ : l_.start.yaw;
        const std::string entry = l_.mode == 4 ? "the parking start" : "start";
        const glm::quat q = YawQ(yaw);
        // Samples the truck's footprint, 2 m wide and 5 m long: its centre, four corners and the
        // middle of each end, turned by the start's yaw.
        const glm::vec3 corners[] = {{0, 0, 0}, {-1, 0, -2.5f}, {1, 0, -2.5f}, {-1, 0, 2.5f}, {1, 0, 2.5f}, {0, 0, 2.5f}, {0, 0, -2.5f}};
        for (const glm::vec3& k : corners) {
            const glm::vec3 p = c + q * k;
            // A solid blocks the start when it overlaps the band from 0.4 m below the start point
            // to 0.6 m above. Starting at 1.2 over ground at 0, the ground is clear of the band,
            // but a box from 0 to 1 is not. The first hit ends the check, so one bad start gives
            // one report.
            for (const Surface& s : w_.SurfacesAt(p.x, p.z))
                if (s.top > c.y - 0.4f && s.bottom < c.y + 0.6f) {
                    Report(entry, "the truck starts inside " + s.name + Fmt(" at (%.1f, %.1f)", p.x, p.z));
                    return;
                }
            if (const Volume* v = w_.FailAt(p)) {
                Report(entry, "the truck starts in " + v->name);
                return;
            }
        }
        // The negative `above` skips tops inside the body's own band, which the loop has already
        // dealt with, and looks only for ground beneath the truck.
        const auto ground = w_.GroundNear(c.x, c.z, 3.5f, -0.4f, c.y);
        if (!ground) Report(entry, "no ground within 3 m under the truck's start");
        else if (const Volume* v = w_.FailAt(glm::vec3(c.x, ground->top + 0.2f, c.z))) Report(entry, "the truck starts in " + v->name);
    }

    // A volume that stands on the ground: ground under its base, out of solids and water.
    void CheckStanding(const std::string& entry, const char* what, const glm::vec3& base) {
        const auto ground = w_.GroundNear(base.x, base.z, 2.5f, 1.5f, base.y);
        if (!ground) {
            Report(entry, std::string("no ground under the ") + what + " at " + At2(base) + ": a truck cannot reach it");
            return;
        }
        // An obstacle is something too high to climb that also begins less than 1.2 m above the
        // ground. A deck whose underside is 3 m up is therefore ignored, and a checkpoint may
        // stand beneath it.
        for (const Surface& s : w_.SurfacesAt(base.x, base.z))
            if (s.top > ground->top + kMaxStep && s.bottom < ground->top + 1.2f) {
                Report(entry, std::string("the ") + what + " at " + At2(base) + " lies inside " + s.name);
                return;
            }
        // Tested 0.3 m above the ground, so water that is shallower than that does not count.
        if (const Volume* v = w_.FailAt(glm::vec3(base.x, ground->top + 0.3f, base.z)))
            Report(entry, std::string("the ") + what + " at " + At2(base) + " stands in " + v->name);
        // lot() is null outside mode 4, which skips this test for the other modes.
        if (const Volume* lot = w_.lot(); lot && !lot->Over(base.x, base.z))
            Report(entry, std::string("the ") + what + " at " + At2(base) + " lies outside the parking lot");
    }

    // The straight way from each point to the next, as the guide arrow shows it: ground all along
    // (jumps from a ramp that land, and gaps over the falling point, excepted), no wall, no water.
    void Walk(const std::vector<std::pair<std::string, glm::vec3>>& route) {
        for (size_t i = 0; i + 1 < route.size(); ++i) {
            // The way itself and the lines a metre to each side, where the truck's flanks go.
            glm::vec2 side(route[i + 1].second.z - route[i].second.z, route[i].second.x - route[i + 1].second.x);
            // `side` is the horizontal direction turned by a right angle. Two points in the same
            // place have no direction, and normalising a zero vector would give NaN, so a fixed
            // axis is used instead.
            side = glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec2(1, 0);
            const size_t before = out_.size();
            for (const float o : {0.0f, -1.0f, 1.0f}) {
                // The centre line goes first and the flanks follow only while nothing was
                // reported, so a wall across the road is named once and not three times.
                if (out_.size() != before) break;  // one report a stretch
                const glm::vec3 shift(side.x * o, 0.0f, side.y * o);
                WalkLine(route, i, route[i].second + shift, route[i + 1].second + shift, o);
            }
        }
    }

    // Walks one line in steps of at most a metre while keeping the height `y` of the ground under
    // the truck. A sample is handled either as flying after a ramp or as driving, where the truck
    // climbs, drops, meets a wall or runs out of ground. Most faults end the line, since later
    // samples would only repeat them.
    void WalkLine(const std::vector<std::pair<std::string, glm::vec3>>& route, size_t i, const glm::vec3 a, const glm::vec3 b,
                  float offset) {
        const float len = glm::length(glm::vec2(b.x - a.x, b.z - a.z));
        // Rounding up keeps each step within kRouteStep: 10.4 m becomes 11 steps of about 0.95 m.
        // At least one step is taken, so the division by `n` below cannot be by zero.
        const int n = std::max(1, static_cast<int>(std::ceil(len / kRouteStep)));
        float y = a.y;
        // The walk starts from the ground under the point rather than the point itself; without
        // ground in reach it keeps the given height.
        if (auto g = w_.GroundNear(a.x, a.z, 3.0f, 1.5f, a.y)) y = g->top;
        const std::string way = "the straight way from " + route[i].first + " to " + route[i + 1].first +
                                (offset == 0.0f ? std::string() : offset < 0.0f ? " (its left flank)" : " (its right flank)");
        std::string on;        // what the truck stood on at the last sample
        float flown = -1.0f;   // metres in the air after a ramp, or below 0 on the ground
        std::string launch;
        for (int k = 1; k <= n; ++k) {
            // Only x and z of this point are used for the ground. Its interpolated height is
            // ignored, because the real height follows the surfaces through `y`.
            const glm::vec3 p = glm::mix(a, b, static_cast<float>(k) / static_cast<float>(n));
            const auto surfaces = w_.SurfacesAt(p.x, p.z);
            if (flown >= 0.0f) {
                // In the air: it lands on the first ground from a little above to a few metres below.
                std::optional<Surface> land;
                // `y` does not change in the air, so the landing window is measured from the
                // height of the take-off: at most 0.7 m above it and 4 m below. Of several
                // surfaces the highest is where the truck lands.
                for (const Surface& s : surfaces)
                    if (s.top <= y + kMaxStep && s.top >= y - 4.0f && (!land || s.top > land->top)) land = s;
                if (land) {
                    flown = -1.0f;
                    y = land->top;
                    on = land->name;
                    continue;
                }
                flown += kRouteStep;
                // The first sample in the air sets `flown` to 0 and each later one without a
                // landing adds 1, so the report comes when it reaches 17. Looking 3 m below the
                // take-off height finds the water or falling zone that the jump ends in.
                if (flown > kMaxJump) {
                    const Volume* v = w_.FailAt(glm::vec3(p.x, y - 3.0f, p.z));
                    Report(route[i + 1].first, way + ": the jump from " + launch + (v ? " comes down in " + v->name : std::string(" lands nowhere")) +
                                                   " at " + At2(p));
                    break;
                }
                continue;
            }
            std::optional<Surface> next, wall;
            // Sorts the surfaces into ground and obstacles. With `y` at 0, a step 0.5 m high can
            // be climbed and is a candidate for `next`, of which the highest wins. A box from 0 to
            // 1 becomes `wall`. A bridge deck from 5.4 to 6 is neither, so the truck passes
            // beneath it.
            for (const Surface& s : surfaces) {
                if (s.top <= y + kMaxStep) {
                    if (!next || s.top > next->top) next = s;
                } else if (s.bottom < y + 1.2f && (!wall || s.top < wall->top)) {
                    wall = s;
                }
            }
            if ((!next || next->top < y - 3.0f) && !wall) {
                // Off the end of a ramp: a jump. Over the falling point: a gap the truck flies over.
                if (on.compare(0, 6, "ramps[") == 0) {
                    // Reached only when the last surface was named "ramps[...]", the name the
                    // LevelWorld constructor gives. Renaming ramps there would turn every jump
                    // into a report of lost ground.
                    flown = 0.0f;
                    launch = on;
                    continue;
                }
                // `y` and `on` stay as they were at the near edge, so the far side of the gap must
                // be level enough to drive onto from that height.
                if (w_.InFallingZone(p.x, p.z)) continue;
            }
            // A wall wins over ground at the same sample: a prop standing on the road blocks it
            // even though the road goes on underneath.
            if (wall) {
                Report(route[i + 1].first, way + " is blocked by " + wall->name + " at " + At2(p));
                break;
            }
            if (!next) {
                // No ground is left here, so the search looks half a metre below the last height
                // to tell a way into water from one that merely ends.
                const Volume* v = w_.FailAt(glm::vec3(p.x, y - 0.5f, p.z));
                Report(route[i + 1].first, way + (v ? " runs into " + v->name : std::string(" leaves the ground")) + " at " + At2(p));
                break;
            }
            y = next->top;
            on = next->name;
            // Checked after the height is updated, so it tests just above the new ground. Water
            // lower than 0.3 m over the ground can be driven through.
            if (const Volume* v = w_.FailAt(glm::vec3(p.x, y + 0.3f, p.z))) {
                Report(route[i + 1].first, way + " runs through " + v->name + " at " + At2(p));
                break;
            }
        }
    }

    void CheckCoins(const std::vector<std::pair<std::string, glm::vec3>>& route) {
        if (l_.coins.empty()) Report("coins", "the level has no coins");
        auto distToRoute = [&](const glm::vec3& c) {
            float best = std::numeric_limits<float>::max();
            for (size_t i = 0; i + 1 < route.size(); ++i) {
                const glm::vec2 a(route[i].second.x, route[i].second.z), b(route[i + 1].second.x, route[i + 1].second.z);
                const glm::vec2 p(c.x, c.z), ab = b - a;
                // Projects the coin onto the stretch and clamps to its ends. From (0, 0) to (10,
                // 0), a coin at (4, 3) gives t = 0.4 and 3 m; one at (13, 4) gives 1.3, clamped to
                // 1, and 5 m. A stretch of zero length uses its first point, which avoids dividing
                // by zero.
                const float t = glm::dot(ab, ab) > 1e-6f ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
                best = std::min(best, glm::length(p - (a + ab * t)));
            }
            return best;
        };
        for (size_t i = 0; i < l_.coins.size(); ++i) {
            const std::string entry = "coins[" + std::to_string(i) + "]";
            const glm::vec3 c = w_.At(l_.coins[i]);
            if (const float d = distToRoute(c); d > kCoinReach)
                Report(entry, Fmt("lies %.0f m off the line through the checkpoints (at most %.0f)", d, kCoinReach));
            // A coin may sink up to 0.3 m into a surface. Deeper than that and above the bottom it
            // is inside; one hanging under a bridge deck is not.
            for (const Surface& s : w_.SurfacesAt(c.x, c.z))
                if (c.y < s.top - 0.3f && c.y > s.bottom) {
                    Report(entry, "the coin at " + At2(c) + " is inside " + s.name);
                    break;
                }
            if (const Volume* v = w_.FailAt(c)) Report(entry, "the coin at " + At2(c) + " is in " + v->name);
        }
    }

    const LevelData& l_;
    const LevelWorld& w_;
    std::vector<ContentProblem>& out_;
    glm::vec3 parkingStart_{0.0f};
    float parkingYaw_ = 0.0f;
};

// "level_NN.json" → NN, else 0.
int LevelNumberOf(const std::string& name) {
    // The length of 13 is 6 for "level_", 2 digits and 5 for ".json", so "level_07.json" gives 7
    // and "level_7.json" gives 0. "level_00.json" also gives 0 and is thus treated as no level
    // file.
    if (name.size() != 13 || name.compare(0, 6, "level_") != 0 || name.compare(8, 5, ".json") != 0) return 0;
    if (!std::isdigit(static_cast<unsigned char>(name[6])) || !std::isdigit(static_cast<unsigned char>(name[7]))) return 0;
    return (name[6] - '0') * 10 + (name[7] - '0');
}

// "<file>: <entry>: <reason>" from the loaders, split back into its parts.
ContentProblem Split(const std::string& message, const std::string& file) {
    ContentProblem p{file, "", message};
    if (message.compare(0, file.size() + 2, file + ": ") == 0) {
        const std::string rest = message.substr(file.size() + 2);
        const auto colon = rest.find(": ");
        // An entry is a single word before the first colon. "trucks[2]: bad price" has its colon
        // at 9 and its first space at 10, so it is split. "cannot open: denied" has a space at 6,
        // before the colon, so the whole text stays the reason. A message without the file prefix
        // is kept whole as well.
        if (colon != std::string::npos && rest.find(' ') >= colon) {
            p.entry = rest.substr(0, colon);
            p.what = rest.substr(colon + 2);
        } else {
            p.what = rest;
        }
    }
    return p;
}

// Applies the rules that compare trucks with each other first, as they need only the file.
// Measuring comes last and only on request, because it builds and drives each truck. A file that
// fails to load gives its one error and ends the check.
void CheckTrucks(const fs::path& file, bool measure, ContentReport& r) {
    const std::string f = file.string();
    const game::TruckList list = game::LoadTrucks(file);
    if (!list.ok()) {
        r.problems.push_back(Split(list.error, f));
        return;
    }
    r.trucks = list.trucks;
    const auto& t = list.trucks;
    auto report = [&](size_t i, const std::string& key, const std::string& what) {
        r.problems.push_back({f, "trucks[" + std::to_string(i) + "]" + (key.empty() ? "" : "." + key), what});
    };
    // The garage starts by hiding truck 4's model, so it needs five at least.
    if (t.size() < 5) r.problems.push_back({f, "trucks", "the garage needs at least 5 trucks, the file has " + std::to_string(t.size())});
    if (t[0].price != 0 || t[0].requiredAds != 0) report(0, "price", "truck 0 is the free truck: price 0 and 0 ads");
    bool six = false;
    std::set<std::string> names;
    for (size_t i = 0; i < t.size(); ++i) {
        six = six || t[i].wheelCount == 6;
        if (!names.insert(t[i].name).second) report(i, "name", "\"" + t[i].name + "\" is the name of an earlier truck");
        if (i > 0 && t[i].price <= t[i - 1].price) report(i, "price", "prices rise along the list: not above truck " + std::to_string(i - 1) + "'s");
        // Equal ad counts are accepted here, unlike prices, which must strictly rise.
        if (i > 1 && t[i].requiredAds < t[i - 1].requiredAds)
            report(i, "ads", "required ads do not fall along the list: fewer than truck " + std::to_string(i - 1) + "'s");
        if (i > 0 && t[i].requiredAds <= 0) report(i, "ads", "a truck that costs coins needs at least one rewarded ad as the other way to unlock it");
    }
    if (!six) r.problems.push_back({f, "trucks", "no six-wheeler (\"wheels\": 6) in the list"});
    if (!measure) return;
    for (size_t i = 0; i < t.size(); ++i) {
        const TruckFigures fig = MeasureTruck(t[i]);
        // One figure is added per truck in list order, so index `i` means the same truck in both
        // lists, as the comparison below and the printed table require.
        r.figures.push_back(fig);
        for (const std::string& part : fig.missingRigParts) report(i, "rig", "the built truck lacks the rig part " + part);
        const auto& m = t[i].measured;
        if (m.topSpeedKmh <= 0.0f || m.zeroTo100 <= 0.0f) {
            // The message carries the measured values in the form of the file's own entry.
            report(i, "measured", Fmt("missing; measured {\"topSpeed\": %.1f, \"zeroTo100\": %.1f}", fig.topSpeedKmh, fig.zeroTo100));
        } else {
            // The stored figures may differ by up to 1.5 km/h and 0.25 s, so small changes in
            // handling do not force new numbers.
            if (std::abs(m.topSpeedKmh - fig.topSpeedKmh) > 1.5f)
                report(i, "measured.topSpeed", Fmt("stored %.1f km/h, measured %.1f km/h", m.topSpeedKmh, fig.topSpeedKmh));
            if (fig.zeroTo100 < 0.0f) report(i, "measured.zeroTo100", Fmt("stored %.1f s, but the truck never reaches 100 km/h", m.zeroTo100));
            else if (std::abs(m.zeroTo100 - fig.zeroTo100) > 0.25f)
                report(i, "measured.zeroTo100", Fmt("stored %.1f s, measured %.1f s", m.zeroTo100, fig.zeroTo100));
        }
    }
    // A dearer truck is a better one: never slower at the top, never slower off the line.
    for (size_t i = 1; i < t.size() && i < r.figures.size(); ++i) {
        const auto& a = r.figures[i - 1];
        const auto& b = r.figures[i];
        // Half a km/h of tolerance: after a truck that reaches 120.0, one with 119.6 passes and
        // one with 119.4 is reported.
        if (b.topSpeedKmh + 0.5f < a.topSpeedKmh)
            report(i, "handling", Fmt("costs more than the truck before it but tops out lower (%.1f against %.1f km/h)", b.topSpeedKmh, a.topSpeedKmh));
        // Applies only if the cheaper truck reaches 100 km/h at all. The dearer one must then
        // reach it too, at most 0.05 s later.
        if (a.zeroTo100 > 0.0f && (b.zeroTo100 < 0.0f || b.zeroTo100 > a.zeroTo100 + 0.05f))
            report(i, "handling", Fmt("costs more than the truck before it but is slower to 100 km/h (%.1f against %.1f s)", b.zeroTo100, a.zeroTo100));
    }
}

void CheckLevels(const fs::path& dir, ContentReport& r) {
    const fs::path envFile = dir / "environments.json";
    // The environments first: every level stands in one.
    game::LevelSet env = game::LoadLevels(dir);
    // Only an error in the environments file stops here, recognised by the message starting with
    // its path. LoadLevels can also fail on a level; that is passed over, since each level file is
    // loaded singly below and reports its own error.
    if (!env.ok() && env.error.compare(0, envFile.string().size(), envFile.string()) == 0) {
        r.problems.push_back(Split(env.error, envFile.string()));
        return;
    }
    const game::TerrainGround ground = game::MakeTerrainGround(env.terrain);
    for (int mode = 1; mode <= 4; ++mode) {
        const fs::path folder = dir / game::ModeFolder(mode);
        const std::string folderName = folder.string();
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            r.problems.push_back({folderName, "", "the folder is missing; a mode has ten levels"});
            continue;
        }
        // Keyed by level number, so levels are checked in order and the last key is the highest
        // number.
        std::map<int, fs::path> files;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            const int n = LevelNumberOf(name);
            if (n > 0) files[n] = e.path();
            else r.problems.push_back({e.path().string(), "", "not a level file: levels are named level_01.json to level_10.json"});
        }
        for (int n = 1; n <= 10; ++n)
            if (!files.count(n)) {
                char want[32];
                std::snprintf(want, sizeof want, "level_%02d.json", n);
                r.problems.push_back({(folder / want).string(), "", "the file is missing: every mode has levels 01 to 10"});
            }
        // An empty map meets the first condition, so rbegin() is never dereferenced on it. Files
        // 01 to 09 plus 11 make ten, but the highest number gives them away.
        if (files.size() != 10 || files.rbegin()->first > 10)
            r.problems.push_back({folderName, "", "the mode has " + std::to_string(files.size()) + " level files; it needs exactly ten"});
        for (const auto& [n, path] : files) {
            if (n > 10) {
                r.problems.push_back({path.string(), "", "a mode has ten levels; this one would never be played"});
                continue;
            }
            std::string why;
            const LevelData l = game::LoadLevelFile(path, mode, n, &why);
            if (!why.empty()) {
                r.problems.push_back(Split(why, path.string()));
                continue;
            }
            // Counts the levels that could be loaded, whether or not the checks below find
            // problems in them.
            ++r.levels;
            // Only modes 1 and 2 get the terrain; the others take heights in the file as world
            // heights. The level, world and checker are locals declared in this order, so each
            // outlives the one that refers to it.
            const LevelWorld world(l, env.terrain, mode <= 2 ? &ground : nullptr, env.parking);
            LevelChecker check(l, world, r.problems);
            if (mode == 4) check.SetParkingStart(env.parking.start.position, env.parking.start.yaw);
            check.Run();
        }
    }
}

}  // namespace

ContentReport ValidateContent(const fs::path& assets, bool measure) {
    // The two halves are independent: a broken truck file does not keep the levels from being
    // checked.
    ContentReport r;
    CheckTrucks(assets / "trucks.json", measure, r);
    CheckLevels(assets / "levels", r);
    return r;
}

// Always measures the trucks, prints problems first and then the table of figures, and returns 0
// only when no problem was found, else 1.
int RunValidateContent(const Options& opt, std::ostream& out) {
    (void)opt;
    const fs::path assets = game::GameAssetsDir();
    const ContentReport r = ValidateContent(assets, true);
    for (const ContentProblem& p : r.problems) {
        out << p.file << ": ";
        if (!p.entry.empty()) out << p.entry << ": ";
        out << p.what << "\n";
    }
    if (!r.figures.empty()) {
        out << "trucks (measured on flat ground, full throttle from rest):\n";
        // Both sizes bound the loop, so a truck without a figure is never printed.
        for (size_t i = 0; i < r.trucks.size() && i < r.figures.size(); ++i) {
            const auto& t = r.trucks[i];
            const auto& f = r.figures[i];
            char line[200];
            // The string that Fmt returns lives until the end of this statement, so its c_str() is
            // still valid while snprintf reads it.
            std::snprintf(line, sizeof line, "  %zu %-16s %6d coins %2d ads  %d wheels  %5.0f kg  top %5.1f km/h  0-100 %s\n", i,
                          t.name.c_str(), t.price, t.requiredAds, t.wheelCount, static_cast<double>(f.massKg),
                          static_cast<double>(f.topSpeedKmh),
                          f.zeroTo100 < 0.0f ? "never" : Fmt("%.1f s", f.zeroTo100).c_str());
            out << line;
        }
    }
    if (r.problems.empty()) {
        out << "content ok: " << r.trucks.size() << " trucks, " << r.levels << " levels (" << assets.string() << ")\n";
        return 0;
    }
    out << r.problems.size() << (r.problems.size() == 1 ? " problem" : " problems") << " in " << assets.string() << "\n";
    return 1;
}

}  // namespace rb::app
