/*
 * Gives a box of water its visible surface and its splash. Start builds a flat grid near the box's
 * top and stores the water's depth at each corner in the vertex alpha, from which the shader takes
 * body colour, shore and foam. It then sets up a particle system with no emission of its own;
 * OnTriggerEnter moves it to the player's body and fires one burst. When no pictures are drawn,
 * Start returns early, so splash_ stays empty and OnTriggerEnter does nothing.
 */
#include "game/play/view/water_look.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

namespace rb::game {

namespace {

// The depth (in vertex alpha, 1 = deep) comes from the surface's mesh. Waves are four travelling
// sines whose slopes tilt the normal; the reflected sky runs from the haze colour at the horizon to
// the sky overhead, greyed and darkened as the weather's light fails.
const char* kWaterSource = R"(
#ifdef VERTEX
out vec3 v_worldPos;
out float v_depth;
void main() {
    vec4 wp = rb_Model * vec4(a_position, 1.0);
    v_worldPos = wp.xyz;
    v_depth = a_color.a;
    gl_Position = rb_ViewProj * wp;
}
#endif
#ifdef FRAGMENT
in vec3 v_worldPos;
in float v_depth;
uniform vec4 _Color;
uniform vec4 _ShallowColor;
uniform vec4 _SkyColor;
uniform vec4 _WaveParams;   // repeats per metre, speed, steepness
void main() {
    vec2 p = v_worldPos.xz * _WaveParams.x;
    float t = rb_Time.x * _WaveParams.y;
    vec2 g = vec2(0.8, 0.6) * cos(dot(p, vec2(0.8, 0.6)) + t) * 0.5;
    g += vec2(-0.5, 0.85) * cos(dot(p, vec2(-0.5, 0.85)) * 1.7 + t * 1.31) * 0.3;
    g += vec2(0.95, -0.3) * cos(dot(p, vec2(0.95, -0.3)) * 3.1 + t * 1.93) * 0.17;
    g += vec2(-0.2, -0.98) * cos(dot(p, vec2(-0.2, -0.98)) * 5.3 + t * 2.57) * 0.1;
    vec3 n = normalize(vec3(-g.x * _WaveParams.z, 1.0, -g.y * _WaveParams.z));
    vec3 v = normalize(rb_CameraPos - v_worldPos);
    float fresnel = 0.03 + 0.97 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
    vec3 r = reflect(-v, n);
    float light = length(rb_SunColor);
    vec3 overhead = mix(vec3(0.42, 0.44, 0.47) * clamp(light, 0.1, 1.0), _SkyColor.rgb, smoothstep(0.6, 1.4, light));
    vec3 sky = mix(rb_FogColor.rgb, overhead, clamp(r.y * 1.8, 0.0, 1.0));
    vec3 lit = rb_Ambient + rb_SunColor * (0.35 + 0.5 * max(rb_SunDirection.y, 0.0));
    vec3 body = mix(_ShallowColor.rgb, _Color.rgb, smoothstep(0.0, 1.0, v_depth)) * lit;
    vec3 c = mix(body, sky, fresnel);
    c += rb_SunColor * pow(max(dot(r, rb_SunDirection), 0.0), 220.0) * 1.6;
    // The shore: the water thins to nothing, with a broken line of foam just off the edge.
    float shore = smoothstep(0.0, 0.3, v_depth);
    float foam = (1.0 - smoothstep(0.05, 0.16, v_depth)) * smoothstep(0.0, 0.05, v_depth);
    foam *= 0.55 + 0.45 * sin(t * 1.7 + p.x * 2.3 + p.y * 1.9);
    c = mix(c, lit * 0.9, foam * 0.6);
    float alpha = mix(0.62, 0.96, fresnel) * max(shore, foam * 0.7);
    rb_FragColor = vec4(rb_ApplyFog(c, v_worldPos), alpha);
}
#endif
)";

std::shared_ptr<Shader> WaterShader() {
    if (auto s = Shader::Find(kWaterShader)) return s;
    ShaderDesc d;
    d.name = kWaterShader;
    d.source = kWaterSource;
    d.state.blend = BlendMode::AlphaBlend;
    // Without depth writes the surface blends over what is already drawn and does not hide
    // transparent things drawn after it.
    d.state.depthWrite = false;
    d.state.queue = RenderQueue::Transparent;
    d.castShadows = false;
    // With _WaveParams.x at 0.35 the first wave is 2 * pi / 0.35, about 18 m long; the other three
    // are shorter.
    d.defaults = {{"_Color", glm::vec4(0.04f, 0.16f, 0.22f, 1.0f)},
                  {"_ShallowColor", glm::vec4(0.22f, 0.34f, 0.30f, 1.0f)},
                  {"_SkyColor", glm::vec4(0.36f, 0.55f, 0.85f, 1.0f)},
                  {"_WaveParams", glm::vec4(0.35f, 1.1f, 0.22f, 0.0f)}};
    return Shader::Create(d);
}

}  // namespace

