/*
 * Builds textures from pictures, coverage bytes and floats, and keeps their CPU copy in upload
 * order, bottom row first. The picture paths meet in SetBitmap, which flips the rows and sizes the
 * buffer. Replacing the picture or changing a sampling setting raises the version, while the id
 * stays fixed for the object's life. Render textures get no CPU pixels here; pooled ones come from
 * the current renderer and go back to it.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/render/renderer.h"

namespace rb {

namespace {
// Atomic, so textures made on different threads still get different ids.
std::atomic<uint64_t> g_nextTextureId{1};


// Picture files list the top row first; textures keep the bottom row first like GL.
std::vector<uint8_t> FlipRows(const Bitmap& img) {
    std::vector<uint8_t> out(img.rgba.size());
    const size_t row = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::memcpy(out.data() + static_cast<size_t>(img.height - 1 - y) * row, img.rgba.data() + static_cast<size_t>(y) * row, row);
    return out;
}
}  // namespace

size_t BytesPerTexel(TextureFormat f) {
    switch (f) {
        case TextureFormat::RGBA8: return 4;
        case TextureFormat::RGBA16F: return 8;
        case TextureFormat::RGBA32F: return 16;
        case TextureFormat::Coverage8: return 1;
    }
    // Reached only by a value outside the enumerators.
    return 4;
}

// Sizes below 1 become 1, so the size arithmetic below never meets an empty texture.
Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), format_(format), id_(g_nextTextureId++) {}

Texture::~Texture() = default;

std::shared_ptr<Texture> Texture::FromBitmap(const Bitmap& image) {
    auto t = std::make_shared<Texture>(image.width, image.height, TextureFormat::RGBA8);
    t->SetBitmap(image);
    return t;
}

std::shared_ptr<Texture> Texture::FromCoverage(int width, int height, const std::vector<uint8_t>& coverage) {
    auto t = std::make_shared<Texture>(width, height, TextureFormat::Coverage8);
    // Rows are measured with the clamped size, not with the arguments.
    const size_t row = static_cast<size_t>(t->width_), rows = static_cast<size_t>(t->height_);
    t->data_.assign(row * rows, 0);
    for (size_t y = 0; y < rows; ++y) {
        const size_t from = y * row;
        if (from >= coverage.size()) break;
        // Short data may end inside a row: a 4x3 texture given 6 bytes gets 4 in its top row, 2 in
        // the middle one, and keeps zeros in the bottom row.
        const size_t n = std::min(row, coverage.size() - from);
        std::memcpy(t->data_.data() + (rows - 1 - y) * row, coverage.data() + from, n);
    }
    t->mipmaps_ = false;
    return t;
}

std::shared_ptr<Texture> Texture::FromFloats(int width, int height, std::vector<float> rgba) {
    auto t = std::make_shared<Texture>(width, height, TextureFormat::RGBA32F);
    // Missing floats become zeros and extra ones are dropped. The rows are not flipped, so the
    // caller passes the bottom row first.
    rgba.resize(static_cast<size_t>(t->width_) * static_cast<size_t>(t->height_) * 4, 0.0f);
    t->data_.resize(rgba.size() * sizeof(float));
    std::memcpy(t->data_.data(), rgba.data(), t->data_.size());
    return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path, std::string* error) {
    auto img = Bitmap::Load(path, error);
    if (!img) return nullptr;
    auto t = FromBitmap(*img);
    t->name = path;
    return t;
}

std::shared_ptr<Texture> Texture::LoadFromMemory(const uint8_t* data, size_t size, std::string* error) {
    auto img = Bitmap::LoadFromMemory(data, size, error);
    return img ? FromBitmap(*img) : nullptr;
}

const std::shared_ptr<Texture>& Texture::White() {
    // Built by the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::shared_ptr<Texture> t = [] {
        Bitmap img(1, 1);
        img.SetPixel(0, 0, {255, 255, 255, 255});
        auto tex = FromBitmap(img);
        tex->name = "white";
        return tex;
    }();
    return t;
}

const std::shared_ptr<Texture>& Texture::Black() {
    static const std::shared_ptr<Texture> t = [] {
        Bitmap img(1, 1);
        img.SetPixel(0, 0, {0, 0, 0, 255});
        auto tex = FromBitmap(img);
        tex->name = "black";
        return tex;
    }();
    return t;
}

void Texture::SetFilterMode(FilterMode f) {
    // Setting the same value again leaves the version alone, so callers may repeat it every frame.
    if (f != filter_) {
        filter_ = f;
        ++version_;
    }
}

void Texture::SetMipmaps(bool on) {
    if (on != mipmaps_) {
        mipmaps_ = on;
        ++version_;
    }
}

void Texture::SetWrapMode(WrapMode w) {
    if (w != wrap_) {
        wrap_ = w;
        ++version_;
    }
}

void Texture::SetBitmap(const Bitmap& image) {
    width_ = std::max(image.width, 1);
    height_ = std::max(image.height, 1);
    format_ = TextureFormat::RGBA8;
    data_ = FlipRows(image);
    // An empty image still gets one zeroed texel here, matching the size clamped to 1x1.
    data_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * BytesPerTexel(format_), 0);
    ++version_;
}

// Depth is rounded to a supported size: 0 or less gives none, 1 to 16 gives 16, and anything above
// gives 24.
RenderTexture::RenderTexture(int width, int height, int depthBits, TextureFormat format)
    : Texture(width, height, format), depthBits_(depthBits <= 0 ? 0 : depthBits <= 16 ? 16 : 24) {
    wrap_ = WrapMode::Clamp;
}

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, int depthBits, TextureFormat format) {
    return std::make_shared<RenderTexture>(width, height, depthBits, format);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits, TextureFormat format) {
    return Renderer::Current().GetTemporary(width, height, depthBits, format);
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    Renderer::Current().ReleaseTemporary(texture);
}

}  // namespace rb
