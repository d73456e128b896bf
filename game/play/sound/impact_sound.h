#pragma once
#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/physics/rigidbody.h"

namespace rb::game {

// Sounds its object's audio source when the object's body hits something: a sudden change of
// velocity beyond what gravity gives, louder the harder it is. For hurdles that fall onto the road or
// are driven into. Copies (hurdles dropped from a template) keep the settings.
class ImpactSound : public Behaviour {
public:
    float threshold = 2.5f;  // m/s of sudden change before it sounds
    float fullAt = 10.0f;    // m/s at which it is at full volume
    float volume = 0.8f;
    float quietFor = 0.15f;  // game seconds between two impacts (a body settling bounces many times)

    void OnEnable() override { primed_ = false; }
    void FixedUpdate() override;
    bool WantsUpdate() const override { return false; }

private:
    // The object's body, found once rather than by a search of its components every step (a level
    // drops dozens of hurdles). A copy finds its own.
    struct BodyRef {
        Ref<Rigidbody> body;
        BodyRef() = default;
        BodyRef(const BodyRef&) {}
        BodyRef& operator=(const BodyRef&) {
            body.reset();
            return *this;
        }
    };
    BodyRef body_;
    glm::vec3 last_{0.0f};
    bool primed_ = false;
    double lastAt_ = -1e9;
    uint32_t hits_ = 0;
};

}  // namespace rb::game
