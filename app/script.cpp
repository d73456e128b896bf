#include "app/script.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace rb::app {

namespace {

struct Shape {
    int minArgs;
    int maxArgs;  // -1: the last argument takes the rest of the line
};

const std::map<std::string, Shape, std::less<>>& Verbs() {
    static const std::map<std::string, Shape, std::less<>> v = {
        {"wait", {1, 1}},          {"wait-for", {1, 2}},     {"click", {1, 1}},       {"press", {1, 1}},
        {"release", {1, 1}},       {"slide", {2, 2}},        {"key", {2, 2}},         {"autopilot", {1, 1}},
        {"expect-active", {1, 1}}, {"expect-inactive", {1, 1}}, {"expect-text", {2, -1}}, {"expect-pref", {2, -1}},
        {"expect-scene", {1, 1}},  {"print-text", {1, 1}},   {"print-pref", {1, 1}},  {"set-pref", {3, -1}},
        {"ads", {1, 1}},           {"network", {1, 1}},      {"screenshot", {1, 1}},  {"quit", {0, 0}},
    };
    return v;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool ParseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out) && out >= 0 && out <= 1e7;
}

bool ParseFloat(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Splits off words; `rest` receives the remainder after `keepRestAfter` words, as written.
std::vector<std::string> Words(std::string_view s, size_t keepRestAfter, std::string& rest) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size()) break;
        if (out.size() == keepRestAfter) {
            rest = std::string(s.substr(i));
            while (!rest.empty() && IsSpace(rest.back())) rest.pop_back();
            out.push_back(rest);
            return out;
        }
        size_t j = i;
        while (j < s.size() && !IsSpace(s[j])) ++j;
        out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string CheckStep(Step& st) {
    const std::string& v = st.verb;
    auto& a = st.args;
    if (v == "wait") {
        if (!ParseSeconds(a[0], st.number)) return "wait needs a number of seconds, got '" + a[0] + "'";
    } else if (v == "wait-for") {
        st.number = 30;
        if (a.size() == 2 && !ParseSeconds(a[1], st.number)) return "wait-for limit must be seconds, got '" + a[1] + "'";
    } else if (v == "slide") {
        if (!ParseFloat(a[1], st.number)) return "slide needs a number, got '" + a[1] + "'";
    } else if (v == "key") {
        if (a[1] != "down" && a[1] != "up") return "key needs down or up, got '" + a[1] + "'";
    } else if (v == "autopilot") {
        if (a[0] != "on" && a[0] != "off") return "autopilot needs on or off, got '" + a[0] + "'";
    } else if (v == "ads") {
        if (a[0] != "fill" && a[0] != "nofill" && a[0] != "failshow")
            return "ads needs fill, nofill or failshow, got '" + a[0] + "'";
    } else if (v == "network") {
        if (a[0] != "up" && a[0] != "down") return "network needs up or down, got '" + a[0] + "'";
    } else if (v == "set-pref") {
        if (a[1] != "int" && a[1] != "string") return "set-pref needs int or string, got '" + a[1] + "'";
        if (a[1] == "int") {
            char* end = nullptr;
            errno = 0;
            const long long x = std::strtoll(a[2].c_str(), &end, 10);
            if (a[2].empty() || *end != '\0' || errno != 0 || x < INT32_MIN || x > INT32_MAX)
                return "set-pref int needs a 32-bit integer, got '" + a[2] + "'";
        }
    }
    return "";
}

}  // namespace

bool RunsFrames(const Step& s) { return s.verb == "wait" || s.verb == "wait-for"; }

ParseResult ParseScript(std::string_view src) {
    ParseResult r;
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= src.size()) {
        size_t nl = src.find('\n', pos);
        if (nl == std::string_view::npos) nl = src.size();
        std::string_view line = src.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
        while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
        if (line.empty()) {
            if (nl == src.size()) break;
            continue;
        }
        auto fail = [&](std::string why) {
            r.errorLine = lineNo;
            r.error = std::move(why);
            r.steps.clear();
            return r;
        };
        if (line.find('\0') != std::string_view::npos) return fail("a NUL byte in the line");
        Step st;
        st.line = lineNo;
        st.text = std::string(line);
        std::string ignored;
        const auto head = Words(line, 1, ignored);
        st.verb = head[0];
        auto it = Verbs().find(st.verb);
        if (it == Verbs().end()) return fail("unknown step '" + st.verb + "'");
        const Shape shape = it->second;
        std::string_view argsText = head.size() > 1 ? std::string_view(line).substr(line.size() - head[1].size()) : "";
        if (shape.maxArgs < 0) {
            st.args = Words(argsText, static_cast<size_t>(shape.minArgs - 1), st.rest);
        } else {
            st.args = Words(argsText, 1u << 30, ignored);
        }
        const int n = static_cast<int>(st.args.size());
        if (n < shape.minArgs || (shape.maxArgs >= 0 && n > shape.maxArgs)) {
            return fail(st.verb + " takes " +
                        (shape.maxArgs < 0 ? "at least " + std::to_string(shape.minArgs)
                         : shape.minArgs == shape.maxArgs
                             ? std::to_string(shape.minArgs)
                             : std::to_string(shape.minArgs) + " to " + std::to_string(shape.maxArgs)) +
                        " argument" + (shape.minArgs == 1 && shape.maxArgs == 1 ? "" : "s") + ", got " +
                        std::to_string(n));
        }
        if (std::string why = CheckStep(st); !why.empty()) return fail(why);
        r.steps.push_back(std::move(st));
        if (nl == src.size()) break;
    }
    return r;
}

}  // namespace rb::app
