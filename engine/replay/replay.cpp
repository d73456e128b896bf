/*
 * Packs a recorded run into a compact, checksummed file image, unpacks it again, and reads,
 * replaces and sets aside such files on disk. EncodeReplay writes a plain header, then steps,
 * wheels, frames and checkpoints as channels of differences, deflated together. DecodeReplay
 * undoes this in the same order and checks sizes and counts before allocating for them, so the two
 * must change together. Moving values are rounded to fixed steps, while inputs, drag and times
 * keep their exact bits. The functions at the end hold settings for the whole process.
 */
#include "engine/replay/replay.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <unistd.h>
#include <zlib.h>

namespace rb {

namespace {

constexpr char kMagic[8] = {'R', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'};
// The length is stored in one byte, so this must stay below 256. Longer names are cut when written
// and refused when read.
constexpr size_t kMaxGameVersion = 64;
constexpr uint32_t kMaxCheckpoints = 1024;
// Far more than a run can need (a 4:20 run inflates to well under a megabyte), and small enough
// that a file that lies about its size cannot make the game reserve much memory.
constexpr uint32_t kMaxRawBytes = 96u << 20;
// Checked against the file's size before a buffer for it is allocated.
constexpr uintmax_t kMaxFileBytes = 128u << 20;

// Quantisation steps of the stored values.
constexpr double kPos = 1e4;     // 0.1 mm
// Changing any of these steps changes the meaning of files already written, because the file does
// not store them.
constexpr double kRot = 1e6;     // quaternion components
constexpr double kSpring = 1e4;  // suspension length, 0.1 mm
constexpr double kRoll = 1e4;    // wheel roll, radians
constexpr double kSteer = 1e2;   // wheel steer, degrees

// Rounds to a whole number of steps: 1.23456 at 1e4 becomes 12346, which D turns back into 1.2346.
// NaN and infinity become 0, and the clamp to the 32-bit range keeps llround within what it can
// represent.
int64_t Q(double v, double scale) {
    if (!std::isfinite(v)) return 0;
    const double s = v * scale;
    constexpr double lim = static_cast<double>(std::numeric_limits<int32_t>::max());
    return static_cast<int64_t>(std::llround(std::clamp(s, -lim, lim)));
}
float D(int64_t q, double scale) { return static_cast<float>(static_cast<double>(q) / scale); }

// q and -q are the same rotation; choosing the one with w not negative gives both the same stored
// numbers.
glm::quat Canonical(glm::quat q) { return q.w < 0.0f ? -q : q; }

uint64_t Bits(double d) {
    uint64_t u;
    // Copying the bytes is the defined way to see a double's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&u, &d, sizeof u);
    return u;
}
// Inputs and drag are kept bit for bit: a second drive must feed the truck exactly what it was fed.
int64_t FBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    // Widened from unsigned, so the result is never negative: 1.0f becomes 1065353216.
    return static_cast<int64_t>(u);
}
float FromFBits(int64_t v) {
    // Keeps the low 32 bits, the ones FBits filled.
    const uint32_t u = static_cast<uint32_t>(v);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
double FromBits(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// One bit per flag; engine and lights together give 6. DecodeReplay takes the bits apart in the
// same places and refuses values above 63, so a new flag needs a change in both.
uint8_t StepFlags(const ReplayStep& s) {
    return static_cast<uint8_t>((s.input.handbrake ? 1 : 0) | (s.input.engine ? 2 : 0) | (s.input.lights ? 4 : 0) |
                                (s.rewinding ? 8 : 0) | (s.kinematic ? 16 : 0) | (s.failing ? 32 : 0));
}

// ---- byte writing and reading

struct Writer {
    // Numbers go out lowest byte first by shifting, so the file does not depend on the machine's
    // byte order.
    std::vector<uint8_t> out;
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void U64(uint64_t v) { for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void F64(double v) { U64(Bits(v)); }
    void Str(const std::string& s) {
        const size_t n = std::min(s.size(), kMaxGameVersion);
        U8(static_cast<uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<long>(n));
    }
    // Seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes AC 02
    // in hex, values below 128 take one byte, and a full 64-bit value takes ten.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<uint8_t>(v));
    }
};

// Reads from bytes it does not own. The first read past the end sets bad for good, and from then
// on reads return 0 without moving, so a caller may read a whole group and check once.
struct Reader {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool bad = false;
    bool Need(size_t k) {
        // The subtraction cannot wrap, because at never passes n; whoever starts a reader at an
        // offset must keep to that too.
        if (bad || n - at < k) bad = true;
        return !bad;
    }
    uint64_t Le(int bytes) {
        if (!Need(static_cast<size_t>(bytes))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[at + static_cast<size_t>(i)]) << (8 * i);
        at += static_cast<size_t>(bytes);
        return v;
    }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    uint64_t U64() { return Le(8); }
    double F64() { return FromBits(U64()); }
    std::string Str() {
        const size_t len = U8();
        if (len > kMaxGameVersion || !Need(len)) {
            bad = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p + at), len);
        at += len;
        return s;
    }
    uint64_t Var() {
        uint64_t v = 0;
        // Ten groups of seven bits cover 64. A tenth byte that still announces another one makes
        // the data bad, so the loop ends on any input.
        for (int shift = 0; shift < 64; shift += 7) {
            if (!Need(1)) return 0;
            const uint8_t b = p[at++];
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
};

// Folds the sign into the lowest bit so that small differences of either sign stay short: 0, -1,
// 1, -2 become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }

// A channel is one value per step (or frame), stored as the difference from a prediction: the last
// value (order 1) or the straight line through the last two (order 2, for positions and the clock,
// which move steadily). Arithmetic wraps, so any 64-bit value round-trips.
void PutChannel(Writer& w, const std::vector<int64_t>& values, int order) {
    // Unsigned, because overflow wraps there and would be undefined for signed values. Both start
    // at 0, so the first value is stored whole.
    uint64_t a = 0, b = 0;  // the last two values
    for (int64_t v : values) {
        const uint64_t u = static_cast<uint64_t>(v);
        // For 10, 20, 30, 40 with order 2 the predictions are 0, 20, 30, 40, so the stored
        // differences are 10, 0, 0, 0.
        const uint64_t pred = order == 2 ? 2 * a - b : a;
        w.Var(ZigZag(static_cast<int64_t>(u - pred)));
        b = a;
        a = u;
    }
}
// Mirrors PutChannel with the same starting values and predictions. It allocates for count at
// once, so the caller has to bound count first.
bool GetChannel(Reader& r, size_t count, int order, std::vector<int64_t>& out) {
    out.resize(count);
    uint64_t a = 0, b = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t pred = order == 2 ? 2 * a - b : a;
        const uint64_t u = pred + static_cast<uint64_t>(UnZigZag(r.Var()));
        // Checked inside the loop, since a failed read returns 0, which would otherwise pass for a
        // perfect prediction.
        if (r.bad) return false;
        out[i] = static_cast<int64_t>(u);
        b = a;
        a = u;
    }
    return true;
}

// The channels of the steps, in file order.
struct StepChannels {
    static constexpr int kPerStep = 14;  // frame, 4 inputs, flags, drag, 3 position, 4 rotation
    static constexpr int kPerWheel = 3;
    // Must match the order of the put calls in EncodeReplay and the cases in DecodeReplay. The
    // first seven repeat their last value; position and rotation follow the line.
    static constexpr int kOrder[kPerStep] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
    // Suspension, roll, steer; a rolling wheel turns steadily, so roll follows the line.
    static constexpr int kWheelOrder[kPerWheel] = {1, 2, 1};
};

// Zlib's fastest level: a run is packed as it ends, inside the frame that finishes it, and its
// channels are already small differences from a prediction; the best level took four times as long
// for files a twentieth smaller.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    // The largest size zlib can need for this input; the buffer is cut to the real size
    // afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) return {};
    out.resize(size);
    return out;
}

ReplayLoad Fail(ReplayError e, std::string why) {
    ReplayLoad l;
    l.error = e;
    l.why = std::move(why);
    return l;
}

}  // namespace

const char* ReplayOutcomeName(ReplayOutcome o) {
    switch (o) {
        case ReplayOutcome::Complete: return "complete";
        case ReplayOutcome::Failed: return "failed";
        default: return "running";
    }
}

// Compares two steps at the precision the file keeps, so differences too small to be stored do not
// count, while inputs and drag must match in every bit. The frame index is not compared. Both
// wheel pointers need wheelCount entries.
bool SameStep(const ReplayStep& a, const ReplayWheel* aw, const ReplayStep& b, const ReplayWheel* bw, int wheelCount) {
    // Without this, the same rotation written with opposite signs would count as different.
    const glm::quat qa = Canonical(a.rotation), qb = Canonical(b.rotation);
    for (int i = 0; i < 3; ++i)
        if (Q(a.position[i], kPos) != Q(b.position[i], kPos)) return false;
    for (int i = 0; i < 4; ++i)
        if (Q(qa[i], kRot) != Q(qb[i], kRot)) return false;
    if (StepFlags(a) != StepFlags(b) || FBits(a.input.throttle) != FBits(b.input.throttle) ||
        FBits(a.input.reverse) != FBits(b.input.reverse) || FBits(a.input.steer) != FBits(b.input.steer) ||
        FBits(a.input.brake) != FBits(b.input.brake) || FBits(a.drag) != FBits(b.drag))
        return false;
    for (int w = 0; w < wheelCount; ++w) {
        if (Q(aw[w].suspension, kSpring) != Q(bw[w].suspension, kSpring) || Q(aw[w].roll, kRoll) != Q(bw[w].roll, kRoll) ||
            Q(aw[w].steer, kSteer) != Q(bw[w].steer, kSteer))
            return false;
    }
    return true;
}

// Builds the whole file in memory: magic, format version, header length, header, unpacked and
// packed length, packed body, checksum. Wheels must hold one entry per step and wheel, with all
// wheels of a step together.
std::vector<uint8_t> EncodeReplay(const Replay& r) {
    const ReplayHeader& h = r.header;
    const int wheels = std::clamp(h.wheelCount, 0, kReplayMaxWheels);
    // The header goes into a writer of its own because its length is written in front of it.
    Writer head;
    head.Str(h.gameVersion);
    head.U8(static_cast<uint8_t>(h.mode));
    head.U8(static_cast<uint8_t>(h.level));
    head.U16(static_cast<uint16_t>(h.truck));
    head.U64(h.seed);
    for (uint64_t s : h.randomState) head.U64(s);
    head.F64(h.startClock);
    head.F64(h.startAccumulator);
    head.U8(static_cast<uint8_t>(h.outcome));
    head.U8(static_cast<uint8_t>((h.continued ? 1 : 0) | (h.autopilot ? 2 : 0)));
    head.U32(h.timeSteps);
    head.U32(h.stepMicros);
    head.U8(static_cast<uint8_t>(wheels));

    Writer body;
    const size_t n = r.steps.size();
    // The counts lead the body, so the decoder can judge them before it allocates anything.
    body.U32(static_cast<uint32_t>(n));
    body.U32(static_cast<uint32_t>(r.frames.size()));
    body.U32(static_cast<uint32_t>(r.checkpointSteps.size()));
    std::vector<int64_t> ch(n);
    // Gathers one value from all steps and writes it as a single channel. Neighbouring values of
    // one kind differ little, which gives short differences and long runs that deflate well.
    auto put = [&](int order, auto&& value) {
        for (size_t i = 0; i < n; ++i) ch[i] = value(r.steps[i]);
        PutChannel(body, ch, order);
    };
    put(1, [](const ReplayStep& s) { return static_cast<int64_t>(s.frame); });
    put(1, [](const ReplayStep& s) { return FBits(s.input.throttle); });
    put(1, [](const ReplayStep& s) { return FBits(s.input.reverse); });
    put(1, [](const ReplayStep& s) { return FBits(s.input.steer); });
    put(1, [](const ReplayStep& s) { return FBits(s.input.brake); });
    put(1, [](const ReplayStep& s) { return static_cast<int64_t>(StepFlags(s)); });
    put(1, [](const ReplayStep& s) { return FBits(s.drag); });
    for (int k = 0; k < 3; ++k) put(2, [k](const ReplayStep& s) { return Q(s.position[k], kPos); });
    for (int k = 0; k < 4; ++k) put(2, [k](const ReplayStep& s) { return Q(Canonical(s.rotation)[k], kRot); });
    for (int w = 0; w < wheels; ++w) {
        auto wheel = [&](size_t i) -> const ReplayWheel& {
            // With 4 wheels, wheel 2 of step 3 is entry 3 * 4 + 2 = 14. The stride is the header's
            // own count, not the clamped one.
            return r.wheels[i * static_cast<size_t>(h.wheelCount) + static_cast<size_t>(w)];
        };
        for (size_t i = 0; i < n; ++i) ch[i] = Q(wheel(i).suspension, kSpring);
        PutChannel(body, ch, 1);
        for (size_t i = 0; i < n; ++i) ch[i] = Q(wheel(i).roll, kRoll);
        PutChannel(body, ch, 2);
        for (size_t i = 0; i < n; ++i) ch[i] = Q(wheel(i).steer, kSteer);
        PutChannel(body, ch, 1);
    }
    std::vector<int64_t> fc(r.frames.size());
    // The bits of a double grow in proportion to its value between two powers of two, so a steady
    // clock gives nearly equal jumps in its bits and order 2 predicts them well.
    for (size_t i = 0; i < r.frames.size(); ++i) fc[i] = static_cast<int64_t>(Bits(r.frames[i].clock));
    PutChannel(body, fc, 2);
    for (size_t i = 0; i < r.frames.size(); ++i) fc[i] = static_cast<int64_t>(Bits(r.frames[i].deltaTime));
    // Frames of equal length repeat the same bits, which order 1 stores as zeros.
    PutChannel(body, fc, 1);
    std::vector<int64_t> cp(r.checkpointSteps.begin(), r.checkpointSteps.end());
    PutChannel(body, cp, 1);

    const std::vector<uint8_t> packed = Deflate(body.out);
    Writer f;
    f.out.insert(f.out.end(), kMagic, kMagic + sizeof kMagic);
    f.U16(h.formatVersion);
    f.U32(static_cast<uint32_t>(head.out.size()));
    f.out.insert(f.out.end(), head.out.begin(), head.out.end());
    f.U32(static_cast<uint32_t>(body.out.size()));
    f.U32(static_cast<uint32_t>(packed.size()));
    f.out.insert(f.out.end(), packed.begin(), packed.end());
    // Comes last because it covers every byte before it, lengths and magic included.
    f.U32(static_cast<uint32_t>(crc32(0L, f.out.data(), static_cast<uInt>(f.out.size()))));
    // A member is not moved by a plain return; without the move the whole file would be copied.
    return std::move(f.out);
}

// Checks from the outside in: magic, checksum, version, header, sizes, then the values. The first
// failure returns its reason, and no half-read run is handed out with it.
ReplayLoad DecodeReplay(const uint8_t* data, size_t size) {
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return Fail(ReplayError::Foreign, "not a replay file");
    // 18 bytes: magic, version, header length and checksum. This also makes the size - 4 below
    // sound.
    if (size < sizeof kMagic + 2 + 4 + 4)
        return Fail(ReplayError::Damaged, "the file is cut short");
    Reader crcAt{data, size, size - 4};
    const uint32_t stored = crcAt.U32();
    if (stored != static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size - 4))))
        return Fail(ReplayError::Damaged, "the checksum does not match: the file was changed or damaged");

    // Ends before the checksum, so those four bytes can never be read as contents, and starts just
    // after the magic.
    Reader f{data, size - 4, sizeof kMagic};
    ReplayLoad load;
    Replay& r = load.replay;
    ReplayHeader& h = r.header;
    h.formatVersion = f.U16();
    if (h.formatVersion == 0) return Fail(ReplayError::Damaged, "format version 0");
    // Comes before the header is read, because a newer format may lay it out differently.
    if (h.formatVersion > kReplayFormatVersion)
        return Fail(ReplayError::Newer, "a replay of format " + std::to_string(h.formatVersion) +
                                            ", newer than this build reads (" + std::to_string(kReplayFormatVersion) + ")");
    const uint32_t headLen = f.U32();
    if (!f.Need(headLen)) return Fail(ReplayError::Damaged, "the header is cut short");
    // A reader limited to the header, so a wrong field in it cannot run on into the body.
    Reader hr{data + f.at, headLen};
    f.at += headLen;
    h.gameVersion = hr.Str();
    h.mode = hr.U8();
    h.level = hr.U8();
    h.truck = hr.U16();
    h.seed = hr.U64();
    for (uint64_t& s : h.randomState) s = hr.U64();
    h.startClock = hr.F64();
    h.startAccumulator = hr.F64();
    // Kept as plain numbers until the range check below; only then does the outcome become an enum
    // value.
    const uint8_t outcome = hr.U8();
    const uint8_t flags = hr.U8();
    h.timeSteps = hr.U32();
    h.stepMicros = hr.U32();
    h.wheelCount = hr.U8();
    // One test covers all the reads above, since bad stays set. The fields must also use up the
    // header exactly.
    if (hr.bad || hr.at != hr.n) return Fail(ReplayError::Damaged, "the header is malformed");
    if (h.mode < 1 || h.mode > 4 || h.level < 1 || h.level > 10)
        return Fail(ReplayError::Damaged, "no such level: mode " + std::to_string(h.mode) + ", level " + std::to_string(h.level));
    if (outcome > 2 || flags > 3 || h.stepMicros == 0 || h.stepMicros > 1'000'000 || h.wheelCount > kReplayMaxWheels ||
        !std::isfinite(h.startClock) || !std::isfinite(h.startAccumulator))
        return Fail(ReplayError::Damaged, "the header holds values out of range");
    h.outcome = static_cast<ReplayOutcome>(outcome);
    h.continued = flags & 1;
    h.autopilot = flags & 2;

    const uint32_t rawLen = f.U32();
    const uint32_t packedLen = f.U32();
    // The packed bytes must reach exactly to the checksum, with nothing missing and nothing left
    // over.
    if (f.bad || packedLen != f.n - f.at) return Fail(ReplayError::Damaged, "the recorded steps are cut short");
    if (rawLen > kMaxRawBytes) return Fail(ReplayError::Damaged, "the recorded steps claim to be too large");
    // zlib packs at most about 1032 bytes into one: a claim beyond that for the bytes there is a lie,
    // refused before the memory for it is taken.
    if (static_cast<uint64_t>(rawLen) > static_cast<uint64_t>(packedLen) * 1032u + 64u)
        return Fail(ReplayError::Damaged, "the recorded steps claim to be too large for their packed size");
    std::vector<uint8_t> raw(rawLen);
    uLongf got = rawLen;
    // uncompress succeeds with fewer bytes than the buffer holds, so the length it reports has to
    // match the claimed one as well.
    if (uncompress(raw.data(), &got, data + f.at, packedLen) != Z_OK || got != rawLen)
        return Fail(ReplayError::Damaged, "the recorded steps do not unpack");

    Reader b{raw.data(), raw.size()};
    // The three are read from left to right, in the order EncodeReplay wrote them.
    const uint32_t n = b.U32(), frames = b.U32(), cps = b.U32();
    if (b.bad || n > kReplayMaxSteps || frames > kReplayMaxFrames || cps > kMaxCheckpoints)
        return Fail(ReplayError::Damaged, "the run is longer than a run can be");
    // Every value takes at least a byte: counts beyond what is there are a lie, caught before allocating.
    const uint64_t least = static_cast<uint64_t>(n) * (StepChannels::kPerStep + StepChannels::kPerWheel * h.wheelCount) +
                           2ull * frames + cps;
    // For 1000 steps with 4 wheels, 1200 frames and 5 checkpoints the least is 1000 * 26 + 2400 +
    // 5 = 28405 bytes.
    if (least > b.n - b.at) return Fail(ReplayError::Damaged, "the recorded steps are cut short");
    if (h.timeSteps > n) return Fail(ReplayError::Damaged, "the run's time lies beyond its recorded steps");

    r.steps.resize(n);
    std::vector<int64_t> ch;
    // Reads one channel at a time into the shared buffer and spreads it over the steps; the case
    // number is the channel's place in the file.
    for (int c = 0; c < StepChannels::kPerStep; ++c) {
        if (!GetChannel(b, n, StepChannels::kOrder[c], ch)) return Fail(ReplayError::Damaged, "the recorded steps are cut short");
        for (uint32_t i = 0; i < n; ++i) {
            ReplayStep& s = r.steps[i];
            const int64_t v = ch[i];
            switch (c) {
                case 0:
                    // Each step names the frame it ran in, so the index must exist and may repeat
                    // or grow but never fall back. The step before is already filled in, as the
                    // channel is read in order.
                    if (v < 0 || v >= static_cast<int64_t>(frames) || (i > 0 && v < static_cast<int64_t>(r.steps[i - 1].frame)))
                        return Fail(ReplayError::Damaged, "the steps are out of order");
                    s.frame = static_cast<uint32_t>(v);
                    break;
                case 1: s.input.throttle = FromFBits(v); break;
                case 2: s.input.reverse = FromFBits(v); break;
                case 3: s.input.steer = FromFBits(v); break;
                case 4: s.input.brake = FromFBits(v); break;
                case 5:
                    if (v < 0 || v > 63) return Fail(ReplayError::Damaged, "a step holds unknown flags");
                    s.input.handbrake = v & 1;
                    s.input.engine = v & 2;
                    s.input.lights = v & 4;
                    s.rewinding = v & 8;
                    s.kinematic = v & 16;
                    s.failing = v & 32;
                    break;
                case 6: s.drag = FromFBits(v); break;
                // Channels 7 to 9 are x, y and z.
                case 7: case 8: case 9: s.position[c - 7] = D(v, kPos); break;
                // Channels 10 to 13 go to rotation components 0 to 3, by the same indexing the
                // encoder uses.
                default: s.rotation[c - 10] = D(v, kRot); break;
            }
        }
    }
    r.wheels.resize(static_cast<size_t>(n) * static_cast<size_t>(h.wheelCount));
    for (int w = 0; w < h.wheelCount; ++w) {
        for (int c = 0; c < StepChannels::kPerWheel; ++c) {
            if (!GetChannel(b, n, StepChannels::kWheelOrder[c], ch))
                return Fail(ReplayError::Damaged, "the recorded wheels are cut short");
            for (uint32_t i = 0; i < n; ++i) {
                // Same layout as in memory when encoding: all wheels of a step side by side,
                // although the file holds them wheel by wheel.
                ReplayWheel& wh = r.wheels[static_cast<size_t>(i) * static_cast<size_t>(h.wheelCount) + static_cast<size_t>(w)];
                if (c == 0) wh.suspension = D(ch[i], kSpring);
                else if (c == 1) wh.roll = D(ch[i], kRoll);
                else wh.steer = D(ch[i], kSteer);
            }
        }
    }
    r.frames.resize(frames);
    if (!GetChannel(b, frames, 2, ch)) return Fail(ReplayError::Damaged, "the recorded frames are cut short");
    for (uint32_t i = 0; i < frames; ++i) r.frames[i].clock = FromBits(static_cast<uint64_t>(ch[i]));
    if (!GetChannel(b, frames, 1, ch)) return Fail(ReplayError::Damaged, "the recorded frames are cut short");
    for (uint32_t i = 0; i < frames; ++i) r.frames[i].deltaTime = FromBits(static_cast<uint64_t>(ch[i]));
    // Any 64 bits make some double, NaN and infinity included, so times can be judged only after
    // decoding.
    for (const ReplayFrame& fr : r.frames)
        if (!std::isfinite(fr.clock) || !std::isfinite(fr.deltaTime) || fr.deltaTime < 0.0)
            return Fail(ReplayError::Damaged, "a recorded frame holds an impossible time");
    if (!GetChannel(b, cps, 1, ch)) return Fail(ReplayError::Damaged, "the checkpoints are cut short");
    r.checkpointSteps.resize(cps);
    for (uint32_t i = 0; i < cps; ++i) {
        // A checkpoint may equal the number of steps, just past the last one, and two may share a
        // step.
        if (ch[i] < 0 || ch[i] > static_cast<int64_t>(n) || (i > 0 && ch[i] < ch[i - 1]))
            return Fail(ReplayError::Damaged, "the checkpoints are out of order");
        r.checkpointSteps[i] = static_cast<uint32_t>(ch[i]);
    }
    // Leftover bytes mean that the counts and the contents disagree.
    if (b.at != b.n) return Fail(ReplayError::Damaged, "the recorded steps carry bytes beyond their end");
    return load;
}

