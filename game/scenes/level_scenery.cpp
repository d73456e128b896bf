#include "game/scenes/level_scenery.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/collision_mesh.h"
#include "engine/render/mesh_instances.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "game/play/view/ground_effects.h"
#include "game/play/view/ground_textures.h"

namespace rb::game {

namespace {

// The scenery's own random numbers (SplitMix64): the same sequence for the same seed everywhere,
// apart from the engine's seeded generator, which --seed sets.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    float Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ULL << 24); }
    float Range(float a, float b) { return a + (b - a) * Uniform(); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(std::max(n, 1))); }
};

float CellHash(int x, int z, uint32_t seed) {
    uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x8DA6B343ULL ^ static_cast<uint64_t>(static_cast<uint32_t>(z)) * 0xD8163841ULL ^
                 static_cast<uint64_t>(seed) * 0xCB1AB31FULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Smooth value noise in 0..1 with features `cell` metres across.
float Patches(const glm::vec2& p, float cell, uint32_t seed) {
    const glm::vec2 q = p / cell;
    const glm::vec2 i = glm::floor(q);
    glm::vec2 f = q - i;
    f = f * f * (3.0f - 2.0f * f);
    const int x = static_cast<int>(i.x), z = static_cast<int>(i.y);
    const float a = CellHash(x, z, seed), b = CellHash(x + 1, z, seed), c = CellHash(x, z + 1, seed), d = CellHash(x + 1, z + 1, seed);
    return glm::mix(glm::mix(a, b, f.x), glm::mix(c, d, f.x), f.y);
}

float SegmentDistance(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 d = b - a;
    const float len2 = glm::dot(d, d);
    const float t = len2 > 1e-9f ? std::clamp(glm::dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + d * t);
}

// Near or in the terrain's water: a river's channel with its banks, or a lake with a shore.
bool AtWater(const TerrainGround& g, const glm::vec2& p, float margin) {
    for (const RiverData& r : g.rivers)
        for (size_t i = 0; i + 1 < r.points.size(); ++i)
            if (SegmentDistance(p, r.points[i], r.points[i + 1]) < 0.5f * r.width + r.depth * 2.0f + margin) return true;
    for (const Placement& l : g.lakes) {
        const glm::vec2 c(l.position.x, l.position.z);
        const float a = glm::radians(l.yaw);
        const glm::vec2 d = p - c;
        const glm::vec2 local(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
        if (std::abs(local.x) < 0.5f * l.size.x + margin && std::abs(local.y) < 0.5f * l.size.z + margin) return true;
    }
    return false;
}

// Rise over run of the ground round (x, z), from samples 2 m apart.
float Slope(const TerrainGround& g, const glm::vec2& p) {
    const float dx = g.HeightAt(p.x + 2.0f, p.y) - g.HeightAt(p.x - 2.0f, p.y);
    const float dz = g.HeightAt(p.x, p.y + 2.0f) - g.HeightAt(p.x, p.y - 2.0f);
    return 0.25f * std::sqrt(dx * dx + dz * dz);
}

glm::mat4 Placed(const SceneryItem& it) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), it.position);
    m = glm::rotate(m, glm::radians(it.yaw), glm::vec3(0, 1, 0));
    return glm::scale(m, glm::vec3(it.scale));
}

constexpr float kFenceInset = 2.0f;   // from the terrain's edge
constexpr float kFenceSpacing = 4.0f;  // between posts (the rails' length)

}  // namespace

bool SceneryCollides(SceneryKind kind) {
    return kind == SceneryKind::Tree || kind == SceneryKind::Pine || kind == SceneryKind::Boulder || kind == SceneryKind::Fence;
}

float SceneryRouteClearance(SceneryKind kind) {
    switch (kind) {
        case SceneryKind::Tree:
        case SceneryKind::Pine:
        case SceneryKind::Boulder: return 32.0f;
        case SceneryKind::Bush: return 9.0f;
        case SceneryKind::Rock: return 6.5f;
        case SceneryKind::Grass: return 4.5f;
        default: return 0.0f;
    }
}

float LevelClearance::FromRoute(const glm::vec2& p) const {
    if (route.empty()) return 1e9f;
    if (route.size() == 1) return glm::distance(p, route[0]);
    float best = 1e9f;
    for (size_t i = 0; i + 1 < route.size(); ++i) best = std::min(best, SegmentDistance(p, route[i], route[i + 1]));
    return best;
}

bool LevelClearance::Clear(const glm::vec2& p, float fromRoute, float pad) const {
    for (const glm::vec3& s : spots)
        if (glm::distance(p, glm::vec2(s.x, s.y)) < s.z + pad) return false;
    return FromRoute(p) >= fromRoute;
}

