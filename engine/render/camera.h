#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/render/render_component.h"
#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace rb {

enum class CameraClear { Skybox, SolidColor, DepthOnly, Nothing };

// A ray from a camera through a screen point.
struct ViewRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0, 0, 1};  // normalised
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Draws the scene as seen along the object's +Z with +X to the right and +Y up.
// Screen points are in pixels with the origin at the bottom-left of the screen.
class Camera : public Component {
public:
    bool enabled = true;
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height
    CameraClear clearFlags = CameraClear::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth = 0.0f;  // cameras draw in increasing depth (render-texture cameras first)
    unsigned cullingMask = 0xFFFFFFFFu;
    // Normalised viewport on the target: x, y, width, height.
    glm::vec4 rect{0, 0, 1, 1};
    // Draws into this texture instead of the screen.
    std::shared_ptr<RenderTexture> targetTexture;

    // Target size in pixels (the texture, or the screen) times the viewport.
    glm::vec2 pixelSize() const;
    float aspect() const;
    glm::mat4 worldToCameraMatrix() const;  // the view matrix
    glm::mat4 projectionMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;

    ViewRay ScreenPointToRay(const glm::vec2& screenPoint) const;
    ViewRay ViewportPointToRay(const glm::vec2& viewportPoint) const;  // 0..1 over the viewport
    // Pixels, with z the distance in front of the camera (negative: behind it).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;  // z = distance from the camera

    // The enabled, active camera tagged "MainCamera"; else the first enabled camera that draws to
    // the screen; else null.
    static Camera* main();

    void OnActiveChanged(bool active) override;
    void OnRemoved() override;
    RenderTrack track;
};

}  // namespace rb
