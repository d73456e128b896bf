/*
 * Turns the command line into a process exit code. The arguments are parsed into one Options
 * value; after that the program either prints its version or help, or applies the setting
 * overrides and hands over to RunGame.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/app_settings.h"
#include "app/build_info.h"
#include "app/game_app.h"
#include "app/options.h"
#include "engine/core/settings.h"
#include "engine/replay/replay.h"

int main(int argc, char** argv) {
    using namespace rb;
    app::Options opt;
    app::DefineSettings(app::AssetsDir());
    if (std::string why = app::ParseOptions(argc, argv, opt); !why.empty()) {
        std::fprintf(stderr, "ridgeback: %s\n%s", why.c_str(), app::UsageText());
        return 2;
    }
    // A recorded run names the build that drove it; only the same build can prove its time.
    ReplayPlace::SetGameVersion(std::string(app::BuildVersion()) + " (" + app::BuildCommit() + ")");
    // --version and --help are answered only once the whole command line has parsed; given both,
    // the version wins.
    if (opt.version) {
        std::printf("ridgeback %s (commit %s)\n", app::BuildVersion(), app::BuildCommit());
        return 0;
    }
    if (opt.help) {
        std::fputs(app::UsageText(), stdout);
        std::puts("settings (--set NAME=VALUE):");
        for (const auto& d : Settings::All())
            std::printf("  %-18s %s (default %s)\n", d.name.c_str(), d.help.c_str(), d.defaultValue.c_str());
        return 0;
    }
    // Overrides apply in command-line order, and the first refused one ends the program with 2
    // before the game starts.
    for (const auto& [name, value] : opt.sets) {
        if (std::string why = Settings::Set(name, value); !why.empty()) {
            std::fprintf(stderr, "ridgeback: --set: %s\n", why.c_str());
            return 2;
        }
    }
    return app::RunGame(opt);
}