LevelClearance ClearanceOf(const LevelData& level) {
    LevelClearance c;
    auto xz = [](const glm::vec3& p) { return glm::vec2(p.x, p.z); };
    auto spot = [&](const glm::vec3& p, float r) { c.spots.emplace_back(p.x, p.z, r); };
    auto box = [&](const Placement& p) { spot(p.position, 0.5f * std::max(p.size.x, p.size.z)); };
    c.route.push_back(xz(level.start.position));
    for (const Placement& cp : level.checkpoints) c.route.push_back(xz(cp.position));
    c.route.push_back(xz(level.onFinish.position));
    c.route.push_back(xz(level.finish.position));
    spot(level.start.position, 12.0f);
    for (const Placement& cp : level.checkpoints) box(cp);
    box(level.finish);
    box(level.onFinish);
    for (const glm::vec3& coin : level.coins) spot(coin, 3.0f);
    for (const Placement& w : level.water) box(w);
    for (const Placement& r : level.ramps) box(r);
    for (const PropData& p : level.props) box(p.place);
    for (const MudData& m : level.mud) box(m.place);
    for (const RingData& r : level.rings) spot(r.position, r.radius);
    for (const HurdleDropperData& h : level.hurdles) spot(h.position, 8.0f);
    if (level.ground) box(*level.ground);
    if (level.fallingPoint) box(level.fallingPoint->place);
    return c;
}

std::vector<SceneryItem> ScatterTerrainScenery(const TerrainGround& g, bool looksToo) {
    std::vector<SceneryItem> out;
    if (!g.field) return out;
    const uint32_t seed = static_cast<uint32_t>(g.seed);
    const glm::vec2 lo(g.origin.x + 10.0f, g.origin.z + 10.0f), hi(g.origin.x + g.size.x - 10.0f, g.origin.z + g.size.y - 10.0f);
    // Each kind draws from its own numbers, so leaving the looks-only kinds out moves nothing else.
    auto tryPlace = [&](SceneryKind kind, int tries, auto&& wanted, float minScale, float maxScale, float maxSlope, float waterMargin) {
        if (!looksToo && !SceneryCollides(kind)) return;
        Rng rng(static_cast<uint64_t>(seed) * 7919u + 17u + static_cast<uint64_t>(kind) * 104729u);
        for (int i = 0; i < tries; ++i) {
            const glm::vec2 p(rng.Range(lo.x, hi.x), rng.Range(lo.y, hi.y));
            const float roll = rng.Uniform();
            const float yaw = rng.Range(0.0f, 360.0f), scale = rng.Range(minScale, maxScale);
            // Three crowns for the trees; two shapes do for the rest, turned and sized.
            const int variant = rng.Below(kind == SceneryKind::Tree || kind == SceneryKind::Pine ? 3 : 2);
            if (!wanted(p, roll)) continue;
            if (Slope(g, p) > maxSlope || AtWater(g, p, waterMargin)) continue;
            // Standing a little into the ground, so a slope never shows daylight under a foot.
            out.push_back({kind, glm::vec3(p.x, g.HeightAt(p.x, p.y) - 0.05f, p.y), yaw, scale, variant});
        }
    };
    auto woods = [&](const glm::vec2& p) { return Patches(p, 110.0f, seed) * 0.7f + Patches(p, 37.0f, seed + 1u) * 0.3f; };
    tryPlace(SceneryKind::Tree, 2000, [&](const glm::vec2& p, float roll) { return woods(p) > 0.6f || roll < 0.035f; }, 0.8f, 1.35f,
             0.45f, 6.0f);
    tryPlace(SceneryKind::Pine, 1000,
             [&](const glm::vec2& p, float roll) {
                 const float h = g.HeightAt(p.x, p.y) - g.origin.y;
                 return (h > 9.0f && roll < 0.55f) || (woods(p) > 0.66f && roll < 0.3f);
             },
             0.8f, 1.3f, 0.55f, 6.0f);
    tryPlace(SceneryKind::Bush, 2600,
             [&](const glm::vec2& p, float roll) { return Patches(p, 60.0f, seed + 2u) > 0.55f || woods(p) > 0.5f || roll < 0.08f; },
             0.7f, 1.4f, 0.6f, 3.0f);
    tryPlace(SceneryKind::Boulder, 600, [&](const glm::vec2& p, float roll) { return Slope(g, p) > 0.12f || roll < 0.3f; }, 0.9f,
             2.1f, 0.8f, 4.0f);
    tryPlace(SceneryKind::Rock, 1800,
             [&](const glm::vec2& p, float roll) { return Patches(p, 45.0f, seed + 3u) > 0.5f || roll < 0.15f; }, 0.22f, 0.55f,
             0.9f, 1.5f);
    return out;
}

