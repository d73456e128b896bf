#pragma once
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/material.h"

namespace rb::game {

// Puts clouds on a scene's skies: by day a broken cover of white clouds drifting with the wind; the
// sky of night and of rain gets dark ones, a few by night and a full cover in the rain (its shader
// tells the two apart by the sun's light). The cloud picture is made at the scene's start, and only
// when pictures are drawn.
class SkyLook : public Behaviour {
public:
    std::shared_ptr<Material> day;
    std::shared_ptr<Material> night;
    float dayCover = 0.48f;
    float nightCover = 0.9f;

    void Start() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace rb::game
