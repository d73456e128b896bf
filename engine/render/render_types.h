#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rb {

// Colours are linear RGBA floats in 0..1 as the shaders see them (the picture is not gamma-corrected).
using Color = glm::vec4;

namespace Colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color Clear{0, 0, 0, 0};
inline constexpr Color Red{1, 0, 0, 1};
inline constexpr Color Green{0, 1, 0, 1};
inline constexpr Color Blue{0, 0, 1, 1};
inline constexpr Color Grey{0.5f, 0.5f, 0.5f, 1};
}  // namespace Colors

// A colour from 0..255 channels (as picked in a paint program).
inline Color Color32(int r, int g, int b, int a = 255) {
    return Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                 static_cast<float>(a) / 255.0f);
}

// A rectangle in pixels, origin at the bottom-left like the rest of the renderer.
struct IntRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const IntRect&) const = default;
};

// Axis-aligned box as centre and half extents.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    static Bounds FromMinMax(const glm::vec3& lo, const glm::vec3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    // The box around this box after a transform (used for world-space culling).
    Bounds Transformed(const glm::mat4& m) const;
};

// RGBA8 pixels, top row first (the order of picture files).
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}
    glm::u8vec4 Pixel(int x, int y) const;
    void SetPixel(int x, int y, glm::u8vec4 c);

    bool SavePng(const std::string& path, std::string* error = nullptr) const;
    static std::optional<Bitmap> Load(const std::string& path, std::string* error = nullptr);
    static std::optional<Bitmap> LoadFromMemory(const uint8_t* data, size_t size, std::string* error = nullptr);
};

// What a backend keeps for a mesh, texture or shader (buffers, texture names, programs). The engine's
// objects own it so the GPU copy goes with them.
class GpuResource {
public:
    virtual ~GpuResource() = default;
};

}  // namespace rb
