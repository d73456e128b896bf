#include "engine/net/picture_decoder.h"

#include <stb_image.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace rb {

namespace {
bool IsPng(std::string_view b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}

// stb_image 2.27 (Debian 12) trusts a PNG chunk's length more than it should: it grows its buffer to
// the claimed size before reading, so 100 bytes can ask for 2 GiB. Lengths are checked here against
// the bytes at hand before stb sees the file.
bool PngChunksFit(std::string_view b) {
    size_t at = 8;
    bool first = true;
    while (at + 12 <= b.size()) {
        const auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
        const uint32_t len = u(at) << 24 | u(at + 1) << 16 | u(at + 2) << 8 | u(at + 3);
        if (len > b.size() - at - 12) return false;
        const std::string_view type = b.substr(at + 4, 4);
        if (first && (type != "IHDR" || len != 13)) return false;
        first = false;
        if (type == "IEND") return true;
        at += 12 + len;
    }
    // Bytes after the last whole chunk are a cut-off chunk header, whose length stb would read with
    // zeros for the missing bytes: refused too.
    return !first && at == b.size();
}

}  // namespace

bool DecodePicture(std::string_view bytes, const PictureLimits& limits, Picture& out, std::string& error) {
    // Only PNG: fuzzing found several ways for a hostile JPEG to make this stb_image build write or read
    // out of bounds that no check in front of it can rule out, while PNG with its chunk lengths
    // checked below held up. The house-ad pictures are PNG.
    if (!IsPng(bytes)) {
        error = IsJpeg(bytes) ? "JPEG pictures are not accepted" : "not a PNG picture";
        return false;
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "picture file too large";
        return false;
    }
    if (!PngChunksFit(bytes)) {
        error = "damaged picture";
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
