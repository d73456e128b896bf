#pragma once
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"

namespace rb::game {

// The look of a water volume (a box whose top is the surface): a surface that moves with small
// waves, reflects the sky more the flatter it is seen (fresnel), shows the bed through where it is
// shallow and fades out with a line of foam at the shore; and a splash where the truck falls in.
// Made at the volume's start, only when pictures are drawn; headless runs pay for none of it.
class WaterLook : public Behaviour {
public:
    glm::vec3 size{1.0f};  // the volume's size; the surface lies on its top
    // World height of the ground under (x, z), for the depth; empty: deep everywhere.
    std::function<float(float, float)> groundHeight;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    bool WantsUpdate() const override { return false; }

    GameObject* surface() const { return surface_.get(); }
    ParticleSystem* splash() const { return splash_.get(); }

private:
    Ref<GameObject> surface_;
    Ref<ParticleSystem> splash_;
};

inline constexpr const char* kWaterShader = "Nature/Water";
// The water material every surface shares.
std::shared_ptr<Material> WaterMaterial();

}  // namespace rb::game
