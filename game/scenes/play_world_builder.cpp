#include "game/scenes/play_world_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <glm/gtc/constants.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/height_grid.h"
#include "engine/render/terrain.h"
#include "game/play/auto_move_and_rotate.h"
#include "game/play/instantiate_ring_hurdles.h"
#include "game/play/level_is_on_terrain_or_sea.h"
#include "game/play/level_manager.h"
#include "game/play/mud_patch.h"
#include "game/play/ring_level_conditions.h"
#include "game/play/view/ground_shaders.h"
#include "game/play/view/look_at_camera.h"
#include "game/play/view/vegetation.h"
#include "game/play/view/water_look.h"
#include "game/scenes/level_scenery.h"

namespace rb::game {

namespace {

const Color kCheckpoint{0.2f, 0.9f, 0.3f, 0.35f};
const Color kCoin{1.0f, 0.78f, 0.1f, 1.0f};

int GroundLayer() { return LayerMask::NameToLayer("Ground"); }

// Identical primitives are made once and shared while anything draws them: forty levels hold about a
// thousand coins, gates, posts and props, and a mesh of their own each kept megabytes of copies
// alive. Nothing edits these meshes once made (as copies made by Instantiate share theirs too).
std::shared_ptr<Mesh> Shared(int kind, const glm::vec4& key, const std::function<std::shared_ptr<Mesh>()>& make) {
    static std::map<std::pair<int, std::array<float, 4>>, std::weak_ptr<Mesh>> made;
    const auto k = std::make_pair(kind, std::array<float, 4>{key.x, key.y, key.z, key.w});
    if (auto m = made[k].lock()) return m;
    if (made.size() > 4096)
        std::erase_if(made, [](const auto& e) { return e.second.expired(); });
    auto m = make();
    made[k] = m;
    return m;
}
std::shared_ptr<Mesh> SharedBox(const glm::vec3& size) {
    return Shared(0, glm::vec4(size, 0.0f), [&] { return Primitives::Box(size); });
}
// Props, coins and posts are small on screen: a dozen sides read as round.
std::shared_ptr<Mesh> SharedCylinder(float radius, float height) {
    return Shared(1, glm::vec4(radius, height, 0.0f, 0.0f), [&] { return Primitives::Cylinder(radius, height, 12); });
}
// Spheres are stones and crowns: lumpy and flat-shaded, a tenth of a smooth sphere's triangles.
std::shared_ptr<Mesh> SharedSphere(float radius) {
    return Shared(2, glm::vec4(radius, 0.0f, 0.0f, 0.0f),
                  [&] { return LumpySphereMesh(radius, static_cast<uint32_t>(radius * 1000.0f) + 1u); });
}

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

// A diamond with a white rim and a down-pointing notch, facing +Z (LookAtCamera turns +Z to the camera).
std::shared_ptr<Mesh> CheckpointSignMesh() {
    static std::weak_ptr<Mesh> made;
    if (auto m = made.lock()) return m;
    MeshBuilder b;
    auto diamond = [&](float r, float z, const Color& c) {
        b.color = c;
        b.Polygon({{0, r, z}, {-r, 0, z}, {0, -r, z}, {r, 0, z}}, glm::vec3(0, 0, 1));
    };
    diamond(1.1f, 0.0f, Color(1.0f));
    diamond(0.85f, 0.01f, Color(1.0f, 0.55f, 0.05f, 1.0f));
    b.color = Color(1.0f);
    b.Polygon({{-0.32f, 0.25f, 0.02f}, {0.0f, -0.2f, 0.02f}, {0.32f, 0.25f, 0.02f}, {0.0f, 0.05f, 0.02f}}, glm::vec3(0, 0, 1));
    auto m = b.Build("CheckpointSign");
    made = m;
    return m;
}

std::shared_ptr<Material> SignMaterial() {
    static std::weak_ptr<Material> made;
    if (auto m = made.lock()) return m;
    auto m = Material::Create("Unlit/Color");
    made = m;
    return m;
}

std::shared_ptr<Material> Flat(const Color& c, bool transparent = false) {
    auto m = Material::Create(transparent ? "Standard/Transparent" : "Standard");
    m->SetColor(c);
    return m;
}

// A child with a mesh renderer (the look of an object whose collider sits on the parent).
GameObject* Look(GameObject& parent, const std::string& name, std::shared_ptr<Mesh> mesh, const Color& c,
                 const glm::vec3& localPos = glm::vec3(0.0f), const glm::vec3& scale = glm::vec3(1.0f),
                 bool transparent = false) {
    GameObject* g = CreateMeshObject(parent.scene(), name, std::move(mesh), Flat(c, transparent), &parent.transform());
    g->transform().SetLocalPosition(localPos);
    g->transform().SetLocalScale(scale);
    return g;
}

GameObject* Trigger(Scene& scene, GameObject& parent, const std::string& name, const std::string& tag,
                    const glm::vec3& center, float yaw, const glm::vec3& size) {
    GameObject* g = scene.CreateObject(name, &parent.transform());
    g->SetTag(tag);
    g->transform().SetPosition(center);
    g->transform().SetRotation(Yaw(yaw));
    auto* box = g->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(true);
    return g;
}

// `ground` (the terrain's, when the water lies on it) gives the surface its shallows and shore.
GameObject* WaterVolume(Scene& scene, GameObject& parent, const std::string& name, const glm::vec3& center, float yaw,
                        const glm::vec3& size, const TerrainGround* ground = nullptr) {
    GameObject* g = Trigger(scene, parent, name, "Water", center, yaw, size);
    auto* look = g->AddComponent<WaterLook>();
    look->size = size;
    if (ground) look->groundHeight = [terrain = *ground](float x, float z) { return terrain.HeightAt(x, z); };
    return g;
}

GameObject* Solid(Scene& scene, GameObject& parent, const std::string& name, const PropData& p, const glm::vec3& center) {
    std::shared_ptr<Mesh> mesh;
    switch (p.shape) {
        case PropData::Shape::Box: mesh = SharedBox(p.place.size); break;
        case PropData::Shape::Cylinder: mesh = SharedCylinder(0.5f * std::max(p.place.size.x, p.place.size.z), p.place.size.y); break;
        case PropData::Shape::Sphere: mesh = SharedSphere(0.5f * p.place.size.x); break;
    }
    GameObject* g = CreateMeshObject(scene, name, mesh, Flat(glm::vec4(p.color, 1.0f)), &parent.transform());
    g->transform().SetPosition(center);
    g->transform().SetRotation(Yaw(p.place.yaw));
    if (p.solid) {
        if (p.shape == PropData::Shape::Sphere) g->AddComponent<SphereCollider>()->SetRadius(0.5f * p.place.size.x);
        else g->AddComponent<BoxCollider>()->SetSize(p.place.size);
        // Low, wide solid props are mostly surfaces the truck drives on (bridge decks, stunt road
        // sections; the lots' kerbs and parked cars pass the same test). On the ground layer they stop
        // the wheel-mark ray, which tests "Ground" only; off it, the ray would look through them to
        // any ground within reach beneath and mark it where no wheel touched. Posts, crates and trees
        // stay off it.
        if (p.place.size.y < 2.0f && (p.place.size.x > 4.0f || p.place.size.z > 4.0f)) g->SetLayer(GroundLayer());
    }
    return g;
}


// A box from point a to point b (its length along a → b), upright as far as the slope allows.
GameObject* Beam(Scene& scene, GameObject& parent, const std::string& name, const glm::vec3& a, const glm::vec3& b,
                 const glm::vec2& section, const Color& c, bool solid) {
    const glm::vec3 d = b - a;
    const float len = std::max(glm::length(d), 0.05f);
    const glm::vec3 size(section.x, section.y, len);
    GameObject* g = CreateMeshObject(scene, name, SharedBox(size), Flat(c), &parent.transform());
    g->transform().SetPosition((a + b) * 0.5f);
    const glm::vec3 dir = d / len;
    if (std::abs(dir.y) < 0.99f) g->transform().SetRotation(glm::quatLookAt(-dir, glm::vec3(0, 1, 0)));
    if (solid) g->AddComponent<BoxCollider>()->SetSize(size);
    return g;
}

// The samples of a spline between two distances along it, ends included.
std::vector<CatmullRomSpline::Sample> Stretch(const std::vector<CatmullRomSpline::Sample>& all, float from, float to) {
    std::vector<CatmullRomSpline::Sample> out;
    for (const auto& s : all)
        if (s.distance >= from - 1e-3f && s.distance <= to + 1e-3f) out.push_back(s);
    return out;
}

std::shared_ptr<Mesh> StripAlong(const std::vector<CatmullRomSpline::Sample>& samples, const RoadStripDesc& desc) {
    std::vector<glm::vec3> pts;
    for (const auto& s : samples) pts.push_back(s.position);
    return Primitives::RoadStrip(CatmullRomSpline(pts), desc);
}

// A spline road: the surface the truck drives on; a bank under it outside the bridges (when the level
// asks for one), and on the bridges a deck with railings and pillars.
void BuildRoad(Scene& scene, GameObject& root, const LevelData& level, const std::vector<glm::vec3>& pts) {
    const CatmullRomSpline spline(pts);
    RoadStripDesc desc;
    desc.width = level.roadWidth;
    desc.skirtDepth = 0.6f;
    auto mesh = Primitives::RoadStrip(spline, desc);
    GameObject* road = CreateMeshObject(scene, "Road", mesh, MakeRoadMaterial(level.roadWidth), &root.transform());
    road->SetLayer(GroundLayer());
    road->AddComponent<MeshCollider>()->SetMesh(ToCollisionMesh(*mesh));
    if (level.bridges.empty() && level.roadBank <= 0.0f) return;

    const auto samples = spline.SampleEvenly(2.0f);
    const float length = spline.length();
    const float hw = level.roadWidth * 0.5f;
    // The banks: the stretches between the bridges, a little wider than the road and just below it,
    // reaching down by the bank's depth, so a wheel off the edge finds a verge before the water.
    if (level.roadBank > 0.0f) {
        float from = 0.0f;
        int k = 0;
        auto bank = [&](float a, float b) {
            const auto part = Stretch(samples, a, b);
            if (part.size() < 2) return;
            RoadStripDesc d;
            d.width = level.roadWidth + 6.0f;
            d.raise = -0.25f;
            d.skirtDepth = level.roadBank;
            auto m = StripAlong(part, d);
            GameObject* g = CreateMeshObject(scene, "RoadBank" + std::to_string(++k), m, MakeVergeMaterial(), &root.transform());
            g->SetLayer(GroundLayer());
            g->AddComponent<MeshCollider>()->SetMesh(ToCollisionMesh(*m));
        };
        for (const BridgeData& b : level.bridges) {
            bank(from, std::min(b.from, length));
            from = b.to;
        }
        bank(from, length);
    }
    int k = 0;
    for (const BridgeData& b : level.bridges) {
        const auto part = Stretch(samples, b.from, std::min(b.to, length));
        if (part.size() < 2) continue;
        const std::string n = std::to_string(++k);
        GameObject* bridge = scene.CreateObject("Bridge" + n, &root.transform());
        // The deck: a concrete skin just over the asphalt (the road below it carries the truck).
        RoadStripDesc d;
        d.width = level.roadWidth + 0.6f;
        d.raise = 0.02f;
        d.skirtDepth = 1.2f;
        GameObject* deck = Look(*bridge, "BridgeDeck" + n, StripAlong(part, d), Color(0.62f, 0.6f, 0.56f, 1));
        deck->GetComponent<MeshRenderer>()->SetSharedMaterial(MakeConcreteMaterial());
        // Railings in beams of about 8 m: close enough to the curve, few enough to keep the scene light.
        for (size_t i = 0; i + 1 < part.size(); i += 4) {
            const auto& s0 = part[i];
            const auto& s1 = part[std::min(i + 4, part.size() - 1)];
            if (b.railings)
                for (int side = -1; side <= 1; side += 2) {
                    auto edge = [&](const CatmullRomSpline::Sample& s) {
                        glm::vec3 r = glm::cross(glm::vec3(0, 1, 0), s.tangent);
                        r = glm::length(r) > 1e-6f ? glm::normalize(r) : glm::vec3(1, 0, 0);
                        return s.position + r * (static_cast<float>(side) * (hw + 0.15f)) + glm::vec3(0, 0.45f, 0);
                    };
                    Beam(scene, *bridge, "Railing" + n + (side < 0 ? "L" : "R") + std::to_string(i), edge(s0), edge(s1),
                         glm::vec2(0.3f, 0.9f), Color(0.85f, 0.85f, 0.82f, 1), true);
                }
        }
        // Pillars every 14 m down into the water.
        const float bottom = level.sea ? level.sea->position.y - level.sea->size.y * 0.5f : -20.0f;
        for (float at = b.from + 7.0f; at < std::min(b.to, length) - 3.0f; at += 14.0f) {
            const auto here = Stretch(samples, at - 1.0f, at + 1.0f);
            if (here.empty()) continue;
            const glm::vec3 top = here.front().position - glm::vec3(0, 0.6f, 0);
            const float h = std::max(1.0f, top.y - bottom);
            GameObject* p = Look(*bridge, "Pillar" + n + "_" + std::to_string(static_cast<int>(at)),
                                 SharedBox(glm::vec3(level.roadWidth * 0.5f, h, 1.6f)), Color(0.55f, 0.53f, 0.5f, 1));
            p->transform().SetPosition(top - glm::vec3(0, h * 0.5f, 0));
            glm::vec3 t = here.front().tangent;
            t.y = 0.0f;
            if (glm::length(t) > 1e-4f) p->transform().SetRotation(glm::quatLookAt(-glm::normalize(t), glm::vec3(0, 1, 0)));
        }
    }
}

// A hoop of short beams around +z of its object.
GameObject* BuildRing(Scene& scene, GameObject& parent, const std::string& name, const RingData& r, const glm::vec3& centre) {
    GameObject* ring = scene.CreateObject(name, &parent.transform());
    ring->transform().SetPosition(centre);
    ring->transform().SetRotation(Yaw(r.yaw));
    constexpr int kSegments = 20;
    const float arc = glm::two_pi<float>() * r.radius / static_cast<float>(kSegments) * 1.08f;
    for (int i = 0; i < kSegments; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(kSegments);
        GameObject* seg = Look(*ring, name + "Part" + std::to_string(i), SharedBox(glm::vec3(0.4f, arc, 0.4f)),
                               i % 2 ? Color(1.0f, 0.5f, 0.05f, 1) : Color(0.95f, 0.95f, 0.95f, 1),
                               glm::vec3(r.radius * std::cos(a), r.radius * std::sin(a), 0.0f));
        seg->transform().SetLocalRotation(glm::angleAxis(a, glm::vec3(0, 0, 1)));
    }
    if (r.spin != 0.0f) {
        auto* turn = ring->AddComponent<AutoMoveAndRotate>();
        turn->moveUnitsPerSecond.space = Space::Self;
        turn->rotateDegreesPerSecond.value = glm::vec3(0, 0, r.spin);
    }
    return ring;
}

}  // namespace

std::shared_ptr<const CollisionMesh> ToCollisionMesh(const Mesh& mesh) {
    auto c = std::make_shared<CollisionMesh>();
    c->vertices = mesh.vertices();
    c->uvs = mesh.uvs();
    c->indices = mesh.indices();
    return c;
}

float TerrainGround::HeightAt(float x, float z) const {
    if (!field) return origin.y;
    const float lx = x - origin.x, lz = z - origin.z;
    if (lx < 0.0f || lz < 0.0f || lx > field->width() || lz > field->length()) return origin.y;
    // The same triangles as HeightField::SampleHeight, without its check of every sample on every
    // call: the builder asks for thousands of heights, and the field was made valid just above.
    const int cols = field->columns, rows = field->rows;
    const float gx = std::clamp(lx / field->cellSize.x, 0.0f, static_cast<float>(cols - 1));
    const float gz = std::clamp(lz / field->cellSize.y, 0.0f, static_cast<float>(rows - 1));
    const int ix = std::min(static_cast<int>(gx), cols - 2), iz = std::min(static_cast<int>(gz), rows - 2);
    const float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
    const float h00 = field->At(ix, iz), h10 = field->At(ix + 1, iz), h01 = field->At(ix, iz + 1), h11 = field->At(ix + 1, iz + 1);
    if (fx + fz <= 1.0f) return origin.y + h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    return origin.y + h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
}

TerrainGround MakeTerrainGround(const TerrainEnvData& data) {
    TerrainGround g;
    g.origin = data.origin;
    g.size = data.size;
    g.seed = data.seed;
    g.rivers = data.rivers;
    g.lakes = data.water;
    const int n = std::max(2, data.samples);
    const glm::vec2 cell = data.size / static_cast<float>(n - 1);
    auto f = std::make_shared<HeightField>(HeightField::Flat(n, n, cell, 0.0f));
    const std::vector<float> heights = data.Grid(n, n, cell);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) f->At(x, z) = heights[static_cast<size_t>(z) * static_cast<size_t>(n) + static_cast<size_t>(x)] - data.origin.y;
    g.field = f;
    return g;
}

