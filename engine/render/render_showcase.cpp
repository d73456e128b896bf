/*
 * Fills a scene with a demonstration of the renderer: sun, sky and fog, hilly terrain with a road,
 * crates, sample shapes, billboards and a camera. The chosen weather sets the light and fog values
 * first, and later decides whether the camera carries headlights and rain. The road's curve is
 * used twice, for its mesh and for placing the crates beside it. Meshes, materials and the checker
 * texture are made in code.
 */
#include "engine/render/render_showcase.h"

#include <cmath>

#include "engine/render/primitives.h"
#include "engine/render/renderer.h"

namespace rb {

namespace {
std::shared_ptr<Material> Lit(const Color& c, float gloss = 0.3f) {
    auto m = Material::Create("Standard");
    m->SetColor(c);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

// A checker picture for the crates, made in code so the scene needs no files.
std::shared_ptr<Texture> Checker() {
    Bitmap img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Squares are 8 pixels wide, so the picture holds 4 by 4 of them. Scaling green and
            // blue down gives a warm tint: 235 becomes 199 in green, 150 becomes 127.
            const bool a = ((x / 8) + (y / 8)) % 2 == 0;
            const uint8_t v = a ? 235 : 150;
            img.SetPixel(x, y, {v, static_cast<uint8_t>(v * 0.85f), static_cast<uint8_t>(v * 0.6f), 255});
        }
    return Texture::FromBitmap(img);
}
}  // namespace

Camera* BuildRenderShowcase(Scene& scene, const ShowcaseOptions& o) {
    RenderSettings& rs = RenderSettings::Of(scene);
    // Any weather other than Day or Rain takes the last branch of the choices below, the night
    // look. Rain shares the night sky and fog colour but has its own light levels and closer fog.
    const bool day = o.weather == ShowcaseWeather::Day;
    const bool rain = o.weather == ShowcaseWeather::Rain;

    GameObject* sunObj = scene.CreateObject("Sun");
    sunObj->transform().SetEulerAngles({50.0f, -30.0f, 0.0f});
    auto* sun = sunObj->AddComponent<Light>(LightType::Directional);
    sun->color = day ? Color(1.0f, 0.96f, 0.88f, 1) : Color(0.7f, 0.75f, 1.0f, 1);
    sun->intensity = day ? 1.1f : rain ? 0.3f : 0.1f;
    rs.sun = sun;
    rs.ambientLight = day ? Color(0.42f, 0.45f, 0.52f, 1) : rain ? Color(0.18f, 0.2f, 0.24f, 1) : Color(0.08f, 0.09f, 0.14f, 1);
    rs.skybox = Material::Create(day ? "Skybox/Gradient" : "Skybox/Night");
    if (rain) rs.skybox->SetFloat("_Overcast", 1.0f);
    rs.fog = true;
    rs.fogColor = day ? Color(0.72f, 0.8f, 0.88f, 1) : Color(0.05f, 0.06f, 0.1f, 1);
    rs.fogStartDistance = rain ? 5.0f : 20.0f;
    rs.fogEndDistance = rain ? 90.0f : 160.0f;

    // Rolling hills around a flat strip where the road runs.
    const int n = std::max(o.terrainSamples, 2);
    // The cell size shrinks as samples grow, so the terrain stays 200 units wide: 101 samples give
    // cells of 2. At least two samples are needed to keep n - 1 above zero.
    HeightGrid grid = HeightGrid::Flat(n, n, glm::vec2(200.0f / static_cast<float>(n - 1)));
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const float fx = static_cast<float>(x) / static_cast<float>(n - 1), fz = static_cast<float>(z) / static_cast<float>(n - 1);
            const float away = std::abs(fx - 0.5f) * 2.0f;
            // The wave lies between -1 and 7, and away squared flattens it towards the middle. At
            // fx = 0.5 the height is 0, at fx = 0.75 a quarter of the wave, and at the side edges
            // all of it.
            grid.At(x, z) = (std::sin(fx * 9.0f) * std::cos(fz * 7.0f) * 4.0f + 3.0f) * away * away;
        }
    GameObject* ground = scene.CreateObject("Terrain");
    // The grid starts at its corner, so this shift puts its flat middle at x = 0, under the road,
    // and covers z from -40 to 160.
    ground->transform().SetPosition({-100.0f, 0.0f, -40.0f});
    ground->AddComponent<Terrain>(grid, Lit(Color(0.36f, 0.5f, 0.28f, 1), 0.1f));

