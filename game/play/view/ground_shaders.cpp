/*
 * Builds the shaders and materials of the ground and draws wheel marks into its splat map.
 * TrackMarkBatch gathers texture coordinates over several calls, StampBrushMarks groups them into
 * shared rectangles, and the brush shader adds them to the map. The ground shaders then read that
 * map as _Splat and turn marked ground into mud and ruts. Shaders are kept under fixed names and
 * found again later, while the Make functions return a new material on each call. Marks held in a
 * batch are not in the map until it is flushed.
 */
#include "game/play/view/ground_shaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"

namespace rb::game {

namespace {

// "_Coordinate", "_Coordinate1", ...
const std::array<std::string, kMaxMarksPerStamp>& CoordinateNames() {
    // Filled on the first call and kept. The same names go into the brush's source, into its
    // defaults and into StampBrushMarks, so index i means the same mark in all three. The first
    // has no number, which lets a brush that takes a single mark read plain _Coordinate.
    static const std::array<std::string, kMaxMarksPerStamp> names = [] {
        std::array<std::string, kMaxMarksPerStamp> n;
        for (int i = 0; i < kMaxMarksPerStamp; ++i) n[static_cast<size_t>(i)] = i == 0 ? "_Coordinate" : "_Coordinate" + std::to_string(i);
        return n;
    }();
    return names;
}

// Full-screen pass over the map: each texel reads its old value, that texel alone, so with the
// scissor rectangle only the brush's texels are written, and the brush may draw into the map it
// reads.
const char* kBrushSource = R"(
#ifdef VERTEX
RB_BLIT_VERTEX
#endif
#ifdef FRAGMENT
in vec2 v_uv;
uniform sampler2D _MainTex;
RB_MARK_UNIFORMS
uniform float _Marks;
uniform float _Strength;
uniform float _Size;
uniform vec4 _color;

// Full strength over the tyre's middle, soft towards the edge.
float Mark(vec2 at) { return 1.0 - smoothstep(_Size * 0.35, max(_Size, 1e-6), distance(v_uv, at)); }

void main() {
    ivec2 size = textureSize(_MainTex, 0);
    ivec2 texel = clamp(ivec2(floor(v_uv * vec2(size))), ivec2(0), size - 1);
    vec4 c = texelFetch(_MainTex, texel, 0);
    // The marks one after another, each on the result of the one before, as separate stamps would be.
    vec2 at[RB_MARKS] = vec2[RB_MARKS](RB_MARK_LIST);
    int marks = clamp(int(_Marks + 0.5), 1, RB_MARKS);
    for (int i = 0; i < RB_MARKS; ++i) {
        if (i >= marks) break;
        c = clamp(c + _color * (Mark(at[i]) * _Strength), 0.0, 1.0);
    }
    rb_FragColor = c;
}
#endif
)";

// The ground: the splat map's coordinates are the mesh's own (0..1 over a terrain), kept apart from
// the tiled ones of the main texture.
const char* kGroundSource = R"(
#ifdef VERTEX
uniform vec4 _MainTex_ST;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec2 v_mainUv;
void main() {
    vec4 wp = rb_Model * vec4(a_position, 1.0);
    v_worldPos = wp.xyz;
    v_normal = rb_NormalMatrix * a_normal;
    v_uv = a_uv;
    v_mainUv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = rb_ViewProj * wp;
}
#endif
#ifdef FRAGMENT
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec2 v_mainUv;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MudColor;
uniform sampler2D _Splat;
uniform float _RutDepth;
#ifdef GROUND_DETAIL
uniform vec4 _CentrePoint;
uniform float _DetailDistance;
uniform sampler2D _DetailTex;
uniform sampler2D _GroundMap;
uniform vec4 _DryColor;
uniform vec4 _DirtColor;
uniform vec4 _RockColor;
uniform vec4 _SandColor;
uniform vec4 _DetailScales;   // near, far: repeats per metre
#endif


void main() {
    vec2 texel = 1.0 / vec2(textureSize(_Splat, 0));
    float s = texture(_Splat, v_uv).r;
    // The map's slope over one texel along u and v, from how it changes between neighbouring pixels
    // (a float map's fetch is the dearest thing in this shader; two more per pixel cost a sixth of
    // the frame on the software renderer).
    mat2 uvStep = mat2(dFdx(v_uv), dFdy(v_uv));
    float det = determinant(uvStep);
    vec2 slopeUv = abs(det) > 1e-14 ? inverse(transpose(uvStep)) * vec2(dFdx(s), dFdy(s)) : vec2(0.0);
    vec2 rise = clamp(slopeUv * texel, -0.5, 0.5);
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    float slope = 1.0 - clamp(n.y, 0.0, 1.0);
    // Where the map is high the ground lies lower: its slope tilts the normal away from the rut.
    n = normalize(n + vec3(rise.x, 0.0, rise.y) * _RutDepth);

#ifdef GROUND_DETAIL
    // Grass, dirt, rock and sand, each with its own detail at two scales: sharp near the truck,
    // never a visible repeat far off. The ground map says where the road, the shores and the dry
    // patches are; the slope where bare rock shows.
    vec4 map = texture(_GroundMap, v_uv);
    vec4 near = texture(_DetailTex, v_worldPos.xz * _DetailScales.x);
    vec4 far = texture(_DetailTex, v_worldPos.xz * _DetailScales.y + vec2(0.31, 0.67));
    float dry = clamp(map.b * 1.5 - 0.45 + (far.r - 0.5) * 0.6 + v_worldPos.y * 0.012, 0.0, 1.0);
    vec3 grass = mix(_Color.rgb, _DryColor.rgb, dry) * (0.6 + 0.75 * near.r) * (0.84 + 0.32 * far.g);
    vec3 dirt = _DirtColor.rgb * (0.68 + 0.64 * near.g) * (0.88 + 0.24 * far.b);
    vec3 rock = _RockColor.rgb * (0.5 + 0.85 * near.b) * (0.9 + 0.2 * far.b);
    vec3 sand = _SandColor.rgb * (0.84 + 0.32 * near.a);
    // The road, in road half-widths from its centre line: two wheel tracks with grass between them
    // and a worn verge, its edges ragged with the detail.
    float d = (1.0 - map.r) * 3.0;
    float edge = 1.0 + (near.g - 0.5) * 0.35 + (far.g - 0.5) * 0.3;
    float onRoad = 1.0 - smoothstep(edge - 0.1, edge + 0.1, d);
    float verge = (1.0 - smoothstep(edge + 0.15, edge + 1.2, d)) * (1.0 - onRoad);
    float middle = 1.0 - smoothstep(0.07, 0.15, d + (near.r - 0.5) * 0.06);
    float ruts = smoothstep(0.13, 0.2, d) * (1.0 - smoothstep(0.3, 0.4, d));
    vec3 road = mix(dirt * (1.0 - 0.25 * ruts), mix(grass, dirt, 0.45), middle * 0.85);
    vec3 albedo = mix(grass, mix(grass, dirt, 0.5) * 1.05, verge * 0.75);
    albedo = mix(albedo, sand, smoothstep(0.25, 0.7, map.g + (near.a - 0.5) * 0.3));
    albedo = mix(albedo, road, onRoad);
    albedo = mix(albedo, rock, smoothstep(0.2, 0.34, slope + (far.b - 0.5) * 0.18));
    vec3 ground = albedo;
#else
    vec3 ground = texture(_MainTex, v_mainUv).rgb * _Color.rgb * (0.86 + 0.28 * rb_ValueNoise(v_worldPos.xz * 0.06));
#endif
    // One pass treads the ground into mud; where the wheels go again and again (or spin on the spot)
    // the mud turns into a dark, wet rut. The map is coarse (a texel is about a metre on a large
    // terrain): reading the filtered value against narrow thresholds gives crisp edges, not a blur.
    float trodden = smoothstep(0.10, 0.22, s);
    float rut = smoothstep(0.45, 0.60, s);
    vec3 albedoMud = mix(mix(ground, _MudColor.rgb * 1.7, 0.75 * trodden), _MudColor.rgb, rut);
    vec3 c = rb_Lighting(albedoMud, v_worldPos, n, mix(0.04, 0.35, rut), mix(0.2, 0.65, rut));
    rb_FragColor = vec4(rb_ApplyFog(c, v_worldPos), 1.0);
}
#endif
)";

