#pragma once
#include <chrono>
#include <cstdint>

namespace rb {

// The real clock the engine reads once per frame. Headless runs use the simulated one, so a run is
// the same run whatever the machine's speed.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void BeginFrame() {}
    virtual double Now() const = 0;  // seconds
};

// Advances by exactly one frame of 1/fps per BeginFrame; time is frames / fps, so it never drifts.
class SimulatedClock : public Clock {
public:
    explicit SimulatedClock(double fps = 60.0) : fps_(fps) {}
    void BeginFrame() override { ++frames_; }
    double Now() const override { return static_cast<double>(frames_) / fps_ + offset_; }
    double fps() const { return fps_; }
    // Moves real time on without a frame (tests of real-time behaviour between frames).
    void Skip(double seconds) { offset_ += seconds; }

private:
    double fps_;
    int64_t frames_ = 0;
    double offset_ = 0.0;
};

class SteadyClock : public Clock {
public:
    SteadyClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

struct TimeState {
    double time = 0.0;               // game seconds since start (scaled)
    double deltaTime = 0.0;          // this frame's scaled step
    double unscaledDeltaTime = 0.0;  // this frame's real step
    double realtimeSinceStartup = 0.0;
    double timeScale = 1.0;
    double fixedDeltaTime = 0.02;
    double fixedTime = 0.0;
    double maximumDeltaTime = 1.0 / 3.0;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

// Read-only view of the running engine's time, for game code.
struct Time {
    static double deltaTime();  // the fixed step inside physics steps
    static double unscaledDeltaTime();
    static double time();
    static double realtimeSinceStartup();
    static double timeScale();
    static void SetTimeScale(double scale);
    static double fixedDeltaTime();
    static int64_t frameCount();
};

}  // namespace rb
