// The GL backend drawing into an offscreen surface: pictures are read back and checked by pixel.
// Every case skips with a message where no GL context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh_instances.h"
#include "engine/render/primitives.h"
#include "engine/render/render_showcase.h"
#include "gl_fixture.h"

using namespace rb;
using rb::testing::GlTest;

namespace {

namespace fs = std::filesystem;

// The test runner's folders, given to every test program as compile definitions.
fs::path SourceDir() { return fs::path(RB_SOURCE_DIR); }
fs::path OutDir() {
    fs::path p = fs::path(RB_BINARY_DIR) / "test-output" / "render";
    fs::create_directories(p);
    return p;
}

class RenderGl : public GlTest {
protected:
    // A camera at the origin looking along +Z with a plain background.
    Camera* AddCamera(const Color& background = Colors::Black) {
        GameObject* g = scene().CreateObject("Cam");
        auto* c = g->AddComponent<Camera>();
        c->clearFlags = CameraClear::SolidColor;
        c->backgroundColor = background;
        return c;
    }
    GameObject* AddUnlit(std::shared_ptr<Mesh> mesh, const Color& c, const glm::vec3& pos) {
        auto m = Material::Create("Unlit/Color");
        m->SetColor(c);
        GameObject* g = CreateMeshObject(scene(), "Obj", std::move(mesh), m);
        g->transform().SetPosition(pos);
        return g;
    }
    Bitmap Draw() {
        engine_->Frame();
        Bitmap img;
        std::string err;
        EXPECT_TRUE(renderer().ReadFrame(img, &err)) << err;
        return img;
    }
    static glm::ivec4 Px(const Bitmap& img, int x, int y) { return glm::ivec4(img.Pixel(x, y)); }
    static int Brightness(const Bitmap& img, int x, int y) {
        const glm::ivec4 p = Px(img, x, y);
        return p.r + p.g + p.b;
    }
};

// Brush of the ground effects, as the game side will write it: adds a soft disc of "_color" times
// "_Strength" around "_Coordinate" to the map it reads.
const char* kBrush = R"(
#ifdef VERTEX
RB_BLIT_VERTEX
#endif
#ifdef FRAGMENT
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _Coordinate;
uniform float _Strength;
uniform float _Size;
uniform vec4 _color;
void main() {
    float d = distance(v_uv, _Coordinate.xy);
    float m = clamp(1.0 - d / max(_Size, 1e-5), 0.0, 1.0) * _Strength;
    rb_FragColor = texture(_MainTex, v_uv) + _color * m;
}
#endif
)";

TEST_F(RenderGl, FrontFacesShowAndBackFacesAreCulled) {
    StartGl(64, 64);
    if (IsSkipped()) return;
    AddCamera();
    GameObject* box = AddUnlit(Primitives::Box(), Colors::Red, {0, 0, 5});
    EXPECT_EQ(Px(Draw(), 32, 32), glm::ivec4(255, 0, 0, 255));
    // From inside the box every face is seen from its back.
    box->transform().SetPosition({0, 0, 0});
    box->transform().SetLocalScale(glm::vec3(4));
    EXPECT_EQ(Px(Draw(), 32, 32), glm::ivec4(0, 0, 0, 255));
}

TEST_F(RenderGl, LeftHandedViewPutsPlusXRightAndPlusYUp) {
    StartGl(64, 64);
    if (IsSkipped()) return;
    AddCamera();
    AddUnlit(Primitives::Box(glm::vec3(0.5f)), Colors::Red, {1.5f, 0, 5});
    AddUnlit(Primitives::Box(glm::vec3(0.5f)), Colors::Green, {0, 1.5f, 5});
    const Bitmap img = Draw();  // top row first
    EXPECT_EQ(Px(img, 32 + 16, 32).r, 255);
    EXPECT_EQ(Px(img, 32 - 16, 32).r, 0);
    EXPECT_EQ(Px(img, 32, 32 - 16).g, 255);
    EXPECT_EQ(Px(img, 32, 32 + 16).g, 0);
}

