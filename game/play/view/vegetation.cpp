/*
 * Builds low-poly scenery meshes and the materials that draw them. Make picks shape helpers by
 * kind, and these add coloured triangles to one MeshBuilder; their irregularities come from Hash
 * and a seed, so a rebuilt mesh comes out the same. SceneryMesh and SceneryMaterial remember what
 * they made through weak references and share it while someone holds it. The vertex shader counts
 * on each mesh having its foot near y = 0, since sway and shrinking are measured from the copy's
 * origin.
 */
#include "game/play/view/vegetation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/render/mesh_builder.h"
#include "engine/render/shader.h"

namespace rb::game {

namespace {

using glm::vec3;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// The sway grows with the square of the height above the copy's origin, so feet stay planted. Its
// phase comes from the origin alone, so one copy bends as a whole while its neighbours are out of
// step.
const char* kVegetationSource = R"(
#ifdef VERTEX
uniform float _Wind;
uniform float _FadeStart;
uniform float _FadeEnd;
out vec3 v_worldPos;
out vec3 v_normal;
out vec4 v_color;
void main() {
    vec3 origin = rb_InstanceOrigin;
    // Far copies shrink into the ground about their own foot before they stop being drawn.
    float keep = 1.0 - smoothstep(_FadeStart, _FadeEnd, distance(origin.xz, rb_CameraPos.xz));
    vec4 wp = rb_Model * vec4(a_position * keep, 1.0);
    float h = max(wp.y - origin.y, 0.0);
    float phase = rb_Time.x * 1.7 + origin.x * 0.37 + origin.z * 0.23;
    wp.xz += vec2(sin(phase), cos(phase * 0.83)) * (_Wind * h * h);
    v_worldPos = wp.xyz;
    v_normal = rb_NormalMatrix * a_normal;
    v_color = a_color;
    gl_Position = rb_ViewProj * wp;
}
#endif
#ifdef FRAGMENT
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_color;
uniform vec4 _Color;
uniform float _Specular;
void main() {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 c = rb_Lighting(v_color.rgb * _Color.rgb, v_worldPos, n, _Specular, 0.25);
    rb_FragColor = vec4(rb_ApplyFog(c, v_worldPos), 1.0);
}
#endif
)";

// The name is the key: twoSided only counts when a shader is first created, so the one-sided and
// two-sided forms need different names.
std::shared_ptr<Shader> VegetationShader(const char* name, bool twoSided) {
    if (auto s = Shader::Find(name)) return s;
    ShaderDesc d;
    d.name = name;
    d.source = kVegetationSource;
    if (twoSided) d.state.cull = CullMode::Off;
    // The fade starts 100 km out by default, so a material that sets no distances keeps its copies
    // at full size.
    d.defaults = {{"_Color", glm::vec4(1.0f)}, {"_Wind", 0.0f}, {"_FadeStart", 1e5f}, {"_FadeEnd", 2e5f}, {"_Specular", 0.04f}};
    return Shader::Create(d);
}

// Small integer hash: the shapes are the same in every run.
float Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    // 24 bits fit a float exactly, so the result runs from 0 to 1 with both ends possible; an
    // input of 0 gives 0.
    return static_cast<float>(x & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

Color Shade(const vec3& c, float k) { return Color(c * k, 1.0f); }

// One flat-shaded triangle.
void Facet(MeshBuilder& m, const vec3& a, const vec3& b, const vec3& c, const Color& color) {
    vec3 n = glm::cross(b - a, c - a);
    // The cross product is twice the triangle's area long, so this drops collapsed triangles,
    // which have no usable normal.
    if (glm::length(n) < 1e-9f) return;
    m.color = color;
    m.Triangle(m.Vertex(a, n), m.Vertex(b, n), m.Vertex(c, n));
}

// An icosahedron (subdivided `levels` times) with every corner pushed in or out by up to `lumps`,
// squashed to `scale`, at `centre`; faces tinted from `base`, darker underneath.
void Blob(MeshBuilder& m, const vec3& centre, const vec3& scale, float lumps, int levels, const vec3& base, uint32_t seed,
          float tint = 0.2f) {
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (vec3& p : v) p = glm::normalize(p);
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9},  {5, 11, 4},
                                         {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6},  {3, 6, 8},
                                         {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int l = 0; l < levels; ++l) {
        // An edge belongs to two faces, and the map, keyed with the smaller index first, gives
        // both the same midpoint. Separate midpoints would get different indices, be pushed by
        // different amounts below and open a crack.
        std::map<std::pair<int, int>, int> mid;
        auto half = [&](int a, int b) {
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            if (auto it = mid.find(key); it != mid.end()) return it->second;
            v.push_back(glm::normalize(v[static_cast<size_t>(a)] + v[static_cast<size_t>(b)]));
            return mid[key] = static_cast<int>(v.size() - 1);
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& tri : f) {
            const int a = half(tri[0], tri[1]), b = half(tri[1], tri[2]), c = half(tri[2], tri[0]);
            // The three corner triangles and the middle one keep the parent's winding, so their
            // normals stay outward; one level turns 20 faces into 80.
            next.push_back({tri[0], a, c});
            next.push_back({tri[1], b, a});
            next.push_back({tri[2], c, b});
            next.push_back({a, b, c});
        }
        f = std::move(next);
    }
    std::vector<vec3> p(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // j lies between -0.5 and 0.5, so lumps of 0.16 scale a corner's distance by 0.84 to 1.16.
        // The index feeds the hash: reordering the corners changes the shapes.
        const float j = Hash(seed * 977u + static_cast<uint32_t>(i) * 131u) - 0.5f;
        p[i] = centre + v[i] * scale * (1.0f + 2.0f * lumps * j);
    }
    for (size_t k = 0; k < f.size(); ++k) {
        const auto& tri = f[k];
        const vec3 a = p[static_cast<size_t>(tri[0])], b = p[static_cast<size_t>(tri[1])], c = p[static_cast<size_t>(tri[2])];
        const float up = glm::normalize(glm::cross(b - a, c - a)).y;
        // A face looking straight up gets 1.0, one looking straight down 0.44; the random factor
        // then varies it by tint either way, 0.8 to 1.2 at the default.
        const float shade = (0.72f + 0.28f * up) * (1.0f - tint + 2.0f * tint * Hash(seed * 31u + static_cast<uint32_t>(k)));
        Facet(m, a, b, c, Shade(base, shade));
    }
}

// A tapered prism standing on y = y0 (no caps: its foot is in the ground, its top in the crown).
void Trunk(MeshBuilder& m, float y0, float y1, float r0, float r1, int sides, const vec3& color, float lean = 0.0f) {
    for (int i = 0; i < sides; ++i) {
        const float a0 = kTau * static_cast<float>(i) / static_cast<float>(sides), a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(sides);
        const vec3 b0(std::cos(a0) * r0, y0, std::sin(a0) * r0), b1(std::cos(a1) * r0, y0, std::sin(a1) * r0);
        const vec3 t0(std::cos(a0) * r1 + lean, y1, std::sin(a0) * r1), t1(std::cos(a1) * r1 + lean, y1, std::sin(a1) * r1);
        const float shade = 0.8f + 0.2f * std::cos(a0 + 0.7f);
        Facet(m, b0, t0, t1, Shade(color, shade));
        Facet(m, b0, t1, b1, Shade(color, shade));
    }
}

// A cone of `sides` from radius r at y0 to its tip at y1, with its underside.
void Cone(MeshBuilder& m, float y0, float y1, float r, int sides, const vec3& color, uint32_t seed) {
    const vec3 tip(0.0f, y1, 0.0f), under(0.0f, y0 + 0.15f * (y1 - y0), 0.0f);
    for (int i = 0; i < sides; ++i) {
        const float a0 = kTau * (static_cast<float>(i) + 0.3f * Hash(seed + static_cast<uint32_t>(i))) / static_cast<float>(sides);
        // The jitter's index wraps round, so the last side ends on the corner where the first
        // began; without the modulo the cone would not close.
        const float a1 = kTau * (static_cast<float>(i + 1) + 0.3f * Hash(seed + static_cast<uint32_t>((i + 1) % sides))) /
                         static_cast<float>(sides);
        const vec3 p0(std::cos(a0) * r, y0, std::sin(a0) * r), p1(std::cos(a1) * r, y0, std::sin(a1) * r);
        const float shade = 0.85f + 0.3f * Hash(seed * 7u + static_cast<uint32_t>(i));
        Facet(m, p0, tip, p1, Shade(color, shade));
        Facet(m, p1, under, p0, Shade(color, 0.55f));
    }
}

std::shared_ptr<Mesh> Make(SceneryKind kind, int variant, bool far) {
    MeshBuilder m;
    // Each kind, variant and detail level has its own seed: a far Pine of variant 1 gets 16 + 2 +
    // 1 + 1 = 20. Near and far meshes therefore differ in their lumps too.
    const uint32_t seed = static_cast<uint32_t>(static_cast<int>(kind) * 16 + variant * 2 + (far ? 1 : 0)) + 1u;
    const vec3 bark(0.36f, 0.25f, 0.16f);
    switch (kind) {
        case SceneryKind::Tree: {
            // About 6 m tall with a crown 5 m across, in one of three greens.
            const vec3 greens[3] = {{0.22f, 0.40f, 0.15f}, {0.30f, 0.45f, 0.17f}, {0.18f, 0.34f, 0.16f}};
            const vec3 leaf = greens[variant % 3];
            // Starting 0.3 m below the origin keeps the open foot buried on slightly uneven
            // ground. Variants 0, 1 and 2 shift the top by -0.1, 0 and 0.1 m.
            Trunk(m, -0.3f, 3.4f, 0.24f, 0.15f, far ? 4 : 6, bark, 0.1f * static_cast<float>(variant - 1));
            Blob(m, vec3(0.0f, 4.2f, 0.0f), vec3(2.4f, 2.0f, 2.4f), 0.16f, 0, leaf, seed);
            // The far tree keeps one blob of 20 faces and a four-sided trunk, 28 triangles in all
            // against 72 near.
            if (!far) {
                Blob(m, vec3(1.1f, 3.5f, 0.6f), vec3(1.5f, 1.3f, 1.5f), 0.2f, 0, leaf * 0.92f, seed + 11u);
                Blob(m, vec3(-0.9f, 5.2f, -0.5f), vec3(1.4f, 1.2f, 1.4f), 0.2f, 0, leaf * 1.08f, seed + 23u);
            }
            break;
        }
        case SceneryKind::Pine: {
            const vec3 needles(0.13f, 0.27f, 0.17f);
            Trunk(m, -0.3f, 1.6f, 0.2f, 0.14f, far ? 4 : 5, bark);
            if (far) {
                Cone(m, 1.2f, 8.0f, 2.2f, 6, needles, seed);
            } else {
                // Each cone starts below the tip of the one under it, so no gap shows between the
                // tiers. With the trunk this makes 50 triangles, against 20 in the far form.
                Cone(m, 1.2f, 5.0f, 2.4f, 7, needles * 0.9f, seed);
                Cone(m, 3.2f, 6.8f, 1.8f, 7, needles, seed + 5u);
                Cone(m, 5.0f, 8.4f, 1.2f, 6, needles * 1.15f, seed + 9u);
            }
            break;
        }
        case SceneryKind::Bush: {
            const vec3 greens[3] = {{0.25f, 0.40f, 0.14f}, {0.32f, 0.42f, 0.16f}, {0.22f, 0.36f, 0.18f}};
            const vec3 leaf = greens[variant % 3];
            Blob(m, vec3(0.0f, 0.45f, 0.0f), vec3(0.95f, 0.65f, 0.95f), 0.22f, 0, leaf, seed);
            if (!far) Blob(m, vec3(0.55f, 0.35f, 0.35f), vec3(0.6f, 0.45f, 0.6f), 0.25f, 0, leaf * 1.1f, seed + 3u);
            break;
        }
        case SceneryKind::Rock:
        case SceneryKind::Boulder: {
            // Before the lumps, the shape below reaches 0.37 under the origin and 0.87 above it.
            // Only a near Boulder is subdivided, to 80 faces; the others keep 20.
            const vec3 greys[3] = {{0.50f, 0.48f, 0.45f}, {0.44f, 0.43f, 0.41f}, {0.55f, 0.51f, 0.45f}};
            // A unit rock (the copies scale it), sunk a little into the ground.
            Blob(m, vec3(0.0f, 0.25f, 0.0f), vec3(1.0f, 0.62f, 0.85f), 0.22f, far || kind == SceneryKind::Rock ? 0 : 1,
                 greys[variant % 3], seed, 0.12f);
            break;
        }
        case SceneryKind::Grass: {
            // Five blades round the tuft's foot, darker at the root; the normals lean up so the
            // blades light like the ground they stand on.
            const int blades = far ? 3 : 5;
            for (int b = 0; b < blades; ++b) {
                const float a = kTau * (static_cast<float>(b) + 0.4f * Hash(seed + static_cast<uint32_t>(b))) / static_cast<float>(blades);
                const vec3 out(std::cos(a), 0.0f, std::sin(a)), side(-out.z, 0.0f, out.x);
                const float h = 0.32f + 0.28f * Hash(seed * 5u + static_cast<uint32_t>(b));
                const vec3 foot = out * 0.06f;
                const vec3 tip = out * (0.18f + 0.1f * Hash(seed * 3u + static_cast<uint32_t>(b))) + vec3(0.0f, h, 0.0f);
                const vec3 n = glm::normalize(out * 0.35f + vec3(0.0f, 1.0f, 0.0f));
                // The builder's current colour goes into the vertices made after it, so it is set
                // dark for the two foot corners and light for the tip, and the blade shades
                // between them.
                m.color = Color(0.20f, 0.33f, 0.10f, 1.0f);
                const uint32_t i0 = m.Vertex(foot - side * 0.045f, n), i1 = m.Vertex(foot + side * 0.045f, n);
                m.color = Color(0.55f, 0.66f, 0.26f, 1.0f);
                m.Triangle(i0, i1, m.Vertex(tip, n));
            }
            break;
        }
        case SceneryKind::Fence: {
            const vec3 wood(0.45f, 0.34f, 0.22f);
            m.color = Shade(wood, 0.9f);
            m.RoundedBox(vec3(0.0f, 0.45f, 0.0f), vec3(0.14f, 1.5f, 0.14f), 0.0f, 1);
            m.color = Shade(wood, 1.05f);
            // Centred at z = 2 and 4 m long, the rails begin at the post, so scaling along z moves
            // only their far end.
            for (float y : {0.45f, 0.95f}) m.RoundedBox(vec3(0.0f, y, 2.0f), vec3(0.06f, 0.12f, 4.0f), 0.0f, 1);
            break;
        }
        case SceneryKind::Count: break;
    }
    // Indexed by the kind's number: the names must keep the enum's order, and a new kind needs one
    // here.
    static const char* kNames[] = {"Tree", "Pine", "Bush", "Rock", "Boulder", "Grass", "Fence"};
    return m.Build(std::string(kNames[static_cast<int>(kind)]) + (far ? " far" : ""));
}

}  // namespace

