#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/backend.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instances.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/stamp_texture.h"
#include "engine/render/terrain.h"
#include "engine/render/texture.h"

namespace rb {

struct FrameStats {
    int cameras = 0;
    int drawn = 0;           // draw items handed to the backend
    int culled = 0;          // outside a view or past the draw distance
    int shadowCasters = 0;
    int lights = 0;
    int particles = 0;
    int overlayCommands = 0;
    BackendStats backend;    // what the device reported for the frame
};

// The engine's renderer: reads the scene's cameras, lights, mesh renderers, terrains, particles,
// billboards and render settings once per frame (after the late per-frame calls) and hands the
// result to its backend. Made on first use with the null backend; the app gives it a real one
// (SdlRuntime does, for windowed and offscreen runs).
//
// In game code:
//     auto mat = Material::Create("Standard");            // or a shader made with Shader::Create
//     mat->SetColor(Color32(200, 60, 40));
//     GameObject* box = CreateMeshObject(scene, "Crate", Primitives::Box({1, 1, 1}), mat);
//     box->GetComponent<MeshRenderer>()->material()->SetFloat("_Strength", 0.5f);  // own copy
//     RenderSettings& look = RenderSettings::Current();    // fog, ambient, sun, sky
//     look.skybox = Material::Create("Skybox/Night");
//     QualitySettings::SetQualityLevel(2);
//     auto map = RenderTexture::Create(1024, 1024, 0, TextureFormat::RGBA32F);
//     Graphics::Blit(source.get(), *map, *brush);          // or StampTexture for brush stamps
//     Renderer::Current().Screenshot("shot.png");
class Renderer : public EngineSystem {
public:
    Renderer();
    ~Renderer() override;

    static Renderer& Current();
    static Renderer& Of(const Component& c);
    // Whether the engine of `c` draws pictures at all (a window or offscreen, not a headless run):
    // work whose only outcome is the picture can stop when nothing will ever show it.
    static bool Pictured(const Component& c);

    // Null puts the null backend back.
    void SetBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend& backend() { return *backend_; }
    bool drawsPictures() const { return backend_->drawsPictures(); }
    glm::ivec2 screenSize() const { return backend_->screenSize(); }

    // Quality, applied from the next frame drawn.
    int qualityLevel() const { return quality_; }
    void SetQualityLevel(int level);
    const QualityLevel& quality() const { return levels_[static_cast<size_t>(quality_)]; }
    const std::vector<QualityLevel>& qualityLevels() const { return levels_; }
    void SetQualityLevels(std::vector<QualityLevel> levels);

    // Dynamic resolution: while frames take longer than `budgetSeconds` to draw, the 3D picture is
    // drawn smaller, down to half the quality's own scale, and grows back as time is left over.
    // For windowed play on slow or busy machines; off by default, so offscreen pictures are the same
    // in every run.
    void SetDynamicResolution(bool on, double budgetSeconds = 1.0 / 60.0);
    bool dynamicResolution() const { return dynamic_.on; }
    // The share of the quality's scale the 3D picture is drawn at now (1 without dynamic resolution).
    float dynamicScale() const { return dynamic_.on ? dynamic_.scale : 1.0f; }

    // The picture of the last frame drawn, as a PNG file. Fails with a message in headless runs.
    bool Screenshot(const std::string& path, std::string* error = nullptr);
    bool ReadFrame(Bitmap& out, std::string* error = nullptr);
    void Finish() { backend_->Finish(); }

    // Render textures
    std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits, TextureFormat format);
    void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    size_t pooledTextureCount() const { return pool_.size(); }
    bool Blit(const Texture* source, RenderTexture& destination, const Material* material = nullptr,
              const std::optional<IntRect>& scissor = std::nullopt, std::string* error = nullptr);
    // Whether BlitInPlace works on this device (with the software renderer and desktop OpenGL 4.5).
    bool blitsInPlace() const { return backend_->blitsInPlace(); }
    // The material drawn inside `rect` of `texture`, reading the texture itself as "_MainTex" where
    // it writes: its shader must read only the texel it writes (the one at its own coordinate).
    // Saves a copy to a second texture and back; false where the device cannot (see blitsInPlace).
    bool BlitInPlace(RenderTexture& texture, const Material& material, const IntRect& rect, std::string* error = nullptr);
    bool Clear(RenderTexture& texture, const Color& color, std::string* error = nullptr);
    // Texels of `rect` in source to `to` in destination, unchanged (two textures of one format).
    bool CopyTexels(const RenderTexture& source, const IntRect& rect, RenderTexture& destination, glm::ivec2 to,
                    std::string* error = nullptr);
    bool ReadPixels(const RenderTexture& texture, std::vector<float>& rgba, std::string* error = nullptr);
    bool CompileShader(const Shader& shader, std::string* log = nullptr);

