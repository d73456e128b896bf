#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rb {

std::string InputSystem::Normalise(std::string_view key) {
    std::string out(key);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void InputSystem::SetKey(std::string_view keyIn, bool down) {
    const std::string key = Normalise(keyIn);
    const bool was = held_.count(key) > 0;
    if (down == was) return;
    if (down) {
        held_.insert(key);
        pendingDown_.insert(key);
    } else {
        held_.erase(key);
        pendingUp_.insert(key);
    }
}

bool InputSystem::GetKey(std::string_view key) const { return held_.count(Normalise(key)) > 0; }
bool InputSystem::GetKeyDown(std::string_view key) const { return down_.count(Normalise(key)) > 0; }
bool InputSystem::GetKeyUp(std::string_view key) const { return up_.count(Normalise(key)) > 0; }

void InputSystem::SetGamepadAxis(std::string_view axis, float v) {
    v = std::clamp(v, -1.0f, 1.0f);
    // Rescale past the deadzone so a stick still reaches the full range.
    const float a = std::abs(v);
    pad_[Normalise(axis)] = a < kDeadzone ? 0.0f : std::copysign((a - kDeadzone) / (1.0f - kDeadzone), v);
}

float InputSystem::GetGamepadAxis(std::string_view axis) const {
    auto it = pad_.find(Normalise(axis));
    return it == pad_.end() ? 0.0f : it->second;
}

float InputSystem::GetAxis(std::string_view axisIn) const {
    const std::string axis = Normalise(axisIn);
    auto held = [this](const char* k) { return held_.count(k) > 0 ? 1.0f : 0.0f; };
    auto pad = [this](const char* k) {
        auto it = pad_.find(k);
        return it == pad_.end() ? 0.0f : it->second;
    };
    float v = 0.0f;
    if (axis == "horizontal") v = held("d") + held("right") - held("a") - held("left") + pad("leftx");
    else if (axis == "vertical") v = held("w") + held("up") - held("s") - held("down") - pad("lefty");
    return std::clamp(v, -1.0f, 1.0f);
}

void InputSystem::OnFrameBegin() {
    down_ = std::move(pendingDown_);
    up_ = std::move(pendingUp_);
    pendingDown_.clear();
    pendingUp_.clear();
}

}  // namespace rb
