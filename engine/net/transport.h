#pragma once
#include <atomic>
#include <cstddef>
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

// The error of a body over the request's cap, whether it came from a server or a file.
inline std::string BodyOverLimitError(size_t maxBodyBytes) {
    return "body larger than " + std::to_string(maxBodyBytes) + " bytes";
}

// Moves bytes. It runs on a worker thread, blocks until the transfer ends, and returns early once
// `cancel` turns true. The real one is libcurl (MakeCurlTransport), which reads plain local files
// itself (file_fetch.h); tests plug in fakes.
class Transport {
public:
    virtual ~Transport() = default;
    virtual FetchOutcome Fetch(const FetchJob& job, const std::atomic<bool>& cancel) = 0;
};

std::unique_ptr<Transport> MakeCurlTransport();

}  // namespace rb
