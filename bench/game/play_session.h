#pragma once
// The game set up as the binary sets it up for `--autopilot --mode M --level N` (app/game_app.cpp and
// app/autopilot_run.cpp), in this process, so a benchmark can time the parts of each frame: the
// physics step (every scene system's PhysicsStep, Bullet and the wheels), the drawing (the renderer's
// OnRender) and the rest, which is the game's own work (behaviours, routines, delayed calls, trigger
// callbacks, UI, sound).
#include <chrono>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/platform/sdl_runtime.h"

namespace rb::bench {

// Where each frame's time went; the session adds to it as frames run.
struct FrameSplit {
    double frameSeconds = 0;    // the whole Engine::Frame
    double physicsSeconds = 0;  // inside the scene systems' PhysicsStep
    double renderSeconds = 0;   // inside the renderer's OnRender
    long frames = 0;
    long physicsSteps = 0;
    double logicSeconds() const { return frameSeconds - physicsSeconds - renderSeconds; }
};

struct SessionOptions {
    int mode = 1;
    int level = 1;
    int truck = 0;
    bool offscreen = false;  // an offscreen GL surface, 1280 x 720 as `--offscreen` opens
    // Headless, but as if drawn: the work done only for the picture (wheel marks, the rig's moving
    // parts) runs as in a window, on a device that draws nothing.
    bool pictured = false;
    int width = 1280, height = 720;
    bool autopilot = true;
    int weather = 0;  // 0 day, 1 night, 2 rain, as the settings choose
};

class PlaySession {
public:
    explicit PlaySession(const SessionOptions& options);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // "" when the level started; else why not (no GL, a data file that does not load).
    const std::string& error() const { return error_; }
    Engine& engine() { return *engine_; }

    // One frame as the binary runs it (window events first); timed into split().
    void Frame();
    // The level's end panel shows, or a data error replaced the level.
    bool LevelOver();
    double gameTime() const { return engine_->time().time; }

    FrameSplit& split() { return split_; }
    // Under callgrind: count instructions only inside the game's share of each frame.
    void CountInstructions(bool on) { countInstructions_ = on; }

private:
    std::unique_ptr<PrefStore> store_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<SdlRuntime> runtime_;
    std::string error_;
    FrameSplit split_;
    bool countInstructions_ = false;
};

// Toggles callgrind's collection (nothing outside callgrind, or without its header).
void ToggleInstructionCount();
bool UnderCallgrind();

}  // namespace rb::bench
