#pragma once
#include "engine/core/game_object.h"
#include "engine/render/render_component.h"
#include "engine/render/render_types.h"

namespace rb {

enum class LightType { Directional, Spot, Point };

// Lights shine along the object's +Z. A directional light is the sun (see RenderSettings::sun);
// spot lights are headlights; point lights glow around their position.
class Light : public Component {
public:
    Light() = default;
    explicit Light(LightType t) : type(t) {}

    bool enabled = true;
    LightType type = LightType::Directional;
    Color color = Colors::White;
    float intensity = 1.0f;
    float range = 20.0f;      // spot and point: light reaches zero here
    float spotAngle = 40.0f;  // full cone, degrees
    float innerSpotAngle = 28.0f;
    bool shadows = true;      // directional: casts shadows where the quality level allows

    void OnActiveChanged(bool active) override;
    void OnRemoved() override;
    RenderTrack track;
};

}  // namespace rb
