#pragma once
#include <string>
#include <string_view>

#include "engine/net/web_request.h"

namespace rb {

// Decodes a PNG or JPEG held in memory. Other formats, broken data and pictures whose header breaks
// the limits are refused with the reason in `error`. Safe to call from any thread.
bool DecodePicture(std::string_view bytes, const PictureLimits& limits, Picture& out, std::string& error);

}  // namespace rb
