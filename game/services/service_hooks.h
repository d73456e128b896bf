#pragma once
#include <functional>

namespace rb::game {

// What the consent gate starts in another module: the cross-promotion manager's feed. Reached
// through a hook so the services do not depend on that module; whoever builds the game sets it (a
// test sets a recorder). Unset: nothing is started.
struct ServiceHooks {
    // Starts the cross-promotion feed in the background and returns at once.
    static inline std::function<void()> InitializeCrossPromotion;
    static void Reset() { InitializeCrossPromotion = nullptr; }
};

}  // namespace rb::game
