#pragma once
#include <memory>

#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/render_types.h"

namespace rb {

class Light;

// Scene-wide look: ambient light, the sun, the sky and fog. Each scene has its own (a scene load
// starts from these defaults); game code reaches the active scene's through Current().
class RenderSettings : public SceneSystem {
public:
    explicit RenderSettings(Scene& scene) : scene_(&scene) {}

    Color ambientLight{0.35f, 0.37f, 0.42f, 1.0f};
    // The directional light used as the sun; when unset, the brightest active directional light.
    Ref<Light> sun;
    // Drawn where nothing else is (a "Skybox/…" material); when unset the camera's background colour.
    std::shared_ptr<Material> skybox;
    bool fog = false;
    Color fogColor{0.6f, 0.65f, 0.7f, 1.0f};
    float fogStartDistance = 0.0f;  // linear fog: clear before start, fully fog colour from end on
    float fogEndDistance = 300.0f;

    Scene& scene() const { return *scene_; }
    // The active scene's settings (made with defaults on first use).
    static RenderSettings& Current();
    static RenderSettings& Of(Scene& scene) { return scene.System<RenderSettings>(); }

private:
    Scene* scene_;
};

}  // namespace rb
