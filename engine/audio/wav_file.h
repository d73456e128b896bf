#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"

namespace rb {

// Writes 16-bit PCM WAV as samples arrive. The header's sizes are brought up to date every second of
// sound and when the file closes, so a run that is killed still leaves a file that plays.
class WavWriter {
public:
    static std::unique_ptr<WavWriter> Create(const std::filesystem::path& path, int rate, int channels,
                                             std::string* error = nullptr);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Interleaved samples in -1..1 (beyond is held at full scale).
    void Write(const float* interleaved, int frames);
    int64_t frames() const { return frames_; }
    bool failed() const { return failed_; }

private:
    WavWriter() = default;
    void UpdateHeader();
    std::FILE* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    int64_t frames_ = 0;
    int64_t sinceHeader_ = 0;
    bool failed_ = false;
    std::vector<int16_t> buffer_;
    std::vector<unsigned char> bytes_;
};

// A WAV file read whole: 16-bit PCM or 32-bit float, any rate and channel count.
struct WavData {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved, -1..1
    int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};
// Returns "" or why the file cannot be read.
std::string ReadWav(const std::filesystem::path& path, WavData& out);

// The mix rendered into a WAV file in step with the engine's clock instead of a device: each sync
// renders exactly the real time that passed, so a headless run with a simulated clock writes the same
// file every time.
class RecordingMixer : public SoftwareMixer {
public:
    static std::unique_ptr<RecordingMixer> Open(const std::filesystem::path& path, std::string* error = nullptr,
                                                int rate = 48000);
    // A recording that could not be written all the way (a full disk) says so on standard error.
    ~RecordingMixer() override;
    void Sync(std::vector<Voice>& voices, const MixLevels& levels, double realStep) override;
    int64_t framesWritten() const { return writer_->frames(); }

private:
    RecordingMixer(int rate, std::unique_ptr<WavWriter> w, std::string path)
        : SoftwareMixer(rate, 2), writer_(std::move(w)), path_(std::move(path)) {}
    std::unique_ptr<WavWriter> writer_;
    std::string path_;
    bool failed_ = false;
    double clock_ = 0.0;  // real seconds synced so far
    std::vector<float> block_;
};

}  // namespace rb