std::shared_ptr<Mesh> SceneryMesh(SceneryKind kind, int variant, bool far) {
    // Weak references do not keep a mesh alive; one whose last user has gone is built again with
    // the same shape.
    static std::map<std::tuple<int, int, bool>, std::weak_ptr<Mesh>> made;
    const auto key = std::make_tuple(static_cast<int>(kind), variant % 3, far);
    if (auto m = made[key].lock()) return m;
    auto m = Make(kind, variant % 3, far);
    made[key] = m;
    return m;
}

std::shared_ptr<Mesh> LumpySphereMesh(float radius, uint32_t seed) {
    MeshBuilder m;
    Blob(m, vec3(0.0f), vec3(radius), 0.12f, 1, vec3(1.0f), seed, 0.08f);
    return m.Build("LumpySphere");
}

std::shared_ptr<Mesh> MountainRingMesh(float radius, uint32_t seed) {
    MeshBuilder m;
    struct Layer {
        float radius, base, height;
        vec3 foot, rock;
        int columns;
    };
    // The far ring high and blue with the haze, the near one low, green-brown hills.
    const Layer layers[2] = {{radius * 1.3f, 35.0f, 120.0f, {0.40f, 0.45f, 0.52f}, {0.52f, 0.55f, 0.60f}, 120},
                             {radius, 6.0f, 50.0f, {0.30f, 0.36f, 0.25f}, {0.40f, 0.42f, 0.36f}, 100}};
    for (int li = 0; li < 2; ++li) {
        const Layer& L = layers[li];
        const uint32_t s = seed * 97u + static_cast<uint32_t>(li) * 13u;
        // Smooth noise round the ring (it closes on itself), in octaves: ranges with peaks.
        auto ring = [&](float a, int cells, uint32_t k) {
            const float q = a / kTau * static_cast<float>(cells);
            const int i = static_cast<int>(std::floor(q));
            float f = q - static_cast<float>(i);
            f = f * f * (3.0f - 2.0f * f);
            const float h0 = Hash(k * 131u + static_cast<uint32_t>(((i % cells) + cells) % cells));
            // The cell after the last is cell 0, which makes the height at a full turn equal the
            // height at angle 0.
            const float h1 = Hash(k * 131u + static_cast<uint32_t>((((i + 1) % cells) + cells) % cells));
            return h0 + (h1 - h0) * f;
        };
        auto heightAt = [&](float a) {
            const float n = 0.55f * ring(a, 7, s) + 0.3f * ring(a, 19, s + 1u) + 0.15f * ring(a, 47, s + 2u);
            // The weights above sum to 1, so n stays within 0 to 1. Squaring it flattens the low
            // parts and leaves the peaks: in the far ring n = 0.5 gives 35 + 120 * 0.25 * 1.6 = 83
            // m, n = 1 gives 227 m.
            return L.base + L.height * n * n * 1.6f;
        };
        std::vector<uint32_t> foot, shoulder, ridge;
        // One column more than there are panels: the last stands where the first does and closes
        // the ring.
        for (int i = 0; i <= L.columns; ++i) {
            const float a = kTau * static_cast<float>(i) / static_cast<float>(L.columns);
            const float h = heightAt(a);
            const vec3 d(std::sin(a), 0.0f, std::cos(a));
            const vec3 in = glm::normalize(-d + vec3(0, 0.6f, 0));
            // Only the far ring has snow: it begins at 35 + 90 = 125 m and is full at 155 m.
            const float snow = li == 0 ? glm::smoothstep(L.base + 0.75f * L.height, L.base + 1.0f * L.height, h) : 0.0f;
            m.color = Shade(L.foot, 1.0f);
            foot.push_back(m.Vertex(d * L.radius + vec3(0, -90.0f, 0), in));
            // Higher columns also stand farther back: at h = 100 the shoulder is 40 m up and 30 m
            // out, the ridge 100 m up and 80 m out, so the slope eases towards the top.
            shoulder.push_back(m.Vertex(d * (L.radius + 0.3f * h) + vec3(0, 0.4f * h, 0), in));
            m.color = glm::mix(Shade(L.rock, 1.0f), Color(0.9f, 0.92f, 0.95f, 1.0f), snow);
            ridge.push_back(m.Vertex(d * (L.radius + 0.8f * h) + vec3(0, h, 0), in));
        }
        for (int i = 0; i < L.columns; ++i) {
            const size_t a = static_cast<size_t>(i), b = a + 1;
            m.Quad(foot[a], foot[b], shoulder[b], shoulder[a]);
            m.Quad(shoulder[a], shoulder[b], ridge[b], ridge[a]);
        }
    }
    auto mesh = m.Build("Mountains");
    mesh->RecalculateNormals();  // smooth: one range, not a row of panels
    return mesh;
}

