#pragma once
#include <memory>

#include "engine/net/web_request.h"
#include "engine/ui/graphic.h"

namespace rb {

// A sprite over a whole downloaded picture (from (0, 0) to its size), pivot in the centre. Its
// texture is registered with the UI's texture table for as long as the sprite lives.
struct AdSprite : Sprite {
    AdSprite() = default;
    AdSprite(const AdSprite&) = delete;
    AdSprite& operator=(const AdSprite&) = delete;
    ~AdSprite();
};

// Null for a null picture.
std::shared_ptr<const Sprite> MakeAdSprite(const std::shared_ptr<const Picture>& picture);

}  // namespace rb
