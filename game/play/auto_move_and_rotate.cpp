#include "game/play/auto_move_and_rotate.h"

#include "engine/core/engine.h"

namespace rb::game {

void AutoMoveAndRotate::Start() { m_LastRealTime = static_cast<float>(Time::realtimeSinceStartup()); }

void AutoMoveAndRotate::Update() {
    float d = static_cast<float>(Time::deltaTime());
    if (ignoreTimescale) {
        const float now = static_cast<float>(Time::realtimeSinceStartup());
        d = now - m_LastRealTime;
        m_LastRealTime = now;
    }
    // Most movers only spin (coins, hoops): a move by nothing would still mark every child as moved.
    if (moveUnitsPerSecond.value != glm::vec3(0.0f)) transform().Translate(moveUnitsPerSecond.value * d, moveUnitsPerSecond.space);
    // The turn follows the movement's space setting, not its own; coins are set up with both alike.
    // Frames of one length turn by the same angles: the turn's quaternion (three sines and cosines)
    // is worked out again only when they change.
    const glm::vec3 angles = rotateDegreesPerSecond.value * d;
    if (angles == glm::vec3(0.0f)) return;  // a mover standing by (a coin until it is picked up)
    if (!turnKnown_ || angles != turnAngles_) {
        turnAngles_ = angles;
        turn_ = EulerToQuat(angles);
        turnKnown_ = true;
    }
    transform().Rotate(turn_, moveUnitsPerSecond.space);
}

void AutoMoveAndRotate::Destroy_Object() { Invoke("Destroy_Object_Delay", 1.0, [this] { Destroy_Object_Delay(); }); }

void AutoMoveAndRotate::Destroy_Object_Delay() { Engine::Current().Destroy(&gameObject()); }

}  // namespace rb::game
