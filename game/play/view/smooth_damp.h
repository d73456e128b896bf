#pragma once

namespace rb::game {

// The signed difference from `current` to `target` the short way round, in -180..180 degrees
// (350 towards 10 gives +20, not -340).
float DeltaAngle(float current, float target);

// One step of the critically damped ease-in/ease-out smoother: moves `current` towards `target` over
// roughly `smoothTime` seconds, without overshooting, keeping `velocity` between calls. The maximum
// speed is unlimited; smoothTime is floored at 0.0001 s so a zero time means "almost at once".
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

// SmoothDamp for angles: the target is first brought within 180 degrees of `current`, so the value
// turns the short way. The chase camera also runs its distance through this form; for differences
// below 180 units the two forms agree.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);

}  // namespace rb::game
