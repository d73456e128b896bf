#include "app/runner.h"

#include <cmath>
#include <set>
#include <nlohmann/json.hpp>

#include "engine/prefs/prefs.h"

namespace rb::app {

ScriptRunner::ScriptRunner(Engine& engine, RunnerHooks hooks, std::ostream& out)
    : engine_(engine), hooks_(std::move(hooks)), out_(out) {}

namespace {
// A stored value, whatever its type; nullopt when the key is missing.
std::optional<std::string> StoredValue(const std::string& key) {
    if (!Prefs::HasKey(key)) return std::nullopt;
    static const std::string kNotAString = std::string("\x01\x02not-a-string", 15);
    const std::string s = Prefs::GetString(key, kNotAString);
    if (s != kNotAString) return s;
    return std::to_string(Prefs::GetInt(key));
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
    const double end = engine_.clock().Now() + seconds - 1e-9;
    while (engine_.clock().Now() < end) {
        if (!StepFrame() || engine_.quitRequested()) {
            quit_ = true;
            return "";
        }
    }
    return "";
}

std::string ScriptRunner::Execute(const Step& s) {
    const std::string& v = s.verb;
    const auto& a = s.args;
    auto need = [](const auto& fn, const char* what) -> std::string {
        return fn ? "" : std::string(what) + " is not available in this build";
    };
    if (v == "wait") return RunFramesFor(s.number);
    if (v == "wait-for") {
        const double end = engine_.clock().Now() + s.number - 1e-9;
        while (!ActiveByName(engine_, a[0])) {
            if (engine_.clock().Now() >= end) {
                GameObject* g = engine_.Find(a[0]);
                return a[0] + (g ? " did not become active" : " does not exist") + " within " + s.args.back() +
                       (a.size() == 2 ? "" : " (30)") + " seconds";
            }
            if (!StepFrame() || engine_.quitRequested()) {
                quit_ = true;
                return "";
            }
        }
        return "";
    }
    if (v == "click" || v == "press" || v == "release") {
        auto& fn = v == "click" ? hooks_.click : v == "press" ? hooks_.press : hooks_.release;
        if (auto why = need(fn, v.c_str()); !why.empty()) return why;
        return fn(a[0]);
    }
    if (v == "slide") {
        if (auto why = need(hooks_.slide, "slide"); !why.empty()) return why;
        return hooks_.slide(a[0], static_cast<float>(s.number));
    }
    if (v == "key") {
        if (auto why = need(hooks_.key, "key"); !why.empty()) return why;
        hooks_.key(a[0], a[1] == "down");
        return "";
    }
    if (v == "expect-active") {
        GameObject* g = engine_.Find(a[0]);
        if (!g) return a[0] + " does not exist";
        return g->activeInHierarchy() ? "" : a[0] + " is inactive";
    }
    if (v == "expect-inactive") {
        GameObject* g = engine_.Find(a[0]);
        if (!g) return a[0] + " does not exist";
        return g->activeInHierarchy() ? a[0] + " is active" : "";
    }
    if (v == "expect-text" || v == "print-text") {
        if (auto why = need(hooks_.getText, v.c_str()); !why.empty()) return why;
        std::string text;
        if (std::string why = hooks_.getText(a[0], text); !why.empty()) return why;
        if (v == "print-text") {
            out_ << a[0] << " = " << text << "\n";
            return "";
        }
        return text == s.rest ? "" : a[0] + " reads \"" + text + "\", expected \"" + s.rest + "\"";
    }
    if (v == "expect-pref" || v == "print-pref") {
        const auto stored = StoredValue(a[0]);
        if (v == "print-pref") {
            out_ << a[0] << " = " << (stored ? *stored : std::string("(missing)")) << "\n";
            return "";
        }
        if (!stored) return a[0] + " is not stored, expected " + s.rest;
        return *stored == s.rest ? "" : a[0] + " is " + *stored + ", expected " + s.rest;
    }
    if (v == "set-pref") {
        if (a[1] == "int") Prefs::SetInt(a[0], static_cast<int>(std::strtol(s.rest.c_str(), nullptr, 10)));
        else Prefs::SetString(a[0], s.rest);
        return "";
    }
    if (v == "expect-scene") {
        const Scene& sc = engine_.activeScene();
        if (sc.name() == a[0] || std::to_string(sc.buildIndex()) == a[0]) return "";
        return "the scene is " + sc.name() + " (" + std::to_string(sc.buildIndex()) + "), expected " + a[0];
    }
    if (v == "quit") {
        quit_ = true;
        return "";
    }
    auto it = hooks_.extra.find(v);
    if (it == hooks_.extra.end() || !it->second) return v + " is not available in this build";
    return it->second(s);
}

int ScriptRunner::Run(const std::vector<Step>& steps, const std::function<void()>& startScene) {
    int run = 0;
    bool started = false;
    auto start = [&] {
        if (!started && startScene) startScene();
        started = true;
    };
    static const std::set<std::string> kSetUp = {"set-pref", "ads", "network", "print-pref", "expect-pref"};
    for (const Step& s : steps) {
        if (!kSetUp.count(s.verb)) start();
        out_ << "[frame " << engine_.time().frameCount << "] " << s.text << "\n";
        const std::string why = Execute(s);
        ++run;
        if (!why.empty()) {
            out_ << "FAIL line " << s.line << ": " << why << "\n";
            Summary(false, run, s.line, why, false);
            return 1;
        }
        if (quit_) break;
    }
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
    j["real_seconds"] = std::round(engine_.time().realtimeSinceStartup * 1000.0) / 1000.0;
    j["scene"] = engine_.activeScene().name();
    if (!ok) {
        j["line"] = failedLine;
        j["reason"] = reason;
    }
    if (quit) j["quit"] = true;
    out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out_.flush();
}

}  // namespace rb::app
