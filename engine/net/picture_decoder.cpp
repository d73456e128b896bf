#include "engine/net/picture_decoder.h"

#include <stb_image.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace rb {

namespace {
uint32_t Be32(std::string_view b, size_t at) {
    const auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
    return u(at) << 24 | u(at + 1) << 16 | u(at + 2) << 8 | u(at + 3);
}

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
        const uint32_t len = Be32(b, at);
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

// What a PNG's pixel data inflates to when it holds exactly what its header describes: one filter
// byte per row and the row's bits, per pass of the interlacing when there is one. 0 for a header
// no decoder accepts.
uint64_t PngRawSize(uint32_t width, uint32_t height, int depth, int colorType, int interlace) {
    int channels = 0;
    switch (colorType) {
        case 0: channels = 1; break;  // grey
        case 2: channels = 3; break;  // RGB
        case 3: channels = 1; break;  // palette index
        case 4: channels = 2; break;  // grey and alpha
        case 6: channels = 4; break;  // RGBA
        default: return 0;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0;
    const uint64_t bitsPerPixel = static_cast<uint64_t>(channels) * static_cast<uint64_t>(depth);
    const auto rows = [&](uint64_t w, uint64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8); };
    if (interlace == 0) return rows(width, height);
    // Adam7: each pass takes every xStep-th pixel from xStart and every yStep-th row from yStart.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : kPasses) {
        const auto count = [](uint64_t n, int start, int step) { return n > static_cast<uint64_t>(start) ? (n - start + step - 1) / step : 0; };
        total += rows(count(width, p[0], p[2]), count(height, p[1], p[3]));
    }
    return total;
}

// The header caps the pixels, not the data: a few megabytes of compressed zeros can inflate to
// gigabytes, which the decoder below would grow a buffer for. So the pixel data is inflated once
// here, into a small scratch buffer that is thrown away, counting bytes; a picture whose data holds
// more than its header needs is refused as soon as the count passes that, in bounded memory and time.
// The chunk layout up to the end chunk was checked already (PngChunksFit).
bool PngDataFitsItsHeader(std::string_view b, std::string& error) {
    const uint32_t width = Be32(b, 16), height = Be32(b, 20);
    const int depth = static_cast<unsigned char>(b[24]), colorType = static_cast<unsigned char>(b[25]);
    const uint64_t needed = PngRawSize(width, height, depth, colorType, static_cast<unsigned char>(b[28]));
    if (needed == 0) {
        error = "unreadable picture";
        return false;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "out of memory";
        return false;
    }
    unsigned char scratch[16384];
    uint64_t inflated = 0;
    int rc = Z_OK;
    for (size_t at = 8; at + 12 <= b.size() && rc == Z_OK;) {
        const uint32_t len = Be32(b, at);
        const std::string_view type = b.substr(at + 4, 4);
        // What follows the end chunk was never checked, and no decoder reads it.
        if (type == "IEND" || len > b.size() - at - 12) break;
        if (type == "IDAT") {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data() + at + 8));
            z.avail_in = len;
            while (z.avail_in > 0 && rc == Z_OK) {
                z.next_out = scratch;
                z.avail_out = sizeof scratch;
                rc = inflate(&z, Z_NO_FLUSH);
                inflated += sizeof scratch - z.avail_out;
                if (inflated > needed) break;
                if (rc == Z_BUF_ERROR && z.avail_out != 0) rc = Z_OK;  // the next chunk holds the rest
            }
        }
        if (inflated > needed) break;
        at += 12 + static_cast<size_t>(len);
    }
    inflateEnd(&z);
    if (inflated > needed) {
        error = "picture data larger than its size (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    if (rc != Z_OK && rc != Z_STREAM_END) {
        error = "damaged picture";
        return false;
    }
    return true;
}

}  // namespace

static bool DecodeInto(std::string_view bytes, const PictureLimits& limits, Picture& out, std::string& error) {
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
    if (!PngDataFitsItsHeader(bytes, error)) return false;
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

bool DecodePicture(std::string_view bytes, const PictureLimits& limits, Picture& out, std::string* error) {
    std::string why;
    if (DecodeInto(bytes, limits, out, why)) return true;
    if (error) *error = why;
    return false;
}

}  // namespace rb
