#pragma once
#include "engine/core/scene.h"

namespace rb::game {

class PickUpTruckPlayHandler;
class ReplayView;

// The replay view: its own canvas over the play scene's UI (which it sets aside while open), with the
// read-outs of the run shown and its controls along the bottom, clear of the banner slots; and the
// inactive root of the played-back truck's picture. The completion panel's "REPLAY" opens it
// (the controller's ReplayViewer).
ReplayView* BuildReplayView(Scene& scene, GameObject& playCanvas, PickUpTruckPlayHandler& h);

}  // namespace rb::game
