#pragma once
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/stamp_texture.h"

namespace rb::game {

// A development aid on a ground object: while the primary mouse button is held, the brush marks the
// ground under the pointer, and the splat map is shown in the top-left corner of the screen.
class DrawWithMouse : public Behaviour {
public:
    Ref<Camera> _camera;                       // the view the pointer looks through
    std::shared_ptr<Shader> _drawShader;       // the brush; empty: the game's track brush
    std::shared_ptr<StampTexture> _splatemap;  // 1024 × 1024, four float channels, made at scene start
    std::shared_ptr<Material> _SnowMaterial;   // the object's own material, which reads "_Splat"
    std::shared_ptr<Material> _drawMaterial;   // the brush material
    RaycastHit _hit;
    float _brushSize = 0.01f;     // brush radius, texture coordinates
    float _brushStrength = 0.2f;

    static constexpr int kMapSize = 1024;
    static constexpr float kPreviewSize = 256.0f;  // pixels, square

    void Start() override;
    void Update() override;

    int stampCount() const { return stamps_; }

private:
    int stamps_ = 0;
};

}  // namespace rb::game
