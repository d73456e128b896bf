#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>

#include <glm/glm.hpp>

#include "engine/input/input.h"

union SDL_Event;
struct _SDL_GameController;

namespace rb {

enum class PointerPhase { Down, Move, Up, Cancel };

// A mouse button or finger as a pointer: id -1 is the mouse (left button), 0.. are fingers.
// Positions are in drawable pixels from the lower-left corner, y up, like the UI and the cameras.
struct PointerInput {
    int id = -1;
    PointerPhase phase = PointerPhase::Move;
    glm::vec2 position{0.0f};
};

// Feeds SDL's keyboard, mouse, touch and game-controller events into the InputSystem and hands
// pointer events to a sink (the UI). Keys keep their SDL names ("W", "Up", "Space", "Escape");
// mouse buttons also count as keys "Mouse0" (left), "Mouse1" (right), "Mouse2" (middle).
// Game controllers are opened as they are plugged in; their sticks and triggers become the axes
// "LeftX", "LeftY", "RightX", "RightY", "TriggerLeft", "TriggerRight" and their buttons
// "A", "B", "X", "Y", "Back", "Start", "Guide", "LeftStick", "RightStick", "LeftShoulder",
// "RightShoulder", "DPadUp", "DPadDown", "DPadLeft", "DPadRight".
class SdlInput {
public:
    explicit SdlInput(InputSystem& input);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    using PointerSink = std::function<void(const PointerInput&)>;
    void SetPointerSink(PointerSink sink) { sink_ = std::move(sink); }
    // Window size in SDL's coordinates and the drawable size in pixels, for HiDPI scaling of mouse
    // positions and for touch positions (SDL gives those as 0..1).
    void SetWindowSizes(glm::ivec2 window, glm::ivec2 drawable);

    // True when the event was input (and was used).
    bool HandleEvent(const SDL_Event& event);

    glm::vec2 mousePosition() const { return mouse_; }  // drawable pixels, lower-left origin
    int connectedControllers() const { return static_cast<int>(pads_.size()); }

private:
    void OpenController(int deviceIndex);
    void CloseController(int instanceId);
    void Emit(int id, PointerPhase phase, glm::vec2 pos);
    glm::vec2 MousePixels(int x, int y) const;

    InputSystem& input_;
    PointerSink sink_;
    glm::ivec2 window_{1280, 720}, drawable_{1280, 720};
    glm::vec2 mouse_{0.0f};
    bool mouseDown_ = false;
    std::map<int, _SDL_GameController*> pads_;  // by joystick instance id
    std::map<int64_t, int> fingers_;            // SDL finger id -> pointer id
    std::set<std::string> keysDown_;            // held keys, released when the window loses focus
    bool initedPads_ = false;
};

}  // namespace rb