    // 2D drawing over the 3D picture. Layers are asked for their quads every frame, in order;
    // DrawTexture adds a picture to this frame only (call it every frame to keep it there).
    using OverlayLayer = std::function<void(OverlayBatch& batch, glm::ivec2 screenSize)>;
    int AddOverlayLayer(int order, OverlayLayer layer);
    void RemoveOverlayLayer(int id);
    void DrawTexture(const OverlayRect& rect, std::shared_ptr<Texture> texture, bool blend = true,
                     const Color& color = Colors::White);

    // Draws one frame now (what OnRender does).
    void Render();
    void OnRender() override { Render(); }
    void OnFrameEnd() override;
    const FrameStats& stats() const { return stats_; }

    // Lists the components register themselves on (through their activation hooks).
    void Track(MeshRenderer* c);
    void Track(Camera* c);
    void Track(Light* c);
    void Track(ParticleSystem* c);
    void Track(Billboard* c);
    void Track(Terrain* c);
    void Track(MeshInstances* c);
    Camera* mainCamera();
    Terrain* activeTerrain();
    std::vector<Camera*> cameras();

private:
    template <class T>
    struct List {
        std::vector<Ref<T>> items;
        void Add(T* c);
        template <class F>
        void ForEach(F&& f);
    };
    void BuildPass(Camera& cam, CameraPass& pass, const Environment& env, const std::vector<LightItem>& lights);
    Environment GatherEnvironment();
    std::vector<LightItem> GatherLights(const glm::vec3& cameraPos);
    void UpdateParticles(float dt);

    std::unique_ptr<RenderBackend> backend_;
    std::vector<QualityLevel> levels_;
    int quality_ = 0;
    List<MeshRenderer> renderers_;
    List<Camera> cameras_;
    List<Light> lights_;
    List<ParticleSystem> particles_;
    List<Billboard> billboards_;
    List<Terrain> terrains_;
    List<MeshInstances> instanceSets_;
    struct PoolEntry {
        std::shared_ptr<RenderTexture> texture;
        bool inUse = false;
        int idleFrames = 0;
    };
    std::vector<PoolEntry> pool_;
    struct LayerEntry {
        int id, order;
        OverlayLayer layer;
    };
    std::vector<LayerEntry> layers_;
    int nextLayerId_ = 1;
    struct ImmediateDraw {
        OverlayRect rect;
        std::shared_ptr<Texture> texture;
        bool blend;
        Color color;
    };
    std::vector<ImmediateDraw> immediate_;
    OverlayBatch overlay_;
    std::shared_ptr<Mesh> billboardQuad_;
    FrameStats stats_;
    struct Dynamic {
        bool on = false;
        double budget = 1.0 / 60.0;
        float scale = 1.0f;
        double smoothed = 0.0;  // seconds a frame, averaged over the last dozen
    } dynamic_;
};

// Short forms for game code.
struct Graphics {
    static bool Blit(const Texture* source, RenderTexture& destination) {
        return Renderer::Current().Blit(source, destination);
    }
    static bool Blit(const Texture* source, RenderTexture& destination, const Material& material) {
        return Renderer::Current().Blit(source, destination, &material);
    }
    static bool Blit(const Texture* source, RenderTexture& destination, const Material* material, const IntRect& scissor) {
        return Renderer::Current().Blit(source, destination, material, scissor);
    }
    static void DrawTexture(const OverlayRect& rect, std::shared_ptr<Texture> texture, bool blend = true) {
        Renderer::Current().DrawTexture(rect, std::move(texture), blend);
    }
};

}  // namespace rb