// Shader of the hard surfaces; _Lines and _Grain decide which look comes out. Edge lines are
// mirrored about the middle: with _Lines.x = 0.05, abs(u - 0.5) is held against 0.45, which puts
// lines at u = 0.05 and u = 0.95. The centre line is drawn where the fraction of v is at most 0.5,
// so dash and gap are equally long. Far from the camera grain becomes 0.5 and its term drops out,
// while the blotches stay.
const char* kSurfaceSource = R"(
#ifdef VERTEX
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    vec4 wp = rb_Model * vec4(a_position, 1.0);
    v_worldPos = wp.xyz;
    v_normal = rb_NormalMatrix * a_normal;
    v_uv = a_uv;
    gl_Position = rb_ViewProj * wp;
}
#endif
#ifdef FRAGMENT
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 _Color;
uniform vec4 _LineColor;
uniform vec4 _Lines;      // u of the edge lines' middles, their half width, the centre line's half width, 1: draw lines
uniform vec4 _Grain;      // fine grain, blotches, seams every 1/x along v (0: none), gloss
void main() {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec2 p = v_worldPos.xz;
    // Fine grain near the camera only: far off it would shimmer, having no smaller copies to fall back on.
    float near = 1.0 - smoothstep(15.0, 45.0, distance(v_worldPos, rb_CameraPos));
    float grain = mix(0.5, rb_ValueNoise(p * 7.0) * 0.6 + rb_ValueNoise(p * 19.0) * 0.4, near);
    float blotch = rb_ValueNoise(p * 0.35) * 0.6 + rb_ValueNoise(p * 1.7) * 0.4;
    vec3 albedo = _Color.rgb * (1.0 + (grain - 0.5) * _Grain.x + (blotch - 0.5) * _Grain.y);
    if (_Grain.z > 0.0) albedo *= 1.0 - 0.25 * (1.0 - smoothstep(0.0, 0.02, abs(fract(v_uv.y * _Grain.z) - 0.5) - 0.48));
    // Lines only on the top: the side walls of the strip share its coordinates.
    if (_Lines.w > 0.5 && n.y > 0.5) {
        float edge = 1.0 - smoothstep(_Lines.y, _Lines.y * 1.4, abs(abs(v_uv.x - 0.5) - (0.5 - _Lines.x)));
        float dash = step(fract(v_uv.y), 0.5);
        float centre = (1.0 - smoothstep(_Lines.z, _Lines.z * 1.4, abs(v_uv.x - 0.5))) * dash;
        float worn = 0.75 + 0.25 * blotch;
        albedo = mix(albedo, _LineColor.rgb, max(edge, centre) * worn);
    }
    vec3 c = rb_Lighting(albedo, v_worldPos, n, 0.12, _Grain.w);
    rb_FragColor = vec4(rb_ApplyFog(c, v_worldPos), 1.0);
}
#endif
)";

