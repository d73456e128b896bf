/*
 * Spawns, moves and draws short-lived particles. Simulate advances the living ones, drops the
 * expired and then emits new ones at the set rate; BuildMesh turns those in the list into one quad
 * each, facing the given camera position. BuildMesh leaves the particles as they are, so it can
 * run for several cameras after one Simulate, but each run overwrites the same mesh. Randomness
 * comes from a generator seeded by the settings.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"

namespace rb {

// About 1000 a second living 1.2 s each just fill the 1200 places. A `stretch` above zero draws
// the drops as streaks along their velocity.
ParticleSettings ParticleSettings::Rain() {
    ParticleSettings s;
    s.maxParticles = 1200;
    s.emissionRate = 1000.0f;
    s.boxSize = {40.0f, 14.0f, 40.0f};
    s.velocity = {1.0f, -18.0f, 0.5f};
    s.velocityJitter = {0.5f, 3.0f, 0.5f};
    s.lifetime = 1.2f;
    s.width = 0.025f;
    s.stretch = 0.05f;
    s.color = {0.78f, 0.82f, 0.9f, 0.5f};
    return s;
}

ParticleSettings ParticleSettings::Dust() {
    ParticleSettings s;
    s.maxParticles = 120;
    s.emissionRate = 40.0f;
    s.boxSize = {0.4f, 0.1f, 0.4f};
    s.velocity = {0.0f, 0.8f, 0.0f};
    s.velocityJitter = {0.8f, 0.4f, 0.8f};
    s.gravity = {0.0f, -0.3f, 0.0f};
    s.lifetime = 1.6f;
    s.width = 0.9f;
    s.stretch = 0.0f;
    s.color = {0.55f, 0.45f, 0.33f, 0.35f};
    s.prewarm = false;
    return s;
}

ParticleSystem::ParticleSystem(ParticleSettings s) : settings(s), rng_(s.seed * 0x9E3779B97F4A7C15ull + 1) {}

// The copy starts without particles and with a generator seeded anew, and makes its own mesh,
// since BuildMesh overwrites the one it holds.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o), enabled(o.enabled), settings(o.settings), material(o.material),
      rng_(o.settings.seed * 0x9E3779B97F4A7C15ull + 1), playing_(o.playing_) {}

float ParticleSystem::Random01() {
    // splitmix64: small, fast and the same everywhere.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::Play() { playing_ = true; }
// Emission ends, but Simulate still moves the living particles until they expire.
void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() {
    particles_.clear();
    emitCarry_ = 0.0f;
}

void ParticleSystem::Emit(int count) {
    const glm::vec3 origin = transform().position();
    const glm::quat rot = transform().rotation();
    // Particles beyond the cap are dropped, not put off until later.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < settings.maxParticles; ++i) {
        const glm::vec3 r(Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f);
        glm::vec3 local = r * settings.boxSize;
        Particle p;
        p.position = settings.worldSpace ? origin + rot * local : local;
        p.velocity = settings.velocity + settings.velocityJitter * glm::vec3(Random01() * 2 - 1, Random01() * 2 - 1,
                                                                             Random01() * 2 - 1);
        p.lifetime = settings.lifetime * (0.8f + 0.4f * Random01());
        p.age = 0.0f;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    // Runs once, on the first call, even for a step of zero; if the system is stopped at that
    // moment, it is not prewarmed later.
    if (!warmed_) {
        warmed_ = true;
        if (settings.prewarm && playing_) {
            // As if it had been running: a full set of particles at spread-out ages.
            const int n = std::min(settings.maxParticles, static_cast<int>(settings.emissionRate * settings.lifetime));
            Emit(n);
            for (auto& p : particles_) {
                const float age = Random01() * p.lifetime;
                p.age = age;
                // Uses the velocity at birth, so it must come before the next line adds gravity's
                // share.
                p.position += p.velocity * age + 0.5f * settings.gravity * age * age;
                p.velocity += settings.gravity * age;
            }
        }
    }
    if (dt <= 0.0f) return;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += settings.gravity * dt;
        p.position += p.velocity * dt;
    }
    // Removed before new ones are emitted, so their places under the cap are free in the same
    // step.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (playing_) {
        // Carries the fraction over: at 40 a second, steps of 0.02 s add 0.8 each, so the first
        // emits none and the second emits one, with 0.6 left.
        emitCarry_ += settings.emissionRate * dt;
        const int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
    }
}

const Mesh& ParticleSystem::BuildMesh(const glm::vec3& camPos, const glm::vec3& camForward) {
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        mesh_->name = "Particles";
    }
    const glm::mat4 toWorld = settings.worldSpace ? glm::mat4(1.0f) : transform().localToWorldMatrix();
    std::vector<glm::vec3> pos;
    std::vector<glm::vec2> uv;
    std::vector<Color> col;
    std::vector<uint32_t> idx;
    pos.reserve(particles_.size() * 4);
    uv.reserve(particles_.size() * 4);
    col.reserve(particles_.size() * 4);
    idx.reserve(particles_.size() * 6);
    const float hw = settings.width * 0.5f;
    for (const auto& p : particles_) {
        const glm::vec3 head = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
        const float life = p.age / std::max(p.lifetime, 1e-4f);
        Color c = settings.color;
        // Full strength from 1/8 to 7/8 of the life; at 0.05 the factor is 0.4.
        c.a *= std::clamp(std::min(life, 1.0f - life) * 8.0f, 0.0f, 1.0f);  // fade in and out
        glm::vec3 corners[4];
        glm::vec3 toCam = camPos - head;
        // With the camera right on the particle there is no direction to normalise, so the view
        // direction replaces it.
        if (glm::dot(toCam, toCam) < 1e-8f) toCam = -camForward;
        if (settings.stretch > 0.0f) {
            const float speed = glm::length(p.velocity);
            const glm::vec3 axis = speed > 1e-5f ? p.velocity / speed : glm::vec3(0, -1, 0);
            const glm::vec3 tail = head - axis * std::max(settings.minLength, speed * settings.stretch);
            // At right angles to both the motion and the view, so the streak shows its broad side;
            // looking straight along the motion leaves no such direction, hence the fallback.
            glm::vec3 side = glm::cross(axis, toCam);
            const float l = glm::length(side);
            side = l > 1e-6f ? side / l * hw : glm::vec3(hw, 0, 0);
            corners[0] = tail - side;
            corners[1] = tail + side;
            corners[2] = head + side;
            corners[3] = head - side;
        } else {
            const glm::vec3 f = glm::normalize(toCam);
            glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), f);
            // Seen from straight above or below, the vertical gives no sideways direction, so the
            // x axis is used.
            right = glm::length(right) > 1e-5f ? glm::normalize(right) : glm::vec3(1, 0, 0);
            const glm::vec3 up = glm::cross(f, right);
            const float grow = 0.6f + 0.8f * life;  // puffs spread as they age
            corners[0] = head + (-right - up) * hw * grow;
            corners[1] = head + (right - up) * hw * grow;
            corners[2] = head + (right + up) * hw * grow;
            corners[3] = head + (-right + up) * hw * grow;
        }
        const uint32_t b = static_cast<uint32_t>(pos.size());
        const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            pos.push_back(corners[k]);
            uv.push_back(uvs[k]);
            col.push_back(c);
        }
        idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    mesh_->SetVertices(std::move(pos));
    mesh_->SetUVs(std::move(uv));
    mesh_->SetColors(std::move(col));
    mesh_->SetTriangles(std::move(idx));
    return *mesh_;
}

void ParticleSystem::OnActiveChanged(bool active) {
    track.active = active;
    if (active) Renderer::Of(*this).Track(this);
}
void ParticleSystem::OnRemoved() { track.active = false; }

}  // namespace rb
