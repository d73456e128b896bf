/*
 * Runs web requests on a small pool of worker threads and hands results back on the main thread at
 * the start of a frame. Submit records a Pending and, unless the answer is already known, queues a
 * Job; WorkerLoop runs it without the lock and stores the Result in finished_; OnFrameBegin
 * matches results to pending entries by id. The queue and the result tables are shared under mu_,
 * while pending_ has no lock, so Submit and OnFrameBegin must stay on one thread.
 */
#include "engine/net/net_system.h"

#include <algorithm>
#include <chrono>

#include "engine/core/settings.h"
#include "engine/net/picture_decoder.h"
#include "engine/net/request_state.h"
#include "engine/net/url.h"

namespace rb {

namespace {
// Two feeds and a few pictures at most are in flight at once.
constexpr size_t kMaxWorkers = 4;
// Beyond the request's own timeouts, how long the main thread waits for a worker in FixedFrames mode
// before it gives the request up.
constexpr double kWaitMarginSeconds = 5.0;
constexpr const char* kWaitSetting = "net.wait";
}  // namespace

NetSystem::NetSystem(Engine& engine)
    : engine_(engine),
      mode_(dynamic_cast<SimulatedClock*>(&engine.clock()) ? NetDelivery::FixedFrames : NetDelivery::WhenDone),
      transport_(MakeCurlTransport()) {}

// The joins come after the lock is released, because a worker needs mu_ to store its result and
// see stopping_; joining under the lock would deadlock. Requests still pending are not marked
// done.
NetSystem::~NetSystem() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
        for (auto& [id, cancel] : running_) cancel->store(true);
        for (auto& job : queue_) job.cancel->store(true);
        queue_.clear();
    }
    workCv_.notify_all();
    for (auto& t : workers_) t.join();
}

NetSystem& NetSystem::Of(Engine& engine) {
    if (NetSystem* s = engine.FindSystem<NetSystem>()) return *s;
    return engine.System<NetSystem>(engine);
}

bool NetSystem::NetworkReachable() {
    // An undefined setting counts as reachable.
    return !Settings::IsDefined("net.reachable") || Settings::GetBool("net.reachable");
}

void NetSystem::SetTransport(std::unique_ptr<Transport> transport) {
    std::lock_guard lock(mu_);
    transport_ = std::move(transport);
}

void NetSystem::SetDelivery(NetDelivery mode, int frames) {
    mode_ = mode;
    // With 0 frames, a request sent in frame 10 would be due in frame 10; the clamp makes it 11 at
    // the earliest.
    frames_ = std::max(frames, 1);
}

void NetSystem::Submit(const std::shared_ptr<detail::RequestState>& state) {
    const int64_t now = engine_.time().frameCount;
    // Sent in frame 100 with frames_ at 3, a request is due in frame 103. In WhenDone mode the
    // value is 101 and is used only for local results, so even an immediate refusal waits for a
    // later frame.
    Pending p{nextId_++, state, now + (mode_ == NetDelivery::FixedFrames ? frames_ : 1), std::nullopt};

    const std::string scheme = UrlScheme(state->url);
    const auto& allowed = state->limits.schemes;
    if (!NetworkReachable()) {
        p.local = Result{{RequestResult::ConnectionError, 0, "the network is unreachable", {}}, nullptr};
    } else if (scheme.empty() || std::find(allowed.begin(), allowed.end(), scheme) == allowed.end()) {
        p.local = Result{{RequestResult::ConnectionError, 0, "unsupported address '" + state->url + "'", {}}, nullptr};
    } else {
        Job job{p.id, {state->url, state->limits}, state->kind == WebRequest::Kind::Picture, state->pictureLimits,
                state->cancel};
        std::lock_guard lock(mu_);
        queue_.push_back(std::move(job));
        // idle_ still counts a worker that was notified but has not yet taken its job, so it is
        // compared with the queue length, not with zero: one idle worker and two queued jobs start
        // another thread.
        if (queue_.size() > idle_ && workers_.size() < kMaxWorkers) workers_.emplace_back([this] { WorkerLoop(); });
        workCv_.notify_one();
    }
    // A worker may finish before this line runs; the result then waits in finished_ under its id.
    pending_.push_back(std::move(p));
}

