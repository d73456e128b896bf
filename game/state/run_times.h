#pragma once
#include <array>
#include <string>

#include <glm/glm.hpp>

namespace rb::game {

// Gold, silver and bronze times of one level in milliseconds of game time; 0 where a level has none.
using MedalTimes = std::array<int, 3>;
// 1 gold, 2 silver, 3 bronze, 0 none (or no medal times for the level).
int MedalFor(int runMs, const MedalTimes& medals);
const char* MedalName(int medal);    // "GOLD", "SILVER", "BRONZE", ""
glm::vec4 MedalColour(int medal);     // the colour its name and times are shown in; white for none

// mm:ss.cc of a time in milliseconds (hundredths cut, not rounded, so a display never runs ahead of
// the clock); minutes go past 99 as they must.
std::string RunTimeString(int ms);

}  // namespace rb::game
