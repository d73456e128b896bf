// The built-in shaders and the prelude every shader is compiled with.
//
// Sources keep to what GLSL 3.30 and GLSL ES 3.00 both accept, so an ES build needs only another
// version line: layout locations on vertex inputs and the fragment output, texture() for sampling,
// no implicit int/float conversions, loops with constant bounds.
#include <string>
#include <vector>

#include "engine/render/shader.h"

namespace rb {

namespace {

// Builds the engine's own shaders by joining pieces of GLSL text held as string constants. A
// shader body carries both stages in one string, split by VERTEX and FRAGMENT, and is compiled
// once per stage after the text that ShaderPrelude returns for that stage. RegisterBuiltinShaders
// pairs the bodies with render states and default material values through Make and appends the
// results to the caller's list. The bodies lean on names declared in the prelude, such as
// a_position, rb_FragColor and rb_ApplyFog, so a rename there has to be carried through them.
const char* kCommon = R"(
uniform mat4 rb_Model;
uniform mat3 rb_NormalMatrix;
uniform mat4 rb_View;
uniform mat4 rb_Projection;
uniform mat4 rb_ViewProj;
uniform mat4 rb_SkyInverse;     // clip-space points to world directions from the camera
uniform vec3 rb_CameraPos;
uniform vec4 rb_Time;           // game seconds, sin, cos, frame step
uniform vec4 rb_ScreenParams;   // target width, height, 1/width, 1/height
uniform vec3 rb_SunDirection;   // towards the sun
uniform vec3 rb_SunColor;       // colour times intensity
uniform vec3 rb_Ambient;
)";

// Must follow kCommon: the instancing macros replace rb_Model and rb_NormalMatrix, and would
// rewrite the uniform declarations themselves if they came first. A mat4 input fills four
// locations, so a_instance takes 4 to 7 and the next free one is 8. Its upper 3x3 serves for
// normals, exact for rotation with uniform scale. Vertex ids 0, 1 and 2 give UVs (0,0), (2,0) and
// (0,2), hence corners (-1,-1), (3,-1) and (-1,3), which enclose the whole target. RB_BLIT_VERTEX
// stays on one line because a macro ends at the newline.
const char* kVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
// Instanced draws take each copy's transform from the instance stream instead of the uniform.
#ifdef RB_INSTANCED
layout(location = 4) in mat4 a_instance;
#define rb_Model a_instance
#define rb_NormalMatrix mat3(a_instance)
#define rb_InstanceOrigin (a_instance[3].xyz)
#else
#define rb_InstanceOrigin (rb_Model[3].xyz)
#endif

vec4 rb_ObjectToClip(vec3 p) { return rb_ViewProj * (rb_Model * vec4(p, 1.0)); }
vec3 rb_ObjectToWorld(vec3 p) { return (rb_Model * vec4(p, 1.0)).xyz; }
vec3 rb_ObjectToWorldNormal(vec3 n) { return normalize(rb_NormalMatrix * n); }

// One triangle that covers the target, from the vertex index alone (no vertex buffer).
vec2 rb_FullScreenUV() { return vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)); }
#define RB_BLIT_VERTEX out vec2 v_uv; void main() { v_uv = rb_FullScreenUV(); gl_Position = vec4(v_uv * 2.0 - 1.0, 0.0, 1.0); }
)";

// Points outside the shadow map count as lit, so shadows stop at its border instead of darkening
// everything beyond. A light fades to zero at its range: at half the range the factor is (1 -
// 0.25) squared, 0.5625. A point light's -2 fails the -1.5 test and skips the cone. RB_LIGHTS must
// not exceed RB_MAX_LIGHTS, the size of the arrays it indexes. The small max() floors avoid
// dividing by zero when a light sits on the surface or fog start equals fog end. Fog factor 1
// means clear: with start 100 and end 300, distance 200 gives 0.5.
const char* kFragment = R"(
layout(location = 0) out vec4 rb_FragColor;

