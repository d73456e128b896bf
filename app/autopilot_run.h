#pragma once
#include <functional>
#include <ostream>

#include "app/options.h"
#include "app/runner.h"
#include "engine/core/engine.h"

namespace rb::app {

// The script step `autopilot on|off`: the autopilot takes over (or hands back) the active player
// vehicle, in this scene and the ones loaded after it.
void AddAutopilotStep(Engine& engine, RunnerHooks& hooks);

// `--autopilot --mode M --level N [--truck T]`: stores that choice as the menus would ("Mode", the
// mode's level key, "Car" and the chosen truck), starts in "PlayScene" as a returning player, lets
// the autopilot drive until the level is won or lost, and prints the run's summary as the last line
// of `out`. Exit code 0 when the level was won, 1 when it was lost or did not end, 2 when the level
// could not be built.
// `frame` runs one frame (false: the window closed); default Engine::Frame.
int RunAutopilot(Engine& engine, const Options& options, std::ostream& out,
                 const std::function<bool()>& frame = nullptr);

}  // namespace rb::app
