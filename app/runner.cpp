/*
 * Carries out a parsed automation script against the engine and reports the result. Run takes the
 * steps in order; Execute looks each verb up and calls the method its table entry names, which
 * answers with an empty string or the reason it failed. Wait and WaitFor advance the game through
 * StepFrame, while the other steps work through the engine, the preferences or a hook. The first
 * failure stops the script. A quit step, or a window closed during a wait, sets quit_, and Run
 * then ends the script as passed.
 */
#include "app/runner.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/prefs/prefs.h"

namespace rb::app {

ScriptRunner::ScriptRunner(Engine& engine, RunnerHooks hooks, std::ostream& out)
    : engine_(engine), hooks_(std::move(hooks)), out_(out) {}

namespace {
// A stored value as a script compares it (an int in decimal); nullopt when the key is missing.
std::optional<std::string> StoredValue(const std::string& key) {
    const std::optional<PrefValue> v = Prefs::Get(key);
    if (!v) return std::nullopt;
    // Ints become text, so a script's 5 matches both a stored int 5 and a stored string "5".
    if (const int* i = std::get_if<int>(&*v)) return std::to_string(*i);
    return std::get<std::string>(*v);
}

bool ActiveByName(Engine& e, const std::string& name) {
    GameObject* g = e.Find(name);
    return g && g->activeInHierarchy();
}
}  // namespace

bool ScriptRunner::StepFrame() {
    if (hooks_.frame) return hooks_.frame();
    engine_.Frame();
    return true;
}

std::string ScriptRunner::RunFramesFor(double seconds) {
    // The tiny margin absorbs rounding in the clock: half a second at 60 frames a second is 30
    // frames, and a clock a hair short of the end would otherwise cost a 31st. Zero seconds runs
    // no frame.
    const double end = engine_.clock().Now() + seconds - 1e-9;
    while (engine_.clock().Now() < end) {
        // A closed window or a quit request is not a failure: the step passes, and quit_ tells Run
        // to stop.
        if (!StepFrame() || engine_.quitRequested()) {
            quit_ = true;
            return "";
        }
    }
    return "";
}

namespace {
std::string Unavailable(const std::string& verb) { return verb + " is not available in this build"; }
}  // namespace

std::string ScriptRunner::Execute(const Step& s) {
    const Verb* verb = FindVerb(s.verb);
    if (!verb) return Unavailable(s.verb);
    return (this->*verb->run)(s);
}

std::string ScriptRunner::Wait(const Step& s) { return RunFramesFor(s.number); }

std::string ScriptRunner::WaitFor(const Step& s) {
    const std::string& name = s.args[0];
    const double end = engine_.clock().Now() + s.number - 1e-9;
    // The object is looked at before the time, so one that is already active passes without a
    // frame, and the last frame's result still counts when the limit is reached.
    while (!ActiveByName(engine_, name)) {
        if (engine_.clock().Now() >= end) {
            // The limit as the script wrote it, or the one it left out.
            const std::string limit = s.args.size() == 2 ? s.args[1] : std::to_string(kWaitForDefaultSeconds);
            GameObject* g = engine_.Find(name);
            return name + (g ? " did not become active" : " does not exist") + " within " + limit + " seconds";
        }
        if (!StepFrame() || engine_.quitRequested()) {
            quit_ = true;
            return "";
        }
    }
    return "";
}

std::string ScriptRunner::Pointer(const std::function<std::string(const std::string&)>& hook, const Step& s) {
    if (!hook) return Unavailable(s.verb);
    return hook(s.args[0]);
}
std::string ScriptRunner::Click(const Step& s) { return Pointer(hooks_.click, s); }
std::string ScriptRunner::Press(const Step& s) { return Pointer(hooks_.press, s); }
std::string ScriptRunner::Release(const Step& s) { return Pointer(hooks_.release, s); }

std::string ScriptRunner::Slide(const Step& s) {
    if (!hooks_.slide) return Unavailable(s.verb);
    return hooks_.slide(s.args[0], static_cast<float>(s.number));
}

std::string ScriptRunner::Key(const Step& s) {
    if (!hooks_.key) return Unavailable(s.verb);
    hooks_.key(s.args[0], s.args[1] == "down");
    return "";
}

std::string ScriptRunner::ExpectActive(const Step& s) {
    const std::string& name = s.args[0];
    GameObject* g = engine_.Find(name);
    if (!g) return name + " does not exist";
    return g->activeInHierarchy() ? "" : name + " is inactive";
}

std::string ScriptRunner::ExpectInactive(const Step& s) {
    const std::string& name = s.args[0];
    GameObject* g = engine_.Find(name);
    // A missing object fails here as well, so a mistyped name cannot pass as inactive.
    if (!g) return name + " does not exist";
    return g->activeInHierarchy() ? name + " is active" : "";
}

std::string ScriptRunner::ReadText(const Step& s, std::string& text) {
    if (!hooks_.getText) return Unavailable(s.verb);
    return hooks_.getText(s.args[0], text);
}

std::string ScriptRunner::ExpectText(const Step& s) {
    std::string text;
    if (std::string why = ReadText(s, text); !why.empty()) return why;
    return text == s.rest ? "" : s.args[0] + " reads \"" + text + "\", expected \"" + s.rest + "\"";
}

std::string ScriptRunner::PrintText(const Step& s) {
    std::string text;
    if (std::string why = ReadText(s, text); !why.empty()) return why;
    out_ << s.args[0] << " = " << text << "\n";
    return "";
}

std::string ScriptRunner::ExpectPref(const Step& s) {
    const std::string& key = s.args[0];
    const auto stored = StoredValue(key);
    if (!stored) return key + " is not stored, expected " + s.rest;
    return *stored == s.rest ? "" : key + " is " + *stored + ", expected " + s.rest;
}

std::string ScriptRunner::PrintPref(const Step& s) {
    const auto stored = StoredValue(s.args[0]);
    // A missing key is printed and the step still passes, unlike in ExpectPref.
    out_ << s.args[0] << " = " << (stored ? *stored : std::string("(missing)")) << "\n";
    return "";
}

std::string ScriptRunner::SetPref(const Step& s) {
    if (s.args[1] == "int") Prefs::SetInt(s.args[0], static_cast<int>(std::strtol(s.rest.c_str(), nullptr, 10)));
    else Prefs::SetString(s.args[0], s.rest);
    return "";
}

std::string ScriptRunner::ExpectScene(const Step& s) {
    const Scene& sc = engine_.activeScene();
    if (sc.name() == s.args[0] || std::to_string(sc.buildIndex()) == s.args[0]) return "";
    return "the scene is " + sc.name() + " (" + std::to_string(sc.buildIndex()) + "), expected " + s.args[0];
}

std::string ScriptRunner::Quit(const Step&) {
    quit_ = true;
    return "";
}

std::string ScriptRunner::Extra(const Step& s) {
    auto it = hooks_.extra.find(s.verb);
    // A verb may be present with an empty function; calling that would throw, so it counts as
    // unavailable.
    if (it == hooks_.extra.end() || !it->second) return Unavailable(s.verb);
    return it->second(s);
}

int ScriptRunner::Run(const std::vector<Step>& steps, const std::function<void()>& startScene) {
    int run = 0;
    bool started = false;
    // Runs startScene at most once, however often it is called.
    auto start = [&] {
        if (!started && startScene) startScene();
        started = true;
    };
    for (const Step& s : steps) {
        // A verb missing from the table also starts the scene; Execute then reports it as
        // unavailable.
        if (const Verb* verb = FindVerb(s.verb); !verb || !verb->setUp) start();
        out_ << "[frame " << engine_.time().frameCount << "] " << s.text << "\n";
        const std::string why = Execute(s);
        // The failing step is counted too: a failure at the third step reports 3.
        ++run;
        if (!why.empty()) {
            out_ << "FAIL line " << s.line << ": " << why << "\n";
            Summary(false, run, s.line, why, false);
            return 1;
        }
        if (quit_) break;
    }
    // A script of set-up steps alone has not started the scene yet, so it starts here, before the
    // summary reads the active scene.
    start();
    Summary(true, run, 0, "", quit_);
    return 0;
}

int ScriptRunner::ReportParseError(int line, const std::string& why) {
    out_ << "FAIL line " << line << ": " << why << "\n";
    Summary(false, 0, line, why, false);
    return 1;
}

void ScriptRunner::Summary(bool ok, int stepsRun, int failedLine, const std::string& reason, bool quit) {
    nlohmann::json j;
    j["result"] = ok ? "pass" : "fail";
    j["steps"] = stepsRun;
    j["frames"] = engine_.time().frameCount;
    // Rounded to milliseconds: 1.23456 becomes 1.235.
    j["real_seconds"] = std::round(engine_.time().realtimeSinceStartup * 1000.0) / 1000.0;
    j["scene"] = engine_.activeScene().name();
    if (!ok) {
        j["line"] = failedLine;
        j["reason"] = reason;
    }
    if (quit) j["quit"] = true;
    // Indent -1 keeps the JSON on one line. The replace handler puts a replacement character where
    // text is not valid UTF-8; the default handler would throw and the summary would be lost.
    out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out_.flush();
}

}  // namespace rb::app
