// The replay decoder that every best-run file and every file given to verify-replay or --replay goes
// through: any bytes give a run whose counts hold together or a reason, never a crash, and never more
// memory than the file could describe.
//
// A file's checksum and its deflated steps would stop almost every mutation at the door, so the
// first byte chooses how far in the input goes: as it stands (the door itself); with the checksum
// made right (the header and the inflate); or as the header and the unpacked steps, deflated and
// framed here with a right checksum, so the channels behind them are what the fuzzer changes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "engine/replay/replay.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void Le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void SealChecksum(std::vector<uint8_t>& file) {
    if (file.size() < 4) return;
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, file.data(), static_cast<uInt>(file.size() - 4)));
    for (int i = 0; i < 4; ++i) file[file.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
}

// Input: [head length, 1 byte][head][unpacked steps]. The file: magic, version 1, the head, the
// steps' unpacked length and their deflated bytes, the checksum.
std::vector<uint8_t> Frame(const uint8_t* data, size_t size) {
    std::vector<uint8_t> f = {'R', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'};
    Le(f, 1, 2);
    const size_t headLen = size ? std::min<size_t>(data[0], size - 1) : 0;
    const uint8_t* head = data + (size ? 1 : 0);
    Le(f, headLen, 4);
    f.insert(f.end(), head, head + headLen);
    const uint8_t* raw = head + headLen;
    const size_t rawLen = size ? size - 1 - headLen : 0;
    uLongf packedLen = compressBound(static_cast<uLong>(rawLen));
    std::vector<uint8_t> packed(packedLen);
    if (compress2(packed.data(), &packedLen, raw, static_cast<uLong>(rawLen), Z_BEST_SPEED) != Z_OK) packedLen = 0;
    Le(f, rawLen, 4);
    Le(f, packedLen, 4);
    f.insert(f.end(), packed.begin(), packed.begin() + static_cast<long>(packedLen));
    Le(f, 0, 4);
    SealChecksum(f);
    return f;
}

void Check(const uint8_t* data, size_t size) {
    const rb::ReplayLoad load = rb::DecodeReplay(data, size);
    if (!load.ok()) {
        FUZZ_CHECK(!load.why.empty());
        return;
    }
    const rb::Replay& r = load.replay;
    const rb::ReplayHeader& h = r.header;
    FUZZ_CHECK(h.mode >= 1 && h.mode <= 4 && h.level >= 1 && h.level <= 10);
    FUZZ_CHECK(h.wheelCount >= 0 && h.wheelCount <= rb::kReplayMaxWheels);
    FUZZ_CHECK(h.stepMicros > 0 && h.timeSteps <= r.steps.size());
    FUZZ_CHECK(r.wheels.size() == r.steps.size() * static_cast<size_t>(h.wheelCount));
    // What the ghost and the replay view index with the recorded numbers must lie inside the run.
    for (const rb::ReplayStep& s : r.steps) FUZZ_CHECK(s.frame < r.frames.size());
    for (size_t i = 0; i < r.checkpointSteps.size(); ++i) {
        FUZZ_CHECK(r.checkpointSteps[i] <= r.steps.size());
        FUZZ_CHECK(i == 0 || r.checkpointSteps[i - 1] <= r.checkpointSteps[i]);
    }
    // A run read back is written and read again: same header, same counts.
    const std::vector<uint8_t> again = rb::EncodeReplay(r);
    const rb::ReplayLoad second = rb::DecodeReplay(again.data(), again.size());
    FUZZ_CHECK(second.ok());
    const rb::ReplayHeader& g = second.replay.header;
    FUZZ_CHECK(g.mode == h.mode && g.level == h.level && g.truck == h.truck && g.timeSteps == h.timeSteps);
    FUZZ_CHECK(g.outcome == h.outcome && g.continued == h.continued && g.wheelCount == h.wheelCount);
    FUZZ_CHECK(g.gameVersion == h.gameVersion && g.randomState == h.randomState);
    FUZZ_CHECK(second.replay.steps.size() == r.steps.size() && second.replay.frames.size() == r.frames.size());
    FUZZ_CHECK(second.replay.checkpointSteps == r.checkpointSteps);
    for (size_t i = 0; i < r.steps.size(); ++i) FUZZ_CHECK(second.replay.steps[i].frame == r.steps[i].frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t how = data[0] % 3;
    ++data;
    --size;
    if (how == 0) {
        Check(data, size);
    } else if (how == 1) {
        std::vector<uint8_t> file(data, data + size);
        SealChecksum(file);
        Check(file.data(), file.size());
    } else {
        const std::vector<uint8_t> file = Frame(data, size);
        Check(file.data(), file.size());
    }
    return 0;
}
