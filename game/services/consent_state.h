#pragma once

namespace rb::game {

// The consent status as the consent service reports it and as the consent gate hands it to the ad
// manager (the codes are the service's).
enum class ConsentState : int { Undetermined = 0, NotRequired = 1, Required = 2, Obtained = 3 };

}  // namespace rb::game
