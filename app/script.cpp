/*
 * Turns the text of an automation script into checked steps. ParseScript cuts the source into
 * lines, finds the verb of each in the table that Verbs returns, splits the arguments as that row
 * demands and lets the row's check function validate them and fill in the number. The first
 * malformed line ends the parse with its line number and a reason, so a result holds either steps
 * or an error. Nothing is run here; the table only carries the runner's member functions along.
 */
#include "app/script.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/runner.h"

namespace rb::app {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Accepts a whole word as a finite number from 0 to 1e7. strtod stops at the first character it
// cannot use, so comparing `end` with the end of the string rejects "5s". On failure `out` may
// already hold a partial value.
bool ParseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out) && out >= 0 && out <= 1e7;
}

// Takes the same whole-word form as ParseSeconds but without the range, so negative numbers pass.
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
        // With keepRestAfter 2, "name string  a  b " gives "name", "string" and "a  b": inner
        // spaces stay and trailing ones go. The remainder is both the last word and `rest`; with
        // too few words `rest` is left untouched.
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

std::string NoCheck(Step&) { return ""; }

std::string CheckWait(Step& st) {
    if (!ParseSeconds(st.args[0], st.number)) return "wait needs a number of seconds, got '" + st.args[0] + "'";
    return "";
}

std::string CheckWaitFor(Step& st) {
    // The default goes in first and is overwritten only when a second argument exists.
    st.number = kWaitForDefaultSeconds;
    if (st.args.size() == 2 && !ParseSeconds(st.args[1], st.number))
        return "wait-for limit must be seconds, got '" + st.args[1] + "'";
    return "";
}

std::string CheckSlide(Step& st) {
    if (!ParseFloat(st.args[1], st.number)) return "slide needs a number, got '" + st.args[1] + "'";
    return "";
}

std::string CheckKey(Step& st) {
    if (st.args[1] != "down" && st.args[1] != "up") return "key needs down or up, got '" + st.args[1] + "'";
    return "";
}

std::string CheckAutopilot(Step& st) {
    if (st.args[0] != "on" && st.args[0] != "off") return "autopilot needs on or off, got '" + st.args[0] + "'";
    return "";
}

std::string CheckAds(Step& st) {
    const std::string& a = st.args[0];
    if (a != "fill" && a != "nofill" && a != "failshow") return "ads needs fill, nofill or failshow, got '" + a + "'";
    return "";
}

std::string CheckNetwork(Step& st) {
    if (st.args[0] != "up" && st.args[0] != "down") return "network needs up or down, got '" + st.args[0] + "'";
    return "";
}

std::string CheckSetPref(Step& st) {
    const auto& a = st.args;
    if (a[1] != "int" && a[1] != "string") return "set-pref needs int or string, got '" + a[1] + "'";
    if (a[1] == "int") {
        char* end = nullptr;
        // strtoll reports overflow of its own type through errno and never clears it, so it must
        // be zeroed first. The range test then narrows the value to 32 bits: 2147483647 passes,
        // 2147483648 does not.
        errno = 0;
        const long long x = std::strtoll(a[2].c_str(), &end, 10);
        if (a[2].empty() || *end != '\0' || errno != 0 || x < INT32_MIN || x > INT32_MAX)
            return "set-pref int needs a 32-bit integer, got '" + a[2] + "'";
    }
    return "";
}

}  // namespace