TEST_F(RenderGl, MaterialPropertiesReachUniformsOfTheSameName) {
    StartGl(32, 32);
    if (IsSkipped()) return;
    ShaderDesc d;
    d.name = "Test/Properties";
    d.source = R"(
#ifdef VERTEX
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = rb_ObjectToClip(a_position); }
#endif
#ifdef FRAGMENT
in vec2 v_uv;
uniform sampler2D _Splat;
uniform vec4 _CentrePoint;
uniform float _Strength;
uniform vec4 _color;
void main() { rb_FragColor = vec4(texture(_Splat, v_uv).r, _CentrePoint.y, _Strength, 1.0) + _color; }
#endif
)";
    auto shader = Shader::Create(d);
    std::string log;
    ASSERT_TRUE(renderer().CompileShader(*shader, &log)) << log;
    auto m = std::make_shared<Material>(shader);
    Bitmap red(1, 1);
    red.SetPixel(0, 0, {128, 0, 0, 255});
    m->SetTexture("_Splat", Texture::FromBitmap(red));
    m->SetVector("_CentrePoint", {0, 0.25f, 0, 0});
    m->SetFloat("_Strength", 0.75f);
    AddCamera();
    GameObject* g = CreateMeshObject(scene(), "Quad", Primitives::Quad({4, 4}), m);
    g->transform().SetPosition({0, 0, 2});
    glm::ivec4 p = Px(Draw(), 16, 16);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_NEAR(p.g, 64, 1);
    EXPECT_NEAR(p.b, 191, 1);
    // A change shows in the next frame; an unset property reads as zero.
    m->SetFloat("_Strength", 0.0f);
    m->SetColor("_color", {0, 0, 0.5f, 0});
    p = Px(Draw(), 16, 16);
    EXPECT_NEAR(p.b, 128, 1);
}

