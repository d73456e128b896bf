#pragma once
#include <glm/glm.hpp>

#include "engine/core/game_object.h"

namespace rb::game {

// A rate with the space it applies in.
struct Vector3andSpace {
    glm::vec3 value{0.0f};
    Space space = Space::Self;
};

// Moves and turns its object at constant rates (the coins spin, and fly off when picked up).
class AutoMoveAndRotate : public Behaviour {
public:
    Vector3andSpace moveUnitsPerSecond;
    Vector3andSpace rotateDegreesPerSecond;
    bool ignoreTimescale = false;

    void Start() override;
    void Update() override;
    // Removes the object one game second from now.
    void Destroy_Object();
    void Destroy_Object_Delay();

private:
    float m_LastRealTime = 0.0f;
    bool turnKnown_ = false;
    glm::vec3 turnAngles_{0.0f};  // the last frame's turn in degrees, and its quaternion
    glm::quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace rb::game
