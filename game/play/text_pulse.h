#pragma once
#include <glm/glm.hpp>

#include "engine/core/game_object.h"

namespace rb::game {

// The timer's last-seconds look: the label swells and turns red once a second (real time, so it keeps
// beating while the game is slowed). It starts disabled; the timer enables it at ten seconds.
class TextPulse : public Behaviour {
public:
    glm::vec4 pulseColor{0.9f, 0.1f, 0.1f, 1.0f};
    float growth = 0.25f;  // extra scale at the peak of a beat

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    glm::vec3 restScale_{1.0f};
    glm::vec4 restColor_{1.0f};
    bool captured_ = false;
};

}  // namespace rb::game