void LevelScenery::Setup(const LevelData& level, const TerrainGround& ground) {
    ground_ = ground;
    clearance_ = ClearanceOf(level);
    levelSeed_ = static_cast<uint32_t>(ground.seed) * 131u + static_cast<uint32_t>(level.mode) * 17u + static_cast<uint32_t>(level.number);
}

std::vector<SceneryItem> LevelScenery::Grass() const {
    // Tufts in patches along both sides of the route, out to where a player's eye goes.
    std::vector<SceneryItem> out;
    Rng rng(levelSeed_ * 2654435761u + 7u);
    const auto& r = clearance_.route;
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        const glm::vec2 a = r[i], b = r[i + 1];
        const float len = glm::distance(a, b);
        if (len < 1.0f) continue;
        const glm::vec2 along = (b - a) / len, across(-along.y, along.x);
        const int count = static_cast<int>(len * 3.5f);
        for (int k = 0; k < count; ++k) {
            const float t = rng.Range(0.0f, len), side = rng.Uniform() < 0.5f ? -1.0f : 1.0f;
            const float off = rng.Range(SceneryRouteClearance(SceneryKind::Grass), 32.0f);
            const glm::vec2 p = a + along * t + across * (side * off);
            const float yaw = rng.Range(0.0f, 360.0f), scale = rng.Range(0.9f, 1.7f);
            const int variant = 0;  // one shape: turned and sized, the tufts differ enough
            if (Patches(p, 9.0f, levelSeed_) < 0.38f) continue;
            if (!clearance_.Clear(p, SceneryRouteClearance(SceneryKind::Grass), 0.5f) || AtWater(ground_, p, 0.5f)) continue;
            out.push_back({SceneryKind::Grass, glm::vec3(p.x, ground_.HeightAt(p.x, p.y) - 0.03f, p.y), yaw, scale, variant});
        }
    }
    return out;
}

namespace {

// The fence's posts round the terrain, side by side in order, and where each stretch of rail runs.
struct FencePlan {
    std::vector<glm::mat4> segments;
    struct Stretch {
        glm::vec3 centre, size;
    };
    std::vector<Stretch> colliders;
};

FencePlan PlanFence(const TerrainGround& g) {
    FencePlan plan;
    const float x0 = g.origin.x + kFenceInset, x1 = g.origin.x + g.size.x - kFenceInset;
    const float z0 = g.origin.z + kFenceInset, z1 = g.origin.z + g.size.y - kFenceInset;
    const glm::vec2 corners[5] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}, {x0, z0}};
    auto ground = [&](const glm::vec2& p) { return glm::vec3(p.x, g.HeightAt(p.x, p.y), p.y); };
    for (int side = 0; side < 4; ++side) {
        const glm::vec2 a = corners[side], b = corners[side + 1];
        const float len = glm::distance(a, b);
        const int posts = std::max(1, static_cast<int>(std::round(len / kFenceSpacing)));
        const glm::vec2 step = (b - a) / static_cast<float>(posts);
        // Colliders a stretch of five segments long, over land only.
        int runStart = -1;
        auto closeRun = [&](int end) {
            if (runStart < 0 || end <= runStart) return;
            const glm::vec3 p0 = ground(a + step * static_cast<float>(runStart)), p1 = ground(a + step * static_cast<float>(end));
            const float lowY = std::min(p0.y, p1.y), highY = std::max(p0.y, p1.y);
            const glm::vec3 centre((p0.x + p1.x) * 0.5f, 0.5f * (lowY - 0.5f + highY + 1.3f), (p0.z + p1.z) * 0.5f);
            const bool alongX = std::abs(step.x) > std::abs(step.y);
            const float length = glm::distance(glm::vec2(p0.x, p0.z), glm::vec2(p1.x, p1.z));
            plan.colliders.push_back({centre, alongX ? glm::vec3(length, highY - lowY + 1.8f, 0.3f) : glm::vec3(0.3f, highY - lowY + 1.8f, length)});
            runStart = -1;
        };
        for (int i = 0; i < posts; ++i) {
            const glm::vec2 pa = a + step * static_cast<float>(i), pb = pa + step;
            // Not across a river where it leaves the terrain: water is never fenced off.
            if (AtWater(g, pa, 1.0f) || AtWater(g, pb, 1.0f)) {
                closeRun(i);
                continue;
            }
            const glm::vec3 fa = ground(pa), fb = ground(pb);
            const glm::vec3 d = fb - fa;
            const float dl = glm::length(d);
            glm::mat4 m = glm::translate(glm::mat4(1.0f), fa - glm::vec3(0.0f, 0.05f, 0.0f));
            // +Z of the segment along the way to the next post, +Y as near the vertical as that allows.
            const glm::vec3 z = d / dl, x = glm::normalize(glm::cross(glm::vec3(0, 1, 0), z)), y = glm::cross(z, x);
            m = m * glm::mat4(glm::vec4(x, 0), glm::vec4(y, 0), glm::vec4(z * (dl / kFenceSpacing), 0), glm::vec4(0, 0, 0, 1));
            plan.segments.push_back(m);
            if (runStart < 0) runStart = i;
            if (i + 1 - runStart >= 5) closeRun(i + 1);
        }
        closeRun(posts);
    }
    return plan;
}

}  // namespace