float SceneryReach(SceneryKind kind) {
    // On the software renderer every copy's triangles cost the frame: the small things stop where
    // they shrink to a few pixels.
    switch (kind) {
        case SceneryKind::Grass: return 40.0f;
        case SceneryKind::Rock: return 100.0f;
        case SceneryKind::Bush: return 160.0f;
        case SceneryKind::Fence: return 150.0f;
        default: return 900.0f;
    }
}

// Each value is below the kind's SceneryReach, which leaves a band for the far mesh: 20 to 40 m
// for Grass, 110 to 150 m for Fence.
float SceneryDetailReach(SceneryKind kind) {
    switch (kind) {
        case SceneryKind::Grass: return 20.0f;
        case SceneryKind::Bush: return 40.0f;
        case SceneryKind::Rock: return 45.0f;
        default: return 110.0f;
    }
}

std::shared_ptr<Material> SceneryMaterial(SceneryKind kind) {
    static std::map<int, std::weak_ptr<Material>> made;
    if (auto m = made[static_cast<int>(kind)].lock()) return m;
    const bool grass = kind == SceneryKind::Grass;
    auto m = std::make_shared<Material>(grass ? VegetationShader(kGrassShader, true) : VegetationShader(kVegetationShader, false));
    m->name = "Scenery";
    const float reach = SceneryReach(kind);
    // Everything shrinks away over the last fifth of its reach, before its set stops being drawn.
    m->SetFloat("_FadeStart", reach * 0.8f);
    // Grass shrinks from 32 to 40 m. If the end lay past the distance where a set stops being
    // drawn, copies would vanish while still visible.
    m->SetFloat("_FadeEnd", reach);
    // The sway goes with height squared, so tall kinds need small factors: 0.25 moves the tip of a
    // 0.6 m blade by up to 0.09 m along each axis, 0.004 the top of a 6 m tree by up to 0.144 m.
    // Rock, Boulder and Fence keep the default 0 and stand still.
    switch (kind) {
        case SceneryKind::Grass: m->SetFloat("_Wind", 0.25f); break;
        case SceneryKind::Bush: m->SetFloat("_Wind", 0.03f); break;
        case SceneryKind::Tree: m->SetFloat("_Wind", 0.004f); break;
        case SceneryKind::Pine: m->SetFloat("_Wind", 0.002f); break;
        case SceneryKind::Rock:
        case SceneryKind::Boulder: m->SetFloat("_Specular", 0.12f); break;
        default: break;
    }
    made[static_cast<int>(kind)] = m;
    return m;
}

}  // namespace rb::game
