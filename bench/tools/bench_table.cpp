// rb_bench_table: prints the results of one `make bench` run as one table.
//
//   rb_bench_table SPEC RESULTS_DIR
//
// RESULTS_DIR holds what the run measured: <program>.json from each Google Benchmark program
// (--benchmark_out) and <script>.tsv from each run-*.sh script (lines "key<TAB>value<TAB>unit").
// A value is named "<program>/<benchmark>:<field>" (field: real_time, cpu_time or a counter) or
// "<script>/<key>". SPEC (bench/table.tsv) lists the rows: a section line "# = Title", or
//   what <TAB> measured <TAB> reference <TAB> reference label <TAB> goal
// with "-" for no reference or no goal. A goal is "< 16.7 ms", ">= 500 x", "<= 5 %ref" (the measured
// value as a share of the reference) and so on; the measured value is shown in the goal's unit.
// Whatever the run measured that no row names is listed at the end, so nothing is hidden.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct Value {
    double v = 0;
    std::string unit;  // "ns", "us", "ms", "s", "KiB", "MiB", "x", "Ir", "%", ""
};

std::map<std::string, Value> g_values;
std::set<std::string> g_used;

// Unit of a counter from its name's ending.
std::string CounterUnit(const std::string& name) {
    static const std::pair<const char*, const char*> kEnds[] = {
        {"_ns", "ns"}, {"_us", "us"}, {"_ms", "ms"}, {"_s", "s"}, {"_kib", "KiB"}, {"_mib", "MiB"},
        {"_x", "x"},   {"x_realtime", "x"}, {"_ir", "Ir"}, {"_pct", "%"}};
    for (const auto& [end, unit] : kEnds) {
        const std::string e = end;
        if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return unit;
    }
    return "";
}

// Seconds per unit for times, bytes per unit for memory; 0 when the unit has no dimension to convert.
double Scale(const std::string& u, int& dim) {
    static const std::map<std::string, std::pair<int, double>> k = {
        {"ns", {1, 1e-9}}, {"us", {1, 1e-6}}, {"ms", {1, 1e-3}}, {"s", {1, 1.0}},
        {"KiB", {2, 1024.0}}, {"MiB", {2, 1048576.0}}};
    auto it = k.find(u);
    if (it == k.end()) {
        dim = 0;
        return 1.0;
    }
    dim = it->second.first;
    return it->second.second;
}

std::optional<double> Convert(const Value& v, const std::string& to) {
    if (to.empty() || to == v.unit) return v.v;
    int d1 = 0, d2 = 0;
    const double a = Scale(v.unit, d1), b = Scale(to, d2);
    if (d1 == 0 || d1 != d2) return std::nullopt;
    return v.v * a / b;
}

std::string Show(double v, const std::string& unit) {
    char buf[64];
    const double a = std::fabs(v);
    const char* fmt = a >= 1e6 ? "%.3g" : a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : a >= 1 ? "%.2f" : "%.3g";
    std::snprintf(buf, sizeof buf, fmt, v);
    std::string s = buf;
    if (a >= 1e4 && unit == "Ir") {
        std::snprintf(buf, sizeof buf, a >= 1e6 ? "%.2fM" : "%.1fk", a >= 1e6 ? v / 1e6 : v / 1e3);
        s = buf;
    }
    if (!unit.empty()) s += (unit == "%" ? "" : " ") + (unit == "x" ? std::string("×") : unit == "us" ? std::string("µs") : unit);
    return s;
}