GameObject* BuildTerrainEnvironment(Scene& scene, const TerrainEnvData& data, const TerrainGround& ground) {
    GameObject* env = scene.CreateObject("TerrainEnvironment");
    GameObject* terrain = scene.CreateObject("Terrain", &env->transform());
    terrain->SetLayer(GroundLayer());
    terrain->transform().SetPosition(ground.origin);
    terrain->AddComponent<TerrainCollider>()->SetHeightField(ground.field);
    HeightGrid grid = HeightGrid::Flat(ground.field->columns, ground.field->rows, ground.field->cellSize);
    grid.heights = ground.field->heights;
    auto* look = terrain->AddComponent<rb::Terrain>(std::move(grid), MakeTerrainGroundMaterial(Color(0.30f, 0.45f, 0.17f, 1.0f)));
    // Its mesh is made while the level loads when anything will draw it, and never otherwise.
    if (Renderer::Pictured(*look)) look->PrepareLook();
    int i = 0;
    for (const Placement& w : data.water) {
        const glm::vec3 c(w.position.x, ground.HeightAt(w.position.x, w.position.z) + w.position.y, w.position.z);
        WaterVolume(scene, *env, "Lake" + std::to_string(++i), c, w.yaw, w.size, &ground);
    }
    i = 0;
    for (const Placement& w : data.RiverWater())
        WaterVolume(scene, *env, "River" + std::to_string(++i), w.position, w.yaw, w.size, &ground);
    env->SetActive(false);
    return env;
}

