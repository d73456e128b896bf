/*
 * Writes and reads WAV files, and records the mix into one. A writer puts down a header for zero
 * frames first, appends 16-bit samples, and goes back to rewrite the header as the count grows.
 * The recording mixer owns such a writer: a sync turns the clock's time into frames, renders those
 * and passes them on, and the writer's own frame count tells it what is still owed. Reading takes
 * the whole file into memory and walks its chunks up to the sound data.
 */
#include "engine/audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace rb {

namespace {
void Put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void Put32(unsigned char* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
uint32_t Get16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (Get16(p + 2) << 16); }

void Header(unsigned char h[44], int rate, int channels, int64_t frames) {
    const uint64_t bytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) * 2u;
    // The format's sizes are 32-bit. Holding the data size 36 below the maximum keeps the RIFF
    // size, 36 + data, from wrapping round; a longer recording goes on with its header stuck at
    // that size.
    const auto data = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu - 36u));
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, static_cast<uint32_t>(channels));
    Put32(h + 24, static_cast<uint32_t>(rate));
    Put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
    Put16(h + 32, static_cast<uint32_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
}
}  // namespace

std::unique_ptr<WavWriter> WavWriter::Create(const std::filesystem::path& path, int rate, int channels,
                                             std::string* error) {
    std::unique_ptr<WavWriter> w(new WavWriter());
    w->rate_ = rate;
    w->channels_ = channels;
    w->file_ = std::fopen(path.c_str(), "wb");
    if (!w->file_) {
        if (error) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // Sizes of zero for now, to hold the 44 bytes at the front for UpdateHeader. If the write
    // fails, the destructor of `w` closes the file.
    unsigned char h[44];
    Header(h, rate, channels, 0);
    if (std::fwrite(h, 1, sizeof h, w->file_) != sizeof h) {
        if (error) *error = "cannot write " + path.string();
        return nullptr;
    }
    return w;
}

WavWriter::~WavWriter() {
    if (!file_) return;
    UpdateHeader();
    std::fclose(file_);
}

void WavWriter::Write(const float* in, int frames) {
    if (!file_ || frames <= 0) return;
    // The frames count as written even when the disk refused them: the recording keeps its time.
    frames_ += frames;
    sinceHeader_ += frames;
    if (failed_) return;
    const size_t n = static_cast<size_t>(frames) * channels_;
    buffer_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // NaN and infinity both become silence, not full scale; clamp alone would let a NaN
        // through to lround. The scale is 32767, so -1 gives -32767 and 1 still fits the 16 bits.
        const float x = std::clamp(std::isfinite(in[i]) ? in[i] : 0.0f, -1.0f, 1.0f);
        buffer_[i] = static_cast<int16_t>(std::lround(x * 32767.0f));
    }
    // The samples go out little-endian, as the format wants, whatever the machine.
    bytes_.resize(n * 2);
    for (size_t i = 0; i < n; ++i) Put16(&bytes_[i * 2], static_cast<uint16_t>(buffer_[i]));
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) failed_ = true;
    if (sinceHeader_ >= rate_) UpdateHeader();
}

// Expects the file position to be at the end of the samples and puts it back there, so the next
// Write appends instead of overwriting the start. The flush hands the bytes to the system, so they
// outlast a killed process.
void WavWriter::UpdateHeader() {
    sinceHeader_ = 0;
    unsigned char h[44];
    Header(h, rate_, channels_, frames_);
    const long end = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_SET) == 0) {
        if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
        std::fseek(file_, end, SEEK_SET);
    }
    std::fflush(file_);
}

// Leaves `out` alone when the file cannot be opened or has no RIFF/WAVE start; past that point it
// is reset, and a later error may leave it part filled.
std::string ReadWav(const std::filesystem::path& path, WavData& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read " + path.string();
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return path.string() + " is not a WAV file";
    int format = 0, bits = 0;
    out = WavData{};
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = Get32(&b[at + 4]);
        const size_t body = at + 8;
        // A chunk may claim more than the file holds, as in a recording cut short: only the bytes
        // present are read.
        const size_t avail = std::min<size_t>(size, b.size() - body);
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && avail >= 16) {
            format = static_cast<int>(Get16(&b[body]));
            out.channels = static_cast<int>(Get16(&b[body + 2]));
            out.rate = static_cast<int>(Get32(&b[body + 4]));
            bits = static_cast<int>(Get16(&b[body + 14]));
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            if (out.channels <= 0) return path.string() + ": the data comes before its format";
            if (format == 1 && bits == 16) {
                out.samples.resize(avail / 2);
                for (size_t i = 0; i < out.samples.size(); ++i)
                    out.samples[i] = static_cast<float>(static_cast<int16_t>(Get16(&b[body + i * 2]))) / 32768.0f;
            } else if (format == 3 && bits == 32) {
                out.samples.resize(avail / 4);
                for (size_t i = 0; i < out.samples.size(); ++i) {
                    const uint32_t u = Get32(&b[body + i * 4]);
                    std::memcpy(&out.samples[i], &u, 4);
                }
            } else {
                return path.string() + ": only 16-bit PCM and 32-bit float WAV are read";
            }
            // Drops a last partial frame: 7 stereo samples become 6.
            out.samples.resize(out.samples.size() - out.samples.size() % static_cast<size_t>(out.channels));
            return "";
        }
        // Chunks are padded to an even length, so one of 5 bytes takes up 6.
        at = body + size + (size & 1u);
    }
    return path.string() + " has no sound data";
}

std::unique_ptr<RecordingMixer> RecordingMixer::Open(const std::filesystem::path& path, std::string* error, int rate) {
    auto w = WavWriter::Create(path, rate, 2, error);
    if (!w) return nullptr;
    return std::unique_ptr<RecordingMixer>(new RecordingMixer(rate, std::move(w), path.string()));
}

RecordingMixer::~RecordingMixer() {
    writer_.reset();  // the header brought up to date, the file closed
    if (failed_) std::fprintf(stderr, "audio: could not write all of %s\n", path_.c_str());
}

void RecordingMixer::Sync(std::vector<Voice>& voices, const MixLevels& levels, double realStep) {
    Merge(voices, levels, 0.0);
    // The frames owed are worked out from the whole time so far, so rounding never drifts.
    clock_ += std::max(0.0, realStep);
    // Frames due in all, less those written. At 48000 Hz with steps of 1/90 s the totals are 533,
    // 1067 and 1600, so the steps render 533, 534 and 533. Since the writer also counts frames the
    // disk refused, a full disk does not make the debt pile up.
    const int64_t due = static_cast<int64_t>(std::llround(clock_ * outputRate())) - writer_->frames();
    constexpr int kBlock = 1024;
    block_.resize(static_cast<size_t>(kBlock) * 2);
    for (int64_t left = due; left > 0;) {
        const int n = static_cast<int>(std::min<int64_t>(left, kBlock));
        Render(block_.data(), n);
        writer_->Write(block_.data(), n);
        left -= n;
    }
    failed_ = failed_ || writer_->failed();
    // The game reads the positions as played, after this step's sound.
    ReadBack(voices);
}

}  // namespace rb
