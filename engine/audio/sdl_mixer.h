#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_mixer.h"

namespace rb {

// The software mixer played on an SDL audio device (interleaved float, 48 kHz, stereo; SDL converts
// for the hardware). When no device can be opened (no sound card, no driver, SDL_AUDIODRIVER=dummy
// failing) it keeps time like the null mixer: the game is silent, never stopped, and clips still end
// on schedule.
class SdlAudioMixer : public SoftwareMixer {
public:
    // Always gives a mixer; `error` says why it is silent when there is no device.
    static std::unique_ptr<SdlAudioMixer> Open(std::string* error = nullptr, int rate = 48000);
    ~SdlAudioMixer() override;
    SdlAudioMixer(const SdlAudioMixer&) = delete;
    SdlAudioMixer& operator=(const SdlAudioMixer&) = delete;

    bool hasDevice() const { return device_ != 0; }
    const std::string& driver() const { return driver_; }
    // Frames the device has pulled so far (for tests and diagnostics).
    uint64_t framesPlayed() const { return played_.load(); }

    void Sync(std::vector<Voice>& voices, const MixLevels& levels, double realStep) override;

private:
    explicit SdlAudioMixer(int rate) : SoftwareMixer(rate, 2) {}
    static void Callback(void* self, uint8_t* stream, int bytes);
    uint32_t device_ = 0;
    bool initedAudio_ = false;
    std::string driver_;
    std::atomic<uint64_t> played_{0};
};

}  // namespace rb