    const CatmullRomSpline road({{0, 0.05f, -30}, {2, 0.05f, 0}, {-4, 0.05f, 30}, {3, 0.05f, 60}, {0, 0.05f, 100}});
    RoadStripDesc rd;
    rd.width = 7.0f;
    CreateMeshObject(scene, "Road", Primitives::RoadStrip(road, rd), Lit(Color(0.25f, 0.24f, 0.23f, 1), 0.2f));

    auto crateMat = Lit(Colors::White, 0.2f);
    crateMat->SetMainTexture(Checker());
    auto crate = Primitives::Box();
    for (int i = 0; i < o.crates; ++i) {
        // Spreads the crates from the start of the road to its end. Five crates get t = 0, 0.25,
        // 0.5, 0.75 and 1, which land on the five control points; a single crate stays at the
        // start.
        const float t = static_cast<float>(i) / static_cast<float>(std::max(o.crates - 1, 1));
        const glm::vec3 p = road.Position(t * static_cast<float>(road.segmentCount()));
        const float side = i % 2 == 0 ? 6.0f : -6.0f;
        GameObject* c = CreateMeshObject(scene, "Crate", crate, crateMat);
        // The offset of 6 runs along world X and clears the road's half width of 3.5. The lift of
        // 0.75 is half the scaled box, which is centred on its origin.
        c->transform().SetPosition(p + glm::vec3(side, 0.75f, 0));
        c->transform().SetLocalScale(glm::vec3(1.5f));
        c->transform().SetEulerAngles({0.0f, static_cast<float>(i) * 37.0f, 0.0f});
    }
    GameObject* ramp = CreateMeshObject(scene, "Ramp", Primitives::Ramp({5, 1.5f, 8}), Color(0.8f, 0.45f, 0.15f, 1));
    ramp->transform().SetPosition({1.5f, 0.0f, 14.0f});
    GameObject* tank = CreateMeshObject(scene, "Tank", Primitives::Cylinder(1.5f, 4.0f, 24), Color(0.65f, 0.68f, 0.72f, 1));
    // The cylinder is centred on its origin, so half its height of 4 lifts it onto y = 0. The ball
    // is raised by its radius likewise, while the ramp and spring already start at y = 0.
    tank->transform().SetPosition({-9.0f, 2.0f, 20.0f});
    GameObject* ball = CreateMeshObject(scene, "Ball", Primitives::Sphere(1.2f, 16, 24), Color(0.85f, 0.2f, 0.15f, 1));
    ball->transform().SetPosition({8.0f, 1.2f, 8.0f});
    GameObject* spring = CreateMeshObject(scene, "Spring", Primitives::CoilSpring({0.5f, 0.08f, 2.0f, 7.0f, 16, 8}),
                                          Color(0.9f, 0.8f, 0.1f, 1));
    spring->transform().SetPosition({4.5f, 0.0f, 4.0f});
    for (int i = 0; i < 6; ++i) {
        GameObject* b = scene.CreateObject("Marker");
        b->transform().SetPosition({i % 2 ? 5.0f : -5.0f, 2.5f, 25.0f + 12.0f * static_cast<float>(i)});
        auto* bb = b->AddComponent<Billboard>();
        bb->size = {0.6f, 0.6f};
        bb->material = Material::Create("Sprites/Billboard");
        bb->material->SetColor(Color(1.0f, 0.85f, 0.2f, 0.9f));
    }

    GameObject* camObj = scene.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform().SetPosition({0.0f, 4.0f, -12.0f});
    camObj->transform().SetEulerAngles({12.0f, 0.0f, 0.0f});
    auto* cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = 60.0f;
    cam->farClipPlane = 400.0f;

    if (!day) {
        for (float x : {-0.8f, 0.8f}) {
            // Parented to the camera, so the two lights follow its position and heading; the
            // positions and angles below are relative to it.
            GameObject* h = scene.CreateObject("HeadLight", &camObj->transform());
            h->transform().SetLocalPosition({x, -2.0f, 1.0f});
            h->transform().SetLocalEulerAngles({2.0f, 0.0f, 0.0f});
            auto* l = h->AddComponent<Light>(LightType::Spot);
            l->color = Color(1.0f, 0.95f, 0.8f, 1);
            l->intensity = 1.5f;
            l->range = 45.0f;
            l->spotAngle = 50.0f;
            l->innerSpotAngle = 30.0f;
        }
    }
    if (rain && o.particles) {
        GameObject* r = scene.CreateObject("RAIN", &camObj->transform());
        // The emitter sits above and ahead of the camera in the camera's own axes, so the rain
        // stays around the view as it moves.
        r->transform().SetLocalPosition({0.0f, 6.0f, 8.0f});
        r->AddComponent<ParticleSystem>(ParticleSettings::Rain());
    }
    return cam;
}

}  // namespace rb