TEST_F(RenderGl, FloatRenderTextureKeepsValuesAndBlitsRespectTheScissor) {
    StartGl(16, 16);
    if (IsSkipped()) return;
    auto map = RenderTexture::Create(1024, 1024, 0, TextureFormat::RGBA32F);
    auto src = Texture::FromFloats(1024, 1024, std::vector<float>(1024 * 1024 * 4, 2.5f));
    std::string err;
    ASSERT_TRUE(renderer().Blit(src.get(), *map, nullptr, IntRect{100, 200, 50, 10}, &err)) << err;
    std::vector<float> px;
    ASSERT_TRUE(renderer().ReadPixels(*map, px, &err)) << err;
    ASSERT_EQ(px.size(), 1024u * 1024u * 4u);
    auto at = [&](int x, int y) { return px[(static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 4]; };
    EXPECT_FLOAT_EQ(at(100, 200), 2.5f);   // inside, and beyond 1.0: a float map
    EXPECT_FLOAT_EQ(at(149, 209), 2.5f);
    EXPECT_FLOAT_EQ(at(150, 209), 0.0f);   // just outside
    EXPECT_FLOAT_EQ(at(100, 210), 0.0f);
    EXPECT_FLOAT_EQ(at(0, 0), 0.0f);       // new render textures start cleared
    ASSERT_TRUE(renderer().Blit(src.get(), *map));
    ASSERT_TRUE(renderer().ReadPixels(*map, px));
    EXPECT_FLOAT_EQ(at(1023, 1023), 2.5f);
}

TEST_F(RenderGl, StampsIntoTheBrushRectangleAccumulate) {
    StartGl(16, 16);
    if (IsSkipped()) return;
    // The ground effects' stamp: brush from the map into a pooled twin inside the brush's rectangle,
    // then the rectangle back, so the map is whole again after every stamp.
    ShaderDesc d;
    d.name = "Test/Brush";
    d.source = kBrush;
    d.state.depthTest = false;
    d.state.depthWrite = false;
    auto brush = std::make_shared<Material>(Shader::Create(d));
    brush->SetColor("_color", {1, 0, 0, 1});
    brush->SetFloat("_Strength", 0.5f);
    brush->SetFloat("_Size", 16.0f / 1024.0f);
    auto map = RenderTexture::Create(1024, 1024, 0, TextureFormat::RGBA32F);
    auto stamp = [&](glm::vec2 uv) {
        brush->SetVector("_Coordinate", {uv, 0, 0});
        const IntRect r{static_cast<int>(uv.x * 1024) - 17, static_cast<int>(uv.y * 1024) - 17, 34, 34};
        auto twin = RenderTexture::GetTemporary(1024, 1024, 0, TextureFormat::RGBA32F);
        ASSERT_TRUE(renderer().Blit(map.get(), *twin, brush.get(), r));
        ASSERT_TRUE(renderer().Blit(twin.get(), *map, nullptr, r));
        RenderTexture::ReleaseTemporary(twin);
    };
    stamp({0.25f, 0.5f});
    stamp({0.25f, 0.5f});  // standing still stamps the same place again
    stamp({0.75f, 0.5f});
    std::vector<float> px;
    ASSERT_TRUE(renderer().ReadPixels(*map, px));
    auto red = [&](int x, int y) { return px[(static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 4]; };
    EXPECT_NEAR(red(256, 512), 1.0f, 0.05f);  // two stamps of 0.5
    EXPECT_NEAR(red(768, 512), 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(red(256 + 20, 512), 0.0f);
    EXPECT_FLOAT_EQ(red(512, 512), 0.0f);
    EXPECT_EQ(renderer().pooledTextureCount(), 1u);
}

TEST_F(RenderGl, StampTextureKeepsEveryStampWithoutFullCopies) {
    StartGl(16, 16);
    if (IsSkipped()) return;
    ShaderDesc d;
    d.name = "Test/Brush2";
    d.source = kBrush;
    d.state.depthTest = false;
    d.state.depthWrite = false;
    auto brush = std::make_shared<Material>(Shader::Create(d));
    brush->SetColor("_color", {1, 0, 0, 1});
    brush->SetFloat("_Strength", 0.25f);
    brush->SetFloat("_Size", 8.0f / 256.0f);
    auto splat = StampTexture::Create(256, 256);
    auto ground = Material::Create("Standard");
    splat->Show(ground, "_Splat");
    auto stamp = [&](glm::ivec2 texel) {
        brush->SetVector("_Coordinate", {(glm::vec2(texel) + 0.5f) / 256.0f, 0, 0});
        ASSERT_TRUE(splat->Stamp(*brush, {texel.x - 9, texel.y - 9, 18, 18}));
    };
    // Frame 1: two wheels apart, and one on top of the first (it must see the first).
    stamp({40, 40});
    stamp({200, 40});
    stamp({40, 40});
    engine_->Frame();  // the renderer shows this frame's stamps
    EXPECT_EQ(ground->GetTexture("_Splat"), splat->texture());
    // Frames 2 to 4: standing still on the second place; a new place in frame 4.
    for (int f = 0; f < 3; ++f) {
        stamp({200, 40});
        if (f == 2) stamp({128, 200});
        engine_->Frame();
        EXPECT_EQ(ground->GetTexture("_Splat"), splat->texture());
    }
    std::vector<float> px;
    ASSERT_TRUE(renderer().ReadPixels(*splat->texture(), px));
    auto red = [&](int x, int y) { return px[(static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4]; };
    EXPECT_NEAR(red(40, 40), 0.5f, 1e-3f);
    EXPECT_NEAR(red(200, 40), 1.0f, 1e-3f);
    EXPECT_NEAR(red(128, 200), 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(red(100, 100), 0.0f);
    // A stamp later on changes its own rectangle only.
    stamp({10, 250});
    ASSERT_TRUE(renderer().ReadPixels(*splat->texture(), px));
    EXPECT_NEAR(red(200, 40), 1.0f, 1e-3f);
    EXPECT_NEAR(red(40, 40), 0.5f, 1e-3f);
    EXPECT_GT(red(10, 250), 0.2f);
}

// Driving over the map for a while: stamping gives exactly the map that copying the whole map for
// every stamp gives, whichever way the device stamps: drawing into the map it reads, or through the
// scratch texture copied back without framebuffers or with a framebuffer blit.
TEST_F(RenderGl, StampTextureMatchesFullCopiesTexelForTexel) {
    struct Way { const char* name; GlBackendOptions options; bool inPlace; };
    const Way ways[] = {{"in place", {}, true},
                        {"scratch, image copy", {.copyImage = true, .drawInPlace = false}, false},
                        {"scratch, framebuffer blit", {.copyImage = false, .drawInPlace = false}, false}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        StartGl(16, 16, way.options);
        if (IsSkipped()) return;
        // Software GL here draws in place; a driver without it still checks the other ways.
        if (way.inPlace && !renderer().blitsInPlace()) {
            TearDown();
            continue;
        }
        EXPECT_EQ(renderer().blitsInPlace(), way.inPlace);
        ShaderDesc d;
        d.name = "Test/Brush3";
        d.source = kBrush;
        d.state.depthTest = false;
        d.state.depthWrite = false;
        auto shader = Shader::Find(d.name);
        auto brush = std::make_shared<Material>(shader ? shader : Shader::Create(d));
        brush->SetColor("_color", {0.3f, 0.1f, 0.0f, 1.0f});
        brush->SetFloat("_Strength", 0.2f);
        brush->SetFloat("_Size", 6.0f / 128.0f);
        auto splat = StampTexture::Create(128, 128);
        auto reference = RenderTexture::Create(128, 128, 0, TextureFormat::RGBA32F);
        auto copy = RenderTexture::Create(128, 128, 0, TextureFormat::RGBA32F);
        for (int frame = 0; frame < 40; ++frame) {
            // Four wheels creeping along, the front pair crossing the back pair's tracks late on.
            const glm::vec2 wheels[4] = {{20.0f + frame, 30.0f + frame * 0.5f}, {40.0f + frame, 30.0f + frame * 0.5f},
                                         {20.0f + frame * 1.5f, 50.0f}, {60.0f, 20.0f + frame * 2.0f}};
            for (const glm::vec2& w : wheels) {
                brush->SetVector("_Coordinate", {w / 128.0f, 0, 0});
                const IntRect r{static_cast<int>(w.x) - 7, static_cast<int>(w.y) - 7, 15, 15};
                ASSERT_TRUE(splat->Stamp(*brush, r));
                ASSERT_TRUE(renderer().Blit(reference.get(), *copy));
                ASSERT_TRUE(renderer().Blit(copy.get(), *reference, brush.get()));
            }
            engine_->Frame();
        }
        std::vector<float> a, b;
        ASSERT_TRUE(renderer().ReadPixels(*splat->texture(), a));
        ASSERT_TRUE(renderer().ReadPixels(*reference, b));
        ASSERT_EQ(a.size(), b.size());
        size_t differ = 0;
        for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
        EXPECT_EQ(differ, 0u);
        float most = 0.0f;
        for (float v : b) most = std::max(most, v);
        EXPECT_GT(most, 0.5f);  // the tracks are there
        splat.reset();
        reference.reset();
        copy.reset();
        brush.reset();
        TearDown();
    }
}

TEST_F(RenderGl, CameraIntoATextureThatTheScreenShows) {
    StartGl(32, 32);
    if (IsSkipped()) return;
    auto rt = RenderTexture::Create(16, 16, 24);
    Camera* texCam = AddCamera(Colors::Green);
    texCam->targetTexture = rt;
    Camera* screenCam = AddCamera();
    screenCam->cullingMask = 1u << 3;
    auto m = Material::Create("Unlit/Texture");
    m->SetMainTexture(rt);
    GameObject* q = CreateMeshObject(scene(), "Screen", Primitives::Quad({4, 4}), m);
    q->SetLayer(3);
    q->transform().SetPosition({0, 0, 2});
    const glm::ivec4 p = Px(Draw(), 16, 16);
    EXPECT_EQ(p, glm::ivec4(0, 255, 0, 255));
}

TEST_F(RenderGl, QualityLevelTakesEffectInTheNextFrame) {
    StartGl(200, 100);
    if (IsSkipped()) return;
    AddCamera();
    AddUnlit(Primitives::Box(), Colors::White, {0, 0, 5});
    const auto& levels = renderer().qualityLevels();
    for (int level : {0, 4, 2}) {
        renderer().SetQualityLevel(level);
        Draw();
        const BackendStats s = renderer().stats().backend;
        const auto& q = levels[static_cast<size_t>(level)];
        EXPECT_EQ(s.sceneSize, glm::ivec2(glm::round(glm::vec2(200, 100) * q.resolutionScale))) << level;
        EXPECT_EQ(s.samples > 1, q.antiAliasing > 1) << level;
        Bitmap img;
        ASSERT_TRUE(renderer().ReadFrame(img));
        EXPECT_EQ(img.width, 200);  // the picture stays the window's size
        EXPECT_EQ(Px(img, 100, 50), glm::ivec4(255, 255, 255, 255)) << level;
    }
}

// The edge filter of the levels that smooth edges without samples: a slanted white edge on black
// gets steps of grey along it, where the unfiltered picture has only black and white; areas away
// from the edge keep their exact colour.
TEST_F(RenderGl, SmoothEdgesSoftenASlantedEdgeAndLeaveFlatAreasAlone) {
    StartGl(96, 96);
    if (IsSkipped()) return;
    AddCamera();
    GameObject* q = AddUnlit(Primitives::Quad({3, 3}), Colors::White, {0, 0, 4});
    q->transform().SetEulerAngles({0, 0, 17});
    auto levels = renderer().qualityLevels();
    int greys[2] = {};
    for (int smooth = 0; smooth < 2; ++smooth) {
        for (auto& l : levels) {
            l.resolutionScale = 1.0f;
            l.antiAliasing = 1;
            l.smoothEdges = smooth == 1;
        }
        renderer().SetQualityLevels(levels);
        const Bitmap img = Draw();
        EXPECT_EQ(renderer().stats().backend.samples, 1);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) greys[smooth] += Px(img, x, y).r > 24 && Px(img, x, y).r < 232;
        EXPECT_EQ(Px(img, 48, 48), glm::ivec4(255, 255, 255, 255)) << smooth;  // inside the quad
        EXPECT_EQ(Px(img, 2, 2), glm::ivec4(0, 0, 0, 255)) << smooth;          // far outside
    }
    EXPECT_EQ(greys[0], 0);
    EXPECT_GT(greys[1], 40);  // along the four edges
}

TEST_F(RenderGl, FogBlendsDistantSurfacesToTheFogColour) {
    StartGl(64, 64);
    if (IsSkipped()) return;
    AddCamera();
    RenderSettings& rs = RenderSettings::Current();
    rs.fog = true;
    rs.fogColor = {0, 0, 1, 1};
    rs.fogStartDistance = 10;
    rs.fogEndDistance = 30;
    GameObject* box = AddUnlit(Primitives::Box(), Colors::Red, {0, 0, 5});
    EXPECT_EQ(Px(Draw(), 32, 32), glm::ivec4(255, 0, 0, 255));  // before the start: clear
    box->transform().SetPosition({0, 0, 20.5f});
    const glm::ivec4 half = Px(Draw(), 32, 32);  // the face is at 20: halfway
    EXPECT_NEAR(half.r, 128, 3);
    EXPECT_NEAR(half.b, 128, 3);
    box->transform().SetPosition({0, 0, 40});
    EXPECT_EQ(Px(Draw(), 32, 32), glm::ivec4(0, 0, 255, 255));
}

TEST_F(RenderGl, SunAmbientAndSpotLightsLightSurfaces) {
    StartGl(64, 64);
    if (IsSkipped()) return;
    Camera* cam = AddCamera();
    cam->transform().SetPosition({0, 5, 0});
    cam->transform().SetEulerAngles({90, 0, 0});  // straight down
    RenderSettings::Current().ambientLight = {0.1f, 0.1f, 0.1f, 1};
    GameObject* ground = CreateMeshObject(scene(), "Ground", Primitives::Plane({200, 200}), Colors::White);
    ground->GetComponent<MeshRenderer>()->material()->SetFloat("_Specular", 0.0f);
    GameObject* sunObj = scene().CreateObject("Sun");
    sunObj->transform().SetEulerAngles({90, 0, 0});  // shining straight down
    auto* sun = sunObj->AddComponent<Light>(LightType::Directional);
    GameObject* spotObj = scene().CreateObject("HeadLight");
    spotObj->transform().SetPosition({0, 4, 0});
    spotObj->transform().SetEulerAngles({90, 0, 0});
    auto* spot = spotObj->AddComponent<Light>(LightType::Spot);
    spot->range = 10.0f;
    spot->spotAngle = 30.0f;
    spot->innerSpotAngle = 20.0f;
    struct Case {
        const char* what;
        float sun, spot;
        int centre, corner;  // expected grey level (one channel)
    };
    const Case cases[] = {
        {"ambient only", 0.0f, 0.0f, 26, 26},
        {"day sun", 1.1f, 0.0f, 255, 255},
        {"rain sun", 0.3f, 0.0f, 102, 102},
        {"headlight at night", 0.1f, 1.0f, 255, 51},  // the cone lights the middle only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sun->intensity = c.sun;
        spot->intensity = c.spot;
        const Bitmap img = Draw();
        EXPECT_NEAR(Px(img, 32, 32).r, c.centre, c.spot > 0 ? 40 : 2);
        EXPECT_NEAR(Px(img, 2, 2).r, c.corner, 2);
    }
}

TEST_F(RenderGl, TheSunCastsShadowsWhereTheLevelAllows) {
    StartGl(96, 96);
    if (IsSkipped()) return;
    Camera* cam = AddCamera();
    cam->transform().SetPosition({0, 12, 0});
    cam->transform().SetEulerAngles({90, 0, 0});
    CreateMeshObject(scene(), "Ground", Primitives::Plane({100, 100}), Colors::White);
    AddUnlit(Primitives::Box({2, 0.2f, 2}), Colors::Red, {0, 3, 0});  // a roof over the middle
    GameObject* sunObj = scene().CreateObject("Sun");
    sunObj->transform().SetEulerAngles({60, 90, 0});  // down and towards +X
    sunObj->AddComponent<Light>(LightType::Directional);
    // The roof's shadow falls 3 / tan(60°) ≈ 1.7 units towards +X.
    const glm::vec3 s = cam->WorldToScreenPoint({1.73f + 0.5f, 0, 0});
    const int x = static_cast<int>(s.x), y = 95 - static_cast<int>(s.y);
    renderer().SetQualityLevel(0);
    const int lit = Brightness(Draw(), x, y);
    renderer().SetQualityLevel(2);
    const int shaded = Brightness(Draw(), x, y);
    EXPECT_LT(shaded, lit * 3 / 5);
    // Far from the roof the ground stays lit.
    const glm::vec3 open = cam->WorldToScreenPoint({-4, 0, 0});
    EXPECT_NEAR(Brightness(Draw(), static_cast<int>(open.x), 95 - static_cast<int>(open.y)), lit, 6);
}

TEST_F(RenderGl, DayAndNightSkies) {
    StartGl(64, 64);
    if (IsSkipped()) return;
    Camera* cam = AddCamera();
    cam->clearFlags = CameraClear::Skybox;
    cam->transform().SetEulerAngles({-30, 0, 0});  // looking up
    RenderSettings::Current().skybox = Material::Create("Skybox/Gradient");
    const glm::ivec4 day = Px(Draw(), 32, 32);
    EXPECT_GT(day.b, day.r);
    EXPECT_GT(day.b, 150);
    RenderSettings::Current().skybox = Material::Create("Skybox/Night");
    const Bitmap night = Draw();
    EXPECT_LT(Brightness(night, 32, 32), 120);
}

TEST_F(RenderGl, OverlayDrawsOverTheSceneInsideItsClip) {
    StartGl(64, 32);
    if (IsSkipped()) return;
    AddCamera({0, 0, 1, 1});
    renderer().AddOverlayLayer(0, [](OverlayBatch& b, glm::ivec2 size) {
        b.SetClip(OverlayRect{0, 0, static_cast<float>(size.x) / 2, static_cast<float>(size.y)});
        b.Quad({0, 0, static_cast<float>(size.x), static_cast<float>(size.y)}, {1, 0, 0, 0.5f});
    });
    const Bitmap img = Draw();
    const glm::ivec4 mixed = Px(img, 10, 10);  // half red over blue
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_NEAR(mixed.b, 128, 1);
    EXPECT_EQ(Px(img, 50, 10), glm::ivec4(0, 0, 255, 255));
}

// A font atlas keeps one byte a texel: the overlay must see it as white with that coverage, the
// top row of the data at the top of the picture, as an RGBA atlas would be.
TEST_F(RenderGl, CoverageTexturesDrawAsWhiteWithThatAlpha) {
    StartGl(64, 32);
    if (IsSkipped()) return;
    AddCamera({0, 0, 1, 1});  // blue behind
    // Two rows of two texels: opaque on top, clear below on the left, half on the right.
    auto t = Texture::FromCoverage(2, 2, {255, 255, 0, 128});
    t->SetFilterMode(FilterMode::Point);
    renderer().AddOverlayLayer(0, [t](OverlayBatch& b, glm::ivec2 size) {
        b.Quad({0, 0, static_cast<float>(size.x), static_cast<float>(size.y)}, {1, 1, 1, 1}, t);
    });
    const Bitmap img = Draw();
    EXPECT_EQ(Px(img, 10, 5), glm::ivec4(255, 255, 255, 255));   // top row: white
    EXPECT_EQ(Px(img, 10, 25), glm::ivec4(0, 0, 255, 255));      // bottom left: the scene shows
    const glm::ivec4 half = Px(img, 50, 25);                      // bottom right: half white over blue
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.b, 255, 1);
}

// A picture drawn far smaller than itself reads its smaller copies: a one-texel checkerboard drawn
// sixteen times smaller is an even grey, not a scatter of black and white texels.
TEST_F(RenderGl, PicturesDrawnSmallReadTheirSmallerCopies) {
    StartGl(64, 32);
    if (IsSkipped()) return;
    AddCamera({0, 0, 1, 1});
    Bitmap checker(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            checker.SetPixel(x, y, {v, v, v, 255});
        }
    auto t = Texture::FromBitmap(checker);
    renderer().AddOverlayLayer(0, [t](OverlayBatch& b, glm::ivec2) { b.Quad({0, 0, 4, 4}, {1, 1, 1, 1}, t); });
    const Bitmap img = Draw();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(Px(img, x, y).g, 128, 8) << x << "," << y;
}

TEST_F(RenderGl, BrokenShadersReportAndDrawMagenta) {
    StartGl(32, 32);
    if (IsSkipped()) return;
    std::vector<std::string> errors;
    engine_->SetErrorHandler([&](const std::string&, const std::string& what) { errors.push_back(what); });
    ShaderDesc d;
    d.name = "Test/Broken";
    d.source = "#ifdef FRAGMENT\nvoid main() { rb_FragColor = vec4(undefinedThing); }\n#endif\n";
    auto shader = Shader::Create(d);
    std::string log;
    EXPECT_FALSE(renderer().CompileShader(*shader, &log));
    EXPECT_NE(log.find("undefinedThing"), std::string::npos) << log;
    AddCamera();
    GameObject* g = CreateMeshObject(scene(), "Bad", Primitives::Box(), std::make_shared<Material>(shader));
    g->transform().SetPosition({0, 0, 4});
    EXPECT_EQ(Px(Draw(), 16, 16), glm::ivec4(255, 0, 255, 255));
    Draw();
    EXPECT_EQ(errors.size(), 1u);  // once, not every frame
}

TEST_F(RenderGl, ScreenshotIsAPngOfTheLastFrame) {
    StartGl(48, 24);
    if (IsSkipped()) return;
    std::string err;
    const fs::path path = OutDir() / "screenshot_test.png";
    fs::remove(path);
    EXPECT_FALSE(renderer().Screenshot(path.string(), &err));  // nothing drawn yet
    AddCamera({0.2f, 0.4f, 0.6f, 1});
    AddUnlit(Primitives::Box(), Colors::Red, {0, 0, 3});
    const Bitmap frame = Draw();
    ASSERT_TRUE(renderer().Screenshot(path.string(), &err)) << err;
    auto png = Bitmap::Load(path.string(), &err);
    ASSERT_TRUE(png) << err;
    EXPECT_EQ(png->width, 48);
    EXPECT_EQ(png->height, 24);
    EXPECT_EQ(png->rgba, frame.rgba);
}

// Full-size pictures of the showcase for people to look at (test-output/render/showcase_*.png); the
// test checks only what can be said of them in numbers: night and rain are darker than day.
TEST_F(RenderGl, ShowcaseScreenshotsAt720p) {
    StartGl(1280, 720);
    if (IsSkipped()) return;
    const char* names[] = {"day", "night", "rain"};
    double mean[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto w = static_cast<ShowcaseWeather>(i);
        engine_->RegisterScene(1, "Showcase", [w](Scene& s) { BuildRenderShowcase(s, {w}); });
        engine_->StartScene(1);
        renderer().SetQualityLevel(4);
        engine_->RunFrames(3);
        std::string err;
        ASSERT_TRUE(renderer().Screenshot((OutDir() / (std::string("showcase_") + names[i] + ".png")).string(), &err)) << err;
        Bitmap img;
        ASSERT_TRUE(renderer().ReadFrame(img));
        for (size_t k = 0; k < img.rgba.size(); k += 4) mean[i] += img.rgba[k] + img.rgba[k + 1] + img.rgba[k + 2];
        mean[i] /= static_cast<double>(img.rgba.size() / 4) * 3.0;
    }
    EXPECT_GT(mean[0], 100.0);
    EXPECT_LT(mean[1], mean[0] * 0.4);
    EXPECT_LT(mean[2], mean[0] * 0.5);
}

// One set of copies in one draw: each copy where its own transform puts it, with its own size, lit
// by the same shader as a single mesh; its shadow falls too.
TEST_F(RenderGl, InstanceSetsDrawEveryCopyInOneDraw) {
    StartGl(96, 32);
    if (IsSkipped()) return;
    AddCamera();
    GameObject* g = scene().CreateObject("Copies");
    auto* set = g->AddComponent<MeshInstances>();
    set->mesh = Primitives::Box(glm::vec3(0.5f));
    set->material = Material::Create("Unlit/Color");
    set->material->SetColor(Colors::Green);
    std::vector<glm::mat4> at;
    for (float x : {-2.0f, 2.0f}) at.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 4.0f)));
    set->SetTransforms(at);
    Bitmap img = Draw();
    const int left = 48 - 14, right = 48 + 14;  // where x = -2 and 2 land at 4 m (60 degrees high, 3:1)
    EXPECT_EQ(Px(img, left, 16).g, 255);
    EXPECT_EQ(Px(img, right, 16).g, 255);
    EXPECT_EQ(Px(img, 48, 16).g, 0) << "nothing between the copies";
    EXPECT_EQ(renderer().stats().drawn, 1);
    // Past its reach the whole set is left out.
    set->maxDistance = 3.0f;
    img = Draw();
    EXPECT_EQ(Px(img, left, 16).g, 0);
    EXPECT_EQ(renderer().stats().drawn, 0);
}

