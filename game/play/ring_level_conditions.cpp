/*
 * At start, either activates the assigned falling point or destroys it, depending on one flag.
 */
#include "game/play/ring_level_conditions.h"

#include "engine/core/engine.h"

namespace rb::game {

void RingLevelConditions::Start() {
    if (!FallingPoint) return;
    if (IsFalling) FallingPoint->SetActive(true);
    else Engine::Current().Destroy(FallingPoint.get());
}

}  // namespace rb::game
