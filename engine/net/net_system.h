#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/net/transport.h"
#include "engine/net/web_request.h"

namespace rb {

namespace detail {
struct RequestState;
}

// When finished transfers reach the game.
//
// FixedFrames (headless runs, the simulated clock): a request sent in frame F completes at the start
// of frame F + N, never earlier and never later. If the worker has not finished by then, the main
// thread waits for it there: at most the request's timeouts plus a margin, and at most the setting
// "net.wait" (seconds of wall time) when it is defined; a transfer still running then fails as timed
// out. So the frame on which a
// routine sees its download, and all that follows from it, depends only on the script and the seed,
// not on the machine's or the server's speed. Waiting is acceptable because headless runs have no
// player to keep a frame rate for.
//
// WhenDone (windowed runs, the real clock): a request completes at the start of the first frame after
// its transfer finished. The frame loop never waits for the network.
enum class NetDelivery { FixedFrames, WhenDone };

// Web requests of one engine: transfers run on worker threads, results are handed over on the main
// thread in OnFrameBegin, in the order the requests were sent. Reachability follows the setting
// "net.reachable" (the `network up|down` step); while it is 0 every request fails as unreachable,
// local files included, because they stand in for the server.
class NetSystem : public EngineSystem {
public:
    explicit NetSystem(Engine& engine);
    ~NetSystem() override;
    NetSystem(const NetSystem&) = delete;
    NetSystem& operator=(const NetSystem&) = delete;

    // The engine's net system, made on first use.
    static NetSystem& Of(Engine& engine);
    static bool NetworkReachable();

    // Replaces libcurl (tests). Takes effect for requests sent afterwards.
    void SetTransport(std::unique_ptr<Transport> transport);
    // The default follows the clock: FixedFrames with 1 frame for a simulated clock, else WhenDone.
    void SetDelivery(NetDelivery mode, int frames = 1);
    NetDelivery delivery() const { return mode_; }
    int deliveryFrames() const { return frames_; }
    // Requests sent and not yet completed or dropped.
    size_t pendingCount() const { return pending_.size(); }

    void OnFrameBegin() override;

    // Used by WebRequest::Send.
    void Submit(const std::shared_ptr<detail::RequestState>& state);

private:
    struct Result {
        FetchOutcome outcome;
        std::shared_ptr<const Picture> picture;
    };
    struct Job {
        uint64_t id;
        FetchJob fetch;
        bool picture;
        PictureLimits pictureLimits;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    struct Pending {
        uint64_t id;
        std::shared_ptr<detail::RequestState> state;
        int64_t deliverAt;
        std::optional<Result> local;  // decided without a transfer (unreachable, bad address)
    };

    void WorkerLoop();
    Result Run(const Job& job, Transport& transport);
    void Drop(Pending& p);
    static void Complete(detail::RequestState& s, Result&& r);

    Engine& engine_;
    NetDelivery mode_;
    int frames_ = 1;
    std::vector<Pending> pending_;  // main thread only

    // Shared with the workers, under mu_.
    std::mutex mu_;
    std::condition_variable workCv_;
    std::condition_variable doneCv_;
    std::shared_ptr<Transport> transport_;
    std::deque<Job> queue_;
    std::unordered_map<uint64_t, Result> finished_;
    std::set<uint64_t> dropped_;
    std::unordered_map<uint64_t, std::shared_ptr<std::atomic<bool>>> running_;
    std::vector<std::thread> workers_;
    size_t idle_ = 0;
    bool stopping_ = false;
    uint64_t nextId_ = 1;
};

}  // namespace rb
