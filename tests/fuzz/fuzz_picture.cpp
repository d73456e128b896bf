// The picture decoder that every downloaded picture goes through: any bytes give a picture within
// the limits or a reason, never a crash, and never more memory than the limits allow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/net/picture_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void Decode(std::string_view bytes, const rb::PictureLimits& limits) {
    rb::Picture pic;
    std::string why;
    if (rb::DecodePicture(bytes, limits, pic, &why)) {
        FUZZ_CHECK(pic.width > 0 && pic.height > 0);
        FUZZ_CHECK(pic.width <= limits.maxSide && pic.height <= limits.maxSide);
        FUZZ_CHECK(int64_t{pic.width} * pic.height <= limits.maxPixels);
        FUZZ_CHECK(pic.rgba.size() == static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * 4);
    } else {
        FUZZ_CHECK(!why.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Tight limits, so that small inputs reach the checks against the header too; for half the inputs
    // (by their last byte) also the game's own limits, which let a few bytes decode to megapixels.
    if (size > 0 && data[size - 1] % 2 == 0) Decode(bytes, rb::PictureLimits{});
    rb::PictureLimits tight;
    tight.maxSide = 64;
    tight.maxPixels = 1024;
    Decode(bytes, tight);
    return 0;
}