void LevelScenery::AddLooks(GameObject& holder, SceneryKind kind, int variant, const std::vector<glm::mat4>& transforms) {
    // One set per patch of ground: sets out of view are left out whole. Grass, drawn only close by,
    // and what throws shadows in small patches (a patch the shadowed part of the view touches casts
    // whole); bushes and stones in larger ones (every set is an object and a buffer of its own).
    const bool small = kind == SceneryKind::Grass || kind == SceneryKind::Tree || kind == SceneryKind::Pine ||
                       kind == SceneryKind::Boulder;
    const float kPatch = kind == SceneryKind::Grass ? 64.0f : small ? 96.0f : 160.0f;
    std::map<std::pair<int, int>, std::vector<glm::mat4>> patches;
    for (const glm::mat4& m : transforms)
        patches[{static_cast<int>(std::floor(m[3].x / kPatch)), static_cast<int>(std::floor(m[3].z / kPatch))}].push_back(m);
    for (auto& [key, list] : patches) {
        GameObject* g = holder.scene().CreateObject("Scenery", &holder.transform());
        auto* set = g->AddComponent<MeshInstances>();
        set->mesh = SceneryMesh(kind, variant);
        if (kind != SceneryKind::Fence) {
            set->farMesh = SceneryMesh(kind, variant, true);
            set->farDistance = SceneryDetailReach(kind);
        }
        set->material = SceneryMaterial(kind);
        set->maxDistance = SceneryReach(kind);
        // Bushes, stones and grass are too low to throw a shadow worth a shadow pass's time.
        set->castShadows = kind == SceneryKind::Tree || kind == SceneryKind::Pine || kind == SceneryKind::Boulder;
        set->SetTransforms(std::move(list));
        ++sets_;
    }
}

void LevelScenery::AddLooks(GameObject& holder, const std::vector<SceneryItem>& items) {
    std::map<std::pair<int, int>, std::vector<glm::mat4>> byShape;
    for (const SceneryItem& it : items) byShape[{static_cast<int>(it.kind), it.variant}].push_back(Placed(it));
    for (const auto& [shape, transforms] : byShape) AddLooks(holder, static_cast<SceneryKind>(shape.first), shape.second, transforms);
}

void LevelScenery::PaintGround() {
    GameObject* terrain = FindTerrainObject(gameObject().scene());
    Terrain* t = terrain ? terrain->GetComponent<Terrain>() : nullptr;
    if (!t || !t->materialTemplate) return;
    GroundMapSource src;
    src.origin = glm::vec2(ground_.origin.x, ground_.origin.z);
    src.size = ground_.size;
    src.seed = static_cast<uint32_t>(ground_.seed);
    src.route = clearance_.route;
    for (const RiverData& r : ground_.rivers) src.rivers.push_back({r.points, r.width});
    for (const Placement& l : ground_.lakes) src.lakes.push_back({glm::vec2(l.position.x, l.position.z), glm::vec2(l.size.x, l.size.z), l.yaw});
    t->materialTemplate->SetTexture("_DetailTex", GroundDetailTexture());
    t->materialTemplate->SetTexture("_GroundMap", GroundMapTexture(src));
}

