#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rb::app {

class ScriptRunner;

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

// How long `wait-for` runs frames when the step names no limit, in real seconds.
inline constexpr int kWaitForDefaultSeconds = 30;

// One row per verb, the only description of a step: the parser takes its arguments and check from it,
// the runner its set-up rule and what it does, and the fuzz target checks parsed steps against it.
struct Verb {
    std::string_view name;
    int minArgs;
    int maxArgs;  // -1: the last argument takes the rest of the line
    // A set-up step runs before the first scene wakes when no other kind of step came before it, so
    // it prepares the store and the stand-ins that scene reads.
    bool setUp;
    // Fills in the step's number where the verb takes one; "" or why the step is malformed. The words
    // are already counted against minArgs and maxArgs.
    std::string (*check)(Step& step);
    // What the runner does: "" or why the step failed.
    std::string (ScriptRunner::*run)(const Step& step);
};

std::span<const Verb> Verbs();
const Verb* FindVerb(std::string_view name);  // nullptr: no such verb

struct ParseResult {
    std::vector<Step> steps;
    int errorLine = 0;  // 0: no error
    std::string error;
};

ParseResult ParseScript(std::string_view source);

}  // namespace rb::app
