#pragma once
// Inside engine/net: what a WebRequest handle shares with the net system. Main thread only.
#include <atomic>
#include <memory>
#include <string>

#include "engine/net/web_request.h"

namespace rb::detail {

struct RequestState {
    std::string url;
    WebRequest::Kind kind = WebRequest::Kind::Text;
    RequestLimits limits;
    PictureLimits pictureLimits;
    bool sent = false;
    bool done = false;
    RequestResult result = RequestResult::InProgress;
    long responseCode = 0;
    std::string error;
    std::string text;
    std::shared_ptr<const Picture> picture;
    // Read by the worker: a disposed request stops its transfer.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace rb::detail
