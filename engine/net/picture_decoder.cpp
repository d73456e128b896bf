#include "engine/net/picture_decoder.h"

#include <stb_image.h>

#include <cstring>
#include <limits>

namespace rb {

namespace {
bool IsPng(std::string_view b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}
}  // namespace

bool DecodePicture(std::string_view bytes, const PictureLimits& limits, Picture& out, std::string& error) {
    // stb_image reads many more formats; only the two that pictures on the web come in are accepted,
    // which keeps the decoder's rarely used readers away from downloaded bytes.
    if (!IsPng(bytes) && !IsJpeg(bytes)) {
        error = "not a PNG or JPEG picture";
        return false;
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "picture file too large";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header first: a few bytes can claim a picture of gigabytes.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels) || w <= 0 || h <= 0) {
        error = "unreadable picture";
        return false;
    }
    if (w > limits.maxSide || h > limits.maxSide ||
        static_cast<int64_t>(w) * static_cast<int64_t>(h) > limits.maxPixels) {
        error = "picture too large (" + std::to_string(w) + "x" + std::to_string(h) + ")";
        return false;
    }
    // stbi_failure_reason is shared between threads, so it is not read here.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) {
        error = "unreadable picture";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace rb