// Tells apart a missing path, something that is not a regular file, one that cannot be read and
// one that is too large; the contents are left to DecodeReplay. The error-code overloads keep the
// file system calls from throwing.
ReplayLoad ReadReplayFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st)) return Fail(ReplayError::Missing, "no such file: " + path.string());
    if (!std::filesystem::is_regular_file(st)) return Fail(ReplayError::Foreign, path.string() + " is not a file");
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return Fail(ReplayError::Unreadable, "cannot read " + path.string() + ": " + ec.message());
    if (size > kMaxFileBytes) return Fail(ReplayError::Damaged, path.string() + " is too large for a replay");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(ReplayError::Unreadable, "cannot read " + path.string());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that became shorter after its size was taken ends here rather than being decoded with
    // zeros at its end.
    if (static_cast<size_t>(in.gcount()) != bytes.size()) return Fail(ReplayError::Unreadable, "cannot read " + path.string());
    return DecodeReplay(bytes.data(), bytes.size());
}

// Writes a temporary file beside the target, syncs it and renames it over the target. On failure
// the old file stays, the temporary one is removed, and why, if given, receives the system's
// message.
bool WriteReplayFile(const std::filesystem::path& path, const Replay& replay, std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = what + ": " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    // An error is not reported here: if the directory is missing, opening the file below fails and
    // says so.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    // In the same directory, because rename works only within one file system.
    const std::filesystem::path tmp = path.string() + ".tmp";
    // O_TRUNC clears what an interrupted earlier write may have left under this name.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot write " + tmp.string());
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from where it stopped; an
        // interrupting signal just means trying again.
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // close and unlink may change errno, and fail builds its message from it.
            const int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = e;
            return fail("cannot write " + tmp.string());
        }
        done += static_cast<size_t>(w);
    }
    // On disk before the rename makes it the file: a crash then leaves the old run or the new one.
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        return fail("cannot sync " + tmp.string());
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return fail("cannot replace " + path.string());
    }
    // A bare file name lives in the current directory.
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // If the directory cannot be opened, the result is still true, as the file is already in
    // place.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);  // the rename itself, on disk
        ::close(dfd);
    }
    return true;
}

