#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_types.h"

namespace rb {

enum class TextureFormat {
    RGBA8,    // 8-bit channels, for pictures and the screen
    RGBA16F,  // half floats
    RGBA32F,  // full floats, for data maps (the ground's splat map)
};
enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

// A picture the shaders sample. Pixel data stays on the CPU side as well, so headless runs can read
// what was set; render textures keep theirs on the GPU only.
class Texture {
public:
    Texture(int width, int height, TextureFormat format);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static std::shared_ptr<Texture> FromBitmap(const Bitmap& image);
    static std::shared_ptr<Texture> FromFloats(int width, int height, std::vector<float> rgba);
    // A picture file (PNG, JPEG, …); null with a message when it cannot be read.
    static std::shared_ptr<Texture> Load(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<Texture> LoadFromMemory(const uint8_t* data, size_t size, std::string* error = nullptr);
    // Shared 1x1 textures that stand in for unset texture properties.
    static const std::shared_ptr<Texture>& White();
    static const std::shared_ptr<Texture>& Black();

    std::string name;
    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode f);
    WrapMode wrapMode() const { return wrap_; }
    void SetWrapMode(WrapMode w);
    virtual bool isRenderTexture() const { return false; }

    // Bytes as uploaded: RGBA8 bytes, or the floats' bytes for float formats; bottom row first.
    const std::vector<uint8_t>& data() const { return data_; }
    void SetBitmap(const Bitmap& image);

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }  // bumps with data or sampling changes
    mutable std::unique_ptr<GpuResource> gpu;

protected:
    int width_, height_;
    TextureFormat format_;
    FilterMode filter_ = FilterMode::Bilinear;
    WrapMode wrap_ = WrapMode::Repeat;
    std::vector<uint8_t> data_;
    uint64_t id_;
    uint64_t version_ = 1;
};

// A texture the renderer draws into: a camera's target or the destination of a blit. Contents start
// cleared to zero and live on the GPU (headless runs keep none).
class RenderTexture : public Texture {
public:
    // depthBits: 0 (none), 16 or 24.
    RenderTexture(int width, int height, int depthBits, TextureFormat format);
    static std::shared_ptr<RenderTexture> Create(int width, int height, int depthBits = 24,
                                                 TextureFormat format = TextureFormat::RGBA8);

    // The engine's pool: a texture of that kind that nobody holds, or a new one. Give it back with
    // ReleaseTemporary; textures unused for a few frames are freed.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 0,
                                                       TextureFormat format = TextureFormat::RGBA8);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);

    int depthBits() const { return depthBits_; }
    bool isRenderTexture() const override { return true; }

private:
    int depthBits_;
};

}  // namespace rb