NetSystem::Result NetSystem::Run(const Job& job, Transport& transport) {
    Result r;
    r.outcome = transport.Fetch(job.fetch, *job.cancel);
    if (job.picture && r.outcome.result == RequestResult::Success) {
        // Decoding is the slow part of a picture download; it stays off the main thread.
        auto picture = std::make_shared<Picture>();
        std::string why;
        if (DecodePicture(r.outcome.body, job.pictureLimits, *picture, &why)) {
            r.picture = std::move(picture);
        } else {
            r.outcome.result = RequestResult::DataProcessingError;
            r.outcome.error = why;
        }
        // The encoded bytes are not needed after decoding, and clear() alone may keep their memory
        // allocated.
        r.outcome.body.clear();
        r.outcome.body.shrink_to_fit();
    }
    return r;
}

void NetSystem::WorkerLoop() {
    std::unique_lock lock(mu_);
    for (;;) {
        ++idle_;
        workCv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // This copy keeps the transport alive through Run even if SetTransport replaces it
        // meanwhile.
        std::shared_ptr<Transport> transport = transport_;
        running_[job.id] = job.cancel;
        lock.unlock();
        Result r = Run(job, *transport);
        lock.lock();
        running_.erase(job.id);
        // An id in dropped_ means nobody will collect the result, so it is discarded rather than
        // left in finished_ for good.
        if (dropped_.erase(job.id) == 0) finished_[job.id] = std::move(r);
        doneCv_.notify_all();
    }
}

// The job may be queued, running or finished, and each case is cleared under one lock. Only a
// running job's id goes into dropped_, because WorkerLoop is what removes it again.
void NetSystem::Drop(Pending& p) {
    p.state->cancel->store(true);
    std::lock_guard lock(mu_);
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.id == p.id; }), queue_.end());
    if (finished_.erase(p.id) == 0 && running_.count(p.id)) dropped_.insert(p.id);
}

void NetSystem::Complete(detail::RequestState& s, Result&& r) {
    s.done = true;
    s.result = r.outcome.result;
    s.responseCode = r.outcome.responseCode;
    s.error = std::move(r.outcome.error);
    if (s.result == RequestResult::Success) {
        s.text = std::move(r.outcome.body);
        s.picture = std::move(r.picture);
    }
}

void NetSystem::OnFrameBegin() {
    const int64_t frame = engine_.time().frameCount;
    std::vector<Pending> keep;
    keep.reserve(pending_.size());
    for (Pending& p : pending_) {
        // Disposed, or nobody holds the request any more: the transfer is not worth finishing.
        if (p.state->done || p.state.use_count() == 1) {
            if (!p.local) Drop(p);
            continue;
        }
        if (p.local) {
            if (frame >= p.deliverAt) Complete(*p.state, std::move(*p.local));
            else keep.push_back(std::move(p));
            continue;
        }
        std::unique_lock lock(mu_);
        auto it = finished_.find(p.id);
        if (mode_ == NetDelivery::FixedFrames) {
            if (frame < p.deliverAt) {
                keep.push_back(std::move(p));
                continue;
            }
            if (it == finished_.end()) {
                const auto& lim = p.state->limits;
                // Timeouts of 10 and 30 seconds give a wait of 45; with "net.wait" at 2, the wait
                // is 2.
                double seconds = lim.connectTimeoutSeconds + lim.totalTimeoutSeconds + kWaitMarginSeconds;
                // A scripted run should not stand still for a server that sends nothing: the setting
                // caps the wait (a transfer still running then fails as timed out).
                if (Settings::IsDefined(kWaitSetting)) seconds = std::min(seconds, Settings::GetNumber(kWaitSetting));
                const auto limit = std::chrono::duration<double>(seconds);
                // Waiting releases mu_, which lets the worker store its result. The predicate
                // checks this id because doneCv_ is signalled for other jobs too.
                doneCv_.wait_for(lock, limit, [&] { return finished_.count(p.id) > 0; });
                // The table may have changed during the wait, so the earlier iterator cannot be
                // reused.
                it = finished_.find(p.id);
            }
        }
        if (it != finished_.end()) {
            Result r = std::move(it->second);
            finished_.erase(it);
            lock.unlock();
            Complete(*p.state, std::move(r));
        } else if (mode_ == NetDelivery::FixedFrames) {
            // Drop locks mu_ itself, and the mutex is not recursive. If the worker finishes in
            // between, Drop erases the late result.
            lock.unlock();
            Drop(p);
            Complete(*p.state, Result{{RequestResult::ConnectionError, 0, "timed out", {}}, nullptr});
        } else {
            keep.push_back(std::move(p));
        }
    }
    // keep preserves sending order. An entry added to pending_ during the loop would be lost here,
    // so nothing in it may call Submit.
    pending_ = std::move(keep);
}

}  // namespace rb
