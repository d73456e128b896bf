/*
 * Each physics step compares the body's velocity with the one kept from the step before, and plays
 * the object's audio source when the difference goes beyond what gravity explains.
 */
#include "game/play/sound/impact_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"

namespace rb::game {

void ImpactSound::FixedUpdate() {
    Rigidbody* body = body_.body.get();
    if (!body || !body->IsAlive()) {
        body = GetComponent<Rigidbody>();
        body_.body = body;
    }
    if (!body || body->isKinematic()) {
        // Kinematic motion makes the stored velocity stale, so the first dynamic step afterwards
        // only records and cannot sound.
        primed_ = false;
        return;
    }
    const glm::vec3 v = body->velocity();
    const float dt = static_cast<float>(Time::fixedDeltaTime());
    // What falling alone would have made of the last velocity; anything beyond is a blow.
    const glm::vec3 expected = last_ + glm::vec3(0.0f, -9.81f, 0.0f) * dt;
    const float blow = glm::length(v - expected);
    const bool wasPrimed = primed_;
    last_ = v;
    primed_ = true;
    if (!wasPrimed || blow < threshold || Time::time() - lastAt_ < quietFor) return;
    AudioSource* src = GetComponent<AudioSource>();
    if (!src) return;
    lastAt_ = Time::time();
    // With the default settings a blow of 6.25 gives (6.25 - 2.5) / 7.5 = 0.5, so the volume is
    // 0.4.
    src->volume = volume * std::clamp((blow - threshold) / std::max(0.1f, fullAt - threshold), 0.15f, 1.0f);
    uint32_t h = (++hits_) * 2654435761u;
    h ^= h >> 13;
    src->pitch = 0.92f + 0.16f * static_cast<float>(h & 0xFFu) / 255.0f;
    src->Play();
}

}  // namespace rb::game
