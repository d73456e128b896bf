#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_types.h"

namespace rb {

enum class TextureFormat {
    RGBA8,    // 8-bit channels, for pictures and the screen
    RGBA16F,  // half floats
    RGBA32F,  // full floats, for data maps (the ground's splat map)
    // One 8-bit channel sampled as white with that alpha: a font atlas's coverage in a quarter of
    // the memory of RGBA8 (the overlay draws text and pictures with one shader).
    Coverage8,
};
// Bytes of one texel as uploaded.
size_t BytesPerTexel(TextureFormat f);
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
    // Coverage rows, top row first like a picture file; shorter data is padded with zeros.
    static std::shared_ptr<Texture> FromCoverage(int width, int height, const std::vector<uint8_t>& coverage);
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
    // Pictures get smaller copies for drawing far away (a third more memory); a picture only ever
    // drawn at its own size (a font atlas) needs none.
    bool mipmaps() const { return mipmaps_; }
    void SetMipmaps(bool on);
    virtual bool isRenderTexture() const { return false; }

    // Bytes as uploaded: RGBA8 bytes, one byte a texel for Coverage8, or the floats' bytes for float
    // formats; bottom row first.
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
    bool mipmaps_ = true;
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

    // A blit into this texture can treat it as a window onto a larger picture: it then draws as
    // into a target of `size` texels (its scissor counted in those texels too), of which this
    // texture holds the part from `origin` on: a small scratch texture that stands in for a region
    // of a large map, texel for texel. By default the window is the texture itself.
    void SetBlitWindow(glm::ivec2 origin, glm::ivec2 size) {
        blitOrigin_ = origin;
        blitSize_ = glm::max(size, glm::ivec2(1));
    }
    glm::ivec2 blitOrigin() const { return blitOrigin_; }
    glm::ivec2 blitSize() const { return blitSize_.x > 0 ? blitSize_ : glm::ivec2(width_, height_); }

private:
    int depthBits_;
    glm::ivec2 blitOrigin_{0};
    glm::ivec2 blitSize_{0};
};

}  // namespace rb
