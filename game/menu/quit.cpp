#include "game/menu/quit.h"

#include "engine/input/input.h"
#include "game/menu/controls_screen.h"

namespace rb::game {

void Quit::Update() {
    // While the controls screen listens for a key, Escape only stops it listening.
    if (Input::GetKeyDown("Escape") && !ControlsScreen::TakesKeys()) Engine::Current().RequestQuit();
}

}  // namespace rb::game
