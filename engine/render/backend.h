#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instances.h"
#include "engine/render/overlay.h"
#include "engine/render/quality.h"
#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace rb {

// What the renderer hands a backend each frame: plain data, already culled and sorted.
struct DrawItem {
    const Mesh* mesh = nullptr;
    uint32_t subMesh = 0;
    const Material* material = nullptr;
    glm::mat4 model{1.0f};
    glm::mat3 normalMatrix{1.0f};
    float distance = 0.0f;  // from the camera, for sorting
    bool castShadows = true;
    // Set: every copy of the set drawn at once, each with its own transform (`model` unused).
    const MeshInstances* instances = nullptr;
};

struct LightItem {
    LightType type = LightType::Point;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0, 0, 1};  // where the light points
    glm::vec3 color{1.0f};         // colour times intensity
    float range = 10.0f;
    float cosOuter = -1.0f;        // spot cone edges as cosines of the half angles
    float cosInner = -1.0f;
};

struct Environment {
    Color ambient{0.3f, 0.3f, 0.3f, 1.0f};
    glm::vec3 sunDirection{0, 1, 0};  // towards the sun
    glm::vec3 sunColor{0.0f};         // colour times intensity; zero without a sun
    bool sunShadows = false;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStart = 0.0f;
    float fogEnd = 300.0f;
    const Material* skybox = nullptr;
    double time = 0.0;
};

struct ShadowPass {
    bool enabled = false;
    int resolution = 1024;
    glm::mat4 lightViewProjection{1.0f};  // world to light clip space
    float normalBias = 0.05f;
    float strength = 0.85f;
    std::vector<DrawItem> casters;
};

struct CameraPass {
    RenderTexture* target = nullptr;  // null: the screen
    glm::vec4 viewport{0, 0, 1, 1};
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 skyInverse{1.0f};  // inverse of projection x view rotation: clip points to world directions
    glm::vec3 position{0.0f};
    CameraClear clear = CameraClear::Skybox;
    Color background = Colors::Black;
    std::vector<DrawItem> opaque;       // front to back within shader and material groups
    std::vector<DrawItem> transparent;  // back to front
    Environment environment;
    std::vector<LightItem> lights;
    ShadowPass shadow;
};

struct FrameInfo {
    QualityLevel quality;
    double time = 0.0;
    double deltaTime = 0.0;
    // Wait for the device at the end of the frame and report how long the frame took to draw
    // (BackendStats::drawSeconds), for dynamic resolution.
    bool timeFrame = false;
};

struct BackendStats {
    int drawCalls = 0;
    int triangles = 0;
    int blits = 0;
    glm::ivec2 sceneSize{0};  // the 3D picture after the resolution scale
    int samples = 1;
    bool shadowPass = false;
    double drawSeconds = 0.0;  // from the frame's start until the device finished it; 0 unless timed
};

// The device side of the renderer. The null backend draws nothing; the GL backend lives in
// engine_render_gl. All calls come from the main thread, in order.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual std::string name() const = 0;
    virtual bool drawsPictures() const = 0;
    virtual glm::ivec2 screenSize() const = 0;

    virtual void BeginFrame(const FrameInfo& frame) = 0;
    virtual void DrawCamera(const CameraPass& pass) = 0;
    virtual void DrawOverlay(const OverlayBatch& batch) = 0;
    virtual void EndFrame() = 0;  // finishes the picture and shows it (windowed)

    // Draws source through the material (or a plain copy) into all of destination, or only inside
    // the scissor rectangle (destination pixels, bottom-left origin).
    virtual bool Blit(const Texture* source, RenderTexture& destination, const Material* material,
                      const std::optional<IntRect>& scissor, std::string* error) = 0;
    // Whether BlitInPlace works here.
    virtual bool blitsInPlace() const { return false; }
    // Draws the material inside `rect` of `texture` with the texture itself as "_MainTex"; each
    // texel may be read only by the draw of that same texel (its own coordinate, no neighbours).
    // What it writes is what any later draw reads.
    virtual bool BlitInPlace(RenderTexture& texture, const Material& material, const IntRect& rect, std::string* error) {
        (void)texture, (void)material, (void)rect;
        if (error) *error = "this device cannot draw into a texture it reads";
        return false;
    }
    virtual bool ClearTexture(RenderTexture& texture, const Color& color, std::string* error) = 0;
    // Copies the source's texels inside `rect` (source pixels, bottom-left origin) to the same size at
    // `to` in the destination, texel for texel; both textures have the same format. No shader runs.
    virtual bool CopyTexels(const RenderTexture& source, const IntRect& rect, RenderTexture& destination,
                            glm::ivec2 to, std::string* error) = 0;
    // The last finished frame as shown, top row first.
    virtual bool ReadFrame(Bitmap& out, std::string* error) = 0;
    // Float RGBA of a render texture, bottom row first.
    virtual bool ReadTexture(const RenderTexture& texture, std::vector<float>& rgba, std::string* error) = 0;
    virtual bool CompileShader(const Shader& shader, std::string* log) = 0;
    virtual void Finish() {}  // waits until the device has done all queued work
    virtual BackendStats stats() const { return {}; }
};

// Draws nothing, as fast as possible; its screen is a fixed size so layouts and hit tests work.
std::unique_ptr<RenderBackend> CreateNullBackend(glm::ivec2 screenSize = {1280, 720});
// The null device that says it draws pictures: the work done only for the picture (wheel marks,
// moving parts) runs as in a window, without a GPU. For tests and for measuring that work.
std::unique_ptr<RenderBackend> CreatePretendBackend(glm::ivec2 screenSize = {1280, 720});

}  // namespace rb