// A benchmark's name without the run's settings ("/iterations:3", "/manual_time"), so a row names it
// the same in the short pass and the full one.
std::string BaseName(const std::string& name) {
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        const bool setting = part == "manual_time" || part == "real_time" || part == "process_time" ||
                             part.rfind("iterations:", 0) == 0 || part.rfind("repeats:", 0) == 0 ||
                             part.rfind("min_time:", 0) == 0 || part.rfind("threads:", 0) == 0;
        if (!setting) out += (out.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return out;
}

void LoadBenchmarkJson(const fs::path& file) {
    std::ifstream in(file);
    nlohmann::json j;
    try {
        in >> j;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rb_bench_table: %s: %s\n", file.c_str(), e.what());
        return;
    }
    const std::string program = file.stem().string();
    static const std::set<std::string> kNotCounters = {
        "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
        "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
        "aggregate_name", "aggregate_unit", "error_occurred", "error_message", "label"};
    for (const auto& b : j.value("benchmarks", nlohmann::json::array())) {
        if (b.value("error_occurred", false)) continue;
        // With repetitions, the median stands for the benchmark.
        const std::string name = BaseName(b.value("run_name", b.value("name", std::string())));
        if (b.value("run_type", std::string()) == "aggregate" && b.value("aggregate_name", std::string()) != "median") continue;
        const std::string base = program + "/" + name + ":";
        const std::string tu = b.value("time_unit", std::string("ns"));
        for (const char* f : {"real_time", "cpu_time"})
            if (b.contains(f)) g_values[base + f] = {b[f].get<double>(), tu};
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!kNotCounters.count(it.key()) && it->is_number()) g_values[base + it.key()] = {it->get<double>(), CounterUnit(it.key())};
    }
}

void LoadScriptTsv(const fs::path& file) {
    std::ifstream in(file);
    const std::string script = file.stem().string();
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string key, num, unit;
        if (!std::getline(ss, key, '\t') || !std::getline(ss, num, '\t')) continue;
        std::getline(ss, unit, '\t');
        char* end = nullptr;
        const double v = std::strtod(num.c_str(), &end);
        if (end == num.c_str()) continue;
        g_values[script + "/" + key] = {v, unit};
    }
}

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream ss(s);
    std::string f;
    while (std::getline(ss, f, '\t')) out.push_back(f);
    return out;
}

const Value* Find(const std::string& key) {
    if (key.empty() || key == "-") return nullptr;
    g_used.insert(key);
    auto it = g_values.find(key);
    return it == g_values.end() ? nullptr : &it->second;
}

struct Goal {
    std::string op;  // "<", "<=", ">", ">="
    double limit = 0;
    std::string unit;
    bool ofReference = false;  // "%ref": the measured value as a share of the reference
};

std::optional<Goal> ParseGoal(const std::string& s) {
    std::istringstream ss(s);
    Goal g;
    if (!(ss >> g.op >> g.limit)) return std::nullopt;
    ss >> g.unit;
    if (g.unit == "%ref") {
        g.ofReference = true;
        g.unit = "%";
    }
    if (g.op != "<" && g.op != "<=" && g.op != ">" && g.op != ">=") return std::nullopt;
    return g;
}

bool Holds(const Goal& g, double v) {
    if (g.op == "<") return v < g.limit;
    if (g.op == "<=") return v <= g.limit;
    if (g.op == ">") return v > g.limit;
    return v >= g.limit;
}

struct Row {
    std::string cells[5];
    bool section = false;
};

std::string Pad(const std::string& s, size_t w) {
    // Width in characters, not bytes (µ, × and ² are two bytes each).
    size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++chars;
    return s + std::string(w > chars ? w - chars : 0, ' ');
}

