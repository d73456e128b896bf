/*
 * Finds the game's data folder and turns trucks.json into range-checked TruckData records.
 * LoadTrucks() takes the folder from GameAssetsDir and passes the path to the overload that parses
 * the file and hands the entries of "trucks" one by one to ReadTruck. ReadTruck starts from the
 * defaults in truck_data.h, overwrites what the entry gives, and then checks the values that
 * depend on each other. Nothing is kept between calls, and a std::exception raised while reading
 * ends up as the list's error text.
 */
#include "game/scenes/truck_data.h"

#include <cstdlib>

#include "game/scenes/data_reader.h"

namespace rb::game {

using data::DataError;
using data::Node;

// The override is returned unchecked, so a wrong folder only shows when a file in it is read; an
// empty value counts as unset.
std::filesystem::path GameAssetsDir() {
    namespace fs = std::filesystem;
    if (const char* env = std::getenv("RIDGEBACK_ASSETS"); env && *env) return env;
    // No path is compiled in, so an installed copy works wherever its prefix is (/usr, /usr/local,
    // a package unpacked anywhere). The nearest share/ridgeback above the program is its data:
    // <prefix>/bin/ridgeback finds <prefix>/share/ridgeback, and the build folder carries a
    // share/ridgeback link to the source tree's assets/ for the programs built inside it.
    std::error_code ec;
    // On Linux this link names the running executable itself, so the search depends neither on the
    // working directory nor on how the program was started. If it can't be read, the relative
    // "assets" is used instead, which does depend on the working directory.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return "assets";
    for (fs::path dir = program.parent_path();; dir = dir.parent_path()) {
        const fs::path data = dir / "share" / "ridgeback";
        if (fs::is_regular_file(data / "trucks.json", ec)) return data;
        // The root's parent is the root again, so without this test the loop would never end. It
        // comes after the lookup so that the root is tried too.
        if (dir == dir.root_path() || dir.empty()) break;
    }
    // Not found: name the installed place, so the error says where the data was expected.
    return program.parent_path().parent_path() / "share" / "ridgeback";
}


namespace {

// Each optional figure passes the field's present value as its fallback, which keeps the defaults
// in one place, the header. The wheel count has to be read before the geometry, whose second-axle
// check depends on it.
TruckData ReadTruck(const Node& n) {
    n.Allow({"name", "price", "ads", "wheels", "handling", "engine", "geometry", "rig", "look", "measured"});
    TruckData t;
    t.name = n.String("name");
    if (t.name.empty() || t.name.size() > 40) n.Fail("name", "needs 1 to 40 characters");
    t.price = n.Int("price", 0, 10000000);
    t.requiredAds = n.Int("ads", 0, 100);
    t.wheelCount = n.Int("wheels", 4, 6);
    // The range above lets 5 through. Later code tests only for 6 when it adds the second rear
    // axle.
    if (t.wheelCount == 5) n.Fail("wheels", "a truck has 4 or 6 wheels");

    if (auto h = n.OptionalChild("handling")) {
        h->Allow({"mass", "engineTorque", "topSpeed", "brakeTorque", "steerAngle", "grip", "suspension"});
        auto& d = t.handling;
        d.mass = h->Number("mass", 200.0f, 20000.0f, d.mass);
        d.engineTorque = h->Number("engineTorque", 50.0f, 5000.0f, d.engineTorque);
        d.topSpeedKmh = h->Number("topSpeed", 10.0f, 400.0f, d.topSpeedKmh);
        d.brakeTorque = h->Number("brakeTorque", 100.0f, 100000.0f, d.brakeTorque);
        d.steerAngle = h->Number("steerAngle", 5.0f, 60.0f, d.steerAngle);
        d.grip = h->Number("grip", 0.1f, 5.0f, d.grip);
        if (auto s = h->OptionalChild("suspension")) {
            s->Allow({"distance", "spring", "damper"});
            // LayoutOf weighs distance and spring against the mass to find where the wheels hang
            // at rest. The defaults give 1500 × 9.81 / (4 × 40000), about 0.09 m of squeeze out of
            // 0.3 m of travel, so the wheels rest about 0.21 m below their anchors.
            d.suspensionDistance = s->Number("distance", 0.02f, 2.0f, d.suspensionDistance);
            d.suspensionSpring = s->Number("spring", 100.0f, 1000000.0f, d.suspensionSpring);
            d.suspensionDamper = s->Number("damper", 0.0f, 200000.0f, d.suspensionDamper);
        }
    }
    if (auto e = n.OptionalChild("engine")) {
        e->Allow({"cylinders", "idleRpm", "redlineRpm", "exhaust", "roughness", "intake", "knock"});
        auto& d = t.engine;
        d.cylinders = e->Int("cylinders", 1, 16, d.cylinders);
        d.idleRpm = e->Number("idleRpm", 400.0f, 2000.0f, d.idleRpm);
        d.redlineRpm = e->Number("redlineRpm", 2000.0f, 12000.0f, d.redlineRpm);
        // The gearbox shifts up well below the red line and down above idle: it needs the room.
        if (d.redlineRpm < 2.5f * d.idleRpm) e->Fail("redlineRpm", "must be at least 2.5 times idleRpm");
        d.exhaustHz = e->Number("exhaust", 40.0f, 1000.0f, d.exhaustHz);
        d.roughness = e->Number("roughness", 0.0f, 1.0f, d.roughness);
        d.intake = e->Number("intake", 0.0f, 1.0f, d.intake);
        d.knock = e->Number("knock", 0.0f, 1.0f, d.knock);
    }
    if (auto g = n.OptionalChild("geometry")) {
        g->Allow({"track", "frontAxle", "rearAxle", "secondRearAxle", "wheelHeight", "body"});
        auto& d = t.geometry;
        d.track = g->Number("track", 0.5f, 5.0f, d.track);
        d.frontAxle = g->Number("frontAxle", -10.0f, 10.0f, d.frontAxle);
        d.rearAxle = g->Number("rearAxle", -10.0f, 10.0f, d.rearAxle);
        d.secondRearAxle = g->Number("secondRearAxle", -10.0f, 10.0f, d.secondRearAxle);
        d.wheelHeight = g->Number("wheelHeight", -3.0f, 3.0f, d.wheelHeight);
        d.body = g->Vec3("body", d.body);
        for (int i = 0; i < 3; ++i)
            if (d.body[i] < 0.2f || d.body[i] > 20.0f) g->Fail("body", "each size goes from 0.2 to 20");
        // +z is forward, so the larger z is ahead. A file that moves only one axle is compared
        // with the other's default: frontAxle -1.4 alone fails against -1.35.
        if (d.frontAxle <= d.rearAxle) g->Fail("frontAxle", "the front axle must lie ahead of the rear axle");
        // LayoutOf takes the last axle as the rearmost when it places the body's tail, so this
        // order must hold. Four-wheelers skip the check because their second rear axle goes
        // unused.
        if (t.wheelCount == 6 && d.secondRearAxle >= d.rearAxle)
            g->Fail("secondRearAxle", "the second rear axle must lie behind the rear axle");
    }
    if (auto r = n.OptionalChild("rig")) {
        r->Allow({"wheelsRadius", "wheelsWidth", "suspensionWidth", "frontAxleOffset", "rearAxlesOffset",
                  "rearRearAxlesOffset", "centerHeight", "absorbersOffset", "steeringSpeed", "steeringAngleMultiplier"});
        auto& d = t.rig;
        // A scale, not metres: at 0.4 m per unit the range gives wheels of 0.2 to 1.2 m radius.
        d.wheelsRadius = r->Number("wheelsRadius", 0.5f, 3.0f, d.wheelsRadius);
        d.wheelsWidth = r->Number("wheelsWidth", 0.5f, 3.0f, d.wheelsWidth);
        d.suspensionWidth = r->Number("suspensionWidth", 0.0f, 1.0f, d.suspensionWidth);
        d.frontAxleOffset = r->Number("frontAxleOffset", -1.0f, 1.0f, d.frontAxleOffset);
        d.rearAxlesOffset = r->Number("rearAxlesOffset", -1.0f, 1.0f, d.rearAxlesOffset);
        d.rearRearAxlesOffset = r->Number("rearRearAxlesOffset", -1.0f, 1.0f, d.rearRearAxlesOffset);
        d.centerHeight = r->Number("centerHeight", -1.0f, 1.0f, d.centerHeight);
        d.absorbersOffset = r->Number("absorbersOffset", 0.0f, 1.0f, d.absorbersOffset);
        d.steeringSpeed = r->Number("steeringSpeed", 1.0f, 1000.0f, d.steeringSpeed);
        d.steeringAngleMultiplier = r->Number("steeringAngleMultiplier", -20.0f, 20.0f, d.steeringAngleMultiplier);
    }
    if (auto l = n.OptionalChild("look")) {
        l->Allow({"body", "cab", "trim", "rim", "stripe", "extras", "shape"});
        t.look.body = data::ReadColor(*l, "body", t.look.body);
        t.look.cab = data::ReadColor(*l, "cab", t.look.cab);
        t.look.trim = data::ReadColor(*l, "trim", t.look.trim);
        t.look.rim = data::ReadColor(*l, "rim", t.look.rim);
        // The key's presence turns the stripe on, not its colour, so a stripe in the default white
        // is still drawn.
        t.look.hasStripe = l->Has("stripe");
        t.look.stripe = data::ReadColor(*l, "stripe", t.look.stripe);
        if (auto sh = l->OptionalChild("shape")) {
            sh->Allow({"bonnet", "cab", "roof", "rake", "round", "flares", "spokes", "lugs"});
            auto& d = t.look.shape;
            d.bonnet = sh->Number("bonnet", 0.1f, 0.45f, d.bonnet);
            // Both are shares of the same length and the bed gets the rest. Each range alone would
            // allow 0.45 + 0.5 = 0.95; the defaults take 0.57 and leave 0.43.
            d.cab = sh->Number("cab", 0.15f, 0.5f, d.cab);
            if (d.bonnet + d.cab > 0.8f) sh->Fail("cab", "bonnet and cab together leave less than a fifth of the body for the bed");
            d.roof = sh->Number("roof", 0.3f, 1.5f, d.roof);
            d.rake = sh->Number("rake", 0.0f, 60.0f, d.rake);
            d.round = sh->Number("round", 0.0f, 0.2f, d.round);
            d.flares = sh->Bool("flares", d.flares);
            d.spokes = sh->Int("spokes", 3, 12, d.spokes);
            d.lugs = sh->Int("lugs", 6, 24, d.lugs);
        }
        t.look.extras = l->StringList("extras", false);
        // AddTruckExtras passes over names it doesn't know, so a misspelt one has to be caught
        // here. A new extra needs adding to this test, to the message and to that function.
        for (const std::string& e : t.look.extras)
            if (e != "rollBar" && e != "lightBar" && e != "snorkel" && e != "bedRack" && e != "spareWheel" && e != "bullBar")
                l->Fail("extras", "\"" + e + "\" is not an extra (rollBar, lightBar, snorkel, bedRack, spareWheel, bullBar)");
    }
    if (auto m = n.OptionalChild("measured")) {
        m->Allow({"topSpeed", "zeroTo100"});
        t.measured.topSpeedKmh = m->Number("topSpeed", 0.0f, 400.0f, 0.0f);
        t.measured.zeroTo100 = m->Number("zeroTo100", 0.0f, 120.0f, 0.0f);
    }
    return t;
}

}  // namespace

TruckList LoadTrucks() { return LoadTrucks(GameAssetsDir() / "trucks.json"); }

TruckList LoadTrucks(const std::filesystem::path& file) {
    TruckList out;
    try {
        const nlohmann::json j = data::ReadJsonFile(file);
        Node root(j, "");
        root.Allow({"trucks"});
        for (const Node& n : root.Array("trucks")) out.trucks.push_back(ReadTruck(n));
        if (out.trucks.empty()) root.Fail("trucks", "the list is empty; the game needs at least one truck");
        if (out.trucks.size() > 64) root.Fail("trucks", "more than 64 trucks");
    } catch (const std::exception& e) {
        // Entries before the bad one are already in the list: a fault in the third truck drops the
        // first two as well, so callers never see a partial list with shifted indices.
        out.trucks.clear();
        out.error = file.string() + ": " + e.what();
    }
    return out;
}

}  // namespace rb::game
