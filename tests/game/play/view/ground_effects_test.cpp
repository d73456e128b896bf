// The ground effects without a GPU: which wheels mark the ground and where, what each stamp asks of
// the device (its rectangle only, never a whole-map copy), the terrain's centre point, the pointer
// painter and when dust is thrown.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/view/apply_shader_terrain.h"
#include "game/play/view/draw_with_mouse.h"
#include "game/play/view/dust_p_articles.h"
#include "game/play/view/ground_effects.h"
#include "game/play/view/ground_shaders.h"
#include "game/play/view/wheel_tracks.h"
#include "ground_world.h"

using namespace rb;
using namespace rb::game;
using namespace rb::game::testing;

namespace {

// A device that writes down every copy it is asked for; it says it draws pictures, so the marks,
// which exist only in the picture, are made.
class RecordingBackend : public RenderBackend {
public:
    struct BlitCall {
        const Texture* source;
        const RenderTexture* destination;
        const Material* material;
        std::optional<IntRect> scissor;
    };
    explicit RecordingBackend(std::vector<BlitCall>* log) : log_(log) {}
    std::string name() const override { return "recording"; }
    bool drawsPictures() const override { return true; }
    glm::ivec2 screenSize() const override { return {1280, 720}; }
    void BeginFrame(const FrameInfo&) override {}
    void DrawCamera(const CameraPass&) override {}
    void DrawOverlay(const OverlayBatch&) override {}
    void EndFrame() override {}
    bool Blit(const Texture* s, RenderTexture& d, const Material* m, const std::optional<IntRect>& r, std::string*) override {
        log_->push_back({s, &d, m, r});
        return true;
    }
    bool ClearTexture(RenderTexture&, const Color&, std::string*) override { return true; }
    bool CopyTexels(const RenderTexture&, const IntRect&, RenderTexture&, glm::ivec2, std::string*) override {
        return true;
    }
    bool ReadFrame(Bitmap&, std::string*) override { return false; }
    bool ReadTexture(const RenderTexture&, std::vector<float>&, std::string*) override { return false; }
    bool CompileShader(const Shader&, std::string*) override { return false; }

private:
    std::vector<BlitCall>* log_;
};

struct GroundTest : ::testing::Test {
    Engine engine;
    // The wheels' marks go into the map a few frames at a time: enough frames for one draw.
    void Batch() {
        for (int i = 0; i < kTrackFramesPerStamp; ++i) engine.Frame();
    }
    std::vector<RecordingBackend::BlitCall> blits;
    GroundTest() {
        engine.System<InputSystem>();
        engine.System<UiSystem>();
        engine.System<Renderer>().SetBackend(std::make_unique<RecordingBackend>(&blits));
    }
    Scene& scene() { return engine.activeScene(); }
    static glm::vec4 Coordinate(const wheelTracks& t) { return t._drawMaterial->GetVector("_Coordinate"); }
    std::vector<RecordingBackend::BlitCall> BrushBlits(const Material* brush) const {
        std::vector<RecordingBackend::BlitCall> out;
        for (const auto& b : blits)
            if (b.material == brush) out.push_back(b);
        return out;
    }
};

// ---- The brush's rectangle ---------------------------------------------------------------------

TEST(GroundBrush, RectangleHoldsEveryTexelTheDiscReaches) {
    struct Case { glm::vec2 uv; float size; int w, h; };
    const Case cases[] = {
        {{0.5f, 0.5f}, 2.0f / 1024, 1024, 1024}, {{0.1234f, 0.987f}, 0.0013f, 1024, 1024},
        {{0.0f, 0.0f}, 0.01f, 1024, 1024},       {{1.0f, 1.0f}, 0.004f, 1024, 1024},
        {{0.3f, 0.7f}, 0.05f, 256, 128},         {{0.77f, 0.21f}, 0.0f, 64, 64},
    };
    for (const Case& c : cases) {
        const IntRect r = BrushRect(c.uv, c.size, c.w, c.h);
        // Every texel whose centre lies in the disc is inside.
        const glm::vec2 dims(static_cast<float>(c.w), static_cast<float>(c.h));
        for (int y = -4; y < c.h + 4; ++y)
            for (int x = -4; x < c.w + 4; ++x) {
                const glm::vec2 centre = (glm::vec2(static_cast<float>(x), static_cast<float>(y)) + 0.5f) / dims;
                if (glm::distance(centre, c.uv) >= c.size && (x != static_cast<int>(std::floor(c.uv.x * dims.x)) ||
                                                              y != static_cast<int>(std::floor(c.uv.y * dims.y))))
                    continue;  // outside the disc, and not the texel under the point itself
                EXPECT_TRUE(x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                    << "texel " << x << "," << y << " for uv " << c.uv.x << "," << c.uv.y;
            }
        // And it stays tight: no more than the disc's box rounded out to whole texels.
        EXPECT_LE(r.width, static_cast<int>(std::ceil(2.0f * c.size * dims.x)) + 2);
        EXPECT_LE(r.height, static_cast<int>(std::ceil(2.0f * c.size * dims.y)) + 2);
    }
}

TEST(GroundBrush, BrokenSizesGiveBoundedRectangles) {
    EXPECT_EQ(BrushRect({0.5f, 0.5f}, std::nanf(""), 1024, 1024), (IntRect{512, 512, 0, 0}));
    EXPECT_EQ(BrushRect({0.5f, 0.5f}, -1.0f, 1024, 1024), (IntRect{512, 512, 0, 0}));
    EXPECT_EQ(BrushRect({0.5f, 0.25f}, 1.0f / 1024, 1024, 1024), (IntRect{511, 255, 2, 2}));
    // Wider than the map: the whole map around the point, no more.
    const IntRect huge = BrushRect({0.5f, 0.5f}, 50.0f, 1024, 1024);
    EXPECT_EQ(huge.width, 2048);
}

TEST(GroundBrush, TrackBrushNeverNarrowerThanATexel) {
    EXPECT_FLOAT_EQ(TrackBrushSize(0.3f, 64.0f), 0.15f / 64.0f);  // small ground: the tyre itself
    EXPECT_FLOAT_EQ(TrackBrushSize(0.3f, 1000.0f), 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(TrackBrushSize(0.3f, 0.0f), 1.0f / 1024.0f);  // no ground known
}

// ---- Wheel tracks -------------------------------------------------------------------------------

TEST_F(GroundTest, StartMakesTheMapAndShowsItOnTheGround) {
    GameObject* ground = MakeFlatGround(scene());
    wheelTracks* t = MakeTracks(scene(), ground, {});
    engine.Frame();
    ASSERT_NE(t->_splatemap, nullptr);
    EXPECT_EQ(t->_splatemap->width(), 1024);
    EXPECT_EQ(t->_splatemap->height(), 1024);
    EXPECT_EQ(t->_splatemap->texture()->format(), TextureFormat::RGBA32F);
    EXPECT_EQ(t->_splatemap->texture()->depthBits(), 0);
    EXPECT_EQ(t->_myMaterial, ground->GetComponent<Terrain>()->materialTemplate);
    EXPECT_EQ(t->_myMaterial->GetTexture("_Splat"), t->_splatemap->texture());
    EXPECT_EQ(t->_layerMask, 1u << LayerMask::NameToLayer("Ground"));
    EXPECT_EQ(t->_drawMaterial->shader()->name(), kTrackBrushShader);
}

// A brush of the scene's own that knows one coordinate gets one stamp per wheel.
TEST_F(GroundTest, AGivenBrushShaderIsTheOneUsed) {
    ShaderDesc d;
    d.name = "Test/OtherBrush";
    d.source = "";
    auto brush = Shader::Create(d);
    wheelTracks* t = MakeTracks(scene(), MakeFlatGround(scene()), {{10, 0.5f, 10}, {11, 0.5f, 10}});
    t->_drawShader = brush;
    engine.Frame();
    EXPECT_EQ(t->_drawMaterial->shader(), brush);
    EXPECT_EQ(BrushBlits(t->_drawMaterial.get()).size(), 2u);
    EXPECT_EQ(t->stampCount(), 2);
}

TEST_F(GroundTest, AWheelMarksTheGroundOnlyWithinOneUnitOfIt) {
    struct Case { float height; bool marks; };
    const Case cases[] = {{0.9f, true}, {1.5f, false}, {0.4f, true}, {1.05f, false}};
    GameObject* ground = MakeFlatGround(scene());
    std::vector<wheelTracks*> tracks;
    float x = 4.0f;
    for (const Case& c : cases) {
        wheelTracks* t = MakeTracks(scene(), ground, {{x += 8.0f, c.height, 40.0f}});
        t->_brushSize = 0.004f;
        t->_brushStrength = 0.3f;
        tracks.push_back(t);
    }
    Batch();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Case& c = cases[i];
        wheelTracks* t = tracks[i];
        EXPECT_EQ(t->stampCount(), c.marks ? kTrackFramesPerStamp : 0) << c.height;
        if (!c.marks) continue;
        const glm::vec2 uv = GroundUV(t->_wheel[0]->transform().position());
        const glm::vec4 coord = Coordinate(*t);
        EXPECT_NEAR(coord.x, uv.x, 1e-4f);
        EXPECT_NEAR(coord.y, uv.y, 1e-4f);
        EXPECT_EQ(coord.z, 0.0f);
        EXPECT_EQ(coord.w, 0.0f);
        EXPECT_FLOAT_EQ(t->_drawMaterial->GetFloat("_Size"), 0.004f);
        EXPECT_FLOAT_EQ(t->_drawMaterial->GetFloat("_Strength"), 0.3f);
        EXPECT_EQ(t->_groundHit.collider, ground->GetComponent<TerrainCollider>());
    }
}

TEST_F(GroundTest, OnlyTheGroundLayerIsTestedAndOnlyThisGroundIsMarked) {
    GameObject* ground = MakeFlatGround(scene());
    // A slab on the default layer right under the first wheel blocks nothing: the ground gets the mark.
    GameObject* slab = scene().CreateObject("Slab");
    slab->transform().SetPosition({10, 0.4f, 10});
    slab->AddComponent<BoxCollider>()->SetSize({2, 0.1f, 2});
    // A ramp on the "Ground" layer under the second wheel is hit, but it is not this map's ground.
    GameObject* ramp = scene().CreateObject("Ramp");
    ramp->SetLayer(LayerMask::NameToLayer("Ground"));
    ramp->transform().SetPosition({30, 0.4f, 30});
    ramp->AddComponent<BoxCollider>()->SetSize({2, 0.1f, 2});
    wheelTracks* t = MakeTracks(scene(), ground, {{10, 0.8f, 10}, {30, 0.8f, 30}});
    Batch();
    EXPECT_EQ(t->stampCount(), kTrackFramesPerStamp);
    const glm::vec4 coord = Coordinate(*t);
    EXPECT_NEAR(coord.x, 10.0f / kGroundSize, 1e-4f);
    EXPECT_NEAR(coord.y, 10.0f / kGroundSize, 1e-4f);
    EXPECT_EQ(t->_groundHit.collider, ramp->GetComponent<BoxCollider>());  // the last test was the ramp's
}

TEST_F(GroundTest, ATruckStandingStillStampsTheSamePlaceEveryFrameInWheelOrder) {
    GameObject* ground = MakeFlatGround(scene());
    const std::vector<glm::vec3> wheels = {{10, 0.5f, 12}, {12, 0.5f, 12}, {10, 0.5f, 8}, {12, 0.5f, 8}};
    wheelTracks* t = MakeTracks(scene(), ground, wheels);
    for (int frame = 1; frame <= 2 * kTrackFramesPerStamp; ++frame) {
        engine.Frame();
        EXPECT_EQ(t->stampCount(), 4 * frame);
        // Nothing is drawn until a batch of frames has gathered; then all their marks, frame after
        // frame in wheel order, go in one draw of the brush.
        const size_t draws = static_cast<size_t>(frame / kTrackFramesPerStamp);
        ASSERT_EQ(BrushBlits(t->_drawMaterial.get()).size(), draws) << frame;
        if (frame % kTrackFramesPerStamp != 0) continue;
        EXPECT_EQ(t->_drawMaterial->GetFloat("_Marks"), 4.0f * kTrackFramesPerStamp);
        for (int i = 0; i < 4 * kTrackFramesPerStamp; ++i) {
            const std::string name = i == 0 ? "_Coordinate" : "_Coordinate" + std::to_string(i);
            const glm::vec4 c = t->_drawMaterial->GetVector(name);
            EXPECT_NEAR(c.x, wheels[static_cast<size_t>(i % 4)].x / kGroundSize, 1e-4f) << name;
            EXPECT_NEAR(c.y, wheels[static_cast<size_t>(i % 4)].z / kGroundSize, 1e-4f) << name;
        }
    }
    const auto stamps = BrushBlits(t->_drawMaterial.get());
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[1].scissor, stamps[0].scissor);
}

// Marks of another size or strength are not drawn with the waiting ones: those go first, as they were.
TEST_F(GroundTest, ABrushChangedMidBatchDrawsTheWaitingMarksFirst) {
    GameObject* ground = MakeFlatGround(scene());
    wheelTracks* t = MakeTracks(scene(), ground, {{10, 0.5f, 12}});
    t->_brushStrength = 0.2f;
    engine.Frame();
    engine.Frame();
    EXPECT_TRUE(BrushBlits(t->_drawMaterial.get()).empty());
    t->_brushStrength = 0.5f;
    engine.Frame();
    ASSERT_EQ(BrushBlits(t->_drawMaterial.get()).size(), 1u);
    EXPECT_EQ(t->_drawMaterial->GetFloat("_Marks"), 2.0f);
    EXPECT_FLOAT_EQ(t->_drawMaterial->GetFloat("_Strength"), 0.2f);
    // The new strength's marks start a batch of their own.
    for (int i = 1; i < kTrackFramesPerStamp; ++i) engine.Frame();
    ASSERT_EQ(BrushBlits(t->_drawMaterial.get()).size(), 2u);
    EXPECT_EQ(t->_drawMaterial->GetFloat("_Marks"), static_cast<float>(kTrackFramesPerStamp));
    EXPECT_FLOAT_EQ(t->_drawMaterial->GetFloat("_Strength"), 0.5f);
}

// The departure from copying the whole map twice per stamp: each draw of the brush, and each copy
// back from the scratch texture it draws into, touches only the rectangle around the frame's marks.
TEST_F(GroundTest, EveryStampDrawsOnlyItsRectangle) {
    GameObject* ground = MakeFlatGround(scene());
    wheelTracks* t = MakeTracks(scene(), ground, {{10, 0.5f, 12}, {12, 0.5f, 12}, {10, 0.5f, 8}, {12, 0.5f, 8}});
    t->_brushSize = 0.003f;
    GameObject* truck = &t->gameObject();
    long texels = 0;
    for (int frame = 0; frame < 30; ++frame) {
        truck->transform().Translate(glm::vec3(0.0f, 0.0f, 0.4f));  // driving on
        engine.Frame();
    }
    ASSERT_EQ(t->stampCount(), 120);
    // A batch of frames at a time, in a draw or two: the truck moves on 6 texels a frame.
    const size_t draws = BrushBlits(t->_drawMaterial.get()).size();
    EXPECT_GE(draws, static_cast<size_t>(30 / kTrackFramesPerStamp));
    EXPECT_LE(draws, static_cast<size_t>(2 * (30 / kTrackFramesPerStamp)));
    for (const auto& b : blits) {
        ASSERT_TRUE(b.scissor.has_value()) << "a copy of the whole map";
        EXPECT_LE(static_cast<long>(b.scissor->width) * b.scissor->height, kMaxStampTexels);
        // Into the map, or into a scratch texture no larger than a rectangle that stands in for it.
        EXPECT_EQ(b.destination->blitSize(), glm::ivec2(1024));
        if (b.destination->width() != 1024) {
            EXPECT_LE(static_cast<long>(b.destination->width()) * b.destination->height(), 2 * kMaxStampTexels);
        }
        texels += static_cast<long>(b.scissor->width) * b.scissor->height;
    }
    // Far below the two full copies (2 × 1024²) that each mark would otherwise make.
    EXPECT_LT(texels / t->stampCount(), 1024L * 1024L / 100L);
    // The brush reads the map it does not write.
    for (const auto& b : BrushBlits(t->_drawMaterial.get())) EXPECT_NE(b.source, b.destination);
}

TEST_F(GroundTest, MarksFarApartKeepTheirOwnSmallRectangles) {
    GameObject* ground = MakeFlatGround(scene());
    // Far between the first wheel and the others: one rectangle around all three would be large.
    wheelTracks* t = MakeTracks(scene(), ground, {{10, 0.5f, 10}, {40, 0.5f, 50}, {41, 0.5f, 50}});
    t->_brushSize = 0.003f;
    Batch();
    const auto stamps = BrushBlits(t->_drawMaterial.get());
    // Marks are drawn in the order they were made: the lone one and the pair take turns.
    ASSERT_EQ(stamps.size(), 2u * kTrackFramesPerStamp);
    for (size_t i = 0; i < stamps.size(); i += 2) {
        EXPECT_LE(stamps[i].scissor->width, 8);
        EXPECT_LE(static_cast<long>(stamps[i + 1].scissor->width) * stamps[i + 1].scissor->height, kMaxStampTexels);
    }
    EXPECT_EQ(t->_drawMaterial->GetFloat("_Marks"), 2.0f);  // the last draw held the two close ones
    EXPECT_EQ(t->stampCount(), 3 * kTrackFramesPerStamp);
}

TEST_F(GroundTest, APlacedCopyOfTheGroundTakesTheMarks) {
    // The play scene keeps its terrain as an inactive template and drives on a copy of it.
    GameObject* templ = MakeFlatGround(scene(), "Terrain", {100, 0, 100});
    templ->SetActive(false);
    GameObject* copy = scene().Instantiate(*templ, glm::vec3(100, 0, 100), glm::quat(1, 0, 0, 0));
    copy->SetActive(true);
    wheelTracks* t = MakeTracks(scene(), templ, {{116, 0.5f, 132}});
    Batch();
    EXPECT_EQ(t->stampCount(), kTrackFramesPerStamp);
    EXPECT_EQ(&t->_groundHit.collider->gameObject(), copy);
    const glm::vec2 uv = GroundUV({116, 0, 132}, {100, 0, 100});
    EXPECT_NEAR(Coordinate(*t).x, uv.x, 1e-4f);
    EXPECT_NEAR(Coordinate(*t).y, uv.y, 1e-4f);
    EXPECT_EQ(copy->GetComponent<Terrain>()->materialTemplate->GetTexture("_Splat"), t->_splatemap->texture());
}

TEST_F(GroundTest, NoWheelsNoGroundOrRemovedWheelsMakeNoMarks) {
    GameObject* ground = MakeFlatGround(scene());
    wheelTracks* none = MakeTracks(scene(), ground, {});
    wheelTracks* blind = MakeTracks(scene(), nullptr, {{10, 0.5f, 10}});
    wheelTracks* lost = MakeTracks(scene(), ground, {{20, 0.5f, 20}});
    engine.Frame();
    EXPECT_EQ(none->stampCount(), 0);
    EXPECT_EQ(blind->stampCount(), 0);
    EXPECT_EQ(blind->_myMaterial, nullptr);
    EXPECT_EQ(lost->stampCount(), 1);
    engine.Destroy(lost->_wheel[0].get());
    engine.Frame();  // removed at the end of this frame
    engine.Frame();
    EXPECT_EQ(lost->stampCount(), 2);
}

// ---- Terrain centre point -----------------------------------------------------------------------

TEST_F(GroundTest, TheCentrePointFollowsItsObjectInTheSameFrame) {
    GameObject* ground = MakeFlatGround(scene());
    GameObject* truck = scene().CreateObject("Truck");
    truck->transform().SetPosition({1, 2, 3});
    auto* c = truck->AddComponent<ApplyShaderTerrain>();
    c->DistanceStartFrom = truck;
    engine.Frame();
    Material& m = *ground->GetComponent<Terrain>()->materialTemplate;
    EXPECT_EQ(c->loTerrain.get(), ground->GetComponent<Terrain>());
    EXPECT_EQ(m.GetVector("_CentrePoint"), glm::vec4(1, 2, 3, 0));
    truck->transform().SetPosition({-40, 7.5f, 12});
    engine.Frame();
    EXPECT_EQ(m.GetVector("_CentrePoint"), glm::vec4(-40, 7.5f, 12, 0));
    EXPECT_EQ(c->center, glm::vec4(-40, 7.5f, 12, 0));
}

TEST_F(GroundTest, TheCentrePointNeedsATerrainAndAnObject) {
    GameObject* truck = scene().CreateObject("Truck");
    auto* noTerrain = truck->AddComponent<ApplyShaderTerrain>();
    noTerrain->DistanceStartFrom = truck;
    engine.Frame();  // no terrain at the start: nothing to do, ever
    GameObject* ground = MakeFlatGround(scene());
    auto* noObject = scene().CreateObject("Other")->AddComponent<ApplyShaderTerrain>();
    truck->transform().SetPosition({5, 5, 5});
    engine.Frame();
    engine.Frame();
    EXPECT_EQ(noTerrain->loTerrain.get(), nullptr);
    EXPECT_EQ(noObject->loTerrain.get(), ground->GetComponent<Terrain>());
    EXPECT_EQ(ground->GetComponent<Terrain>()->materialTemplate->GetVector("_CentrePoint"), glm::vec4(0.0f));
}

// ---- Pointer painter ----------------------------------------------------------------------------

struct PainterTest : GroundTest {
    GameObject* board = nullptr;
    std::shared_ptr<Material> shared;
    DrawWithMouse* painter = nullptr;
    void SetUp() override {
        // A 20 m board on the ground plane, seen from straight above.
        auto mesh = Primitives::Plane(glm::vec2(20.0f));
        shared = std::make_shared<Material>(TrackedGroundShader());
        board = CreateMeshObject(scene(), "Board", mesh, shared);
        auto cm = std::make_shared<CollisionMesh>();
        cm->vertices = mesh->vertices();
        cm->uvs = mesh->uvs();
        cm->indices = mesh->indices();
        board->AddComponent<MeshCollider>()->SetMesh(cm);
        GameObject* cam = scene().CreateObject("Cam");
        cam->transform().SetPosition({0, 15, 0});
        cam->transform().LookAt({0, 0, 0}, {0, 0, 1});
        painter = board->AddComponent<DrawWithMouse>();
        painter->_camera = cam->AddComponent<Camera>();
        engine.System<UiSystem>().PointerMove({640, 360});
    }
};

TEST_F(PainterTest, StartSetsTheBrushColourAndShowsTheMapOnTheBoardsOwnMaterial) {
    engine.Frame();
    EXPECT_EQ(painter->_drawMaterial->GetVector("_color"), glm::vec4(1, 0, 0, 1));
    EXPECT_NE(painter->_SnowMaterial, shared);  // the renderer's own instance
    EXPECT_EQ(painter->_SnowMaterial, board->GetComponent<MeshRenderer>()->sharedMaterial());
    EXPECT_EQ(painter->_SnowMaterial->GetTexture("_Splat"), painter->_splatemap->texture());
    EXPECT_EQ(shared->GetTexture("_Splat"), Texture::Black());
    EXPECT_EQ(painter->stampCount(), 0);  // the button is up
}

TEST_F(PainterTest, AHeldButtonPaintsUnderThePointer) {
    engine.System<InputSystem>().SetKey("Mouse0", true);
    engine.Frame();
    engine.Frame();
    EXPECT_EQ(painter->stampCount(), 2);
    const glm::vec4 c = painter->_drawMaterial->GetVector("_Coordinate");
    EXPECT_NEAR(c.x, 0.5f, 1e-3f);
    EXPECT_NEAR(c.y, 0.5f, 1e-3f);
    engine.System<InputSystem>().SetKey("Mouse0", false);
    engine.Frame();
    EXPECT_EQ(painter->stampCount(), 2);
    // Pointing at the sky paints nothing.
    engine.System<InputSystem>().SetKey("Mouse0", true);
    painter->_camera->transform().LookAt({0, 30, 1}, {0, 0, 1});
    engine.Frame();
    EXPECT_EQ(painter->stampCount(), 2);
}

// ---- Dust ----------------------------------------------------------------------------------------

TEST_F(GroundTest, DustIsThrownWhileTheTruckPullsAway) {
    GameObject* truck = scene().CreateObject("Truck");
    auto* body = truck->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    auto* v = truck->AddComponent<VehicleController>();
    v->readPlayerControls = false;
    auto* dust = truck->AddComponent<DustPArticles>();
    dust->vehicle = v;
    struct Case { bool engine; float throttle; float speed; bool race; bool dust; };
    const Case cases[] = {
        {true, 1.0f, 0.0f, false, true},   {true, 0.5f, 8.0f, false, true},
        {true, 0.1f, 2.0f, false, false},  {false, 1.0f, 0.0f, false, false},
        {true, 1.0f, 20.0f, false, false}, {true, -1.0f, 0.0f, false, false},
        {true, 0.0f, 1.0f, true, true},
    };
    for (const Case& c : cases) {
        v->SetEngineOn(c.engine);
        v->input.throttle = c.throttle;
        body->SetVelocity(truck->transform().forward() * c.speed);
        if (c.race) dust->OnRacePointerDown();
        else dust->OnRacePointerUp();
        EXPECT_EQ(dust->IsAccelerating(), c.dust) << c.engine << " " << c.throttle << " " << c.speed << " " << c.race;
    }
}

}  // namespace
