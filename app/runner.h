#pragma once
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/core/engine.h"

namespace rb::app {

// What the runner needs of the rest of the program. Each returns "" on success or why it failed.
struct RunnerHooks {
    std::function<std::string(const std::string& name)> click, press, release;
    std::function<std::string(const std::string& name, float value)> slide;
    std::function<std::string(const std::string& name, std::string& text)> getText;
    std::function<void(const std::string& key, bool down)> key;
    // Runs one frame (with a window: after handing it the waiting events); false when the window was
    // closed. Default: Engine::Frame.
    std::function<bool()> frame;
    // Steps that later subsystems provide (autopilot, ads, network, screenshot), by verb.
    std::map<std::string, std::function<std::string(const Step&)>> extra;
};

class ScriptRunner {
public:
    ScriptRunner(Engine& engine, RunnerHooks hooks, std::ostream& out);
    // Runs the steps; prints each with its frame number, a failure as "FAIL line N: why", and a last
    // line of JSON. Returns the exit code: 0 when every step held, 1 otherwise.
    // `startScene` runs before the first step that is not set-up (set-pref, ads, network, prints), so
    // those set up the run before the first scene wakes.
    int Run(const std::vector<Step>& steps, const std::function<void()>& startScene);
    // For a script that failed to parse: the failure and the summary, no frames run.
    int ReportParseError(int line, const std::string& why);

private:
    std::string Execute(const Step& s);
    std::string RunFramesFor(double seconds);
    bool StepFrame();
    void Summary(bool ok, int stepsRun, int failedLine, const std::string& reason, bool quit);

    Engine& engine_;
    RunnerHooks hooks_;
    std::ostream& out_;
    bool quit_ = false;
};

}  // namespace rb::app