GameObject* BuildParkingEnvironment(Scene& scene, const ParkingEnvData& data) {
    GameObject* env = scene.CreateObject("ParkingEnv");
    GameObject* lot = CreateMeshObject(scene, "ParkingLot", SharedBox(glm::vec3(data.size.x, 1.0f, data.size.y)),
                                       MakeAsphaltMaterial(), &env->transform());
    lot->SetLayer(GroundLayer());
    lot->transform().SetPosition(data.center - glm::vec3(0, 0.5f, 0));
    lot->AddComponent<BoxCollider>()->SetSize(glm::vec3(data.size.x, 1.0f, data.size.y));
    // Kerbs around the lot keep a truck from driving off the edge.
    const float hx = data.size.x * 0.5f, hz = data.size.y * 0.5f;
    const glm::vec3 walls[4][2] = {{{0, 0.5f, hz}, {data.size.x, 1, 1}},
                                   {{0, 0.5f, -hz}, {data.size.x, 1, 1}},
                                   {{hx, 0.5f, 0}, {1, 1, data.size.y}},
                                   {{-hx, 0.5f, 0}, {1, 1, data.size.y}}};
    for (int k = 0; k < 4; ++k) {
        GameObject* w = CreateMeshObject(scene, "Kerb" + std::to_string(k + 1), SharedBox(walls[k][1]),
                                         Flat(Color(0.75f, 0.75f, 0.7f, 1.0f)), &env->transform());
        w->transform().SetPosition(data.center + walls[k][0]);
        w->AddComponent<BoxCollider>()->SetSize(walls[k][1]);
    }
    int i = 0;
    for (const PropData& p : data.props) Solid(scene, *env, "ParkingProp" + std::to_string(++i), p, p.place.position);
    env->SetActive(false);
    return env;
}

