#pragma once
#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/game_object.h"

namespace rb {

class Rigidbody;

// Records its object's motion every physics step and plays it back in reverse. While recording, one
// sample a step goes to the front of a history covering the record time (older samples fall off).
// Rewinding makes the object's rigid body kinematic and restores, each step, the newest samples
// (rewindSpeed of them) and drops them; when the history runs out the rewind stops by itself.
// Stopping leaves the body kinematic, with the last restored velocity when keepVelocity is set.
class RewindRecorder : public Behaviour {
public:
    struct Sample {
        glm::vec3 localPosition{0.0f};
        glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 localScale{1.0f};
        glm::vec3 velocity{0.0f};
        glm::vec3 angularVelocity{0.0f};
    };

    RewindRecorder() = default;
    // A copy keeps the settings and starts with an empty history.
    RewindRecorder(const RewindRecorder& o)
        : Behaviour(o), recordTime_(o.recordTime_), keepVelocity_(o.keepVelocity_), rewindSpeed_(o.rewindSpeed_) {}

    float recordTime() const { return recordTime_; }
    void SetRecordTime(float seconds);  // keeps the newest samples that still fit
    bool keepVelocity() const { return keepVelocity_; }
    void SetKeepVelocity(bool keep) { keepVelocity_ = keep; }
    int rewindSpeed() const { return rewindSpeed_; }
    void SetRewindSpeed(int samplesPerStep);

    bool isRewinding() const { return rewinding_; }
    void StartRewind();  // nothing while already rewinding
    void StopRewind();   // nothing while not rewinding

    size_t sampleCount() const { return count_; }
    size_t capacity() const { return buffer_.size(); }
    float recordedSeconds() const;
    const Sample* newest() const { return count_ ? &buffer_[head_] : nullptr; }
    void ClearHistory() { count_ = 0; }

    void FixedUpdate() override;

private:
    size_t WantedCapacity() const;
    void Resize(size_t capacity);
    void Record();
    Sample PopNewest();
    void Restore(const Sample& s);

    float recordTime_ = 5.0f;
    bool keepVelocity_ = true;
    int rewindSpeed_ = 1;
    bool rewinding_ = false;
    bool restored_ = false;  // a sample was restored in the current rewind
    Sample last_;
    std::vector<Sample> buffer_;  // ring; head_ is the newest
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace rb
