#pragma once
// Pictures made in memory for download tests.
#include <stb_image_write.h>
#include <zlib.h>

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

inline void AppendBe32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

inline void AppendChunk(std::string& png, const char* type, const std::string& data) {
    AppendBe32(png, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    AppendBe32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A PNG with the given header and `zdata` as its pixel data (a zlib stream), in IDAT chunks of at
// most 1 MiB; a palette of 256 greys for colour type 3.
inline std::string PngWithData(uint32_t w, uint32_t h, int depth, int colorType, int interlace, const std::string& zdata) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    AppendBe32(ihdr, w);
    AppendBe32(ihdr, h);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colorType);
    ihdr += std::string(2, '\0');  // deflate, adaptive filters
    ihdr += static_cast<char>(interlace);
    AppendChunk(png, "IHDR", ihdr);
    if (colorType == 3) {
        std::string plte;
        for (int i = 0; i < 256; ++i) plte += std::string(3, static_cast<char>(i));
        AppendChunk(png, "PLTE", plte);
    }
    for (size_t at = 0; at < zdata.size(); at += size_t{1} << 20) AppendChunk(png, "IDAT", zdata.substr(at, size_t{1} << 20));
    AppendChunk(png, "IEND", "");
    return png;
}

inline std::string Deflate(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// A zlib stream of `mebibytes` MiB of zeros, about a thousand times smaller than what it inflates
// to: one compressed MiB, made self-contained by a full flush, repeated, then the stream's end.
inline std::string ZerosStream(uint32_t mebibytes) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);  // raw: header and check added here
    const std::string zeros(size_t{1} << 20, '\0');
    std::string chunk(deflateBound(&z, static_cast<uLong>(zeros.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    deflate(&z, Z_FULL_FLUSH);
    chunk.resize(chunk.size() - z.avail_out);
    std::string tail(64, '\0');
    z.next_out = reinterpret_cast<Bytef*>(tail.data());
    z.avail_out = static_cast<uInt>(tail.size());
    deflate(&z, Z_FINISH);
    tail.resize(tail.size() - z.avail_out);
    deflateEnd(&z);
    std::string out("\x78\xda", 2);
    out.reserve(2 + chunk.size() * mebibytes + tail.size() + 4);
    for (uint32_t i = 0; i < mebibytes; ++i) out += chunk;
    out += tail;
    // Adler-32 of n zeros: its low half stays 1, its high half counts the bytes.
    const uint64_t n = uint64_t{mebibytes} << 20;
    AppendBe32(out, static_cast<uint32_t>((n % 65521) << 16 | 1));
    return out;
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