uniform vec4 rb_FogColor;
uniform vec4 rb_FogParams;      // start, end, 1 when fog is on
#define RB_MAX_LIGHTS 8
uniform int rb_LightCount;
uniform vec4 rb_LightPosition[RB_MAX_LIGHTS];   // xyz, w = range
uniform vec4 rb_LightDirection[RB_MAX_LIGHTS];  // xyz = spot axis, w = cos of the outer half angle (-2: point light)
uniform vec4 rb_LightColor[RB_MAX_LIGHTS];      // rgb = colour times intensity, w = cos of the inner half angle
uniform sampler2DShadow rb_ShadowMap;
uniform mat4 rb_ShadowMatrix;
uniform vec4 rb_ShadowParams;   // on, normal bias, texel size, strength

float rb_Shadow(vec3 worldPos, vec3 normal) {
    vec4 p = rb_ShadowMatrix * vec4(worldPos + normal * rb_ShadowParams.y, 1.0);
    vec3 s = p.xyz / p.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    float t = rb_ShadowParams.z;
    // Four filtered taps: each compare is itself bilinear, so edges come out soft.
    float lit = texture(rb_ShadowMap, s + vec3(-0.5 * t, -0.5 * t, 0.0))
              + texture(rb_ShadowMap, s + vec3( 0.5 * t, -0.5 * t, 0.0))
              + texture(rb_ShadowMap, s + vec3(-0.5 * t,  0.5 * t, 0.0))
              + texture(rb_ShadowMap, s + vec3( 0.5 * t,  0.5 * t, 0.0));
    return mix(1.0, lit * 0.25, rb_ShadowParams.w);
}

// Sun with shadows, ambient, and the spot and point lights of the frame; Blinn-Phong highlights.
// RB_SHADOWS is defined only in programs drawn while there is a shadow map, RB_LIGHTS (the number
// of spot and point lights) only while lights shine: on a software renderer a branch or a loop
// with a varying count would still cost the work.
vec3 rb_Lighting(vec3 albedo, vec3 worldPos, vec3 n, float specular, float gloss) {
    vec3 v = normalize(rb_CameraPos - worldPos);
    float ndl = max(dot(n, rb_SunDirection), 0.0);
#ifdef RB_SHADOWS
    float sh = rb_Shadow(worldPos, n);
#else
    float sh = 1.0;
#endif
    float shininess = exp2(gloss * 10.0 + 1.0);
    vec3 diffuse = rb_Ambient + rb_SunColor * (ndl * sh);
    vec3 spec = rb_SunColor * (specular * pow(max(dot(n, normalize(rb_SunDirection + v)), 0.0), shininess) * ndl * sh);
#ifdef RB_LIGHTS
    for (int i = 0; i < RB_LIGHTS; ++i) {
        vec3 toLight = rb_LightPosition[i].xyz - worldPos;
        float d2 = dot(toLight, toLight);
        float range = rb_LightPosition[i].w;
        vec3 l = toLight * inversesqrt(max(d2, 1e-8));
        float att = clamp(1.0 - d2 / (range * range), 0.0, 1.0);
        att *= att;
        float cosOuter = rb_LightDirection[i].w;
        if (cosOuter > -1.5) att *= smoothstep(cosOuter, rb_LightColor[i].w, dot(-l, rb_LightDirection[i].xyz));
        float nl = max(dot(n, l), 0.0) * att;
        diffuse += rb_LightColor[i].rgb * nl;
        spec += rb_LightColor[i].rgb * (specular * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * nl);
    }
#endif
    return albedo * diffuse + spec;
}

// Linear fog by distance from the camera.
float rb_FogFactor(vec3 worldPos) {
    if (rb_FogParams.z < 0.5) return 1.0;
    float d = length(worldPos - rb_CameraPos);
    return clamp((rb_FogParams.y - d) / max(rb_FogParams.y - rb_FogParams.x, 1e-4), 0.0, 1.0);
}
vec3 rb_ApplyFog(vec3 color, vec3 worldPos) { return mix(rb_FogColor.rgb, color, rb_FogFactor(worldPos)); }

