/*
 * Turns the argument list into an Options value or a sentence saying why it is refused.
 * ParseOptions takes an optional sub-command from the first argument, walks the rest left to right
 * and checks combinations last, so those checks do not depend on the order of the options. The
 * first problem ends parsing, and Options then keeps what was read up to there. A repeated option
 * overwrites its earlier value, except --set, which collects them.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace rb::app {

const char* UsageText() {
    return "usage: ridgeback [options]\n"
           "       ridgeback analytics [--data-dir DIR]     print the analytics event counts\n"
           "       ridgeback validate-content               check every truck and level data file\n"
           "       ridgeback verify-replay FILE             drive a recorded run again; exit 0 when its time holds\n"
           "options:\n"
           "  --headless            no window, no GPU, simulated clock at --fps frames a second\n"
           "  --offscreen           render frames without a display (screenshots)\n"
           "  --fps N               frames per simulated second in headless runs (default 60)\n"
           "  --data-dir DIR        where the preference store, analytics and crash reports live\n"
           "  --seed N              seed of every random choice\n"
           "  --script FILE         run an automation script; exit 0 when every step held, 1 otherwise\n"
           "  --start-scene NAME    start in that scene (name or build index)\n"
           "  --autopilot --mode M --level N [--truck T]   drive one level and print a summary\n"
           "  --replay FILE         watch a recorded run in the replay view\n"
           "  --audio-out FILE.wav  headless or offscreen: record the game's sound, in step with its clock\n"
           "  --set NAME=VALUE      override a setting\n"
           "  --version             the version and the commit it was built from\n"
           "  --help                this text\n";
}

namespace {
// Accepts a decimal whole number from lo to hi, both included. The out value may be written even
// when the answer is false, so callers use it only after true. "60" passes; "60x" fails because
// strtoll stops at the x.
bool ParseInt(std::string_view s, long long lo, long long hi, long long& out) {
    // Without this, empty text would pass as 0: strtoll finds no digits and leaves end on the
    // terminator.
    if (s.empty()) return false;
    const std::string str(s);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number. Overflow also clamps to the largest value, which the range check alone
    // would let through for --seed.
    errno = 0;
    out = std::strtoll(str.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && out >= lo && out <= hi;
}
}  // namespace

std::string ParseOptions(int argc, const char* const* argv, Options& o) {
    int i = 1;
    // A first argument without a leading dash is a sub-command; further on, a bare word that is
    // not an option's value is refused as an unknown option.
    if (argc > 1 && argv[1][0] != '-') {
        o.command = argv[1];
        if (o.command != "analytics" && o.command != "validate-content" && o.command != "verify-replay")
            return "unknown command '" + o.command + "'";
        i = 2;
        if (o.command == "verify-replay") {
            // The count is tested first because argv[argc] is a null pointer.
            if (argc < 3 || argv[2][0] == '\0') return "verify-replay needs the FILE of a recorded run";
            o.commandFile = argv[2];
            i = 3;
        }
    }
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. The value may itself begin with a dash: --seed -5 gets as far as
        // the range check, which refuses it.
        auto value = [&](std::string& out) -> std::string {
            if (i + 1 >= argc) return std::string(a) + " needs a value";
            out = argv[++i];
            return "";
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--offscreen") {
            o.offscreen = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--fps") {
            if (auto e = value(v); !e.empty()) return e;
            if (!ParseInt(v, 1, 1000, n)) return "--fps needs a whole number from 1 to 1000, got '" + v + "'";
            o.fps = static_cast<double>(n);
        } else if (a == "--data-dir") {
            if (auto e = value(o.dataDir); !e.empty()) return e;
            if (o.dataDir.empty()) return "--data-dir needs a folder";
        } else if (a == "--seed") {
            if (auto e = value(v); !e.empty()) return e;
            if (!ParseInt(v, 0, INT64_MAX, n)) return "--seed needs a whole number of 0 or more, got '" + v + "'";
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--script") {
            if (auto e = value(o.script); !e.empty()) return e;
        } else if (a == "--replay") {
            if (auto e = value(o.replay); !e.empty()) return e;
            if (o.replay.empty()) return "--replay needs the FILE of a recorded run";
        } else if (a == "--audio-out") {
            if (auto e = value(o.audioOut); !e.empty()) return e;
            if (o.audioOut.empty()) return "--audio-out needs a file";
        } else if (a == "--start-scene") {
            if (auto e = value(o.startScene); !e.empty()) return e;
        } else if (a == "--mode") {
            if (auto e = value(v); !e.empty()) return e;
            if (!ParseInt(v, 1, 4, n)) return "--mode needs 1 (tracks), 2 (stunt), 3 (spline) or 4 (parking), got '" + v + "'";
            o.mode = static_cast<int>(n);
        } else if (a == "--level") {
            if (auto e = value(v); !e.empty()) return e;
            if (!ParseInt(v, 1, 10, n)) return "--level needs a level number from 1 to 10, got '" + v + "'";
            o.level = static_cast<int>(n);
        } else if (a == "--truck") {
            if (auto e = value(v); !e.empty()) return e;
            if (!ParseInt(v, 0, 999, n)) return "--truck needs a truck index of 0 or more, got '" + v + "'";
            o.truck = static_cast<int>(n);
        } else if (a == "--set") {
            if (auto e = value(v); !e.empty()) return e;
            // Splits at the first equals sign, so a=b=c sets a to b=c and a= gives an empty value,
            // while =b is refused.
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return "--set needs NAME=VALUE, got '" + v + "'";
            o.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            return "unknown option '" + std::string(a) + "'";
        }
    }
    // Accepted modes and levels start at 1, so 0 means not given. Truck 0 is a valid index, so
    // there -1 means not given.
    if (o.autopilot && (o.mode == 0 || o.level == 0)) return "--autopilot needs --mode and --level";
    if (!o.autopilot && (o.mode || o.level || o.truck >= 0)) return "--mode, --level and --truck go with --autopilot";
    if (o.autopilot && !o.script.empty()) return "--autopilot and --script cannot be combined";
    if (!o.replay.empty() && (o.autopilot || !o.startScene.empty()))
        return "--replay cannot be combined with --autopilot or --start-scene";
    if (o.headless && o.offscreen) return "--headless and --offscreen cannot be combined";
    // A window plays to the speakers on the real clock; a recording needs the simulated one.
    if (!o.audioOut.empty() && !o.headless && !o.offscreen) return "--audio-out goes with --headless or --offscreen";
    return "";
}

}  // namespace rb::app
