#include "game/crosspromo/ad_sprite.h"

#include "engine/render/texture.h"
#include "engine/render/ui_pass.h"

namespace rb {

AdSprite::~AdSprite() {
    // Each display fetches a new picture; the table would otherwise keep every one of them.
    if (texture) UiTextures::Release(texture);
}

std::shared_ptr<const Sprite> MakeAdSprite(const std::shared_ptr<const Picture>& picture) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return nullptr;
    Bitmap pixels;  // both keep the top row first
    pixels.width = picture->width;
    pixels.height = picture->height;
    pixels.rgba = picture->rgba;
    std::shared_ptr<Texture> tex = Texture::FromBitmap(pixels);
    tex->name = "CPAd";
    auto s = std::make_shared<AdSprite>();
    s->name = "CPAd";
    const glm::vec2 size(static_cast<float>(picture->width), static_cast<float>(picture->height));
    s->textureSize = size;
    s->rect = UiRect{0.0f, 0.0f, size.x, size.y};
    s->pivot = glm::vec2(0.5f);
    s->texture = UiTextures::Register(std::move(tex));
    return s;
}

}  // namespace rb