GameObject* HurdleTemplates::Get(const std::string& name) const {
    for (const auto& [n, g] : byName)
        if (n == name) return g;
    return nullptr;
}

HurdleTemplates BuildHurdleTemplates(Scene& scene) {
    HurdleTemplates t;
    t.root = scene.CreateObject("HurdleTemplates");
    struct Kind {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Color color;
        glm::vec3 box;
        float mass;
    };
    const Kind kinds[] = {
        {"crate", SharedBox(glm::vec3(1.2f)), Color(0.6f, 0.42f, 0.2f, 1), glm::vec3(1.2f), 60.0f},
        {"barrel", SharedCylinder(0.45f, 1.1f), Color(0.7f, 0.15f, 0.1f, 1), glm::vec3(0.9f, 1.1f, 0.9f), 80.0f},
        {"rock", SharedSphere(0.7f), Color(0.45f, 0.45f, 0.45f, 1), glm::vec3(1.4f), 200.0f},
        {"log", SharedBox(glm::vec3(0.6f, 0.6f, 3.0f)), Color(0.4f, 0.28f, 0.15f, 1), glm::vec3(0.6f, 0.6f, 3.0f), 120.0f},
    };
    for (const Kind& k : kinds) {
        GameObject* g = CreateMeshObject(scene, std::string("Hurdle_") + k.name, k.mesh, Flat(k.color), &t.root->transform());
        if (std::string(k.name) == "rock") g->AddComponent<SphereCollider>()->SetRadius(0.7f);
        else g->AddComponent<BoxCollider>()->SetSize(k.box);
        auto* body = g->AddComponent<Rigidbody>();
        body->SetMass(k.mass);
        // A rock is no ball: it comes to rest about where it lands. As a sphere it would roll down
        // every slope of the level and never sleep; a heavy hold on its spin stops it within a few
        // metres, and a resting hurdle costs the physics next to nothing.
        if (std::string(k.name) == "rock") body->SetAngularDrag(5.0f);
        // They fall from twenty metres; a log landing on its end would pass through the ground.
        body->SetContinuousCollision(true);
        t.byName.emplace_back(k.name, g);
    }
    t.root->SetActive(false);
    return t;
}

