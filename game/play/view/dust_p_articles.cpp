/*
 * Switches dust emitters with the throttle and moves them while dust is on. LateUpdate asks
 * IsAccelerating once a frame, changes state through DustParticleOn or DustParticleOff, and then
 * sets the place, velocity and rate of each emitter from its wheel's ground hit.
 */
#include "game/play/view/dust_p_articles.h"

#include <algorithm>
#include <cmath>

namespace rb::game {

void DustPArticles::OnRacePointerDown() { raceHeld_ = true; }
void DustPArticles::OnRacePointerUp() { raceHeld_ = false; }

void DustPArticles::Start() {
    // Emitters start quiet: nothing is thrown until the truck pulls away.
    for (const Ref<ParticleSystem>& e : emitters)
        if (e) e->Stop();
    if (DustParticle) DustParticle->SetActive(false);
}

bool DustPArticles::IsAccelerating() const {
    if (!vehicle || !vehicle->engineOn()) return false;
    const float throttle = raceHeld_ ? 1.0f : vehicle->input.throttle;
    // Speed counts without its sign, while a negative throttle fails the first test.
    return throttle >= minThrottle && std::abs(vehicle->speed()) < maxSpeed;
}

void DustPArticles::DustParticleOn() {
    on_ = true;
    if (DustParticle) DustParticle->SetActive(true);
}

// Leaves DustParticle active, so that puffs already thrown can finish.
void DustPArticles::DustParticleOff() {
    on_ = false;
    for (const Ref<ParticleSystem>& e : emitters)
        if (e) e->Stop();
}

void DustPArticles::OnDisable() { DustParticleOff(); }

void DustPArticles::LateUpdate() {
    const bool want = IsAccelerating();
    if (want && !on_) DustParticleOn();
    if (!want && on_) DustParticleOff();
    // Past this line IsAccelerating was true this frame, so vehicle is set.
    if (!on_) return;
    const float throttle = raceHeld_ ? 1.0f : std::clamp(vehicle->input.throttle, 0.0f, 1.0f);
    const size_t n = std::min(wheels.size(), emitters.size());
    for (size_t i = 0; i < n; ++i) {
        ParticleSystem* e = emitters[i].get();
        WheelCollider* w = wheels[i].get();
        if (!e) continue;
        WheelHit hit;
        if (!w || !w->GetGroundHit(hit)) {
            e->Stop();  // a wheel in the air throws nothing
            continue;
        }
        // Just behind the tyre's contact, thrown back and up.
        const glm::vec3 back = -hit.forwardDir;
        // With a radius of 0.5 the emitter sits 0.35 behind the contact and 0.15 above it.
        e->transform().SetPosition(hit.point + back * (w->radius * 0.7f) + glm::vec3(0, 0.15f, 0));
        e->settings.velocity = back * 1.6f + glm::vec3(0, 0.9f, 0);
        e->settings.emissionRate = emissionRate * throttle;
        if (!e->isPlaying()) e->Play();
    }
}

}  // namespace rb::game
