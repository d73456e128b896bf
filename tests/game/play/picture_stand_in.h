#pragma once
// A device that draws nothing but says it draws pictures: the work that exists only for the picture
// (wheel marks, the rig's moving parts) runs as in a window, without a GPU.
#include <memory>

#include "engine/core/engine.h"
#include "engine/render/backend.h"
#include "engine/render/renderer.h"

namespace rb::game::testing {

class PictureStandIn : public RenderBackend {
public:
    std::string name() const override { return "picture stand-in"; }
    bool drawsPictures() const override { return true; }
    glm::ivec2 screenSize() const override { return {1280, 720}; }
    void BeginFrame(const FrameInfo&) override {}
    void DrawCamera(const CameraPass&) override {}
    void DrawOverlay(const OverlayBatch&) override {}
    void EndFrame() override {}
    bool Blit(const Texture*, RenderTexture&, const Material*, const std::optional<IntRect>&, std::string*) override {
        return true;
    }
    bool ClearTexture(RenderTexture&, const Color&, std::string*) override { return true; }
    bool CopyTexels(const RenderTexture&, const IntRect&, RenderTexture&, glm::ivec2, std::string*) override {
        return true;
    }
    bool ReadFrame(Bitmap&, std::string*) override { return false; }
    bool ReadTexture(const RenderTexture&, std::vector<float>&, std::string*) override { return false; }
    bool CompileShader(const Shader&, std::string*) override { return true; }
};

inline void DrawPictures(Engine& engine) { engine.System<Renderer>().SetBackend(std::make_unique<PictureStandIn>()); }

}  // namespace rb::game::testing
