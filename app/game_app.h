#pragma once
#include "app/options.h"

namespace rb::app {
// Opens the store, builds the engine and its backends, registers the scenes and runs the game, a script
// or an autopilot run. Returns the process exit code.
int RunGame(const Options& options);
}