// A small frame of every part of the renderer, compared with the stored picture. llvmpipe draws
// the same picture bit for bit; other drivers may round differently, so a little slack is allowed.
// RB_UPDATE_GOLDEN=1 writes new pictures after a deliberate change of the look.
TEST_F(RenderGl, ShowcaseFramesMatchTheGoldenPictures) {
    StartGl(160, 90);
    if (IsSkipped()) return;
    const char* names[] = {"showcase_day", "showcase_night", "showcase_rain"};
    const ShowcaseWeather weathers[] = {ShowcaseWeather::Day, ShowcaseWeather::Night, ShowcaseWeather::Rain};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const ShowcaseWeather w = weathers[i];
        engine_->RegisterScene(1, "Showcase", [w](Scene& s) { BuildRenderShowcase(s, {w}); });
        engine_->StartScene(1);
        renderer().SetQualityLevel(2);
        engine_->RunFrames(2);
        Bitmap img;
        ASSERT_TRUE(renderer().ReadFrame(img));
        const fs::path golden = SourceDir() / "tests/engine/render/golden" / (std::string(names[i]) + ".png");
        if (std::getenv("RB_UPDATE_GOLDEN")) {
            ASSERT_TRUE(img.SavePng(golden.string()));
            continue;
        }
        std::string err;
        auto want = Bitmap::Load(golden.string(), &err);
        ASSERT_TRUE(want) << err << " (run with RB_UPDATE_GOLDEN=1 to make it)";
        ASSERT_EQ(want->width, img.width);
        ASSERT_EQ(want->height, img.height);
        int off = 0, worst = 0;
        for (size_t k = 0; k < img.rgba.size(); ++k) {
            const int d = std::abs(static_cast<int>(img.rgba[k]) - static_cast<int>(want->rgba[k]));
            worst = std::max(worst, d);
            off += d > 3;
        }
        if (off > 0) img.SavePng((OutDir() / (std::string(names[i]) + "_actual.png")).string());
        EXPECT_LE(off, static_cast<int>(img.rgba.size() / 200)) << "channels off by more than 3: " << off;
        EXPECT_LE(worst, 48);
    }
}

}  // namespace