float rb_Hash(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
// Smooth value noise in 0..1 over a plane, one lattice cell per unit.
float rb_ValueNoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = rb_Hash(vec3(i, 0.0));
    float b = rb_Hash(vec3(i + vec2(1.0, 0.0), 0.0));
    float c = rb_Hash(vec3(i + vec2(0.0, 1.0), 0.0));
    float d = rb_Hash(vec3(i + vec2(1.0, 1.0), 0.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
)";

// Shared vertex stage of lit and unlit surfaces.
const char* kSurfaceVertex = R"(
#ifdef VERTEX
uniform vec4 _MainTex_ST;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec4 wp = rb_Model * vec4(a_position, 1.0);
    v_worldPos = wp.xyz;
    v_normal = rb_NormalMatrix * a_normal;
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color;
    gl_Position = rb_ViewProj * wp;
}
#endif
)";

// Fragment half only; its inputs must match the outputs of kSurfaceVertex by name and type. The
// normal is normalised again because interpolation shortens it, and flipped on back faces so that
// both sides of an unculled surface are lit. Emission is added after lighting, so shadows don't
// dim it, but before fog, so it still fades with distance. Fog leaves alpha alone.
const char* kStandard = R"(
#ifdef FRAGMENT
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Glossiness;
uniform float _Specular;
uniform vec4 _EmissionColor;
void main() {
    vec4 albedo = texture(_MainTex, v_uv) * _Color * v_color;
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 c = rb_Lighting(albedo.rgb, v_worldPos, n, _Specular, _Glossiness) + _EmissionColor.rgb;
    rb_FragColor = vec4(rb_ApplyFog(c, v_worldPos), albedo.a);
}
#endif
)";

// Takes the same inputs as kStandard so that both fit one vertex stage. Sun, shadows and lights
// have no effect here, but fog does, which keeps unlit objects in step with lit ones at a
// distance.
const char* kUnlit = R"(
#ifdef FRAGMENT
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() {
    vec4 c = texture(_MainTex, v_uv) * _Color * v_color;
    rb_FragColor = vec4(rb_ApplyFog(c.rgb, v_worldPos), c.a);
}
#endif
)";

// With z and w both 1 the depth is exactly the far value, so over a depth buffer cleared to 1 the
// sky needs a test that accepts equal depth. The ray is passed on as a vec4 before the divide by
// w: the homogeneous value interpolates linearly across the triangle, while an already divided one
// would not, so the fragment stage divides per pixel.
const char* kSkyVertex = R"(
#ifdef VERTEX
out vec4 v_ray;
void main() {
    vec2 p = rb_FullScreenUV() * 2.0 - 1.0;
    // At the far plane, so everything drawn before stays in front.
    gl_Position = vec4(p, 1.0, 1.0);
    v_ray = rb_SkyInverse * vec4(p, 1.0, 1.0);
}
#endif
)";

// Clouds on a sky plane over the camera: the cloud picture's red channel is the cloud's thickness,
// read at two scales and drifting with the wind; "_CloudParams" x is the share of the sky they
// cover (0 none, 1 overcast), y the picture's repeats across the plane, z the drift a second, w
// how soft their edges are. They thin out towards the horizon, where the haze takes over.
const char* kSkyClouds = R"(
#ifdef FRAGMENT
uniform sampler2D _CloudTex;
uniform vec4 _CloudParams;
uniform vec4 _CloudColor;   // lit tops
uniform vec4 _CloudShade;   // thick undersides
vec3 rb_SkyClouds(vec3 c, vec3 d, float cover, float light) {
    if (cover <= 0.0) return c;
    vec2 uv = d.xz / (d.y + 0.1) * _CloudParams.y;
    vec2 drift = vec2(rb_Time.x * _CloudParams.z, rb_Time.x * _CloudParams.z * 0.35);
    float n = texture(_CloudTex, uv + drift).r * 0.68 + texture(_CloudTex, uv * 2.9 + drift * 1.7 + vec2(0.37, 0.11)).g * 0.32;
    float edge = 1.0 - cover;
    float a = smoothstep(edge, edge + _CloudParams.w, n) * smoothstep(0.0, 0.16, d.y);
    vec3 cloud = mix(_CloudColor.rgb, _CloudShade.rgb, smoothstep(edge + 0.05, edge + 0.45, n)) * light;
    return mix(c, cloud, a);
}
#endif
)";

