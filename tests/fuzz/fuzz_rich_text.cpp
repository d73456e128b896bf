// The rich-text parser behind every label: any text gives runs, never a crash; the runs are the text
// the player reads, in styles the renderer can draw.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ui/rich_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool InUnitRange(const glm::vec4& c) {
    for (int i = 0; i < 4; ++i)
        if (!(c[i] >= 0.0f && c[i] <= 1.0f)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the base alpha, so colours with their own alpha get multiplied too.
    const float alpha = size ? static_cast<float>(data[0]) / 255.0f : 1.0f;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const glm::vec4 base(0.25f, 0.5f, 0.75f, alpha);

    const auto runs = rb::ParseRichText(text, base);
    std::string joined;
    for (size_t i = 0; i < runs.size(); ++i) {
        const rb::TextRun& r = runs[i];
        FUZZ_CHECK(!r.text.empty());
        FUZZ_CHECK(InUnitRange(r.color));
        FUZZ_CHECK(r.color.a <= alpha + 1e-6f);
        FUZZ_CHECK(r.size >= 0 && r.size <= 1000);
        if (i > 0) FUZZ_CHECK(!runs[i - 1].SameStyle(r));  // neighbours in one style are one run
        joined += r.text;
    }
    FUZZ_CHECK(joined.size() <= text.size());
    FUZZ_CHECK(joined == rb::StripRichText(text));
    if (text.find('<') == std::string_view::npos) FUZZ_CHECK(joined == text);
    // Plain text stays plain: what the player reads has no tag left that would be drawn.
    if (joined.find('<') == std::string::npos) {
        const auto again = rb::ParseRichText(joined, base);
        FUZZ_CHECK(again.size() <= 1);
    }

    if (const auto c = rb::ParseColor(text)) FUZZ_CHECK(InUnitRange(*c));
    return 0;
}
