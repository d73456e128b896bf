/*
 * Serves as a render backend that draws nothing: frame calls have no effect, texture writes report
 * success, and reading pixels back fails with a message. One class covers two modes, picked by the
 * two factory functions. The null mode reports that it draws no pictures and that shaders do not
 * compile; the pretend mode reports the opposite of both.
 */
#include "engine/render/backend.h"

namespace rb {

namespace {

class NullBackend : public RenderBackend {
public:
    NullBackend(glm::ivec2 size, bool pretends) : size_(size), pretends_(pretends) {}
    std::string name() const override { return pretends_ ? "pretend" : "null"; }
    bool drawsPictures() const override { return pretends_; }
    glm::ivec2 screenSize() const override { return size_; }
    void BeginFrame(const FrameInfo&) override {}
    void DrawCamera(const CameraPass&) override {}
    void DrawOverlay(const OverlayBatch&) override {}
    void EndFrame() override {}
    // Headless runs have no pictures: a copy between textures has nothing to copy and succeeds.
    bool Blit(const Texture*, RenderTexture&, const Material*, const std::optional<IntRect>&, std::string*) override {
        return true;
    }
    bool ClearTexture(RenderTexture&, const Color&, std::string*) override { return true; }
    bool CopyTexels(const RenderTexture&, const IntRect&, RenderTexture&, glm::ivec2, std::string*) override {
        return true;
    }
    bool ReadFrame(Bitmap&, std::string* error) override {
        // Fails in the pretend mode too, since there are no pixels to hand over. The message is
        // optional: `error` may be null.
        if (error) *error = "no picture: the game runs headless (use --offscreen or a window)";
        return false;
    }
    bool ReadTexture(const RenderTexture&, std::vector<float>&, std::string* error) override {
        if (error) *error = "no texture contents: the game runs headless";
        return false;
    }
    bool CompileShader(const Shader&, std::string* log) override {
        if (pretends_) return true;
        if (log) *log = "no GPU: the game runs headless";
        return false;
    }

private:
    glm::ivec2 size_;
    bool pretends_;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateNullBackend(glm::ivec2 screenSize) {
    // Raises each side to at least 1, so 0 × 720 becomes 1 × 720 and dividing by the screen size
    // stays possible.
    return std::make_unique<NullBackend>(glm::max(screenSize, glm::ivec2(1)), false);
}

std::unique_ptr<RenderBackend> CreatePretendBackend(glm::ivec2 screenSize) {
    return std::make_unique<NullBackend>(glm::max(screenSize, glm::ivec2(1)), true);
}

}  // namespace rb