// Calls rb_SkyClouds, so kSkyClouds must come earlier in the source. Below the horizon the ground
// colour is reached in full at d.y = -0.25, where -d.y * 4 is 1. Cosine falls as the angle grows,
// so the larger angle is the lower smoothstep edge: a _SunSize of 1.6 gives a full disc within
// 1.12 degrees that fades out at 1.6. Clouds are mixed in after the sun so that they can cover it.
// _Exponent has to stay above zero, since pow(0, 0) at the horizon is undefined.
const char* kSkyGradient = R"(
#ifdef FRAGMENT
in vec4 v_ray;
uniform vec4 _TopColor;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform float _Exponent;
uniform float _SunSize;       // degrees
uniform float _SunIntensity;
void main() {
    vec3 d = normalize(v_ray.xyz / v_ray.w);
    float up = clamp(d.y, 0.0, 1.0);
    vec3 c = d.y >= 0.0 ? mix(_HorizonColor.rgb, _TopColor.rgb, pow(up, _Exponent))
                        : mix(_HorizonColor.rgb, _GroundColor.rgb, sqrt(clamp(-d.y * 4.0, 0.0, 1.0)));
    float s = dot(d, rb_SunDirection);
    float disc = smoothstep(cos(radians(_SunSize)), cos(radians(_SunSize * 0.7)), s);
    c += rb_SunColor * (disc * _SunIntensity + pow(max(s, 0.0), 48.0) * 0.3);
    c = rb_SkyClouds(c, d, _CloudParams.x, 1.0);
    rb_FragColor = vec4(c, 1.0);
}
#endif
)";

// The sky of night and of rain, which share one material: the look follows the sun's light. A
// faint sun (night) gives stars and a moon where the sun would be; a stronger one (rain's dim
// daylight, or "_Overcast" set) gives a low grey sky under thick, dark clouds.
const char* kSkyNight = R"(
#ifdef FRAGMENT
in vec4 v_ray;
uniform vec4 _TopColor;
uniform vec4 _HorizonColor;
uniform vec4 _MoonColor;
uniform float _MoonSize;       // degrees
uniform float _StarDensity;    // share of sky cells holding a star
uniform float _StarBrightness;
uniform float _Overcast;       // 1 hides the stars (rain)
uniform vec4 _OvercastTop;
uniform vec4 _OvercastHorizon;
void main() {
    vec3 d = normalize(v_ray.xyz / v_ray.w);
    float up = clamp(d.y, 0.0, 1.0);
    float overcast = max(_Overcast, smoothstep(0.3, 0.42, length(rb_SunColor)));
    vec3 c = mix(mix(_HorizonColor.rgb, _TopColor.rgb, sqrt(up)), mix(_OvercastHorizon.rgb, _OvercastTop.rgb, sqrt(up)), overcast);
    // Stars: one candidate per cell of a grid laid over the sky sphere.
    vec3 p = d * 90.0;
    vec3 cell = floor(p);
    float h = rb_Hash(cell);
    vec3 at = vec3(rb_Hash(cell + 1.7), rb_Hash(cell + 3.1), rb_Hash(cell + 5.3)) * 0.6 + 0.2;
    float dist = length(fract(p) - at);
    float star = step(1.0 - _StarDensity, h) * smoothstep(0.11, 0.0, dist) * (0.4 + 0.6 * fract(h * 37.0));
    star *= smoothstep(0.0, 0.15, d.y) * (1.0 - overcast);
    c += vec3(star * _StarBrightness);
    float s = dot(d, rb_SunDirection);
    float moon = smoothstep(cos(radians(_MoonSize)), cos(radians(_MoonSize * 0.85)), s) * (1.0 - overcast * 0.95);
    c = mix(c, _MoonColor.rgb, moon);
    c += _MoonColor.rgb * pow(max(s, 0.0), 32.0) * 0.15 * (1.0 - overcast);
    // A few moonlit clouds at night, a sky full of dark ones in the rain.
    c = rb_SkyClouds(c, d, mix(_CloudParams.x * 0.4, _CloudParams.x, overcast), mix(0.18, 1.0, overcast));
    rb_FragColor = vec4(c, 1.0);
}
#endif
)";

