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
    // `startScene` runs before the first step that is not set-up (Verb::setUp: set-pref, ads, network,
    // expect-pref, print-pref), so those set up the run before the first scene wakes.
    int Run(const std::vector<Step>& steps, const std::function<void()>& startScene);
    // For a script that failed to parse: the failure and the summary, no frames run.
    int ReportParseError(int line, const std::string& why);

private:
    friend std::span<const Verb> Verbs();  // the verb table names the steps below
    // One per verb of the table; each returns "" or why the step failed.
    std::string Wait(const Step& s);
    std::string WaitFor(const Step& s);
    std::string Click(const Step& s);
    std::string Press(const Step& s);
    std::string Release(const Step& s);
    std::string Slide(const Step& s);
    std::string Key(const Step& s);
    std::string ExpectActive(const Step& s);
    std::string ExpectInactive(const Step& s);
    std::string ExpectText(const Step& s);
    std::string PrintText(const Step& s);
    std::string ExpectPref(const Step& s);
    std::string PrintPref(const Step& s);
    std::string SetPref(const Step& s);
    std::string ExpectScene(const Step& s);
    std::string Quit(const Step& s);
    std::string Extra(const Step& s);  // a step the rest of the program provides (RunnerHooks::extra)

    std::string Execute(const Step& s);
    std::string Pointer(const std::function<std::string(const std::string&)>& hook, const Step& s);
    std::string ReadText(const Step& s, std::string& text);
    std::string RunFramesFor(double seconds);
    bool StepFrame();
    void Summary(bool ok, int stepsRun, int failedLine, const std::string& reason, bool quit);

    Engine& engine_;
    RunnerHooks hooks_;
    std::ostream& out_;
    bool quit_ = false;
};

}  // namespace rb::app
