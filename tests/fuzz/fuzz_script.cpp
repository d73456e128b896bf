// The automation script parser: any bytes give steps or one error, never a crash, every step fits
// its verb's row of the table the runner reads, and reads back the same when its own text is parsed
// again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/script.h"
#include "tests/fuzz/fuzz_check.h"

using rb::app::ParseScript;
using rb::app::Step;

namespace {

bool SameStep(const Step& a, const Step& b) {
    return a.verb == b.verb && a.args == b.args && a.rest == b.rest && a.text == b.text &&
           (a.number == b.number || (a.number != a.number && b.number != b.number));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view src(reinterpret_cast<const char*>(data), size);
    const rb::app::ParseResult r = ParseScript(src);
    if (r.errorLine != 0) {
        FUZZ_CHECK(r.steps.empty());
        FUZZ_CHECK(!r.error.empty());
        FUZZ_CHECK(r.errorLine >= 1);
        return 0;
    }
    FUZZ_CHECK(r.error.empty());
    int lastLine = 0;
    for (const Step& s : r.steps) {
        FUZZ_CHECK(s.line > lastLine);
        lastLine = s.line;
        FUZZ_CHECK(!s.verb.empty());
        FUZZ_CHECK(!s.text.empty());
        FUZZ_CHECK(s.text.find('\n') == std::string::npos);
        FUZZ_CHECK(s.text.find('#') == std::string::npos);  // comments are gone
        FUZZ_CHECK(s.text.rfind(s.verb, 0) == 0);
        for (const auto& a : s.args) FUZZ_CHECK(!a.empty());
        const rb::app::Verb* verb = rb::app::FindVerb(s.verb);
        FUZZ_CHECK(verb != nullptr && verb->check != nullptr && verb->run != nullptr);
        const int n = static_cast<int>(s.args.size());
        FUZZ_CHECK(n >= verb->minArgs && (verb->maxArgs < 0 || n <= verb->maxArgs));
        if (verb->maxArgs < 0) FUZZ_CHECK(s.rest == s.args.back());
        else FUZZ_CHECK(s.rest.empty());
        // The echoed text of a step is a script of that one step.
        const rb::app::ParseResult again = ParseScript(s.text);
        FUZZ_CHECK(again.errorLine == 0);
        FUZZ_CHECK(again.steps.size() == 1);
        FUZZ_CHECK(SameStep(again.steps[0], s));
    }
    return 0;
}
