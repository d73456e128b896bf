#pragma once
// Local files read straight from the disk: the game's own feed and its pictures are files, and
// reading them should not load the network library (curl_library.h) into a run that needs nothing
// else of it.
#include <atomic>
#include <optional>

#include "engine/net/transport.h"

namespace rb {

// The outcome of `job` when its address is a plain file address (PlainFilePath), the same the
// network library gives for it; nullopt for any other address, and for special files (devices,
// pipes), which the library reads.
std::optional<FetchOutcome> FetchPlainFile(const FetchJob& job, const std::atomic<bool>& cancel);

}  // namespace rb
