// The game killed with SIGKILL at random moments of a scripted session, hundreds of times: after
// each kill the store opens, nothing was moved aside as damaged, and every value the session had
// written by then is there.
//
// A session starts the real binary in the main menu with a generated script that writes values
// through `set-pref` and through the settings panel (quality, weather, sound), between frames. Each
// step echoes before it runs, so the echo of step k+1 proves that step k finished: its value is
// "reported as written". The test kills the process right after a chosen echo, so the kill lands
// wherever the game is at that moment, mostly inside a write.
//
// RB_KILLS (default 200) sets the number of kills, RB_KILL_SEED the seed of the choices (printed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "engine/prefs/prefs.h"
#include "tests/reliability/child_process.h"

namespace rb::reliability {
namespace {

namespace fs = std::filesystem;

// One step of a generated script and the value it stores (key empty: the step stores nothing).
struct StepWrite {
    std::string text;
    std::string key;
    std::string value;
};

// The tracked keys: ints and strings written by the script, and the settings panel's own.
constexpr int kIntKeys = 12;
constexpr int kStringKeys = 6;

std::string IntKey(int i) { return "rel.int." + std::to_string(i); }
std::string StringKey(int i) { return "rel.text." + std::to_string(i); }

// A string whose every byte follows from its sequence number, so a torn or mixed-up value can never
// pass for another; lengths up to a few pages, so writes move pages around.
std::string StringValue(uint64_t seq, size_t length) {
    std::string s = "v" + std::to_string(seq) + ":";
    for (size_t i = 0; s.size() < length; ++i) s += static_cast<char>('a' + (seq * 7 + i * 13) % 26);
    return s;
}

class Session {
public:
    // The first session writes every key once, so each one has a value from then on.
    Session(std::mt19937_64& rng, uint64_t& seq, bool first) {
        Add({"wait 0.1"});
        Add({"click OnSettingClick"});
        Add({"expect-active SettingPanel"});
        if (first) {
            for (int i = 0; i < kIntKeys; ++i) AddInt(i, seq++);
            for (int i = 0; i < kStringKeys; ++i) AddString(i, seq++, 40);
            AddClick("QualitySetting", "QualitySetting", 1);
            AddClick("WeatherAffect", "WhichWeatherSelected", 1);
            Add({"click SoundOff", "Sound", "Off"});
        }
        const int steps = std::uniform_int_distribution<int>(20, 120)(rng);
        for (int n = 0; n < steps; ++n) {
            switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
                case 0: case 1: case 2: case 3:
                    AddInt(std::uniform_int_distribution<int>(0, kIntKeys - 1)(rng), seq++);
                    break;
                case 4: case 5:
                    AddString(std::uniform_int_distribution<int>(0, kStringKeys - 1)(rng), seq++,
                              std::uniform_int_distribution<size_t>(1, 6000)(rng));
                    break;
                case 6: AddClick("QualitySetting", "QualitySetting", std::uniform_int_distribution<int>(0, 2)(rng)); break;
                case 7: AddClick("WeatherAffect", "WhichWeatherSelected", std::uniform_int_distribution<int>(0, 2)(rng)); break;
                case 8: {
                    const bool on = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
                    Add({on ? "click SoundOn" : "click SoundOff", "Sound", on ? "On" : "Off"});
                    break;
                }
                default: Add({"wait 0.05"}); break;  // a few frames of the menu
            }
        }
    }

