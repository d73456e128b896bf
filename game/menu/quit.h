#pragma once
#include "engine/core/engine.h"

namespace rb::game {

// The back key (Escape on the desktop) quits the game at once from the menu.
class Quit : public Behaviour {
public:
    void Update() override;
};

}  // namespace rb::game
