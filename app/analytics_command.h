#pragma once
#include "app/options.h"

namespace rb::app {
// `ridgeback analytics [--data-dir DIR]`: the analytics log's counts per event name, most frequent
// first. Exit 0 (also for a missing or empty log: "no events yet"), 1 when the log cannot be read.
int RunAnalyticsCommand(const Options& options);
}