namespace {

// The same shader sources under an OpenGL ES 3.0 context, where the driver offers one (Mesa does):
// an Android build needs only the other version line.
TEST(RenderGles, EveryBuiltinShaderCompilesAsGlslEs) {
    WindowDesc d;
    d.width = 32;
    d.height = 32;
    d.offscreen = true;
    d.gles = true;
    std::string err;
    auto window = SdlWindow::Create(d, &err);
    if (!window) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << err;
    rb::testing::KeepGlDriverLoaded();
    auto backend = CreateGlBackend(*window, &err);
    ASSERT_NE(backend, nullptr) << err;
    EXPECT_NE(backend->name().find("OpenGL ES 3"), std::string::npos) << backend->name();
    for (const std::string& name : Shader::Names()) {
        if (name.rfind("Test/", 0) == 0) continue;
        std::string log;
        EXPECT_TRUE(backend->CompileShader(*Shader::Find(name), &log)) << name << ":\n" << log;
    }
    {
        Engine engine;
        engine.System<Renderer>().SetBackend(std::move(backend));
        engine.RegisterScene(1, "Showcase", [](Scene& s) { BuildRenderShowcase(s, {ShowcaseWeather::Rain}); });
        engine.StartScene(1);
        engine.System<Renderer>().SetQualityLevel(3);
        engine.RunFrames(2);
        Bitmap img;
        EXPECT_TRUE(engine.System<Renderer>().ReadFrame(img));
    }
    window.reset();
}

}  // namespace
