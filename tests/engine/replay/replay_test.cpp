/*
 * Checks that a recorded drive comes back from its packed bytes as it was stored, and that damaged
 * or contradictory data is refused with the right kind of error. Lap builds a synthetic run, which
 * the tests encode and decode. Some change the bytes afterwards and use Reseal to get past the
 * checksum, while others change the run before encoding, so that the checks on its contents are
 * reached. The ReplayFiles tests do the same through real files, each in a temporary folder that
 * is removed before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <zlib.h>

#include "engine/replay/replay.h"

namespace rb {
namespace {

// A truck driving a lap of a circle for `steps` steps, three frames for every two steps (60 fps).
Replay Lap(uint32_t steps, int wheels = 4) {
    Replay r;
    r.header.gameVersion = "0.1.0+test";
    r.header.mode = 2;
    r.header.level = 7;
    r.header.truck = 3;
    r.header.seed = 42;
    // The last word has all 64 bits set, so storing it in anything narrower would show up in the
    // round trip.
    r.header.randomState = {1, 2, 3, 0xffffffffffffffffull};
    r.header.startClock = 12.345;
    r.header.startAccumulator = 0.0125;
    r.header.outcome = ReplayOutcome::Complete;
    r.header.timeSteps = steps;
    r.header.continued = true;
    r.header.autopilot = true;
    r.header.wheelCount = wheels;
    // Step i belongs to frame i * 3 / 2, which must be a valid index. For 2000 steps the last one
    // is in frame 2998 of 3001.
    const uint32_t frames = steps * 3 / 2 + 1;
    // In runs long enough to have it, frame 100 takes no time although the clock moves on, so a
    // zero deltaTime must be accepted.
    for (uint32_t f = 0; f < frames; ++f) r.frames.push_back({12.345 + (f + 1) / 60.0, f == 100 ? 0.0 : 1.0 / 60.0});
    for (uint32_t i = 0; i < steps; ++i) {
        ReplayStep s;
        // At 0.01 radians a step, a full circle takes about 628 steps.
        const float a = static_cast<float>(i) * 0.01f;
        s.position = {100.0f * std::cos(a), 2.0f + 0.1f * std::sin(7.0f * a), 100.0f * std::sin(a)};
        s.rotation = glm::angleAxis(-a, glm::vec3(0, 1, 0));
        // In each 50 steps the throttle is on for the first 40, nothing is pressed for 5, and
        // reverse is half on for the last 5.
        s.input.throttle = i % 50 < 40 ? 1.0f : 0.0f;
        s.input.reverse = i % 50 >= 45 ? 0.5f : 0.0f;
        s.input.steer = -0.3f;
        s.input.brake = i % 100 == 99 ? 1.0f : 0.0f;
        s.input.engine = i > 10;
        s.input.lights = i > 500;
        s.input.handbrake = i % 200 == 0;
        // The three ranges overlap on purpose: steps 280 to 299 are only failing, 300 to 349 have
        // all three flags, and 350 to 359 are failing and kinematic. Runs of fewer than 281 steps
        // never get any of them.
        s.rewinding = i >= 300 && i < 350;
        s.kinematic = i >= 300 && i < 360;
        s.failing = i >= 280 && i < 360;
        s.drag = 0.01f;
        s.frame = i * 3 / 2;
        r.steps.push_back(s);
        // Wheels go into one flat list, a group of `wheels` entries after each step, so the list
        // must stay in the same order as the steps.
        for (int w = 0; w < wheels; ++w)
            r.wheels.push_back({0.2f + 0.01f * std::sin(a * static_cast<float>(w + 1)), std::fmod(a * 9.0f, 6.2831853f),
                                w < 2 ? -10.0f : 0.0f});
    }
    // Two checkpoints share a step and the last one equals the step count, so both a repeat and a
    // checkpoint right at the end are valid.
    r.checkpointSteps = {steps / 4, steps / 2, steps / 2, steps};
    return r;
}

// The CRC of a file whose contents were edited on purpose, made to match again: the checks behind
// the checksum must hold on their own.
void Reseal(std::vector<uint8_t>& f) {
    // The last four bytes are the checksum itself, stored low byte first, and are left out of the
    // sum. The file must have at least four bytes, or the subtraction would wrap.
    const uint32_t c = static_cast<uint32_t>(crc32(0L, f.data(), static_cast<uInt>(f.size() - 4)));
    for (int i = 0; i < 4; ++i) f[f.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(c >> (8 * i));
}

// Where the header starts (after magic, version, header length) and the body's lengths sit.
constexpr size_t kHeaderAt = 8 + 2 + 4;
// Gives the offset of the unpacked size; the packed size follows four bytes later. It relies on
// the header length being intact, so it must be called before that field is edited.
size_t BodyLengthsAt(const std::vector<uint8_t>& f) {
    uint32_t headLen;
    // Copied rather than read through a pointer, because offset 10 is not aligned for a four byte
    // integer.
    std::memcpy(&headLen, &f[10], 4);
    return kHeaderAt + headLen;
}

TEST(Replay, RoundTripKeepsEveryValueAsStored) {
    const Replay r = Lap(2000);
    const std::vector<uint8_t> bytes = EncodeReplay(r);
    const ReplayLoad l = DecodeReplay(bytes.data(), bytes.size());
    ASSERT_TRUE(l.ok()) << l.why;
    const Replay& g = l.replay;
    EXPECT_EQ(g.header.gameVersion, "0.1.0+test");
    EXPECT_EQ(g.header.mode, 2);
    EXPECT_EQ(g.header.level, 7);
    EXPECT_EQ(g.header.truck, 3);
    EXPECT_EQ(g.header.seed, 42u);
    EXPECT_EQ(g.header.randomState, r.header.randomState);
    EXPECT_EQ(g.header.startClock, 12.345);
    EXPECT_EQ(g.header.startAccumulator, 0.0125);
    EXPECT_EQ(g.header.outcome, ReplayOutcome::Complete);
    EXPECT_EQ(g.header.timeSteps, 2000u);
    // 2000 steps at 50 a second are 20 ms each, 40000 ms in all.
    EXPECT_EQ(g.header.timeMs(), 40000);
    EXPECT_TRUE(g.header.continued);
    EXPECT_TRUE(g.header.autopilot);
    ASSERT_EQ(g.steps.size(), r.steps.size());
    for (size_t i = 0; i < r.steps.size(); ++i) {
        // Steps are compared with SameStep and not bit for bit, because a position may lose a
        // little in storage: the check below allows 1e-4. Clocks and frame times get no such
        // allowance.
        ASSERT_TRUE(SameStep(r.steps[i], r.WheelsOf(i), g.steps[i], g.WheelsOf(i), 4)) << "step " << i;
        ASSERT_EQ(g.steps[i].frame, r.steps[i].frame);
        EXPECT_NEAR(g.steps[i].position.x, r.steps[i].position.x, 1e-4);
    }
    ASSERT_EQ(g.frames.size(), r.frames.size());
    for (size_t i = 0; i < r.frames.size(); ++i) {
        ASSERT_EQ(g.frames[i].clock, r.frames[i].clock);  // bit for bit: a second drive reads the same clock
        ASSERT_EQ(g.frames[i].deltaTime, r.frames[i].deltaTime);
    }
    EXPECT_EQ(g.checkpointSteps, r.checkpointSteps);
    // Read back and written again, it is the same file.
    EXPECT_EQ(EncodeReplay(g), bytes);
}

TEST(Replay, AFullRunStaysSmall) {
    // 4:20 of steps at 50 a second.
    const std::vector<uint8_t> bytes = EncodeReplay(Lap(13000));
    // 600 KiB over 13000 steps is about 47 bytes a step, with its wheels and its share of the
    // frames included.
    EXPECT_LT(bytes.size(), 600u * 1024u) << bytes.size();
}

TEST(Replay, APoseOffByAMillimetreIsAnotherPose) {
    const Replay r = Lap(3);
    ReplayStep moved = r.steps[1];
    moved.position.y += 0.001f;
    EXPECT_FALSE(SameStep(r.steps[1], r.WheelsOf(1), moved, r.WheelsOf(1), 4));
    // A copy of the step's four wheels, so that one can be changed while the original stays as the
    // reference.
    std::vector<ReplayWheel> wheels(r.WheelsOf(1), r.WheelsOf(1) + 4);
    wheels[2].suspension += 0.001f;
    EXPECT_FALSE(SameStep(r.steps[1], r.WheelsOf(1), r.steps[1], wheels.data(), 4));
    ReplayStep steered = r.steps[1];
    steered.input.steer += 0.01f;
    EXPECT_FALSE(SameStep(r.steps[1], r.WheelsOf(1), steered, r.WheelsOf(1), 4));
    // q and -q are one rotation.
    ReplayStep flipped = r.steps[1];
    flipped.rotation = -flipped.rotation;
    EXPECT_TRUE(SameStep(r.steps[1], r.WheelsOf(1), flipped, r.WheelsOf(1), 4));
}

TEST(Replay, DamagedInputsAreRefusedWithAReason) {
    const std::vector<uint8_t> good = EncodeReplay(Lap(40));
    // Each edit works on its own copy of the good file and is sealed again, so the checksum passes
    // and a later check has to catch the change.
    auto edited = [&](auto&& edit) {
        std::vector<uint8_t> f = good;
        edit(f);
        Reseal(f);
        return f;
    };
    auto setU32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ReplayError error;
        const char* says;
    };
    // The header begins with the length of the version text, then the text, then mode and level.
    // With the 10 characters of "0.1.0+test", mode is at 14 + 1 + 10 = 25 and level at 26.
    const std::vector<Case> cases = {
        {"empty", {}, ReplayError::Foreign, "not a replay"},
        {"a text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, ReplayError::Foreign, "not a replay"},
        {"the magic alone", {'R', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'}, ReplayError::Damaged, "cut short"},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         ReplayError::Damaged, "checksum"},
        {"one byte changed", edited([](auto&) {}), ReplayError::None, ""},  // replaced below
        {"newer format", edited([](auto& f) { f[8] = 9; }), ReplayError::Newer, "newer"},
        {"format 0", edited([](auto& f) { f[8] = 0; f[9] = 0; }), ReplayError::Damaged, "format version 0"},
        {"header longer than the file", edited([&](auto& f) { setU32(f, 10, 1u << 30); }), ReplayError::Damaged, "header"},
        {"mode 0", edited([](auto& f) { f[kHeaderAt + 1 + f[kHeaderAt]] = 0; }), ReplayError::Damaged, "no such level"},
        {"level 11", edited([](auto& f) { f[kHeaderAt + 2 + f[kHeaderAt]] = 11; }), ReplayError::Damaged, "no such level"},
        {"unpacked size a lie", edited([&](auto& f) { setU32(f, BodyLengthsAt(f), 5000); }), ReplayError::Damaged, "unpack"},
        {"unpacked size huge", edited([&](auto& f) { setU32(f, BodyLengthsAt(f), 0xfffffff0u); }), ReplayError::Damaged, "too large"},
        // 90 MiB claimed by a few kilobytes: no packing gets there, so nothing that size is taken.
        {"unpacked size beyond the packing", edited([&](auto& f) { setU32(f, BodyLengthsAt(f), 90u << 20); }),
         ReplayError::Damaged, "for their packed size"},
        {"packed size a lie", edited([&](auto& f) { setU32(f, BodyLengthsAt(f) + 4, 3); }), ReplayError::Damaged, "cut short"},
        {"packed bytes garbled", edited([&](auto& f) { f[BodyLengthsAt(f) + 12] ^= 0xff; }), ReplayError::Damaged, "unpack"},
    };
    // Taken by copy because the one placeholder case is filled in here. Its flipped bit is not
    // sealed again, so the checksum is what must refuse it.
    for (Case c : cases) {
        if (std::string(c.name) == "one byte changed") {
            c.bytes = good;
            c.bytes[good.size() / 3] ^= 0x01;
            c.error = ReplayError::Damaged;
            c.says = "checksum";
        }
        const ReplayLoad l = DecodeReplay(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(l.error, c.error) << c.name << ": " << l.why;
        EXPECT_NE(l.why.find(c.says), std::string::npos) << c.name << ": " << l.why;
    }
}

// Contents that lie about their own counts, packed and sealed as a real file would be.
TEST(Replay, BodiesThatLieAreRefused) {
    Replay r = Lap(10);
    struct Case {
        const char* name;
        void (*edit)(Replay&);
    };
    // The base run has 10 steps and 16 frames, so frame 1000, checkpoint 99 and a time of 11 steps
    // are all out of range.
    const Case cases[] = {
        {"a step's frame past the frames", [](Replay& x) { x.steps[5].frame = 1000; }},
        {"steps out of frame order", [](Replay& x) { x.steps[5].frame = 0; x.steps[4].frame = 3; }},
        {"a checkpoint past the end", [](Replay& x) { x.checkpointSteps = {3, 99}; }},
        {"checkpoints out of order", [](Replay& x) { x.checkpointSteps = {5, 3}; }},
        {"a time past the steps", [](Replay& x) { x.header.timeSteps = 11; }},
        {"a frame that goes back in time", [](Replay& x) { x.frames[2].deltaTime = -1.0; }},
        {"a frame at no time", [](Replay& x) { x.frames[2].clock = std::nan(""); }},
    };
    for (const Case& c : cases) {
        Replay x = r;
        c.edit(x);
        // The encoder writes these contradictions without complaint and with a matching checksum,
        // so the refusal has to come from the decoder's own checks.
        const std::vector<uint8_t> f = EncodeReplay(x);
        const ReplayLoad l = DecodeReplay(f.data(), f.size());
        EXPECT_EQ(l.error, ReplayError::Damaged) << c.name;
    }
}

TEST(Replay, NoPrefixAndNoSingleByteChangeReadsAsGood) {
    // A short run with two wheels keeps the file small, since both loops decode once for each of
    // its bytes.
    const std::vector<uint8_t> good = EncodeReplay(Lap(20, 2));
    for (size_t n = 0; n < good.size(); ++n) ASSERT_FALSE(DecodeReplay(good.data(), n).ok()) << "prefix " << n;
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> f = good;
        // One flipped bit, not sealed again. CRC-32 detects any single-bit error, and the loop
        // covers the stored checksum's own bytes too.
        f[i] ^= 0x20;
        ASSERT_FALSE(DecodeReplay(f.data(), f.size()).ok()) << "byte " << i;
    }
}

class ReplayFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests of this fixture do not share files.
        dir = std::filesystem::temp_directory_path() /
              ("rb_replay_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left. The folder is not created here, so a test that
        // needs it makes it, or relies on the write to do so.
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(ReplayFiles, WriteMakesTheFolderAndReplacesTheOldRunWhole) {
    const auto path = BestReplayPath(dir, 1, 3);
    EXPECT_EQ(path.filename(), "best_1_3.rbreplay");
    EXPECT_EQ(path.parent_path().filename(), "replays");
    std::string why;
    ASSERT_TRUE(WriteReplayFile(path, Lap(30), &why)) << why;
    Replay second = Lap(60);
    // 55 is below the 60 steps recorded, which is allowed, and it marks the second run so that the
    // read shows which one is on disk.
    second.header.timeSteps = 55;
    ASSERT_TRUE(WriteReplayFile(path, second, &why)) << why;
    const ReplayLoad l = ReadReplayFile(path);
    ASSERT_TRUE(l.ok()) << l.why;
    EXPECT_EQ(l.replay.header.timeSteps, 55u);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST_F(ReplayFiles, MissingFoldersAndDamagedFilesAreToldApart) {
    EXPECT_EQ(ReadReplayFile(dir / "none.rbreplay").error, ReplayError::Missing);
    std::filesystem::create_directories(dir / "a-folder");
    // A folder exists, so it is not reported as missing, but it cannot be a replay either.
    EXPECT_EQ(ReadReplayFile(dir / "a-folder").error, ReplayError::Foreign);
    // The text starts with the real magic, which makes it a damaged replay and not a foreign file.
    // The temporary stream closes at the end of the statement, so the read below sees all of it.
    std::ofstream(dir / "junk.rbreplay") << "RBREPLAY but then nothing useful at all";
    EXPECT_EQ(ReadReplayFile(dir / "junk.rbreplay").error, ReplayError::Damaged);
}

TEST_F(ReplayFiles, SetAsideKeepsEveryDamagedCopy) {
    const auto path = dir / "best_2_2.rbreplay";
    std::filesystem::create_directories(dir);
    std::ofstream(path) << "one";
    EXPECT_EQ(SetReplayAside(path), dir / "best_2_2.rbreplay.damaged");
    // The first file was moved away, so the same name can be used again. The second copy gets a
    // number instead of overwriting the first.
    std::ofstream(path) << "two";
    EXPECT_EQ(SetReplayAside(path), dir / "best_2_2.rbreplay.damaged-2");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(SetReplayAside(path).empty());  // nothing left to move
}

TEST_F(ReplayFiles, AWriteThatCannotHappenSaysWhyAndKeepsTheOldFile) {
    std::filesystem::create_directories(dir);
    const auto path = dir / "best.rbreplay";
    ASSERT_TRUE(WriteReplayFile(path, Lap(5)));
    // A folder where the temporary file would go.
    std::filesystem::create_directories(path.string() + ".tmp");
    // With a folder in the temporary file's place, the write fails before the real file is
    // replaced. The 5 steps read back at the end, not 9, prove that the old run is still there.
    std::string why;
    EXPECT_FALSE(WriteReplayFile(path, Lap(9), &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    EXPECT_EQ(ReadReplayFile(path).replay.steps.size(), 5u);
}

}  // namespace
}  // namespace rb
