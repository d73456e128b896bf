/*
 * Keeps a ring of motion samples that grows forwards while recording and is consumed from its
 * newest end while rewinding. FixedUpdate drives both: it first matches the ring's size to the
 * settings, then either stores one sample or pops and restores several. Starting and stopping only
 * switch that mode and adjust the rigid body.
 */
#include "engine/rewind/rewind_recorder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"

namespace rb {

void RewindRecorder::SetRecordTime(float seconds) { recordTime_ = std::max(seconds, 0.0f); }

void RewindRecorder::SetRewindSpeed(int samplesPerStep) { rewindSpeed_ = std::max(samplesPerStep, 1); }

float RewindRecorder::recordedSeconds() const { return static_cast<float>(count_ * Time::fixedDeltaTime()); }

// At least 1, so the ring indices never divide by zero. 5 s at a 0.02 s step gives 250 samples.
size_t RewindRecorder::WantedCapacity() const {
    const double step = Time::fixedDeltaTime();
    return std::max<size_t>(1, static_cast<size_t>(std::llround(recordTime_ / (step > 0 ? step : 0.02))));
}

void RewindRecorder::Resize(size_t capacity) {
    // Oldest to newest, keeping the newest that fit.
    const size_t keep = std::min(count_, capacity);
    std::vector<Sample> next(capacity);
    const size_t old = buffer_.size();
    // Adding old keeps the unsigned index from going below zero. With old 4, head_ 1 and keep 3,
    // slots 1, 0, 3 land in 2, 1, 0. An empty ring has keep 0, so the modulo is never reached.
    for (size_t i = 0; i < keep; ++i) next[keep - 1 - i] = buffer_[(head_ + old - i) % old];
    buffer_ = std::move(next);
    count_ = keep;
    head_ = keep ? keep - 1 : 0;
}

void RewindRecorder::Record() {
    Sample s;
    const Transform& t = transform();
    s.localPosition = t.localPosition();
    s.localRotation = t.localRotation();
    s.localScale = t.localScale();
    if (const Rigidbody* b = GetComponent<Rigidbody>()) {
        s.velocity = b->velocity();
        s.angularVelocity = b->angularVelocity();
    }
    // An empty history restarts at slot 0; a full one overwrites its oldest sample.
    head_ = count_ ? (head_ + 1) % buffer_.size() : 0;
    buffer_[head_] = s;
    count_ = std::min(count_ + 1, buffer_.size());
}

// Needs count_ above zero; the caller checks it.
RewindRecorder::Sample RewindRecorder::PopNewest() {
    const Sample s = buffer_[head_];
    head_ = (head_ + buffer_.size() - 1) % buffer_.size();
    --count_;
    return s;
}

void RewindRecorder::Restore(const Sample& s) {
    Transform& t = transform();
    t.SetLocalPosition(s.localPosition);
    t.SetLocalRotation(s.localRotation);
    t.SetLocalScale(s.localScale);
    last_ = s;
    restored_ = true;
}

void RewindRecorder::StartRewind() {
    if (rewinding_) return;
    rewinding_ = true;
    restored_ = false;
    // The recording drives the body now; physics must not fight it.
    if (Rigidbody* b = GetComponent<Rigidbody>()) b->SetKinematic(true);
}

void RewindRecorder::StopRewind() {
    if (!rewinding_) return;
    rewinding_ = false;
    Rigidbody* b = GetComponent<Rigidbody>();
    // Without a restored sample, last_ would be stale from an earlier rewind.
    if (b && keepVelocity_ && restored_) {
        // Kept while kinematic; the body moves with it once it is released.
        b->SetVelocity(last_.velocity);
        b->SetAngularVelocity(last_.angularVelocity);
    }
}

void RewindRecorder::FixedUpdate() {
    // Must come first: the ring has no slots until this runs.
    if (buffer_.size() != WantedCapacity()) Resize(WantedCapacity());
    if (!rewinding_) {
        Record();
        return;
    }
    for (int i = 0; i < rewindSpeed_ && count_ > 0; ++i) Restore(PopNewest());
    if (count_ == 0) StopRewind();  // back at the oldest sample: nothing more to play
}

}  // namespace rb
