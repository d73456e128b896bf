#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace rb {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double seconds = 0.0;
    double start = 0.0;
    int64_t frame = 0;  // frame in which the wait began; a wait never ends in that frame
    std::function<bool()> until;
};

// A resumable routine: a coroutine owned by a behaviour and resumed by the engine once per frame,
// after the per-frame calls. Create one by calling a member function returning Routine, and hand it
// to Behaviour::StartRoutine, which runs it at once up to its first wait.
class Routine {
public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, nullptr); }

private:
    Handle h_;
};

// Identifies a started routine; stays valid (and reads as done) after the routine ended.
struct RoutineHandle {
    uint64_t id = 0;
    bool Done() const;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
void BeginWait(WaitState& w, WaitKind kind, double seconds, std::function<bool()> until);
}

template <WaitKind K>
struct TimedWait {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::BeginWait(h.promise().wait, K, seconds, nullptr); }
    void await_resume() const noexcept {}
};

// Game seconds: stand still while the time scale is lowered.
using WaitForSeconds = TimedWait<WaitKind::GameSeconds>;
// Real seconds: unaffected by the time scale.
using WaitForSecondsRealtime = TimedWait<WaitKind::RealSeconds>;

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::BeginWait(h.promise().wait, WaitKind::NextFrame, 0, nullptr); }
    void await_resume() const noexcept {}
};

// g++ 12 destroys the temporaries of a co_await expression twice. That is harmless for objects with
// nothing to free, so a lambda written inside `co_await WaitUntil{...}` must capture only such things
// (this, references, pointers, numbers); a condition holding strings or handles is built in a named
// local first (`const WaitUntil ready{[name] {...}}; co_await ready;`). An awaitable returned by a
// function is safe: its condition is moved out when the wait begins.

// A condition tested once per frame, from the next frame on.
struct WaitUntil {
    mutable std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::BeginWait(h.promise().wait, WaitKind::Until, 0, std::move(condition));
        condition = nullptr;
    }
    void await_resume() const noexcept {}
};

struct WaitWhile {
    mutable std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::BeginWait(h.promise().wait, WaitKind::Until, 0, [c = std::move(condition)] { return !c(); });
        condition = nullptr;
    }
    void await_resume() const noexcept {}
};

// Awaiting a started routine waits until it has ended.
inline auto operator co_await(RoutineHandle r) {
    return WaitUntil{[r] { return r.Done(); }};
}

}  // namespace rb
