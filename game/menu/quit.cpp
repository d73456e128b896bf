#include "game/menu/quit.h"

#include "engine/input/input.h"

namespace rb::game {

void Quit::Update() {
    if (Input::GetKeyDown("Escape")) Engine::Current().RequestQuit();
}

}  // namespace rb::game