std::shared_ptr<Shader> SurfaceShader() {
    if (auto s = Shader::Find(kSurfaceShader)) return s;
    ShaderDesc d;
    d.name = kSurfaceShader;
    d.source = kSurfaceSource;
    // _Lines is zero here, so lines appear only on a material that sets its fourth number above
    // 0.5.
    d.defaults = {{"_Color", glm::vec4(0.24f, 0.24f, 0.26f, 1.0f)},
                  {"_LineColor", glm::vec4(0.9f, 0.9f, 0.86f, 1.0f)},
                  {"_Lines", glm::vec4(0.0f)},
                  {"_Grain", glm::vec4(0.25f, 0.3f, 0.0f, 0.3f)}};
    return Shader::Create(d);
}

// Defaults shared by both ground shaders. centreDetail has to match the source: it adds values for
// uniforms that are declared only under GROUND_DETAIL.
ShaderDesc GroundDesc(const char* name, std::string source, bool centreDetail) {
    ShaderDesc d;
    d.name = name;
    d.source = std::move(source);
    d.defaults = {{"_Color", glm::vec4(0.36f, 0.5f, 0.24f, 1.0f)},
                  {"_MainTex", Texture::White()},
                  {"_MainTex_ST", glm::vec4(1, 1, 0, 0)},
                  {"_MudColor", glm::vec4(0.20f, 0.14f, 0.09f, 1.0f)},
                  // No map yet: black reads as untouched ground.
                  {"_Splat", Texture::Black()},
                  {"_RutDepth", 1.6f}};
    if (centreDetail) {
        d.defaults.emplace_back("_CentrePoint", glm::vec4(0.0f));
        d.defaults.emplace_back("_DetailDistance", 30.0f);
        d.defaults.emplace_back("_DetailTex", Texture::White());
        // No ground map yet: no road, no shore, grass half dry.
        d.defaults.emplace_back("_GroundMap", Texture::Black());
        d.defaults.emplace_back("_DryColor", glm::vec4(0.55f, 0.52f, 0.30f, 1.0f));
        d.defaults.emplace_back("_DirtColor", glm::vec4(0.45f, 0.35f, 0.23f, 1.0f));
        d.defaults.emplace_back("_RockColor", glm::vec4(0.47f, 0.45f, 0.42f, 1.0f));
        d.defaults.emplace_back("_SandColor", glm::vec4(0.74f, 0.67f, 0.50f, 1.0f));
        d.defaults.emplace_back("_DetailScales", glm::vec4(0.42f, 0.043f, 0.0f, 0.0f));
    }
    return d;
}

