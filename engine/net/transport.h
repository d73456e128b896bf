#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "engine/net/web_request.h"

namespace rb {

// One GET as the worker hands it to the transport.
struct FetchJob {
    std::string url;
    RequestLimits limits;
};

struct FetchOutcome {
    RequestResult result = RequestResult::ConnectionError;
    long responseCode = 0;
    std::string error;
    std::string body;
};

// Moves bytes. It runs on a worker thread, blocks until the transfer ends, and returns early once
// `cancel` turns true. The real one is libcurl (MakeCurlTransport); tests plug in fakes.
class Transport {
public:
    virtual ~Transport() = default;
    virtual FetchOutcome Fetch(const FetchJob& job, const std::atomic<bool>& cancel) = 0;
};

std::unique_ptr<Transport> MakeCurlTransport();

}  // namespace rb