// _Round blends between two alpha shapes. A streak is strongest on its centre line and falls from
// 1.0 at v = 1 to 0.3 at v = 0; a puff is 1 at the centre, 0.75 halfway to a side and 0 on the
// circle that touches the quad's edges. Both are worked out from v_uv after _MainTex_ST is
// applied, so they expect UVs that still run 0 to 1 across the quad; tiling or offset would move
// the shape along with the picture.
const char* kStreak = R"(
#ifdef FRAGMENT
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Round;          // 0 streaks, 1 round puffs
void main() {
    // Soft across the streak and towards its tail; round for puffs.
    float across = 1.0 - abs(v_uv.x * 2.0 - 1.0);
    float along = v_uv.y;
    vec2 q = v_uv * 2.0 - 1.0;
    float shape = mix(across * (0.3 + 0.7 * along), clamp(1.0 - dot(q, q), 0.0, 1.0), _Round);
    vec4 c = texture(_MainTex, v_uv) * _Color * v_color;
    rb_FragColor = vec4(rb_ApplyFog(c.rgb, v_worldPos), c.a * shape);
}
#endif
)";

// The tint comes from _Color and the picture alone; vertex colour plays no part, unlike in kUnlit.
// The discard drops nearly clear texels before blending, and would also keep them out of the depth
// buffer if a material turned depth writing on.
const char* kBillboard = R"(
#ifdef FRAGMENT
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() {
    vec4 c = texture(_MainTex, v_uv) * _Color;
    if (c.a < 0.01) discard;
    rb_FragColor = vec4(rb_ApplyFog(c.rgb, v_worldPos), c.a);
}
#endif
)";

// Drawn as three vertices with no buffer. UVs run 0 to 1 over the visible target whatever its
// size, so the source is stretched to fit, and its alpha is copied too.
const char* kBlitCopy = R"(
#ifdef VERTEX
RB_BLIT_VERTEX
#endif
#ifdef FRAGMENT
in vec2 v_uv;
uniform sampler2D _MainTex;
void main() { rb_FragColor = texture(_MainTex, v_uv); }
#endif
)";

// Edge smoothing over the finished 3D picture. Where the brightness changes sharply, the pixel is
// blended with its neighbours along the edge (across the gradient of four half-texel taps, each
// the mean of a 2x2 block), so a stair-stepped edge reads as a straight one. Flat areas pass
// through exactly as drawn; a blend that strays outside the local range of brightness (it has
// crossed another edge) falls back to the shorter one.
const char* kSmoothEdges = R"(
#ifdef VERTEX
RB_BLIT_VERTEX
#endif
#ifdef FRAGMENT
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;   // 1/width, 1/height, width, height
float Brightness(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec2 t = _MainTex_TexelSize.xy;
    vec4 centre = texture(_MainTex, v_uv);
    float a = Brightness(texture(_MainTex, v_uv + vec2(-0.5, -0.5) * t).rgb);
    float b = Brightness(texture(_MainTex, v_uv + vec2(0.5, -0.5) * t).rgb);
    float c = Brightness(texture(_MainTex, v_uv + vec2(-0.5, 0.5) * t).rgb);
    float d = Brightness(texture(_MainTex, v_uv + vec2(0.5, 0.5) * t).rgb);
    float m = Brightness(centre.rgb);
    float lo = min(m, min(min(a, b), min(c, d)));
    float hi = max(m, max(max(a, b), max(c, d)));
    vec2 gradient = vec2((b + d) - (a + c), (c + d) - (a + b));
    // Along the edge, scaled so its shorter side is about a texel: shallow edges get long reaches.
    vec2 along = vec2(-gradient.y, gradient.x);
    float damping = max((a + b + c + d) * 0.03, 1.0 / 128.0);
    along = clamp(along / (min(abs(along.x), abs(along.y)) + damping), -4.0, 4.0) * t;
    vec3 inner = 0.5 * (texture(_MainTex, v_uv - along * (1.0 / 6.0)).rgb + texture(_MainTex, v_uv + along * (1.0 / 6.0)).rgb);
    vec3 outer = 0.5 * inner + 0.25 * (texture(_MainTex, v_uv - along * 0.5).rgb + texture(_MainTex, v_uv + along * 0.5).rgb);
    float o = Brightness(outer);
    vec3 smoothed = (o < lo || o > hi) ? inner : outer;
    rb_FragColor = vec4(hi - lo < max(0.05, hi * 0.125) ? centre.rgb : smoothed, centre.a);
}
#endif
)";

