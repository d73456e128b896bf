#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_component.h"

namespace rb {

struct ParticleSettings {
    int maxParticles = 600;
    float emissionRate = 300.0f;            // new particles a second while playing
    glm::vec3 boxSize{20.0f, 0.0f, 20.0f};  // emission box around the object, local axes
    glm::vec3 velocity{0.0f, -12.0f, 0.0f};  // world units a second
    glm::vec3 velocityJitter{0.5f, 2.0f, 0.5f};
    glm::vec3 gravity{0.0f};
    float lifetime = 1.5f;
    float width = 0.02f;
    float stretch = 0.04f;  // streak length per unit of speed; 0 draws round billboards
    float minLength = 0.05f;
    Color color{0.75f, 0.8f, 0.9f, 0.45f};
    bool worldSpace = true;  // particles stay where they were born when the object moves
    bool prewarm = true;     // start as if it had been running for a lifetime
    uint32_t seed = 1;

    // Falling streaks over a 40 x 40 area, 12 units above the object (parent it to the camera).
    static ParticleSettings Rain();
    // Soft brown puffs, for dust behind wheels.
    static ParticleSettings Dust();
};

// Simple CPU particles drawn as camera-facing streaks or puffs. They advance with game time in the
// renderer's frame (or with Simulate), from their own seeded random numbers, so runs repeat.
class ParticleSystem : public Component {
public:
    ParticleSystem() : ParticleSystem(ParticleSettings{}) {}
    explicit ParticleSystem(ParticleSettings s);
    ParticleSystem(const ParticleSystem& o);

    bool enabled = true;
    ParticleSettings settings;
    std::shared_ptr<Material> material;  // default: "Particles/Streak"

    void Play();
    void Stop();  // no new particles; living ones finish
    void Clear();
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    // `count` new particles at once (a burst: a splash, a puff), whether or not it is playing.
    void Emit(int count);
    void Simulate(float dt);
    // Rebuilds the streak mesh as seen from a camera (world space).
    const Mesh& BuildMesh(const glm::vec3& cameraPos, const glm::vec3& cameraForward);

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
        float lifetime;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    void OnActiveChanged(bool active) override;
    void OnRemoved() override;
    RenderTrack track;

private:
    float Random01();
    std::vector<Particle> particles_;
    std::shared_ptr<Mesh> mesh_;
    uint64_t rng_;
    float emitCarry_ = 0.0f;
    bool playing_ = true;
    bool warmed_ = false;
};

// A camera-facing quad: its material's "_MainTex" times "_Color" (default "Sprites/Billboard").
class Billboard : public Component {
public:
    bool enabled = true;
    glm::vec2 size{1.0f, 1.0f};
    bool keepUpright = false;  // turn about the world Y axis only (trees, signs)
    std::shared_ptr<Material> material;

    void OnActiveChanged(bool active) override;
    void OnRemoved() override;
    RenderTrack track;
};

}  // namespace rb