// A negative maxArgs also changes how minArgs is read: the parser splits off minArgs - 1 words and
// keeps the remainder as one last argument. A new verb needs just a row here and a runner method,
// as long as its check indexes no argument beyond what minArgs guarantees.
std::span<const Verb> Verbs() {
    using R = ScriptRunner;
    // name               args   set-up check           run
    static constexpr Verb kVerbs[] = {
        {"wait",            1, 1,  false, CheckWait,      &R::Wait},
        {"wait-for",        1, 2,  false, CheckWaitFor,   &R::WaitFor},
        {"click",           1, 1,  false, NoCheck,        &R::Click},
        {"press",           1, 1,  false, NoCheck,        &R::Press},
        {"release",         1, 1,  false, NoCheck,        &R::Release},
        {"slide",           2, 2,  false, CheckSlide,     &R::Slide},
        {"key",             2, 2,  false, CheckKey,       &R::Key},
        {"autopilot",       1, 1,  false, CheckAutopilot, &R::Extra},
        {"expect-active",   1, 1,  false, NoCheck,        &R::ExpectActive},
        {"expect-inactive", 1, 1,  false, NoCheck,        &R::ExpectInactive},
        {"expect-text",     2, -1, false, NoCheck,        &R::ExpectText},
        {"expect-pref",     2, -1, true,  NoCheck,        &R::ExpectPref},
        {"expect-scene",    1, 1,  false, NoCheck,        &R::ExpectScene},
        {"print-text",      1, 1,  false, NoCheck,        &R::PrintText},
        {"print-pref",      1, 1,  true,  NoCheck,        &R::PrintPref},
        {"set-pref",        3, -1, true,  CheckSetPref,   &R::SetPref},
        {"ads",             1, 1,  true,  CheckAds,       &R::Extra},
        {"network",         1, 1,  true,  CheckNetwork,   &R::Extra},
        {"screenshot",      1, 1,  false, NoCheck,        &R::Extra},
        {"check-layout",    0, 0,  false, NoCheck,        &R::Extra},
        {"quit",            0, 0,  false, NoCheck,        &R::Quit},
    };
    return kVerbs;
}

// The returned pointer stays valid for the whole run, because the table is static.
const Verb* FindVerb(std::string_view name) {
    for (const Verb& v : Verbs())
        if (v.name == name) return &v;
    return nullptr;
}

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
        // The comment is cut before anything else is read, so no argument can contain a '#', not
        // even text that runs to the end of the line.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
        while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
        if (line.empty()) {
            if (nl == src.size()) break;
            continue;
        }
        auto fail = [&](std::string why) {
            // Steps parsed so far are dropped, so a caller cannot run the first half of a broken
            // script.
            r.errorLine = lineNo;
            r.error = std::move(why);
            r.steps.clear();
            return r;
        };
        // CheckSetPref takes a NUL for the end of its number, so "12", a NUL and more text would
        // otherwise pass as 12.
        if (line.find('\0') != std::string_view::npos) return fail("a NUL byte in the line");
        Step st;
        st.line = lineNo;
        st.text = std::string(line);
        std::string ignored;
        const auto head = Words(line, 1, ignored);
        st.verb = head[0];
        const Verb* verb = FindVerb(st.verb);
        if (!verb) return fail("unknown step '" + st.verb + "'");
        // head[1] is the trimmed tail of the line, so its length alone locates it: "click Play"
        // has 10 characters and a tail of 4, which puts the arguments at offset 6.
        std::string_view argsText = head.size() > 1 ? std::string_view(line).substr(line.size() - head[1].size()) : "";
        if (verb->maxArgs < 0) {
            st.args = Words(argsText, static_cast<size_t>(verb->minArgs - 1), st.rest);
        } else {
            st.args = Words(argsText, 1u << 30, ignored);
        }
        const int n = static_cast<int>(st.args.size());
        // In the open-ended form the remainder counts as one argument, so `n` can fall short but
        // never exceed minArgs.
        if (n < verb->minArgs || (verb->maxArgs >= 0 && n > verb->maxArgs)) {
            return fail(st.verb + " takes " +
                        (verb->maxArgs < 0 ? "at least " + std::to_string(verb->minArgs)
                         : verb->minArgs == verb->maxArgs
                             ? std::to_string(verb->minArgs)
                             : std::to_string(verb->minArgs) + " to " + std::to_string(verb->maxArgs)) +
                        " argument" + (verb->minArgs == 1 && verb->maxArgs == 1 ? "" : "s") + ", got " +
                        std::to_string(n));
        }
        // Must follow the count test, since the checks index `args` without looking at its size.
        if (std::string why = verb->check(st); !why.empty()) return fail(why);
        r.steps.push_back(std::move(st));
        if (nl == src.size()) break;
    }
    return r;
}

}  // namespace rb::app