// Renames a file to the first free name: run.rbreplay becomes run.rbreplay.damaged, then
// run.rbreplay.damaged-2, up to 100. Returns the new path, or an empty one when the rename fails
// or all the names are taken.
std::filesystem::path SetReplayAside(const std::filesystem::path& path) {
    for (int i = 1; i <= 100; ++i) {
        std::filesystem::path to = path.string() + (i == 1 ? ".damaged" : ".damaged-" + std::to_string(i));
        std::error_code ec;
        if (std::filesystem::exists(to, ec)) continue;
        std::filesystem::rename(path, to, ec);
        return ec ? std::filesystem::path() : to;
    }
    return {};
}

// Mode 2, level 7 gives replays/best_2_7.rbreplay under the data directory; it only builds the
// path and creates nothing.
std::filesystem::path BestReplayPath(const std::filesystem::path& dataDir, int mode, int level) {
    return dataDir / "replays" / ("best_" + std::to_string(mode) + "_" + std::to_string(level) + ".rbreplay");
}

namespace {
// A static inside a function is made on first use, so code that runs during start-up can set it
// whatever the order of initialisation. No lock guards later changes, so set these slots before
// other threads read them.
std::filesystem::path& DataDirSlot() {
    static std::filesystem::path dir;
    return dir;
}
std::string& VersionSlot() {
    static std::string v;
    return v;
}
uint64_t& SeedSlot() {
    static uint64_t seed = 0;
    return seed;
}
}  // namespace

void ReplayPlace::SetSeed(uint64_t seed) { SeedSlot() = seed; }
uint64_t ReplayPlace::Seed() { return SeedSlot(); }
void ReplayPlace::SetDataDir(const std::filesystem::path& dir) { DataDirSlot() = dir; }
// Returns a reference to the slot itself, so a later SetDataDir shows through it.
const std::filesystem::path& ReplayPlace::DataDir() { return DataDirSlot(); }
void ReplayPlace::SetGameVersion(const std::string& version) { VersionSlot() = version; }
const std::string& ReplayPlace::GameVersion() { return VersionSlot(); }

}  // namespace rb