void LevelScenery::Start() {
    GameObject* holder = gameObject().scene().CreateObject("LevelScenery", &transform());
    std::vector<SceneryItem> kept;
    for (const SceneryItem& it : ScatterTerrainScenery(ground_, Renderer::Pictured(*this))) {
        const glm::vec2 p(it.position.x, it.position.z);
        const float reach = it.kind == SceneryKind::Tree || it.kind == SceneryKind::Pine ? 3.0f : 2.0f * it.scale;
        if (!clearance_.Clear(p, SceneryRouteClearance(it.kind), reach)) continue;
        kept.push_back(it);
    }
    const FencePlan fence = PlanFence(ground_);

    // The colliders: trunks, boulders and the fence's stretches as one static triangle mesh. Hundreds
    // of separate objects would each be followed and have their boxes updated every physics step, and
    // the parts of one compound are all visited whenever anything is near it; a mesh's triangle tree
    // is looked into only where something comes close.
    auto solid = std::make_shared<CollisionMesh>();
    auto add = [&](const std::vector<glm::vec3>& points, const std::vector<uint32_t>& tris) {
        const uint32_t first = static_cast<uint32_t>(solid->vertices.size());
        solid->vertices.insert(solid->vertices.end(), points.begin(), points.end());
        for (uint32_t i : tris) solid->indices.push_back(first + i);
    };
    for (const SceneryItem& it : kept) {
        ++kept_[static_cast<size_t>(it.kind)];
        if (!SceneryCollides(it.kind)) continue;
        std::vector<glm::vec3> pts;
        std::vector<uint32_t> tris;
        if (it.kind == SceneryKind::Boulder) {
            // An octahedron round the stone: close enough for a rock the truck bumps into.
            const float r = 0.8f * it.scale;
            const glm::vec3 c = it.position + glm::vec3(0.0f, 0.2f * it.scale, 0.0f);
            pts = {c + glm::vec3(r, 0, 0), c - glm::vec3(r, 0, 0), c + glm::vec3(0, r, 0),
                   c - glm::vec3(0, r, 0), c + glm::vec3(0, 0, r), c - glm::vec3(0, 0, r)};
            tris = {0, 2, 4, 4, 2, 1, 1, 2, 5, 5, 2, 0, 4, 3, 0, 1, 3, 4, 5, 3, 1, 0, 3, 5};
        } else {
            // A three-sided trunk up to where the crown starts: the triangle tree is built while the
            // level starts, and every face costs its share of that.
            const float r = 0.35f * it.scale, h = 5.0f * it.scale;
            for (int k = 0; k < 3; ++k) {
                const float a = glm::radians(120.0f * static_cast<float>(k));
                const glm::vec3 d(std::cos(a) * r, 0.0f, std::sin(a) * r);
                pts.push_back(it.position + d - glm::vec3(0, 0.5f, 0));
                pts.push_back(it.position + d + glm::vec3(0, h, 0));
            }
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t a = 2 * k, b = 2 * ((k + 1) % 3);
                tris.insert(tris.end(), {a, a + 1, b + 1, a, b + 1, b});
            }
            tris.insert(tris.end(), {1, 3, 5});
        }
        add(pts, tris);
        ++colliders_;
    }
    for (const FencePlan::Stretch& st : fence.colliders) {
        const glm::vec3 lo = st.centre - 0.5f * st.size, hi = st.centre + 0.5f * st.size;
        // A wall of two faces along the stretch: a truck only ever meets its sides.
        const bool alongX = st.size.x > st.size.z;
        const float mid = alongX ? st.centre.z : st.centre.x;
        std::vector<glm::vec3> pts;
        for (int k = 0; k < 4; ++k) {
            const float along = k & 1 ? (alongX ? hi.x : hi.z) : (alongX ? lo.x : lo.z);
            const float y = k & 2 ? hi.y : lo.y;
            pts.push_back(alongX ? glm::vec3(along, y, mid) : glm::vec3(mid, y, along));
        }
        add(pts, {0, 1, 3, 0, 3, 2});
        ++colliders_;
    }
    if (!solid->indices.empty()) {
        GameObject* g = gameObject().scene().CreateObject("SceneryColliders", &holder->transform());
        auto* mesh = g->AddComponent<MeshCollider>();
        mesh->SetSmoothEdges(false);
        mesh->SetMesh(solid);
        mesh->Prepare();
    }
    kept_[static_cast<size_t>(SceneryKind::Fence)] = static_cast<int>(fence.segments.size());

    // The looks exist only in the picture.
    if (!Renderer::Pictured(*this)) return;
    PaintGround();
    const std::vector<SceneryItem> grass = Grass();
    kept_[static_cast<size_t>(SceneryKind::Grass)] = static_cast<int>(grass.size());
    AddLooks(*holder, kept);
    AddLooks(*holder, grass);
    AddLooks(*holder, SceneryKind::Fence, 0, fence.segments);
}

}  // namespace rb::game
