#pragma once
#include <ostream>

#include "app/options.h"

namespace rb::app {

// `ridgeback verify-replay FILE`: drives the recorded run's inputs again, headless, from where the
// game stood when it began, and compares the second drive with the first step by step: the truck's
// pose, its wheels and the inputs, then the outcome and the time. Prints what it found and a JSON
// line last. 0 when everything matched; 1 when anything did not, or the file cannot be proved here
// (damaged, foreign, from another build, a run that never ended).
int RunVerifyReplay(const Options& options, std::ostream& out);

}  // namespace rb::app