// Registered once per process (the registry outlives engines), found by name after that.
template <class Make>
std::shared_ptr<Shader> Registered(const char* name, Make make) {
    // make runs only when the name is unknown. The description it returns has to carry this same
    // name, or the lookup would miss on each call.
    if (auto s = Shader::Find(name)) return s;
    return Shader::Create(make());
}

}  // namespace

// The brush source is a template: the number of marks, their list and their uniforms are put in
// here, so kMaxMarksPerStamp alone sets how many marks one draw takes.
std::shared_ptr<Shader> TrackBrushShader() {
    return Registered(kTrackBrushShader, [] {
        ShaderDesc d;
        d.name = kTrackBrushShader;
        std::string uniforms, list;
        // With two names this gives the declarations of _Coordinate and _Coordinate1 and the list
        // "_Coordinate.xy, _Coordinate1.xy", which fills the array in main().
        for (const std::string& n : CoordinateNames()) {
            uniforms += "uniform vec4 " + n + ";\n";
            list += (list.empty() ? "" : ", ") + n + ".xy";
        }
        d.source = "#define RB_MARKS " + std::to_string(kMaxMarksPerStamp) + "\n#define RB_MARK_LIST " + list + "\n" + kBrushSource;
        // Replaces the first match, so nothing put in front of the source may contain this word.
        // If the placeholder were missing, find would return npos and replace would throw.
        const size_t at = d.source.find("RB_MARK_UNIFORMS");
        d.source.replace(at, std::string("RB_MARK_UNIFORMS").size(), uniforms);
        d.state.cull = CullMode::Off;
        d.state.depthTest = false;
        d.state.depthWrite = false;
        d.castShadows = false;
        // _Marks must stay among the defaults: BrushTakesSeveralMarks looks for it to tell what a
        // brush can do. Its value of 1 makes a draw use _Coordinate alone unless a count is set.
        d.defaults = {{"_MainTex", Texture::Black()},
                      {"_Coordinate", glm::vec4(0.0f)},
                      {"_Marks", 1.0f},
                      {"_Strength", 0.1f},
                      {"_Size", 0.01f},
                      {"_color", glm::vec4(1, 0, 0, 0)}};
        for (int i = 1; i < kMaxMarksPerStamp; ++i) d.defaults.emplace_back(CoordinateNames()[static_cast<size_t>(i)], glm::vec4(0.0f));
        return d;
    });
}

std::shared_ptr<Shader> TrackedGroundShader() {
    return Registered(kTrackedGroundShader, [] { return GroundDesc(kTrackedGroundShader, kGroundSource, false); });
}

std::shared_ptr<Shader> TerrainGroundShader() {
    return Registered(kTerrainGroundShader, [] {
        // The define stands before the source because it decides the #ifdef blocks there; true
        // adds the defaults for the uniforms they declare.
        return GroundDesc(kTerrainGroundShader, std::string("#define GROUND_DETAIL\n") + kGroundSource, true);
    });
}

std::shared_ptr<Material> MakeTerrainGroundMaterial(const Color& grass, const Color& mud) {
    auto m = std::make_shared<Material>(TerrainGroundShader());
    m->name = "TerrainGround";
    m->SetColor(grass);
    m->SetColor("_MudColor", mud);
    return m;
}

