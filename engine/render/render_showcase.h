#pragma once
#include "engine/core/scene.h"

namespace rb {

class Camera;

enum class ShowcaseWeather { Day, Night, Rain };

struct ShowcaseOptions {
    ShowcaseWeather weather = ShowcaseWeather::Day;
    int crates = 24;         // boxes scattered along the road
    int terrainSamples = 65;  // per side of the height grid
    bool particles = true;    // rain in rainy weather
};

// A small outdoor scene that uses every part of the renderer: a hilly terrain, a road strip along a
// curve, boxes, ramps, cylinders, spheres, a coil spring, billboards, the sun, sky and fog, and (by
// night or in rain) spot lights as headlights and rain streaks. Shared by the renderer's tests and
// benchmarks; returns the camera.
Camera* BuildRenderShowcase(Scene& scene, const ShowcaseOptions& options = {});

}  // namespace rb
