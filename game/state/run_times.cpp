#include "game/state/run_times.h"

#include <string>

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
    // Written digit by digit: the HUD shows it every frame, and printf's parsing was most of the
    // HUD's time. The text is what "%02d:%02d.%02d" gives.
    if (ms < 0) ms = 0;
    char buf[16];
    char* end = buf + sizeof buf;
    char* p = end;
    auto two = [&p](int v) {
        *--p = static_cast<char>('0' + v % 10);
        *--p = static_cast<char>('0' + v / 10);
    };
    two((ms / 10) % 100);
    *--p = '.';
    two((ms / 1000) % 60);
    *--p = ':';
    int minutes = ms / 60000;
    if (minutes < 100) {
        two(minutes);
    } else {
        while (minutes > 0) {
            *--p = static_cast<char>('0' + minutes % 10);
            minutes /= 10;
        }
    }
    return std::string(p, end);
}

}  // namespace rb::game