std::shared_ptr<Material> WaterMaterial() {
    // A weak reference: every water surface shares one material for as long as something holds it.
    static std::weak_ptr<Material> made;
    if (auto m = made.lock()) return m;
    auto m = std::make_shared<Material>(WaterShader());
    m->name = "Water";
    made = m;
    return m;
}

void WaterLook::Start() {
    if (!Renderer::Pictured(*this)) return;
    Scene& scene = gameObject().scene();
    const Transform& t = transform();
    // A grid over the top of the box, its depth per corner: about 4 m a cell (at most 32 a side); a
    // volume over deep water needs none.
    const bool shallows = static_cast<bool>(groundHeight);
    // A side of 40 m gives 10 cells, one of 3 m is raised to 1, and one of 200 m stops at 32 cells
    // of 6.25 m.
    const int nx = shallows ? std::clamp(static_cast<int>(size.x / 4.0f), 1, 32) : 1;
    const int nz = shallows ? std::clamp(static_cast<int>(size.z / 4.0f), 1, 32) : 1;
    const float top = 0.5f * size.y - 0.05f;
    // Taken once, at the middle, and used for every corner: this counts on the box standing level.
    const float surfaceY = t.TransformPoint(glm::vec3(0.0f, top, 0.0f)).y;
    MeshBuilder m;
    std::vector<uint32_t> idx;
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) {
            const glm::vec3 local(size.x * (static_cast<float>(x) / static_cast<float>(nx) - 0.5f), top,
                                  size.z * (static_cast<float>(z) / static_cast<float>(nz) - 0.5f));
            float depth = 1.0f;
            if (groundHeight) {
                const glm::vec3 w = t.TransformPoint(local);
                // Water 1.2 m deep or more counts as fully deep; 0.3 m gives 0.25, and ground at
                // or above the surface gives 0, where the shader fades the water out.
                depth = std::clamp((surfaceY - groundHeight(w.x, w.z)) / 1.2f, 0.0f, 1.0f);
            }
            m.color = Color(1.0f, 1.0f, 1.0f, depth);
            idx.push_back(m.Vertex(local, glm::vec3(0, 1, 0)));
        }
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            // Corners were stored row by row, nx + 1 to a row: with nx = 10, the cell at x = 3, z
            // = 2 starts at corner 25, and its other row holds 36 and 37.
            const size_t a = static_cast<size_t>(z * (nx + 1) + x);
            m.Quad(idx[a], idx[a + 1], idx[a + static_cast<size_t>(nx) + 2], idx[a + static_cast<size_t>(nx) + 1]);
        }
    GameObject* s = CreateMeshObject(scene, gameObject().name() + "Surface", m.Build("Water"), WaterMaterial(), &gameObject().transform());
    s->GetComponent<MeshRenderer>()->castShadows = false;
    surface_ = s;

    GameObject* holder = scene.CreateObject(gameObject().name() + "Splash", &gameObject().transform());
    ParticleSettings p;
    // Room for one whole burst of 240 from OnTriggerEnter; raise the two together.
    p.maxParticles = 260;
    p.emissionRate = 0.0f;
    p.boxSize = glm::vec3(2.6f, 0.2f, 2.6f);
    // Thrown up at 5.5 m/s against a gravity of 9.8, a drop without jitter rises about 1.5 m and
    // is back at the surface after 1.12 s, close to its 1.1 s lifetime.
    p.velocity = glm::vec3(0.0f, 5.5f, 0.0f);
    p.velocityJitter = glm::vec3(2.6f, 2.2f, 2.6f);
    p.gravity = glm::vec3(0.0f, -9.8f, 0.0f);
    p.lifetime = 1.1f;
    p.width = 0.07f;
    p.stretch = 0.05f;
    p.minLength = 0.12f;
    p.color = Color(0.85f, 0.92f, 0.97f, 0.75f);
    p.prewarm = false;
    auto* splash = holder->AddComponent<ParticleSystem>(p);
    splash->Stop();
    splash_ = splash;
}

void WaterLook::OnTriggerEnter(Collider& other) {
    ParticleSystem* splash = splash_.get();
    if (!splash) return;
    Rigidbody* body = other.attachedRigidbody();
    if (!body || !body->gameObject().CompareTag("Player")) return;
    // Where the truck meets the surface.
    glm::vec3 at = body->transform().position();
    // The same height as `top` in Start; the two must change together, or the splash leaves the
    // surface.
    at.y = transform().TransformPoint(glm::vec3(0.0f, 0.5f * size.y - 0.05f, 0.0f)).y;
    splash->transform().SetPosition(at);
    splash->Emit(240);
}

}  // namespace rb::game
