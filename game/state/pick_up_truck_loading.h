#pragma once
#include <vector>

#include "engine/core/engine.h"
#include "game/state/scene_flow.h"

namespace rb::game {

// The welcome overlay of the first menu of a process: a greeting that never takes the pointer, and
// the banner slots that go with it (the only user of slot 0). Its start-up does nothing; the menu runs
// LoadingNextScene once, at the first menu start of the process.
class PickUpTruckLoading : public Behaviour {
public:
    Ref<GameObject> WelcomS;
    // True until the greeting was shown in this process.
    static inline bool FirstTime = true;
    // How long the greeting takes to fade out at the end of the sequence (game seconds).
    double FadeSeconds = 0.5;
    InterstitialSteps ads;
    // Screens that show banner slot 2 themselves (mode selection and the level panels behind it):
    // while one is open the slot is theirs, and the greeting leaves it showing.
    std::vector<Ref<GameObject>> SlotTwoScreens;

    // Game time: wait 1 s; greet when FirstTime (and clear it); wait 2 s; show banner slots 0 and 2;
    // wait 4 s; hide slot 2 unless one of SlotTwoScreens is open; fade the greeting out.
    Routine LoadingNextScene();

    bool WantsUpdate() const override { return false; }
};

}  // namespace rb::game
