/*
 * Turns a folder of JSON files into a `LevelSet` and works out the terrain's heights from the data
 * read. `ReadLevels` takes the environments first, then checks the numbering of a mode's files
 * before reading them; the readers throw on a bad entry, and the file-level functions turn that
 * into an error text and stop at the first one. Heights are built in layers: seeded bumps and
 * hills make the banks, and rivers are cut out of them. `HeightAt` does this for one point and
 * `Grid` for a whole lattice, so a change to the sums in one must be made in the other too.
 */
#include "game/scenes/level_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include "game/scenes/data_reader.h"
#include "game/scenes/truck_data.h"

namespace rb::game {

using data::DataError;
using data::Node;

// Serves both as the folder's name and as the start of a level's default name. Mode 1 has no case
// of its own: it gets "tracks" by the default, as does a number outside the modes.
const char* ModeFolder(int mode) {
    switch (mode) {
        case 2: return "stunt";
        case 3: return "spline";
        case 4: return "parking";
        default: return "tracks";
    }
}

namespace {

// Smooth seeded bumps: value noise on a 16 m lattice, cosine-blended, so the terrain is the same on
// every run and every machine (no library random numbers).
float LatticeValue(int seed, int x, int z) {
    // The arithmetic is unsigned on purpose: it wraps on overflow by definition, and negative cell
    // numbers convert to the same bits on every machine.
    uint32_t h = static_cast<uint32_t>(seed) * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^
                 static_cast<uint32_t>(z) * 0xC2B2AE3Du;
    // The shifts and multiplications mix the bits, so that neighbouring lattice points do not get
    // related values.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Maps the low 16 bits onto -1 to 1: 0 gives -1 and 65535 gives 1.
    return static_cast<float>(h & 0xFFFFu) / 65535.0f * 2.0f - 1.0f;
}

// Where a coordinate falls on the bump lattice: the cell and the blended fraction across it.
struct LatticeStep {
    int cell;
    float blend;
};
// `floor` rather than a plain cast keeps the cells even across zero: v = -4 is -0.25 cells, so
// cell -1 with fraction 0.75 and blend about 0.85. A cast would give cell 0 on both sides of the
// origin. The cosine flattens the blend at both ends, so slopes meet without a crease at cell
// borders.
LatticeStep OnLattice(float v) {
    constexpr float kCell = 16.0f;
    const float g = v / kCell;
    const int i = static_cast<int>(std::floor(g));
    return {i, (1.0f - std::cos((g - static_cast<float>(i)) * 3.14159265f)) * 0.5f};
}

// Blends the cell's four corner values, first along x on its two edges (a to b, c to d), then
// along z between them. The result stays within -1 to 1, and neighbouring cells join up because
// they share corners.
float Bumps(int seed, LatticeStep x, LatticeStep z) {
    const int ix = x.cell, iz = z.cell;
    const float fx = x.blend, fz = z.blend;
    const float a = LatticeValue(seed, ix, iz), b = LatticeValue(seed, ix + 1, iz);
    const float c = LatticeValue(seed, ix, iz + 1), d = LatticeValue(seed, ix + 1, iz + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

// Reads a position, a yaw in degrees and a size. With `allowSize` false a "size" key is refused as
// unknown and `defaultSize` is used as it stands.
Placement ReadPlacement(const Node& n, glm::vec3 defaultSize, bool allowSize = true) {
    if (allowSize) n.Allow({"position", "yaw", "size"});
    else n.Allow({"position", "yaw"});
    Placement p;
    p.position = n.Vec3("position");
    p.yaw = n.Number("yaw", -360.0f, 360.0f, 0.0f);
    p.size = allowSize ? n.Vec3("size", defaultSize) : defaultSize;
    // Zero and negative sizes are refused; exactly 2000 passes. The default goes through the same
    // test.
    for (int i = 0; i < 3; ++i)
        if (p.size[i] <= 0.0f || p.size[i] > 2000.0f) n.Fail("size", "each size must be above 0 and at most 2000");
    return p;
}

// Keeps the file's order, so an entry's index in the result is its index in the file. The first
// bad entry throws and the list is dropped.
std::vector<Placement> ReadPlacements(const Node& n, const char* key, glm::vec3 defaultSize, bool required = false) {
    std::vector<Placement> out;
    for (const Node& e : n.Array(key, required)) out.push_back(ReadPlacement(e, defaultSize));
    return out;
}

// Reads one prop; without a "shape" it is a box, and without a "size" it is one metre each way.
PropData ReadProp(const Node& n) {
    n.Allow({"shape", "position", "yaw", "size", "color", "solid"});
    PropData p;
    const std::string shape = n.String("shape", "box");
    if (shape == "box") p.shape = PropData::Shape::Box;
    else if (shape == "cylinder") p.shape = PropData::Shape::Cylinder;
    else if (shape == "sphere") p.shape = PropData::Shape::Sphere;
    else n.Fail("shape", "\"" + shape + "\" is not a shape (box, cylinder, sphere)");
    p.place.position = n.Vec3("position");
    p.place.yaw = n.Number("yaw", -360.0f, 360.0f, 0.0f);
    p.place.size = n.Vec3("size", glm::vec3(1.0f));
    for (int i = 0; i < 3; ++i)
        if (p.place.size[i] <= 0.0f || p.place.size[i] > 2000.0f) n.Fail("size", "each size must be above 0 and at most 2000");
    // The colour `PropData` starts with is passed as the fallback, so the default lives in the
    // struct and not here.
    p.color = data::ReadColor(n, "color", p.color);
    p.solid = n.Bool("solid", true);
    return p;
}

// Sizes for entries that give none. `onFinish` takes the checkpoint size too.
constexpr glm::vec3 kCheckpointSize{14.0f, 6.0f, 3.0f};
constexpr glm::vec3 kFinishSize{14.0f, 6.0f, 3.0f};
constexpr glm::vec3 kWaterSize{10.0f, 2.0f, 10.0f};

// Reads one level object and checks it as it goes. A failed check throws out of the function, so a
// half-read level is not returned. Fields whose optional key is absent keep what `LevelData`
// starts with, or a fallback given here.
LevelData ReadLevel(const Node& n, int mode, int number) {
    n.Allow({"name", "start", "checkpoints", "coins", "water", "finish", "onFinish", "ramps", "props", "road",
             "hurdles", "fallingPoint", "ground", "onTerrain", "sea", "mud", "rings", "medals"});
    LevelData l;
    l.mode = mode;
    l.number = number;
    // For mode 2 and number 3 the default name is "stunt 3".
    l.name = n.String("name", std::string(ModeFolder(mode)) + " " + std::to_string(number));
    // Parking levels share the start that `ReadParking` reads, so one of their own is an error;
    // the other modes must give it.
    if (mode == 4) {
        if (n.Has("start")) n.Fail("start", "parking levels start at the parking environment's start point");
    } else {
        l.start = ReadPlacement(n.Child("start"), glm::vec3(1.0f), false);
    }
    if (auto m = n.OptionalChild("medals")) {
        m->Allow({"gold", "silver", "bronze"});
        constexpr int kHour = 3600 * 1000;
        // Times are whole milliseconds, from 1 to 3,600,000, and once "medals" is there all three
        // are needed. Equal times pass the checks below; a silver time under gold or a bronze time
        // under silver does not.
        l.medalMs = {m->Int("gold", 1, kHour), m->Int("silver", 1, kHour), m->Int("bronze", 1, kHour)};
        if (l.medalMs[1] < l.medalMs[0]) m->Fail("silver", "faster than gold");
        if (l.medalMs[2] < l.medalMs[1]) m->Fail("bronze", "faster than silver");
    }
    l.checkpoints = ReadPlacements(n, "checkpoints", kCheckpointSize, true);
    if (l.checkpoints.empty()) n.Fail("checkpoints", "a level needs at least one checkpoint");
    if (l.checkpoints.size() > 100) n.Fail("checkpoints", "more than 100 checkpoints");
    l.coins = n.Vec3List("coins", false);
    if (l.coins.size() > 500) n.Fail("coins", "more than 500 coins");
    l.water = ReadPlacements(n, "water", kWaterSize);
    l.finish = ReadPlacement(n.Child("finish"), kFinishSize);
    l.onFinish = ReadPlacement(n.Child("onFinish"), kCheckpointSize);
    l.ramps = ReadPlacements(n, "ramps", glm::vec3(8.0f, 2.0f, 12.0f));
    for (const Node& p : n.Array("props", false)) l.props.push_back(ReadProp(p));
    if (auto road = n.OptionalChild("road")) {
        road->Allow({"points", "width", "bank", "bridges"});
        l.roadPoints = road->Vec3List("points");
        if (l.roadPoints.size() < 2) road->Fail("points", "a road needs at least two points");
        l.roadWidth = road->Number("width", 3.0f, 60.0f, l.roadWidth);
        l.roadBank = road->Number("bank", 0.0f, 200.0f, l.roadBank);
        // Below the smallest allowed "from", so a first bridge starting at 0 passes. After a
        // bridge from 10 to 20 the next may start at exactly 20, but not at 19.
        float last = -1.0f;
        for (const Node& b : road->Array("bridges", false)) {
            b.Allow({"from", "to", "railings"});
            BridgeData d;
            d.from = b.Number("from", 0.0f, 100000.0f);
            d.to = b.Number("to", 0.0f, 100000.0f);
            d.railings = b.Bool("railings", true);
            if (d.to <= d.from) b.Fail("to", "a bridge ends after it starts");
            if (d.from < last) b.Fail("from", "bridges go in the road's order and do not overlap");
            last = d.to;
            l.bridges.push_back(d);
        }
    } else if (mode == 3) {
        n.Fail("road", "a spline level needs its road");
    }
    for (const Node& h : n.Array("hurdles", false)) {
        h.Allow({"position", "templates"});
        HurdleDropperData d;
        d.position = h.Vec3("position");
        d.templates = h.StringList("templates");
        if (d.templates.empty()) h.Fail("templates", "a hurdle dropper needs at least one template");
        // Checked by name here, so a misspelt template stops the load with the entry's path in the
        // message.
        for (const auto& t : d.templates)
            if (t != "crate" && t != "barrel" && t != "rock" && t != "log")
                h.Fail("templates", "\"" + t + "\" is not a hurdle (crate, barrel, rock, log)");
        l.hurdles.push_back(std::move(d));
    }
    // Its fields are read one by one because `ReadPlacement` would refuse the extra "enabled" key.
    // Mud below does the same for "drag".
    if (auto f = n.OptionalChild("fallingPoint")) {
        f->Allow({"position", "yaw", "size", "enabled"});
        FallingPointData d;
        d.place.position = f->Vec3("position");
        d.place.yaw = f->Number("yaw", -360.0f, 360.0f, 0.0f);
        d.place.size = f->Vec3("size", glm::vec3(10.0f, 2.0f, 10.0f));
        for (int i = 0; i < 3; ++i)
            if (d.place.size[i] <= 0.0f || d.place.size[i] > 2000.0f) f->Fail("size", "each size must be above 0 and at most 2000");
        // Off unless the file turns it on.
        d.enabled = f->Bool("enabled", false);
        l.fallingPoint = d;
    }
    for (const Node& m : n.Array("mud", false)) {
        m.Allow({"position", "yaw", "size", "drag"});
        MudData d;
        d.place.position = m.Vec3("position");
        d.place.yaw = m.Number("yaw", -360.0f, 360.0f, 0.0f);
        d.place.size = m.Vec3("size", glm::vec3(12.0f, 2.0f, 12.0f));
        for (int i = 0; i < 3; ++i)
            if (d.place.size[i] <= 0.0f || d.place.size[i] > 2000.0f) m.Fail("size", "each size must be above 0 and at most 2000");
        d.drag = m.Number("drag", 0.0f, 5.0f, d.drag);
        l.mud.push_back(d);
    }
    for (const Node& r : n.Array("rings", false)) {
        r.Allow({"position", "yaw", "radius", "spin"});
        RingData d;
        d.position = r.Vec3("position");
        d.yaw = r.Number("yaw", -360.0f, 360.0f, 0.0f);
        d.radius = r.Number("radius", 1.0f, 50.0f, d.radius);
        d.spin = r.Number("spin", -720.0f, 720.0f, 0.0f);
        l.rings.push_back(d);
    }
    if (auto g = n.OptionalChild("ground")) l.ground = ReadPlacement(*g, glm::vec3(40.0f, 1.0f, 40.0f));
    l.onTerrain = n.Bool("onTerrain", true);
    if (auto s = n.OptionalChild("sea")) l.sea = ReadPlacement(*s, glm::vec3(400.0f, 4.0f, 400.0f));
    return l;
}

// Reads the terrain's shape: its area, the bumps, hills, standing water and rivers. Points on the
// ground are written as [x, y, z] in the file but kept as two numbers, so `.y` of a hill's or
// river's point is world z.
TerrainEnvData ReadTerrain(const Node& n) {
    n.Allow({"origin", "size", "samples", "hills", "roughness", "seed", "water", "rivers"});
    TerrainEnvData t;
    t.origin = n.Vec3("origin", t.origin);
    // The default is put into the file's [x, 0, z] form so that one check covers both cases; the
    // middle number is ignored.
    const glm::vec3 size = n.Vec3("size", glm::vec3(t.size.x, 0.0f, t.size.y));
    if (size.x < 10.0f || size.z < 10.0f || size.x > 5000.0f || size.z > 5000.0f)
        n.Fail("size", "the terrain's sides go from 10 to 5000 metres ([x, 0, z])");
    t.size = {size.x, size.z};
    t.samples = n.Int("samples", 2, 1025, t.samples);
    t.roughness = n.Number("roughness", 0.0f, 50.0f, t.roughness);
    t.seed = n.Int("seed", 0, 1 << 30, t.seed);
    for (const Node& h : n.Array("hills", false)) {
        h.Allow({"at", "radius", "height"});
        HillData d;
        const glm::vec3 at = h.Vec3("at");
        d.at = {at.x, at.z};
        // The radius is at least 1, which `BanksAt` and `Grid` rely on when they divide by its
        // square.
        d.radius = h.Number("radius", 1.0f, 5000.0f);
        d.height = h.Number("height", -200.0f, 200.0f);
        t.hills.push_back(d);
    }
    t.water = ReadPlacements(n, "water", kWaterSize);
    for (const Node& r : n.Array("rivers", false)) {
        r.Allow({"points", "width", "depth"});
        RiverData d;
        for (const glm::vec3& p : r.Vec3List("points")) d.points.emplace_back(p.x, p.z);
        if (d.points.size() < 2) r.Fail("points", "a river needs at least two points");
        d.width = r.Number("width", 2.0f, 200.0f, d.width);
        // `RiverWater` puts the surface a metre below the bank, so the least depth of 1.5 still
        // leaves about half a metre of water on the centre line.
        d.depth = r.Number("depth", 1.5f, 50.0f, d.depth);
        t.rivers.push_back(std::move(d));
    }
    return t;
}

// Reads the lot that parking levels are played on. Its "start" is required, as those levels may
// not bring their own.
ParkingEnvData ReadParking(const Node& n) {
    n.Allow({"center", "size", "start", "props"});
    ParkingEnvData p;
    p.center = n.Vec3("center", p.center);
    const glm::vec3 size = n.Vec3("size", glm::vec3(p.size.x, 0.0f, p.size.y));
    if (size.x < 10.0f || size.z < 10.0f || size.x > 5000.0f || size.z > 5000.0f)
        n.Fail("size", "the lot's sides go from 10 to 5000 metres ([x, 0, z])");
    p.size = {size.x, size.z};
    p.start = ReadPlacement(n.Child("start"), glm::vec3(1.0f), false);
    for (const Node& e : n.Array("props", false)) p.props.push_back(ReadProp(e));
    return p;
}

}  // namespace

namespace {
// Past some ten radii a hill's share is below the smallest normal float, and adding it leaves the
// height as it is: its exponential (most of a terrain's build) is not worked out.
constexpr float kNoShare = -87.5f;
}  // namespace

// The ground's height before rivers are cut. A hill adds its full height at its centre and falls
// off as a bell curve: one of height 20 and radius 50 adds 20 / e, about 7.4, at 50 metres out.
float TerrainEnvData::BanksAt(float worldX, float worldZ) const {
    float h = origin.y + roughness * Bumps(seed, OnLattice(worldX), OnLattice(worldZ));
    for (const HillData& hill : hills) {
        const float dx = worldX - hill.at.x, dz = worldZ - hill.at.y;
        const float e = -(dx * dx + dz * dz) / (hill.radius * hill.radius);
        if (e > kNoShare) h += hill.height * std::exp(e);
    }
    return h;
}

namespace {
// The channel's profile: full depth on the centre line, smoothly up to the banks at 1.55 half-widths,
// so the water (a metre down) is about `width` wide.
float Reach(const RiverData& r) { return r.width * 0.5f * 1.55f; }

// Whether stretch i of the river (its box grown by the reach) may hold p along z, and along x:
// a stretch that misses p is at least a reach away from it.
bool StretchSpansZ(const RiverData& r, size_t i, float z) {
    // A river 10 wide has a reach of 7.75, so the box grows by that much on both sides. The
    // points' y is world z.
    const float reach = Reach(r);
    return z >= std::min(r.points[i].y, r.points[i + 1].y) - reach && z <= std::max(r.points[i].y, r.points[i + 1].y) + reach;
}
bool StretchSpansX(const RiverData& r, size_t i, float x) {
    const float reach = Reach(r);
    return x >= std::min(r.points[i].x, r.points[i + 1].x) - reach && x <= std::max(r.points[i].x, r.points[i + 1].x) + reach;
}

// The channel's depth at p, over the stretches `near` (those that may lie within a reach of p).
template <class Stretches>
float CarveNear(const RiverData& r, const glm::vec2& p, const Stretches& near) {
    const float reach = Reach(r);
    float best = std::numeric_limits<float>::max();
    for (const size_t i : near) {
        // Skipping by the box cannot change the result: a stretch that fails it is at least a
        // reach away, and such a distance gives no depth below.
        if (!StretchSpansX(r, i, p.x) || !StretchSpansZ(r, i, p.y)) continue;
        const glm::vec2 a = r.points[i], ab = r.points[i + 1] - a;
        const float len2 = glm::dot(ab, ab);
        // The nearest place along the stretch, held between its ends at 0 and 1. Two points that
        // coincide would divide by zero, so the stretch then counts as the single point a.
        const float t = len2 > 1e-6f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::length(p - (a + ab * t)));
    }
    // Also taken when no stretch was near, as `best` is then still the largest float.
    if (best >= reach) return 0.0f;
    const float t = best / reach;
    // Squaring 1 - t² makes the slope level both on the centre line and at the edge. A river 4
    // deep is 4 * 0.75 * 0.75 = 2.25 deep at half the reach.
    return r.depth * (1.0f - t * t) * (1.0f - t * t);
}

// Every stretch of a river, as a range of indices.
struct AllStretches {
    // Holds a count of stretches, not of points. It lets `CarveNear` walk a whole river without a
    // list being built, while `Grid` passes it a real list.
    size_t n;
    struct It {
        size_t i;
        size_t operator*() const { return i; }
        It& operator++() {
            ++i;
            return *this;
        }
        bool operator!=(const It& o) const { return i != o.i; }
    };
    It begin() const { return {0}; }
    It end() const { return {n}; }
};

float Carve(const RiverData& r, const glm::vec2& p) {
    // The size is unsigned, so subtracting 1 from an empty list would wrap to a huge count; under
    // two points there are no stretches.
    return CarveNear(r, p, AllStretches{r.points.size() < 2 ? 0 : r.points.size() - 1});
}
}  // namespace

// Where rivers meet, the deepest cut counts and not the sum: channels of 3 and 5 leave the ground
// 5 lower.
float TerrainEnvData::HeightAt(float worldX, float worldZ) const {
    float h = BanksAt(worldX, worldZ);
    float carve = 0.0f;
    for (const RiverData& r : rivers) carve = std::max(carve, Carve(r, glm::vec2(worldX, worldZ)));
    return h - carve;
}

// Returns the heights row by row, starting at the terrain's origin: with 5 columns, the sample at
// x 3 and z 2 is number 13. `cell.y` is the step along z. A count of zero or less gives an empty
// list.
std::vector<float> TerrainEnvData::Grid(int columns, int rows, glm::vec2 cell) const {
    // HeightAt at every sample, in one pass: what depends on a column or a row alone (its place on
    // the bump lattice, its distance to each hill) is worked out once for it, with the very same
    // operations, so every height is the one HeightAt gives there, to the bit.
    std::vector<float> out(static_cast<size_t>(std::max(columns, 0)) * static_cast<size_t>(std::max(rows, 0)));
    std::vector<float> xs(static_cast<size_t>(std::max(columns, 0)));
    std::vector<LatticeStep> onX(xs.size());
    std::vector<float> dx2(xs.size() * hills.size());
    for (int x = 0; x < columns; ++x) {
        const float wx = origin.x + static_cast<float>(x) * cell.x;
        xs[static_cast<size_t>(x)] = wx;
        onX[static_cast<size_t>(x)] = OnLattice(wx);
        for (size_t k = 0; k < hills.size(); ++k) {
            const float dx = wx - hills[k].at.x;
            // One flat table with a column's hills side by side, which the inner loop reads with
            // the same index sum.
            dx2[static_cast<size_t>(x) * hills.size() + k] = dx * dx;
        }
    }
    std::vector<float> r2(hills.size());
    for (size_t k = 0; k < hills.size(); ++k) r2[k] = hills[k].radius * hills[k].radius;
    // The work lists are made inside the call, so calls running side by side share nothing but
    // tables they read, and they write to different rows of `out`.
    auto fillRows = [&](int fromRow, int toRow) {
        std::vector<float> dz2(hills.size());
        std::vector<size_t> rowHills;                                  // the hills that reach this row at all
        std::vector<std::vector<size_t>> rowStretches(rivers.size());  // each river's stretches near it
        for (int z = fromRow; z < toRow; ++z) {
            const float wz = origin.z + static_cast<float>(z) * cell.y;
            const LatticeStep onZ = OnLattice(wz);
            // Filled in the hills' own order. Float sums depend on their order, so another one
            // could break the exact match with `HeightAt`.
            rowHills.clear();
            for (size_t k = 0; k < hills.size(); ++k) {
                const float dz = wz - hills[k].at.y;
                dz2[k] = dz * dz;
                // The exponent only falls further with the distance along x.
                if (-dz2[k] / r2[k] > kNoShare) rowHills.push_back(k);
            }
            for (size_t ri = 0; ri < rivers.size(); ++ri) {
                rowStretches[ri].clear();
                for (size_t i = 0; i + 1 < rivers[ri].points.size(); ++i)
                    if (StretchSpansZ(rivers[ri], i, wz)) rowStretches[ri].push_back(i);
            }
            for (int x = 0; x < columns; ++x) {
                const size_t xi = static_cast<size_t>(x);
                float h = origin.y + roughness * Bumps(seed, onX[xi], onZ);
                for (const size_t k : rowHills) {
                    const float e = -(dx2[xi * hills.size() + k] + dz2[k]) / r2[k];
                    if (e > kNoShare) h += hills[k].height * std::exp(e);
                }
                float carve = 0.0f;
                for (size_t ri = 0; ri < rivers.size(); ++ri)
                    if (!rowStretches[ri].empty())
                        carve = std::max(carve, CarveNear(rivers[ri], glm::vec2(xs[xi], wz), rowStretches[ri]));
                out[static_cast<size_t>(z) * static_cast<size_t>(columns) + xi] = h - carve;
            }
        }
    };
    // Every row is its own: a level's terrain (a quarter of a million samples, some eight
    // milliseconds before the first frame) is shared among a few threads, with the same heights.
    const size_t samples = out.size();
    // Small grids stay on this thread. The core count may be reported as 0, which is raised to 1
    // and gives no helpers; 8 cores give 3, the most used.
    const int helpers = samples < 32768 ? 0 : static_cast<int>(std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1));
    std::vector<std::thread> threads;
    // Rounded up so that no row is left over: 513 rows among 4 give shares of 129, the last one
    // cut to 126.
    const int share = (rows + helpers) / (helpers + 1);
    for (int t = 1; t <= helpers; ++t) {
        const int from = std::min(rows, t * share), to = std::min(rows, (t + 1) * share);
        // With few rows the rounding up can use them all before the last helper, which then has
        // nothing to do.
        if (from >= to) continue;
        try {
            // The thread gets its own copy of the lambda, but what that captured still refers to
            // this function's variables.
            threads.emplace_back(fillRows, from, to);
        } catch (const std::system_error&) {
            fillRows(from, to);  // no thread to be had: the rows are worked out here, the same
        }
    }
    // This thread takes the first share itself, after the others have been started.
    fillRows(0, std::min(rows, share));
    // Must come before the return: the threads still use the local tables and `out`, and
    // destroying a thread that was not joined ends the program.
    for (std::thread& t : threads) t.join();
    return out;
}

// Gives one box of water per stretch, turned along it. A river with fewer than two points gives
// none.
std::vector<Placement> TerrainEnvData::RiverWater() const {
    std::vector<Placement> out;
    for (const RiverData& r : rivers)
        for (size_t i = 0; i + 1 < r.points.size(); ++i) {
            const glm::vec2 a = r.points[i], b = r.points[i + 1];
            const glm::vec2 mid = (a + b) * 0.5f;
            // The sideways direction below is divided by this length; points that coincide have no
            // direction, so the x axis stands in.
            const float len = glm::length(b - a);
            // The surface a metre below the lower bank of the stretch's middle.
            const glm::vec2 side = len > 1e-4f ? glm::vec2(b.y - a.y, a.x - b.x) / len : glm::vec2(1, 0);
            // The same distance as `Reach`, where the channel has risen to the banks. Taking the
            // lower of the two sides keeps the water from standing above one of them on a slope.
            const float reach = r.width * 0.5f * 1.55f;
            const float bank = std::min(BanksAt(mid.x + side.x * reach, mid.y + side.y * reach),
                                        BanksAt(mid.x - side.x * reach, mid.y - side.y * reach));
            const float surface = bank - 1.0f;
            const float height = r.depth;  // down to a metre under the bed
            Placement w;
            // The position is the box's middle, so it lies half the box's height under the
            // surface.
            w.position = glm::vec3(mid.x, surface - height * 0.5f, mid.y);
            // Yaw is measured from +z towards +x: a stretch along +z gives 0 and one along +x
            // gives 90.
            w.yaw = glm::degrees(std::atan2(b.x - a.x, b.y - a.y));
            // Long enough to overlap the next stretch at a bend.
            w.size = glm::vec3(r.width, height, len + r.width * 0.5f);
            out.push_back(w);
        }
    return out;
}

// Reads one level file without letting a standard exception out. An empty `error` afterwards is
// the sign of success, as a failure returns a default `LevelData` that looks like any other.
// `error` may be null.
LevelData LoadLevelFile(const std::filesystem::path& file, int mode, int number, std::string* error) {
    try {
        const nlohmann::json j = data::ReadJsonFile(file);
        // The node refers to `j` without copying it, so the JSON needs a named variable that lives
        // through the read.
        LevelData l = ReadLevel(Node(j, ""), mode, number);
        l.file = file.string();
        if (error) error->clear();
        return l;
    } catch (const std::exception& e) {
        if (error) *error = file.string() + ": " + e.what();
        return {};
    }
}

LevelSet LoadLevels() { return LoadLevels(GameAssetsDir() / "levels"); }

int LevelSet::Count(int mode) const {
    if (mode < 1 || mode > 4) return 0;
    // After `LoadLevelsFor` a mode may hold one level or none, while `files` has the number found
    // on disk; the larger of the two is the true count.
    return std::max(files[static_cast<size_t>(mode - 1)], static_cast<int>(modes[static_cast<size_t>(mode - 1)].size()));
}

// With 5 levels, 12 becomes 5 and -3 becomes 1. No levels gives 0, as `std::clamp` must not get an
// upper bound below its lower one.
int ClampLevelNumber(int number, int count) { return count <= 0 ? 0 : std::clamp(number, 1, count); }

namespace {

// LoadLevels and LoadLevelsFor: `only` is (mode, number) to read one level, or (0, 0) for all.
LevelSet ReadLevels(const std::filesystem::path& dir, int onlyMode, int onlyNumber) {
    LevelSet set;
    // Read before the levels and on its own: if it fails, no mode's folder is looked at.
    const std::filesystem::path envFile = dir / "environments.json";
    try {
        const nlohmann::json j = data::ReadJsonFile(envFile);
        Node root(j, "");
        root.Allow({"terrain", "parking"});
        set.terrain = ReadTerrain(root.Child("terrain"));
        set.parking = ReadParking(root.Child("parking"));
    } catch (const std::exception& e) {
        set.error = envFile.string() + ": " + e.what();
        return set;
    }
    // "level_NN.json": the level number from its file name, or 0 for any other file.
    auto numberOf = [](const std::string& name) {
        // The length is 6 + 2 + 5 = 13 characters and is tested first, so the positions used after
        // it exist. "level_00.json" comes out as 0 and is passed over like any other file.
        if (name.size() != 13 || name.compare(0, 6, "level_") != 0 || name.compare(8, 5, ".json") != 0) return 0;
        // `isdigit` is not defined for negative values, which a plain char can hold, so the cast
        // is needed.
        if (!std::isdigit(static_cast<unsigned char>(name[6])) || !std::isdigit(static_cast<unsigned char>(name[7]))) return 0;
        return (name[6] - '0') * 10 + (name[7] - '0');
    };
    for (int mode = 1; mode <= 4; ++mode) {
        const std::filesystem::path folder = dir / ModeFolder(mode);
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            set.error = folder.string() + ": the folder is missing; every mode needs at least one level";
            return set;
        }
        std::vector<int> numbers;
        // With `ec` given, a folder that cannot be opened yields no entries instead of throwing,
        // and the empty list is reported below.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (const int n = numberOf(entry.path().filename().string()); n > 0) numbers.push_back(n);
        }
        // A folder's entries come in no set order, and the check for gaps needs them rising.
        std::sort(numbers.begin(), numbers.end());
        if (numbers.empty()) {
            set.error = folder.string() + ": no level files (level_01.json, level_02.json, ...)";
            return set;
        }
        for (size_t i = 0; i < numbers.size(); ++i) {
            const int expected = static_cast<int>(i) + 1;
            char want[32];
            std::snprintf(want, sizeof want, "level_%02d.json", expected);
            // With files 01, 02 and 04, the third number is 4 where 3 is expected, so
            // level_03.json is named as missing.
            if (numbers[i] != expected) {
                set.error = (folder / want).string() + ": the file is missing (levels are numbered from 01 without gaps)";
                return set;
            }
            if (expected > 10) {
                set.error = (folder / want).string() + ": a mode has at most 10 levels";
                return set;
            }
        }
        // Set before any level is read, so the count is right even when the loop below skips them
        // all.
        set.files[static_cast<size_t>(mode - 1)] = static_cast<int>(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            const int expected = static_cast<int>(i) + 1;
            // For a single level the number is clamped first, so asking for 12 of 5 reads the
            // fifth. The mode's list then holds that level at index 0, so go by its `number` and
            // not its place.
            if (onlyMode != 0 && (mode != onlyMode || expected != ClampLevelNumber(onlyNumber, static_cast<int>(numbers.size()))))
                continue;
            char want[32];
            std::snprintf(want, sizeof want, "level_%02d.json", expected);
            std::string why;
            LevelData l = LoadLevelFile(folder / want, mode, expected, &why);
            // `LoadLevelFile` has already put the file's name in the message. Levels read before
            // the failure stay in the set, so callers must look at `error` first.
            if (!why.empty()) {
                set.error = why;
                return set;
            }
            set.modes[static_cast<size_t>(mode - 1)].push_back(std::move(l));
        }
    }
    return set;
}

}  // namespace

LevelSet LoadLevels(const std::filesystem::path& dir) { return ReadLevels(dir, 0, 0); }

LevelSet LoadLevelsFor(const std::filesystem::path& dir, int mode, int number) {
    // -1 and not 0, because `ReadLevels` takes 0 as a wish for all levels.
    if (mode < 1 || mode > 4) mode = -1;  // no mode: count the files, read none
    return ReadLevels(dir, mode, number);
}

}  // namespace rb::game