GameObject* BuildLevelObject(Scene& scene, const std::string& name, const LevelData& level, const TerrainGround* ground,
                             const HurdleTemplates& hurdles) {
    auto at = [ground](const glm::vec3& p) {
        return ground ? glm::vec3(p.x, ground->HeightAt(p.x, p.z) + p.y, p.z) : p;
    };
    // Volumes stand on their base point and reach a metre below it, so nothing slips under them.
    auto volumeCenter = [&at](const Placement& p) { return at(p.position) + glm::vec3(0, p.size.y * 0.5f - 1.0f, 0); };

    GameObject* root = scene.CreateObject(name);
    auto* lm = root->AddComponent<levelManager>();
    if (ground) root->AddComponent<LevelScenery>()->Setup(level, *ground);

    int i = 0;
    for (const Placement& c : level.checkpoints) {
        ++i;
        GameObject* cp = Trigger(scene, *root, "CheckPoint" + std::to_string(i), "CheckPoint", volumeCenter(c), c.yaw, c.size);
        Look(*cp, "CheckPointGate" + std::to_string(i), SharedBox(glm::vec3(1.0f)), kCheckpoint, glm::vec3(0.0f),
             glm::vec3(c.size.x, c.size.y, 0.2f), true);
        // A marker over the gate that always turns to the player, so the next gate reads from afar.
        GameObject* sign = CreateMeshObject(scene, "CheckPointSign" + std::to_string(i), CheckpointSignMesh(), SignMaterial(),
                                            &cp->transform());
        sign->transform().SetLocalPosition(glm::vec3(0.0f, 0.5f * c.size.y + 1.6f, 0.0f));
        sign->GetComponent<MeshRenderer>()->castShadows = false;
        sign->AddComponent<LookAtCamera>();
        cp->SetActive(i == 1);
        lm->LevelsCheckPoint.emplace_back(cp);
    }
    i = 0;
    for (const glm::vec3& c : level.coins) {
        GameObject* coin = Trigger(scene, *root, "Coin" + std::to_string(++i), "Coin", at(c), 0.0f, glm::vec3(2.5f));
        // The coin turns, its pick-up box stands still: a box turning with it had the physics world
        // move it and find its bounds again every step, for each coin of the level.
        GameObject* spin = scene.CreateObject("CoinSpin" + std::to_string(i), &coin->transform());
        Look(*spin, "CoinFace" + std::to_string(i), SharedCylinder(0.5f, 0.12f), kCoin, glm::vec3(0.0f),
             glm::vec3(1.0f))->transform().SetLocalEulerAngles(glm::vec3(90, 0, 0));
        auto* turn = spin->AddComponent<AutoMoveAndRotate>();
        turn->moveUnitsPerSecond.space = Space::Self;
        turn->rotateDegreesPerSecond.value = glm::vec3(0, 120, 0);
        // Still until it is picked up; then it flies off and goes.
        coin->AddComponent<AutoMoveAndRotate>()->moveUnitsPerSecond.space = Space::Self;
    }
    i = 0;
    for (const Placement& w : level.water)
        WaterVolume(scene, *root, "Water" + std::to_string(++i), at(w.position), w.yaw, w.size, ground);
    if (level.sea) WaterVolume(scene, *root, "Sea", at(level.sea->position), level.sea->yaw, level.sea->size);

    // The finish starts inert and unseen; "OnFinish" switches both on. That volume waits switched off
    // until the last checkpoint is the current one (the checkpoint manager switches it on then).
    GameObject* finish = Trigger(scene, *root, "Finish", "Finish", volumeCenter(level.finish), level.finish.yaw, level.finish.size);
    finish->GetComponent<BoxCollider>()->SetEnabled(false);
    GameObject* line = Look(*finish, "FinishLine", SharedBox(glm::vec3(1.0f)), Color(1, 1, 1, 1),
                            glm::vec3(0, 1.0f - level.finish.size.y * 0.5f + 0.03f, 0), glm::vec3(level.finish.size.x, 0.05f, 1.0f));
    line->GetComponent<MeshRenderer>()->enabled = false;
    for (int side = -1; side <= 1; side += 2)
        Look(*finish, side < 0 ? "FinishPostLeft" : "FinishPostRight", SharedBox(glm::vec3(0.4f, level.finish.size.y, 0.4f)),
             Color(0.9f, 0.9f, 0.9f, 1), glm::vec3(static_cast<float>(side) * level.finish.size.x * 0.5f, 0, 0));
    GameObject* opener = Trigger(scene, *root, "OnFinish", "Untagged", volumeCenter(level.onFinish), level.onFinish.yaw,
                                 level.onFinish.size);
    opener->SetActive(level.checkpoints.size() <= 1);
    lm->OnFinishVolume = opener;
    lm->FinishVolume = finish;

    i = 0;
    for (const Placement& r : level.ramps) {
        auto mesh = Primitives::Ramp(r.size);
        GameObject* ramp = CreateMeshObject(scene, "Ramp" + std::to_string(++i), mesh, Flat(Color(0.55f, 0.5f, 0.45f, 1)),
                                            &root->transform());
        ramp->SetLayer(GroundLayer());
        ramp->transform().SetPosition(at(r.position));
        ramp->transform().SetRotation(Yaw(r.yaw));
        ramp->AddComponent<MeshCollider>()->SetMesh(ToCollisionMesh(*mesh));
    }
    i = 0;
    for (const PropData& p : level.props) Solid(scene, *root, "Prop" + std::to_string(++i), p, at(p.place.position));
    if (!level.roadPoints.empty()) {
        std::vector<glm::vec3> pts;
        for (const auto& p : level.roadPoints) pts.push_back(at(p));
        BuildRoad(scene, *root, level, pts);
    }
    i = 0;
    for (const MudData& m : level.mud) {
        GameObject* patch = scene.CreateObject("Mud" + std::to_string(++i), &root->transform());
        patch->transform().SetPosition(at(m.place.position));
        patch->transform().SetRotation(Yaw(m.place.yaw));
        auto* mud = patch->AddComponent<MudPatch>();
        mud->size = m.place.size;
        mud->drag = m.drag;
        // The look: one sheet laid on the ground under it (a sample every 2 m), so the mud follows the hills.
        const int nx = std::max(2, static_cast<int>(std::ceil(m.place.size.x / 2.0f)) + 1);
        const int nz = std::max(2, static_cast<int>(std::ceil(m.place.size.z / 2.0f)) + 1);
        HeightGrid sheet = HeightGrid::Flat(nx, nz, glm::vec2(m.place.size.x / static_cast<float>(nx - 1),
                                                              m.place.size.z / static_cast<float>(nz - 1)));
        const glm::vec3 base = at(m.place.position);
        const glm::vec3 corner(-m.place.size.x * 0.5f, 0.0f, -m.place.size.z * 0.5f);
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                const glm::vec3 local = corner + glm::vec3(static_cast<float>(x) * sheet.cellSize.x, 0.0f,
                                                           static_cast<float>(z) * sheet.cellSize.y);
                const glm::vec3 world = base + Yaw(m.place.yaw) * local;
                sheet.heights[static_cast<size_t>(z * nx + x)] = at(glm::vec3(world.x, 0.0f, world.z)).y - base.y + 0.06f;
            }
        Look(*patch, "MudSheet" + std::to_string(i), Primitives::Terrain(sheet), Color(0.33f, 0.24f, 0.14f, 1), corner);
    }
    i = 0;
    for (const RingData& r : level.rings) BuildRing(scene, *root, "Ring" + std::to_string(++i), r, at(r.position));
    i = 0;
    for (const HurdleDropperData& h : level.hurdles) {
        GameObject* d = scene.CreateObject("HurdleDropper" + std::to_string(++i), &root->transform());
        d->transform().SetPosition(at(h.position));
        auto* drop = d->AddComponent<InstantiateRingHurdles>();
        for (const auto& t : h.templates)
            if (GameObject* tpl = hurdles.Get(t)) drop->FallingHurdles.emplace_back(tpl);
    }
    if (level.fallingPoint) {
        const auto& f = *level.fallingPoint;
        GameObject* fp = Trigger(scene, *root, "FallingPoint", "Water", at(f.place.position), f.place.yaw, f.place.size);
        fp->SetActive(false);
        auto* rule = root->AddComponent<RingLevelConditions>();
        rule->FallingPoint = fp;
        rule->IsFalling = f.enabled;
        for (const RingData& r : level.rings) rule->IsRingMoving = rule->IsRingMoving || r.spin != 0.0f;
    }
    GameObject* pad = nullptr;
    if (level.ground) {
        const Placement& g = *level.ground;
        PropData p;
        p.place = g;
        p.color = glm::vec3(0.42f, 0.38f, 0.3f);
        pad = Solid(scene, *root, "Terrain", p, at(g.position));
        pad->SetLayer(GroundLayer());
    }
    if (level.ground || !level.onTerrain) {
        auto* sea = root->AddComponent<LevelIsOnTerrainOrSea>();
        sea->terrain = pad;
        sea->IsOnTerrain = level.onTerrain;
    }
    root->SetActive(false);
    return root;
}

GameObject* BuildMountainBackdrop(Scene& scene) {
    GameObject* bg = scene.CreateObject("MountainBg");
    // Rings of far ridges: they sit beyond any level's edge and move with the truck, so the horizon
    // never ends.
    GameObject* m = CreateMeshObject(scene, "Mountains", MountainRingMesh(620.0f, 7), Flat(Color(1.0f)), &bg->transform());
    m->GetComponent<MeshRenderer>()->castShadows = false;
    return bg;
}

}  // namespace rb::game