std::shared_ptr<Material> MakeRoadMaterial(float width) {
    auto m = std::make_shared<Material>(SurfaceShader());
    m->name = "Road";
    // At least 1 m, so a zero or negative width cannot give infinite or negative shares. The lines
    // are fixed in metres and stored as shares of the width: on 7 m the edge lines' middles lie at
    // 0.35 / 7 = 0.05. The shader takes half widths, hence 0.075 for 15 cm.
    const float w = std::max(width, 1.0f);
    // Edge lines 15 cm wide, 35 cm in from the edges; the centre dashes 12 cm wide.
    m->SetVector("_Lines", glm::vec4(0.35f / w, 0.075f / w, 0.06f / w, 1.0f));
    return m;
}

namespace {
// A surface of one colour; grain (fine, blotches, seams, gloss) where it differs from the shader's.
std::shared_ptr<Material> Surface(const char* name, const Color& color, const glm::vec4* grain = nullptr) {
    auto m = std::make_shared<Material>(SurfaceShader());
    m->name = name;
    m->SetColor(color);
    if (grain) m->SetVector("_Grain", *grain);
    return m;
}
}  // namespace

std::shared_ptr<Material> MakeAsphaltMaterial() { return Surface("Asphalt", Color(0.28f, 0.28f, 0.3f, 1.0f)); }

std::shared_ptr<Material> MakeVergeMaterial() {
    // Rougher than the shader's default: grain and blotches 0.45 against 0.25 and 0.3, gloss 0.15
    // against 0.3.
    const glm::vec4 grain(0.45f, 0.45f, 0.0f, 0.15f);
    return Surface("Verge", Color(0.45f, 0.41f, 0.31f, 1.0f), &grain);
}

std::shared_ptr<Material> MakeConcreteMaterial() {
    const glm::vec4 grain(0.12f, 0.18f, 2.0f, 0.25f);  // seams every 4 m along an 8 m repeat
    return Surface("Concrete", Color(0.64f, 0.62f, 0.58f, 1.0f), &grain);
}

std::shared_ptr<Material> GroundMaterialOf(GameObject& ground) {
    if (auto* r = ground.GetComponent<MeshRenderer>()) {
        // This call has to come before sharedMaterial(): after it, that returns the instance of
        // this renderer, and a splat map set on it does not show on other objects with the same
        // material.
        if (!r->material()) return nullptr;  // makes the renderer's own instance
        return r->sharedMaterial();
    }
    if (auto* t = ground.GetComponent<Terrain>()) return t->materialTemplate;
    return nullptr;
}

