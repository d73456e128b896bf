/*
 * Builds GET requests and answers questions about them through handles that share one state
 * object. Get or GetTexture fills in the state, Send passes it to the running engine's net system,
 * and the accessors read whatever the state holds at that moment. An empty handle is tolerated
 * throughout and yields defaults.
 */
#include "engine/net/web_request.h"

#include <functional>

#include "engine/core/engine.h"
#include "engine/net/net_system.h"
#include "engine/net/request_state.h"

namespace rb {

namespace {
// Gives the accessors that return references something that outlives the call when the handle is
// empty.
const std::string kEmpty;
}

RequestLimits DefaultPictureRequestLimits() {
    RequestLimits l;
    l.maxBodyBytes = size_t{4} << 20;
    return l;
}

WebRequest WebRequest::Get(std::string url, RequestLimits limits) {
    WebRequest r;
    r.s_ = std::make_shared<detail::RequestState>();
    r.s_->url = std::move(url);
    r.s_->limits = std::move(limits);
    return r;
}

WebRequest WebRequest::GetTexture(std::string url, RequestLimits limits, PictureLimits pictures) {
    WebRequest r = Get(std::move(url), std::move(limits));
    r.s_->kind = Kind::Picture;
    r.s_->pictureLimits = pictures;
    return r;
}

void WebRequest::Send() {
    if (!s_ || s_->sent) return;
    // Set before the engine check, so a request that failed for want of an engine cannot be sent
    // again.
    s_->sent = true;
    if (Engine* e = Engine::CurrentOrNull()) {
        NetSystem::Of(*e).Submit(s_);
    } else {
        s_->done = true;
        s_->result = RequestResult::ConnectionError;
        s_->error = "no engine is running";
    }
}

void WebRequest::Dispose() {
    if (!s_) return;
    s_->cancel->store(true);
    // A request that already finished keeps its result and error; only its text and picture go.
    if (!s_->done) {
        s_->done = true;
        s_->result = RequestResult::ConnectionError;
        s_->error = "cancelled";
    }
    s_->text.clear();
    s_->text.shrink_to_fit();
    // Drops this reference only: a caller still holding texture() keeps the pixels.
    s_->picture.reset();
}

bool WebRequest::isDone() const { return s_ && s_->done; }
RequestResult WebRequest::result() const { return s_ ? s_->result : RequestResult::InProgress; }
long WebRequest::responseCode() const { return s_ ? s_->responseCode : 0; }
const std::string& WebRequest::error() const { return s_ ? s_->error : kEmpty; }
const std::string& WebRequest::text() const { return s_ ? s_->text : kEmpty; }
std::shared_ptr<const Picture> WebRequest::texture() const { return s_ ? s_->picture : nullptr; }
const std::string& WebRequest::url() const { return s_ ? s_->url : kEmpty; }
WebRequest::Kind WebRequest::kind() const { return s_ ? s_->kind : Kind::Text; }

// The lambda's own reference keeps the state alive if the handle goes away. An empty handle ends
// the wait at once, though isDone() says false.
WaitUntil WebRequest::Wait() const {
    // Passed as a named condition: the awaitable then copies it, and the lambda holding the request
    // never becomes a temporary of the caller's co_await expression.
    std::function<bool()> done = [s = s_] { return !s || s->done; };
    return WaitUntil{done};
}

}  // namespace rb