// Renders from whatever view rb_ViewProj holds at the time, so the pass that uses it has to set
// that first. Going through rb_ObjectToClip makes instanced copies work without further code. It
// reads no texture, so a cut-out or see-through picture would cast the shadow of its full
// geometry.
const char* kShadowCaster = R"(
#ifdef VERTEX
void main() { gl_Position = rb_ObjectToClip(a_position); }
#endif
#ifdef FRAGMENT
void main() { rb_FragColor = vec4(1.0); }
#endif
)";

// Needs nothing but the transforms: with no textures, material values, lighting or fog, it gives
// plain magenta whatever the material holds.
const char* kError = R"(
#ifdef VERTEX
void main() { gl_Position = rb_ObjectToClip(a_position); }
#endif
#ifdef FRAGMENT
void main() { rb_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

// 2D overlay: a_position.xy in pixels from the top-left.
const char* kOverlay = R"(
#ifdef VERTEX
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position.x * rb_ScreenParams.z * 2.0 - 1.0, 1.0 - a_position.y * rb_ScreenParams.w * 2.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _MainTex;
void main() { rb_FragColor = texture(_MainTex, v_uv) * v_color; }
#endif
)";

// Source and defaults are taken by value and moved into the result, so temporaries are handed over
// without copying the shader text. castShadows is true unless a caller says otherwise; a new
// see-through, sky or full-screen shader has to pass false itself.
ShaderDesc Make(const char* name, std::string source, RenderState state,
                std::vector<std::pair<std::string, MaterialValue>> defaults, bool castShadows = true) {
    ShaderDesc d;
    d.name = name;
    d.source = std::move(source);
    d.state = state;
    d.defaults = std::move(defaults);
    d.castShadows = castShadows;
    return d;
}

}  // namespace

// The text holds no version line and none of the switches it tests. The version line has to come
// first, then VERTEX or FRAGMENT and any of RB_INSTANCED, RB_SHADOWS or RB_LIGHTS, then this text,
// then the body. kCommon is wrapped in a std::string because two plain char pointers cannot be
// added.
std::string ShaderPrelude(bool vertexStage) { return std::string(kCommon) + (vertexStage ? kVertex : kFragment); }

