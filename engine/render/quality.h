#pragma once
#include <string>
#include <vector>

namespace rb {

// One step of the quality list. The game's settings use levels 0, 2 and 4.
struct QualityLevel {
    std::string name;
    float resolutionScale = 1.0f;  // the 3D picture is drawn at this fraction of the window, then scaled up
    int antiAliasing = 1;          // samples per pixel (1 = off)
    // Without samples, a filter over the finished 3D picture softens its stair-stepped edges: on a
    // software renderer any multisampling doubles the cost of a frame, the filter adds a tenth.
    bool smoothEdges = false;
    bool shadows = false;          // the sun casts shadows
    int shadowResolution = 1024;
    float shadowDistance = 60.0f;  // shadows are drawn up to this far from the camera
    float drawDistance = 500.0f;   // objects farther than this (bounds included) are not drawn
    int maxLights = 4;             // spot and point lights per frame
    float terrainError = 1.0f;     // pixels a terrain tile drawn coarser may stray from the full field
};

// The engine's quality levels, lowest first.
const std::vector<QualityLevel>& DefaultQualityLevels();

// The running engine's quality level; a change shows in the next frame drawn.
struct QualitySettings {
    static int GetQualityLevel();
    static void SetQualityLevel(int level);  // clamped to the list
    static const QualityLevel& current();
    static int count();
    static std::vector<std::string> names();
};

}  // namespace rb
