#pragma once
#include <string>
#include <string_view>

#include "engine/net/web_request.h"

namespace rb {

// Decodes a PNG held in memory. Other formats (JPEG included), broken data and pictures whose header
// breaks the limits are refused: false, with the reason in *error when it is given. Safe to call from
// any thread.
bool DecodePicture(std::string_view bytes, const PictureLimits& limits, Picture& out, std::string* error = nullptr);

}  // namespace rb
