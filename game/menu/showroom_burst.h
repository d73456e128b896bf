#pragma once
#include "engine/core/engine.h"

namespace rb::game {

// Showroom decoration: a short burst of the object's particles each time the object is switched on,
// the garage's effect on every truck selection.
class ShowroomBurst : public Behaviour {
public:
    double seconds = 0.3;  // game seconds of emission per burst

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace rb::game
