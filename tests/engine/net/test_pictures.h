#pragma once
// Pictures made in memory for download tests.
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rb::testing {

inline void AppendToString(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// A w×h PNG whose pixel (x, y) is (x, y, 7, 255).
inline std::string MakePng(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    std::string out;
    stbi_write_png_to_func(&AppendToString, &out, w, h, 4, px.data(), w * 4);
    return out;
}

inline std::string MakeJpeg(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 128);
    std::string out;
    stbi_write_jpg_to_func(&AppendToString, &out, w, h, 3, px.data(), 90);
    return out;
}

// Only the signature and the header chunk of a PNG: a few dozen bytes that claim a w×h picture.
inline std::string PngHeaderClaiming(uint32_t w, uint32_t h) {
    auto be32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
    };
    std::string s("\x89PNG\r\n\x1a\n", 8);
    be32(s, 13);
    s += "IHDR";
    be32(s, w);
    be32(s, h);
    s += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, deflate, no filter, no interlace
    be32(s, 0);                                   // CRC (stb_image does not check it)
    return s;
}

inline const std::string& TinyGif() {
    // A valid 1x1 GIF: a format the downloads do not accept.
    static const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
        "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
        43);
    return gif;
}

}  // namespace rb::testing
