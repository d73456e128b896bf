#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rb::app {

// One step of an automation script: the verb and its words, with the rest of the line kept as written
// for steps whose last argument may hold spaces (expect-text, expect-pref, set-pref).
struct Step {
    int line = 0;
    std::string text;  // the line as written, without comment and outer spaces
    std::string verb;
    std::vector<std::string> args;
    std::string rest;   // everything after the first argument (expect-text, expect-pref) or the second (set-pref)
    double number = 0;  // the numeric argument, where the verb takes one
};

struct ParseResult {
    std::vector<Step> steps;
    int errorLine = 0;  // 0: no error
    std::string error;
};

ParseResult ParseScript(std::string_view source);

// True for steps that run frames; steps before the first of them set up the run.
bool RunsFrames(const Step& s);

}  // namespace rb::app