IntRect BrushRect(const glm::vec2& uv, float size, int width, int height) {
    const glm::vec2 dims(static_cast<float>(width), static_cast<float>(height));
    const glm::vec2 c = uv * dims;
    // A brush wider than the map changes the whole map and no more.
    const float radius = std::isfinite(size) ? std::clamp(size, 0.0f, 1.0f) : 0.0f;
    const glm::vec2 r = glm::vec2(radius) * dims;
    // Texel x has its centre at x + 0.5: those the disc can reach lie in [floor(c - r), ceil(c + r)).
    // The brush reads its old value at that same centre, so no neighbours are needed.
    const int x0 = static_cast<int>(std::floor(c.x - r.x)), y0 = static_cast<int>(std::floor(c.y - r.y));
    const int x1 = static_cast<int>(std::ceil(c.x + r.x)), y1 = static_cast<int>(std::ceil(c.y + r.y));
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

bool Usable(const glm::vec2& uv) {
    // A coordinate far outside any map (a broken hit) must not make a rectangle that overflows.
    return std::isfinite(uv.x) && std::isfinite(uv.y) && std::abs(uv.x) <= 4.0f && std::abs(uv.y) <= 4.0f;
}

// Smallest rectangle around both, the gap between them included: x 0..20 and 100..120 give a width
// of 120. StampBrushMarks therefore checks the area before it accepts the result.
IntRect Union(const IntRect& a, const IntRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

bool StampBrush(StampTexture& map, Material& brush, const glm::vec2& uv, float size, float strength) {
    return StampBrushMarks(map, brush, std::span<const glm::vec2>(&uv, 1), size, strength);
}

bool BrushTakesSeveralMarks(const Shader& shader) { return shader.Default("_Marks") != nullptr; }

// Gathers marks into a group while their common rectangle stays small, and draws the group when
// the next mark does not fit. Only the current group is tried, so marks are drawn in the order
// given. Marks add up: with red at 1 and strength 0.1, six on one spot bring the map to 0.6, where
// the ground shader shows a full rut. Returns false when a draw failed, though the remaining ones
// are still made, and true when there was nothing to draw.
bool StampBrushMarks(StampTexture& map, Material& brush, std::span<const glm::vec2> uvs, float size, float strength) {
    brush.SetFloat("_Strength", strength);
    brush.SetFloat("_Size", size);
    const bool several = brush.shader() && BrushTakesSeveralMarks(*brush.shader());
    // With 1, a mark never joins a group, so each one is drawn alone through _Coordinate.
    const int most = several ? kMaxMarksPerStamp : 1;
    bool ok = true;
    std::array<glm::vec2, kMaxMarksPerStamp> group;
    int count = 0;
    IntRect rect;
    auto flush = [&] {
        if (count == 0) return;
        for (int i = 0; i < count; ++i) {
            const glm::vec2& m = group[static_cast<size_t>(i)];
            brush.SetVector(CoordinateNames()[static_cast<size_t>(i)], glm::vec4(m.x, m.y, 0.0f, 0.0f));
        }
        if (several) brush.SetFloat("_Marks", static_cast<float>(count));
        // Stamp stands before ok, so an earlier failure does not skip this draw.
        ok = map.Stamp(brush, rect) && ok;
        count = 0;
    };
    for (const glm::vec2& uv : uvs) {
        if (!Usable(uv)) continue;
        const IntRect r = BrushRect(uv, size, map.width(), map.height());
        // Marks close together share a draw; far apart ones (other islands of a mesh's coordinates)
        // keep their own small rectangles.
        if (count > 0) {
            const IntRect u = Union(rect, r);
            // Two 22 by 22 rectangles set 10 texels apart in x join to 32 by 22, 704 texels
            // against 968 for two draws. The wider rectangle marks nothing extra, as Mark() is 0
            // from _Size outwards. count < most also keeps the index below inside the array.
            if (count < most && static_cast<long>(u.width) * u.height <= kMaxStampTexels) {
                rect = u;
                group[static_cast<size_t>(count++)] = uv;
                continue;
            }
            flush();
        }
        rect = r;
        group[static_cast<size_t>(count++)] = uv;
    }
    // The last group has no next mark to push it out.
    flush();
    return ok;
}

// Holds marks back and draws them together, so a mark may reach the map some calls after it was
// given. The result is false if a draw made in this call failed; true can also mean that marks are
// still waiting.
bool TrackMarkBatch::Frame(StampTexture& map, Material& brush, std::span<const glm::vec2> uvs, float size, float strength) {
    bool ok = true;
    if (!brush.shader() || !BrushTakesSeveralMarks(*brush.shader())) {
        // A brush of one mark per draw gains nothing from waiting, so its marks go out at once,
        // after those still held, which keeps the order.
        ok = Flush(map, brush);
        frames_ = 0;
        return StampBrushMarks(map, brush, uvs, size, strength) && ok;
    }
    // One size and strength serve the whole batch, so marks held under the old values are drawn
    // before the new ones are stored.
    if (!waiting_.empty() && (size != size_ || strength != strength_)) ok = Flush(map, brush);
    if (!uvs.empty()) {
        size_ = size;
        strength_ = strength;
        waiting_.insert(waiting_.end(), uvs.begin(), uvs.end());
    }
    // Counts calls without marks too, so held marks still come out when no new ones follow.
    if (++frames_ >= kTrackFramesPerStamp) ok = Flush(map, brush) && ok;
    return ok;
}

// The count restarts even when nothing waits, which gives the next batch its full run of calls.
bool TrackMarkBatch::Flush(StampTexture& map, Material& brush) {
    frames_ = 0;
    if (waiting_.empty()) return true;
    const bool ok = StampBrushMarks(map, brush, waiting_, size_, strength_);
    // Emptied after a failed draw as well: those marks are dropped, not tried again.
    waiting_.clear();
    return ok;
}

}  // namespace rb::game