    const std::vector<StepWrite>& steps() const { return steps_; }
    std::string Script() const {
        std::string s;
        for (const auto& st : steps_) s += st.text + "\n";
        return s;
    }

private:
    void Add(StepWrite w) { steps_.push_back(std::move(w)); }
    void AddInt(int key, uint64_t seq) {
        const std::string v = std::to_string(seq % 2000000000);
        Add({"set-pref " + IntKey(key) + " int " + v, IntKey(key), v});
    }
    void AddString(int key, uint64_t seq, size_t length) {
        const std::string v = StringValue(seq, length);
        Add({"set-pref " + StringKey(key) + " string " + v, StringKey(key), v});
    }
    void AddClick(const std::string& control, const std::string& key, int choice) {
        Add({"click " + control + std::to_string(choice), key, std::to_string(choice)});
    }
    std::vector<StepWrite> steps_;
};

using Values = std::map<std::string, std::string>;  // key -> stored value

// What the store holds now, read as the game reads it. Empty optional: it did not open.
std::optional<Values> ReadStore(const fs::path& dir, std::string& why) {
    std::unique_ptr<PrefStore> store = PrefStore::Open(dir, &why);
    if (!store) return std::nullopt;
    Values v;
    auto read = [&](const std::string& key, bool isInt) {
        if (!store->HasKey(key)) return;
        v[key] = isInt ? std::to_string(store->GetInt(key)) : store->GetString(key);
    };
    for (int i = 0; i < kIntKeys; ++i) read(IntKey(i), true);
    for (int i = 0; i < kStringKeys; ++i) read(StringKey(i), false);
    read("QualitySetting", true);
    read("WhichWeatherSelected", true);
    read("Sound", false);
    return v;
}

std::string Shorten(const std::string& s) { return s.size() > 40 ? s.substr(0, 37) + "..." : s; }

struct LaneResult {
    int kills = 0;
    int completed = 0;
    std::vector<std::string> failures;
};

// One data folder, sessions one after the other until `kills` kills.
LaneResult RunLane(int lane, int kills, uint64_t seed) {
    LaneResult out;
    std::mt19937_64 rng(seed);
    const fs::path dir = fs::temp_directory_path() / ("rb-kill-" + std::to_string(::getpid()) + "-" + std::to_string(lane));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script = (dir / "session.txt").string();
    uint64_t seq = 1 + static_cast<uint64_t>(lane) * 100000000ull;
    Values known;  // the store's values after the previous session
    auto fail = [&](int session, const std::string& why) {
        out.failures.push_back("lane " + std::to_string(lane) + " session " + std::to_string(session) + ": " + why);
    };

    for (int session = 0; out.kills < kills && out.failures.empty(); ++session) {
        const Session s(rng, seq, session == 0);
        { std::ofstream(script) << s.Script(); }
        const int n = static_cast<int>(s.steps().size());
        // The first session runs to its end; later ones die after echo `killAt` (1..n), or, now and
        // then, run to the end as well (n + 1).
        const int killAt = session == 0 ? n + 1 : std::uniform_int_distribution<int>(1, n + 1)(rng);

        ChildOptions o;
        o.argv = {GameBinary(), "--headless", "--data-dir", dir.string(), "--start-scene", "MainScene", "--script", script};
        o.extraEnv = {"SDL_AUDIODRIVER=dummy"};
        Child child(o);
        int echoes = 0;
        bool summary = false;
        std::string line, output;
        bool killed = false;
        while (child.ReadLine(line)) {
            output += line + "\n";
            if (line.rfind("[frame ", 0) == 0) ++echoes;
            if (line.rfind("{", 0) == 0) summary = true;
            if (echoes == killAt) {
                child.Kill(SIGKILL);
                killed = true;
                break;
            }
        }
        const int st = child.Wait();
        const std::string err = child.Stderr();
        // A session may end on its own just before the kill lands; then it counts as run to the end.
        killed = killed && WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
        if (!killed) output += child.Drain();
        if (killed) {
            ++out.kills;
        } else if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            fail(session, "the game ended with " + DescribeStatus(st) + "\n" + output + err);
            break;
        } else {
            summary = summary || output.find("\n{") != std::string::npos;
            if (!summary || output.find("\"result\":\"pass\"") == std::string::npos) {
                fail(session, "the session did not pass:\n" + output + err);
                break;
            }
            ++out.completed;
        }
        // Steps before the last echo seen finished; after a full run, all did.
        const int finished = killed ? killAt - 1 : n;

        if (err.find("damaged") != std::string::npos || err.find("error in ") != std::string::npos) {
            fail(session, "the game reported on standard error:\n" + err);
            break;
        }
        std::string why;
        const std::optional<Values> stored = ReadStore(dir, why);
        if (!stored) {
            fail(session, "the store does not open: " + why);
            break;
        }
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos)
                fail(session, "the store was moved aside as damaged: " + entry.path().string());

        // Per key: the last write that finished, or the value before the session; and every write
        // that may have run after it before the kill landed.
        std::map<std::string, std::set<std::string>> allowed;
        std::map<std::string, std::string> confirmed;
        for (const auto& [k, v] : known) confirmed[k] = v;
        for (int i = 0; i < finished; ++i)
            if (!s.steps()[static_cast<size_t>(i)].key.empty()) confirmed[s.steps()[static_cast<size_t>(i)].key] = s.steps()[static_cast<size_t>(i)].value;
        for (const auto& [k, v] : confirmed) allowed[k].insert(v);
        for (int i = finished; i < n; ++i)
            if (!s.steps()[static_cast<size_t>(i)].key.empty()) allowed[s.steps()[static_cast<size_t>(i)].key].insert(s.steps()[static_cast<size_t>(i)].value);
        for (const auto& [k, want] : confirmed) {
            auto it = stored->find(k);
            if (it == stored->end()) {
                fail(session, k + " is missing; it was written as " + Shorten(want) + " (killed after echo " +
                                  std::to_string(killAt) + " of " + std::to_string(n) + ")");
                continue;
            }
            if (!allowed[k].count(it->second))
                fail(session, k + " holds " + Shorten(it->second) + ", expected " + Shorten(want) +
                                  " or a later write (killed after echo " + std::to_string(killAt) + " of " +
                                  std::to_string(n) + ")");
        }
        known = *stored;
    }
    if (out.failures.empty()) fs::remove_all(dir);
    return out;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

TEST(KillTest, EveryReportedWriteSurvivesSigkill) {
    const int kills = EnvInt("RB_KILLS", 200);
    const uint64_t seed = std::getenv("RB_KILL_SEED") ? std::strtoull(std::getenv("RB_KILL_SEED"), nullptr, 10)
                                                      : std::random_device{}();
    std::printf("RB_KILL_SEED=%llu RB_KILLS=%d\n", static_cast<unsigned long long>(seed), kills);
    // Four data folders side by side keep the run short; each lane is its own player.
    constexpr int kLanes = 4;
    std::vector<LaneResult> results(kLanes);
    std::vector<std::thread> lanes;
    for (int i = 0; i < kLanes; ++i)
        lanes.emplace_back([&, i] { results[static_cast<size_t>(i)] = RunLane(i, (kills + kLanes - 1 - i) / kLanes, seed + static_cast<uint64_t>(i)); });
    for (auto& t : lanes) t.join();
    int total = 0, completed = 0;
    for (const auto& r : results) {
        total += r.kills;
        completed += r.completed;
        for (const auto& f : r.failures) ADD_FAILURE() << f;
    }
    std::printf("kills survived: %d, sessions run to the end: %d\n", total, completed);
    EXPECT_GE(total, kills);
}

}  // namespace
}  // namespace rb::reliability