// Appends to the list without clearing it or looking for names already there, so a second call on
// the same list would add everything again. The key of each default has to match a uniform in the
// source letter for letter to have an effect.
void RegisterBuiltinShaders(std::vector<ShaderDesc>& out) {
    const MaterialValue white = glm::vec4(1.0f);
    // Scale in xy, offset in zw: this one leaves UVs as they are. With (2, 2, 0.5, 0), a UV of
    // (0.25, 0.25) becomes (1.0, 0.5). A scale of zero would collapse the whole surface onto one
    // texel.
    const MaterialValue st = glm::vec4(1, 1, 0, 0);
    // Sampling white multiplies by one, so a material without a picture shows its plain colour and
    // the shaders need no untextured variant.
    const MaterialValue whiteTex = Texture::White();
    RenderState opaque;
    RenderState transparent;
    transparent.blend = BlendMode::AlphaBlend;
    // Blended surfaces are still tested against depth but leave none behind; otherwise a near pane
    // drawn first would hide another pane behind it instead of blending with it.
    transparent.depthWrite = false;
    transparent.queue = RenderQueue::Transparent;
    RenderState particles = transparent;
    // Lets flat quads show from either side.
    particles.cull = CullMode::Off;
    // Depth testing keeps the RenderState default here, unlike in fullScreen below, because the
    // sky must lose to geometry that is already in the target.
    RenderState sky;
    sky.cull = CullMode::Off;
    sky.depthWrite = false;
    sky.queue = RenderQueue::Background;
    RenderState fullScreen;
    fullScreen.cull = CullMode::Off;
    // The full-screen triangle lies at clip z = 0, in the middle of the depth range, so a depth
    // test could reject it wherever nearer depth remains in the target.
    fullScreen.depthTest = false;
    fullScreen.depthWrite = false;
    // Without a depth test, the order of drawing alone decides what ends up on top. Culling stays
    // off, which matters because kOverlay flips y and so reverses the winding of triangles.
    RenderState overlay = fullScreen;
    overlay.blend = BlendMode::AlphaBlend;
    overlay.queue = RenderQueue::Overlay;

    out.push_back(Make("Standard", std::string(kSurfaceVertex) + kStandard, opaque,
                       {{"_Color", white}, {"_MainTex", whiteTex}, {"_MainTex_ST", st}, {"_Glossiness", 0.3f},
                        {"_Specular", 0.15f}, {"_EmissionColor", glm::vec4(0.0f)}}));
    // Same program text as Standard; only state and defaults differ. Gloss 0.5 gives an exponent
    // of 2^(0.5 * 10 + 1) = 64 against 16 for Standard's 0.3, a tighter highlight. It casts no
    // shadow, since the caster ignores alpha and would make the shadow as dark as a solid
    // object's.
    out.push_back(Make("Standard/Transparent", std::string(kSurfaceVertex) + kStandard, transparent,
                       {{"_Color", white}, {"_MainTex", whiteTex}, {"_MainTex_ST", st}, {"_Glossiness", 0.5f},
                        {"_Specular", 0.3f}, {"_EmissionColor", glm::vec4(0.0f)}},
                       false));
    // This and Unlit/Texture share source, state and defaults, so a material under either name
    // accepts both a tint and a picture.
    out.push_back(Make("Unlit/Color", std::string(kSurfaceVertex) + kUnlit, opaque,
                       {{"_Color", white}, {"_MainTex", whiteTex}, {"_MainTex_ST", st}}));
    out.push_back(Make("Unlit/Texture", std::string(kSurfaceVertex) + kUnlit, opaque,
                       {{"_Color", white}, {"_MainTex", whiteTex}, {"_MainTex_ST", st}}));
    out.push_back(Make("Unlit/Transparent", std::string(kSurfaceVertex) + kUnlit, transparent,
                       {{"_Color", white}, {"_MainTex", whiteTex}, {"_MainTex_ST", st}}, false));
    // Cover 0 makes rb_SkyClouds return at once. The other values apply as soon as a material
    // raises x: a drift of 0.004 takes 250 seconds to move by one repeat. A cloud picture is
    // needed too, because the white default reads as full thickness everywhere. The softness in w
    // must stay above zero, as smoothstep with equal edges is undefined.
    const MaterialValue noClouds = glm::vec4(0.0f, 0.25f, 0.004f, 0.25f);
    // An _Exponent below 1 brings the top colour in early: at up = 0.5, pow(0.5, 0.6) is about
    // 0.66, so the sky is already two thirds of the way to _TopColor.
    out.push_back(Make("Skybox/Gradient", std::string(kSkyVertex) + kSkyClouds + kSkyGradient, sky,
                       {{"_TopColor", glm::vec4(0.23f, 0.45f, 0.80f, 1)},
                        {"_HorizonColor", glm::vec4(0.72f, 0.82f, 0.92f, 1)},
                        {"_GroundColor", glm::vec4(0.38f, 0.36f, 0.33f, 1)},
                        {"_Exponent", 0.6f},
                        {"_SunSize", 1.6f},
                        {"_SunIntensity", 2.0f},
                        {"_CloudTex", whiteTex},
                        {"_CloudParams", noClouds},
                        {"_CloudColor", glm::vec4(0.97f, 0.97f, 0.98f, 1)},
                        {"_CloudShade", glm::vec4(0.72f, 0.76f, 0.82f, 1)}},
                       false));
    // With _Overcast at 0 the length of rb_SunColor picks the look: up to 0.3 is clear night, 0.36
    // is halfway and 0.42 or more is full overcast, so a change to night or rain light levels can
    // shift the sky as well. Cloud cover follows: _CloudParams.x = 0.5 acts as 0.2 on a clear
    // night and 0.5 under overcast. _StarDensity 0.08 keeps cells whose hash reaches 0.92, roughly
    // 8 in 100.
    out.push_back(Make("Skybox/Night", std::string(kSkyVertex) + kSkyClouds + kSkyNight, sky,
                       {{"_TopColor", glm::vec4(0.01f, 0.015f, 0.05f, 1)},
                        {"_HorizonColor", glm::vec4(0.06f, 0.08f, 0.16f, 1)},
                        {"_MoonColor", glm::vec4(0.85f, 0.87f, 0.95f, 1)},
                        {"_MoonSize", 1.8f},
                        {"_StarDensity", 0.08f},
                        {"_StarBrightness", 1.0f},
                        {"_Overcast", 0.0f},
                        {"_OvercastTop", glm::vec4(0.22f, 0.24f, 0.27f, 1)},
                        {"_OvercastHorizon", glm::vec4(0.40f, 0.42f, 0.45f, 1)},
                        {"_CloudTex", whiteTex},
                        {"_CloudParams", noClouds},
                        {"_CloudColor", glm::vec4(0.36f, 0.38f, 0.41f, 1)},
                        {"_CloudShade", glm::vec4(0.17f, 0.18f, 0.2f, 1)}},
                       false));
    // Make receives its own copy for each of the two shaders below, which differ only in the
    // default of _Round.
    const std::string streak = std::string(kSurfaceVertex) + kStreak;
    out.push_back(Make("Particles/Streak", streak, particles,
                       {{"_Color", white}, {"_MainTex", whiteTex}, {"_MainTex_ST", st}, {"_Round", 0.0f}}, false));
    out.push_back(Make("Particles/Puff", streak, particles,
                       {{"_Color", white}, {"_MainTex", whiteTex}, {"_MainTex_ST", st}, {"_Round", 1.0f}}, false));
    out.push_back(Make("Sprites/Billboard", std::string(kSurfaceVertex) + kBillboard, particles,
                       {{"_Color", white}, {"_MainTex", whiteTex}, {"_MainTex_ST", st}}, false));
    // The blit bodies bring their own vertex stage, so kSurfaceVertex must not be put in front:
    // the vertex stage would then have two main functions.
    out.push_back(Make("Hidden/BlitCopy", kBlitCopy, fullScreen, {{"_MainTex", whiteTex}}, false));
    // _MainTex_TexelSize has to be set to the source's real size before drawing; at the default of
    // 1 a half-texel tap would jump half the picture. Smoothing starts only where local contrast
    // reaches max(0.05, hi * 0.125), so a brightest neighbour of 0.8 needs a difference of 0.1.
    out.push_back(Make("Hidden/SmoothEdges", kSmoothEdges, fullScreen, {{"_MainTex", whiteTex}, {"_MainTex_TexelSize", glm::vec4(1.0f)}}, false));
    // This and Hidden/Error have empty defaults because their sources read no material values.
    out.push_back(Make("Hidden/ShadowCaster", kShadowCaster, opaque, {}, false));
    out.push_back(Make("Hidden/Error", kError, opaque, {}, false));
    // Colour comes per vertex, so the picture is the only default. Positions depend on
    // rb_ScreenParams describing the current target: at a width of 1280, x = 640 maps to clip 0,
    // and y = 0 maps to +1, the top edge.
    out.push_back(Make("UI/Default", kOverlay, overlay, {{"_MainTex", whiteTex}}, false));
}

}  // namespace rb
