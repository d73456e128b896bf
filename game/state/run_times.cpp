#include "game/state/run_times.h"

#include <cstdio>

namespace rb::game {

int MedalFor(int runMs, const MedalTimes& medals) {
    if (runMs < 0) return 0;
    for (size_t i = 0; i < medals.size(); ++i)
        if (medals[i] > 0 && runMs <= medals[i]) return static_cast<int>(i) + 1;
    return 0;
}

const char* MedalName(int medal) {
    switch (medal) {
        case 1: return "GOLD";
        case 2: return "SILVER";
        case 3: return "BRONZE";
        default: return "";
    }
}

glm::vec4 MedalColour(int medal) {
    switch (medal) {
        case 1: return {1.0f, 0.78f, 0.1f, 1.0f};
        case 2: return {0.78f, 0.82f, 0.86f, 1.0f};
        case 3: return {0.82f, 0.5f, 0.25f, 1.0f};
        default: return glm::vec4(1.0f);
    }
}

std::string RunTimeString(int ms) {
    if (ms < 0) ms = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d.%02d", ms / 60000, (ms / 1000) % 60, (ms / 10) % 100);
    return buf;
}

}  // namespace rb::game
