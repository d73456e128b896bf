#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rb::app {

struct Options {
    bool headless = false;
    bool offscreen = false;
    double fps = 60.0;
    std::string dataDir;  // empty: the XDG data folder
    std::optional<uint64_t> seed;
    std::string script;
    std::string startScene;
    std::string audioOut;  // --audio-out: the mix into this WAV file
    bool autopilot = false;
    int mode = 0;
    int level = 0;
    int truck = -1;
    std::vector<std::pair<std::string, std::string>> sets;
    std::string command;  // a sub-command such as "analytics" or "validate-content"
    std::string commandFile;  // the file a sub-command works on (verify-replay FILE)
    std::string replay;       // --replay FILE: watch a recorded run
    bool help = false;
    bool version = false;
};

// Returns "" or the reason the command line is refused.
std::string ParseOptions(int argc, const char* const* argv, Options& out);
const char* UsageText();

}  // namespace rb::app
