// The ground-effect shaders on GL in an offscreen surface: the brush's mark read back from the map,
// wheel tracks that stay in the map, and the ground drawn as mud where the map says so. Every case
// skips with a message where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "game/play/view/ground_shaders.h"
#include "game/play/view/wheel_tracks.h"
#include "ground_world.h"
#include "tests/engine/render/gl_fixture.h"

using namespace rb;
using namespace rb::game;
using namespace rb::game::testing;

namespace {

class GroundGl : public rb::testing::GlTest {
protected:
    // Red, green, blue, alpha of a map texel.
    glm::vec4 Texel(const StampTexture& map, int x, int y) {
        std::vector<float> px;
        EXPECT_TRUE(renderer().ReadPixels(*map.texture(), px));
        if (px.empty()) return glm::vec4(-1.0f);
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(map.width()) + static_cast<size_t>(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
};

TEST_F(GroundGl, TheShadersCompile) {
    StartGl(16, 16);
    if (IsSkipped()) return;
    for (const auto& s : {TrackBrushShader(), TrackedGroundShader(), TerrainGroundShader()}) {
        std::string log;
        EXPECT_TRUE(renderer().CompileShader(*s, &log)) << s->name() << ": " << log;
    }
}

TEST_F(GroundGl, TheBrushAddsASoftDiscOfRedAroundItsCoordinate) {
    StartGl(16, 16);
    if (IsSkipped()) return;
    auto map = StampTexture::Create(256, 256);
    Material brush(TrackBrushShader());
    const glm::vec2 uv = (glm::vec2(100, 60) + 0.5f) / 256.0f;  // a texel's centre
    const float size = 10.0f / 256.0f;                          // ten texels
    ASSERT_TRUE(StampBrush(*map, brush, uv, size, 0.3f));
    EXPECT_NEAR(Texel(*map, 100, 60).r, 0.3f, 1e-4f);   // full strength in the middle
    EXPECT_NEAR(Texel(*map, 103, 60).r, 0.3f, 1e-4f);   // still inside a third of the radius
    const float edge = Texel(*map, 107, 60).r;          // soft towards the rim
    EXPECT_GT(edge, 0.0f);
    EXPECT_LT(edge, 0.3f);
    EXPECT_EQ(Texel(*map, 111, 60).r, 0.0f);           // outside the disc
    EXPECT_EQ(Texel(*map, 100, 60).g, 0.0f);           // only the red channel by default
    EXPECT_EQ(Texel(*map, 100, 60).a, 0.0f);
    // Stamps add up and stop at 1.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(StampBrush(*map, brush, uv, size, 0.3f));
    EXPECT_FLOAT_EQ(Texel(*map, 100, 60).r, 1.0f);
    // The pointer painter's colour reaches the other channels too.
    brush.SetColor("_color", Color(1, 0, 0, 1));
    ASSERT_TRUE(StampBrush(*map, brush, (glm::vec2(30, 200) + 0.5f) / 256.0f, size, 0.5f));
    EXPECT_NEAR(Texel(*map, 30, 200).a, 0.5f, 1e-4f);
}

// A frame's marks drawn together, and the marks of a batch of frames drawn together, give texel for
// texel the map that a stamp per mark gives, even where the marks overlap and the map saturates;
// drawn into the map itself or through the scratch texture.
TEST_F(GroundGl, MarksDrawnTogetherEqualAStampEach) {
    const GlBackendOptions ways[] = {{}, {.copyImage = false, .drawInPlace = false}};
    for (const GlBackendOptions& options : ways) {
        SCOPED_TRACE(options.drawInPlace ? "in place" : "scratch");
        StartGl(16, 16, options);
        if (IsSkipped()) return;
        auto together = StampTexture::Create(128, 128);
        auto batched = StampTexture::Create(128, 128);
        auto single = StampTexture::Create(128, 128);
        Material a(TrackBrushShader()), b(TrackBrushShader()), c(TrackBrushShader());
        TrackMarkBatch batch;
        const float size = 3.0f / 128.0f;
        for (int frame = 0; frame < 25; ++frame) {
            const float u = (20.0f + frame * 0.7f) / 128.0f;
            // A truck's tyres two texels apart across and three along: every rectangle overlaps.
            const glm::vec2 marks[] = {{u, 0.5f}, {u, 0.5f + 2.0f / 128}, {u - 3.0f / 128, 0.5f}, {u - 3.0f / 128, 0.5f + 2.0f / 128}};
            ASSERT_TRUE(StampBrushMarks(*together, a, marks, size, 0.15f));
            ASSERT_TRUE(batch.Frame(*batched, c, marks, size, 0.15f));
            for (const glm::vec2& m : marks) ASSERT_TRUE(StampBrush(*single, b, m, size, 0.15f));
            engine_->Frame();
        }
        ASSERT_TRUE(batch.Flush(*batched, c));
        EXPECT_EQ(batch.waiting(), 0u);
        std::vector<float> y;
        ASSERT_TRUE(renderer().ReadPixels(*single->texture(), y));
        for (const StampTexture* map : {together.get(), batched.get()}) {
            std::vector<float> x;
            ASSERT_TRUE(renderer().ReadPixels(*map->texture(), x));
            ASSERT_EQ(x.size(), y.size());
            size_t differ = 0;
            float most = 0.0f;
            for (size_t i = 0; i < x.size(); ++i) {
                differ += x[i] != y[i];
                most = std::max(most, x[i]);
            }
            EXPECT_EQ(differ, 0u) << (map == together.get() ? "a frame at a time" : "a batch at a time");
            EXPECT_EQ(most, 1.0f);  // saturated where the tyres went over each other's marks
        }
        together.reset();
        batched.reset();
        single.reset();
        TearDown();
    }
}

TEST_F(GroundGl, WheelTracksStayInTheMapAfterTheWheelsLeave) {
    StartGl(16, 16);
    if (IsSkipped()) return;
    GameObject* ground = MakeFlatGround(scene());
    const glm::vec3 at(16.0f + 0.5f * kGroundSize / 1024.0f, 0.5f, 32.0f + 0.5f * kGroundSize / 1024.0f);
    wheelTracks* t = MakeTracks(scene(), ground, {at});
    t->_brushSize = 3.0f / 1024.0f;
    t->_brushStrength = 0.2f;
    for (int i = 0; i < 3; ++i) engine_->Frame();
    ASSERT_EQ(t->stampCount(), 3);
    // The truck drives off the ground; the scene goes on for a while.
    t->_wheel[0]->transform().SetPosition(at + glm::vec3(0, 5, 0));
    for (int i = 0; i < 30; ++i) engine_->Frame();
    EXPECT_EQ(t->stampCount(), 3);
    EXPECT_EQ(ground->GetComponent<Terrain>()->materialTemplate->GetTexture("_Splat"), t->_splatemap->texture());
    EXPECT_NEAR(Texel(*t->_splatemap, 256, 512).r, 0.6f, 1e-4f);
    EXPECT_EQ(Texel(*t->_splatemap, 300, 512).r, 0.0f);
}

// Seen from above, the rut at the middle is dark mud; the grass around it stays green.
TEST_F(GroundGl, TheTerrainIsChurnedMudWhereTheMapIsHigh) {
    StartGl(64, 64);
    if (IsSkipped()) return;
    GameObject* ground = MakeFlatGround(scene());
    wheelTracks* t = MakeTracks(scene(), ground, {{32, 0.5f, 32}});
    t->_brushSize = 6.0f / kGroundSize;
    t->_brushStrength = 1.0f;
    GameObject* cam = scene().CreateObject("Cam");
    cam->transform().SetPosition({32, 40, 32});
    cam->transform().LookAt({32, 0, 32}, {0, 0, 1});
    cam->AddComponent<Camera>()->fieldOfView = 60.0f;
    GameObject* sun = scene().CreateObject("Sun");
    sun->transform().SetEulerAngles({60, 20, 0});
    RenderSettings::Of(scene()).sun = sun->AddComponent<Light>(LightType::Directional);
    for (int i = 0; i <= kTrackFramesPerStamp; ++i) engine_->Frame();  // the marks are drawn a few frames at a time
    Bitmap img;
    ASSERT_TRUE(renderer().ReadFrame(img));
    const glm::ivec4 rut = glm::ivec4(img.Pixel(32, 32));
    const glm::ivec4 grass = glm::ivec4(img.Pixel(4, 4));
    EXPECT_GT(grass.g, grass.r) << "grass is green";
    EXPECT_GT(rut.r, rut.g) << "mud is brown";
    EXPECT_LT(rut.r + rut.g + rut.b, grass.r + grass.g + grass.b) << "mud is darker";
}

}  // namespace