size_t Chars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rb_bench_table SPEC RESULTS_DIR\n");
        return 2;
    }
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(argv[2], ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        if (f.extension() == ".json") LoadBenchmarkJson(f);
        else if (f.extension() == ".tsv") LoadScriptTsv(f);
    }

    std::ifstream spec(argv[1]);
    if (!spec) {
        std::fprintf(stderr, "rb_bench_table: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<Row> rows;
    rows.push_back({{"benchmark", "measured", "reference (same run)", "goal", "result"}});
    int pass = 0, miss = 0, missing = 0;
    std::string line;
    while (std::getline(spec, line)) {
        if (line.rfind("# = ", 0) == 0) {
            Row r;
            r.section = true;
            r.cells[0] = line.substr(4);
            rows.push_back(r);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = Split(line);
        f.resize(5, "-");
        const std::string &what = f[0], &measuredKey = f[1], &refKey = f[2], &refLabel = f[3], &goalText = f[4];
        const std::optional<Goal> goal = goalText == "-" ? std::nullopt : ParseGoal(goalText);
        const Value* m = Find(measuredKey);
        const Value* ref = Find(refKey);
        Row r;
        r.cells[0] = what;
        r.cells[3] = goalText == "-" ? "" : goalText;
        if (goal) r.cells[3] = goal->op + " " + Show(goal->limit, goal->unit) + (goal->ofReference ? " of ref" : "");
        std::string showUnit = goal && !goal->ofReference ? goal->unit : m ? m->unit : ref ? ref->unit : "";
        std::optional<double> mv = m ? Convert(*m, showUnit) : std::nullopt;
        if (m && !mv) {
            mv = m->v;
            showUnit = m->unit;
        }
        r.cells[1] = mv ? Show(*mv, showUnit) : "n/a";
        if (ref) {
            std::optional<double> rv = Convert(*ref, showUnit);
            r.cells[2] = (rv ? Show(*rv, showUnit) : Show(ref->v, ref->unit)) + (refLabel == "-" ? "" : "  " + refLabel);
        } else if (refKey != "-") {
            r.cells[2] = "n/a" + (refLabel == "-" ? "" : "  " + refLabel);
        }
        if (goal) {
            std::optional<double> judged = mv;
            if (goal->ofReference) {
                const std::optional<double> rv = ref && m ? Convert(*ref, m->unit) : std::nullopt;
                judged = rv && *rv > 0 ? std::optional<double>(m->v / *rv * 100.0) : std::nullopt;
                if (judged) r.cells[1] += " (" + Show(*judged, "%") + ")";
            }
            if (!judged) {
                r.cells[4] = "n/a";
                ++missing;
            } else if (Holds(*goal, *judged)) {
                r.cells[4] = "pass";
                ++pass;
            } else {
                r.cells[4] = "MISS";
                ++miss;
            }
        }
        rows.push_back(r);
    }

    // Everything else the run measured, so a new benchmark shows before it has a row.
    bool otherHeader = false;
    std::set<std::string> shownBench;
    for (const auto& [key, v] : g_values) {
        if (g_used.count(key)) continue;
        const auto colon = key.rfind(':');
        const bool bench = colon != std::string::npos;
        const std::string field = bench ? key.substr(colon + 1) : "";
        // A benchmark's mean time only; its counters are in its JSON and log.
        if (bench && field != "real_time") continue;
        if (!otherHeader) {
            Row s;
            s.section = true;
            s.cells[0] = "Other results of this run (no row of their own)";
            rows.push_back(s);
            otherHeader = true;
        }
        Row r;
        r.cells[0] = bench ? key.substr(0, colon) + (field == "real_time" ? "" : " " + field) : key;
        r.cells[1] = Show(v.v, v.unit);
        rows.push_back(r);
    }

    size_t w[5] = {0, 0, 0, 0, 0};
    for (const Row& r : rows)
        if (!r.section)
            for (int c = 0; c < 5; ++c) w[c] = std::max(w[c], Chars(r.cells[c]));
    const size_t total = w[0] + w[1] + w[2] + w[3] + w[4] + 8;
    std::string rule(total, '-');
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        if (r.section) {
            std::printf("%s\n%s\n", rule.c_str(), r.cells[0].c_str());
            continue;
        }
        std::string out;
        for (int c = 0; c < 5; ++c) out += Pad(r.cells[c], w[c]) + (c < 4 ? "  " : "");
        while (!out.empty() && out.back() == ' ') out.pop_back();
        std::printf("%s\n", out.c_str());
    }
    std::printf("%s\ngoals: %d pass, %d miss, %d not measured\n", rule.c_str(), pass, miss, missing);
    return 0;
}
