/*
 * Reads, edits and saves pictures held as rows of four bytes per pixel, red, green, blue, alpha,
 * with no padding. Both loaders have stb_image decode to that layout and hand the result to
 * FromStb, which turns it into a Bitmap or an error message. Failures come back as false or
 * nullopt, with the reason in *error when the caller passed one.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/render/render_types.h"

namespace rb {

glm::u8vec4 Bitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    // Widened to size_t before multiplying, so a large picture cannot overflow int. With width 4,
    // pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Bitmap::SetPixel(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    rgba[i] = c.r;
    rgba[i + 1] = c.g;
    rgba[i + 2] = c.b;
    rgba[i + 3] = c.a;
}

bool Bitmap::SavePng(const std::string& path, std::string* error) const {
    // The writer reads width * height * 4 bytes through a bare pointer, so the buffer must match
    // the dimensions exactly.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "the picture is empty";
        return false;
    }
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    // ec is not checked here; if the folder cannot be made, the write below fails and reports it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Written next to the target and renamed, so a reader never sees half a file.
    const std::string tmp = path + ".part";
    if (!stbi_write_png(tmp.c_str(), width, height, 4, rgba.data(), width * 4)) {
        if (error) *error = "cannot write " + path;
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        if (error) *error = "cannot write " + path + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

// Takes ownership of px and frees it with stb's own function after copying; null px means decoding
// failed.
static std::optional<Bitmap> FromStb(unsigned char* px, int w, int h, std::string* error, const std::string& what) {
    if (!px) {
        if (error) *error = "cannot read picture " + what + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        return std::nullopt;
    }
    Bitmap img(w, h);
    std::memcpy(img.rgba.data(), px, img.rgba.size());
    stbi_image_free(px);
    return img;
}

std::optional<Bitmap> Bitmap::Load(const std::string& path, std::string* error) {
    int w = 0, h = 0, n = 0;
    // The final 4 forces RGBA output whatever the file holds; n receives the file's own channel
    // count.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    return FromStb(px, w, h, error, path);
}

std::optional<Bitmap> Bitmap::LoadFromMemory(const uint8_t* data, size_t size, std::string* error) {
    // stb takes the length as an int, so larger sizes are refused before the cast below.
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        if (error) *error = "cannot read picture: no data";
        return std::nullopt;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    return FromStb(px, w, h, error, "from memory");
}

}  // namespace rb
