/*
 * Translates SDL events into key, axis and pointer state for the engine. HandleEvent feeds keys,
 * mouse buttons and pads to the InputSystem, and sends mouse and finger positions to the pointer
 * sink as drawable pixels counted from the bottom. The mouse has pointer id -1 and fingers take
 * small ids from 0 up. Keys and mouse buttons reported down are remembered here, so that losing
 * focus can release them. SetWindowSizes must follow the window, since positions are scaled by its
 * sizes.
 */
#include "engine/input/sdl_input.h"

#include <SDL2/SDL.h>

namespace rb {

namespace {

// The names must match the padButton column of the action table, apart from case. Buttons without
// a name give null, and callers skip them.
const char* ButtonName(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return "A";
        case SDL_CONTROLLER_BUTTON_B: return "B";
        case SDL_CONTROLLER_BUTTON_X: return "X";
        case SDL_CONTROLLER_BUTTON_Y: return "Y";
        case SDL_CONTROLLER_BUTTON_BACK: return "Back";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "Guide";
        case SDL_CONTROLLER_BUTTON_START: return "Start";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "LeftStick";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "RightStick";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LeftShoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RightShoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "DPadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "DPadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "DPadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "DPadRight";
        default: return nullptr;
    }
}

// InputSystem stores these in lower case, which is how GetAxis finds "leftx" and "lefty".
const char* AxisName(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return "LeftX";
        case SDL_CONTROLLER_AXIS_LEFTY: return "LeftY";
        case SDL_CONTROLLER_AXIS_RIGHTX: return "RightX";
        case SDL_CONTROLLER_AXIS_RIGHTY: return "RightY";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "TriggerLeft";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "TriggerRight";
        default: return nullptr;
    }
}

// The engine numbers the right button 1 and the middle one 2, while SDL counts the middle before
// the right.
const char* MouseKey(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return "Mouse0";
        case SDL_BUTTON_RIGHT: return "Mouse1";
        case SDL_BUTTON_MIDDLE: return "Mouse2";
        default: return nullptr;
    }
}

}  // namespace

SdlInput::SdlInput(InputSystem& input) : input_(input) {
    // Controllers are optional: without the subsystem the keyboard and pointer still work.
    initedPads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // Opens the pads already attached; later ones arrive through the device-added event.
    if (initedPads_)
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
}

SdlInput::~SdlInput() {
    // Pads must be closed while the controller subsystem is still running.
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    // SDL counts subsystem starts, so only a successful start is paired with a quit.
    if (initedPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::SetWindowSizes(glm::ivec2 window, glm::ivec2 drawable) {
    // At least 1 in each direction, because MousePixels divides by the window size.
    window_ = glm::max(window, glm::ivec2(1));
    drawable_ = glm::max(drawable, glm::ivec2(1));
}

glm::vec2 SdlInput::MousePixels(int x, int y) const {
    // SDL counts from the top in window units; the engine from the bottom in drawable pixels.
    const glm::vec2 p = glm::vec2(static_cast<float>(x), static_cast<float>(y)) * glm::vec2(drawable_) / glm::vec2(window_);
    // With an 800x600 window and a 1600x1200 drawable, SDL's (100, 50) scales to (200, 100) and
    // comes out as (200, 1100).
    return {p.x, static_cast<float>(drawable_.y) - p.y};
}

void SdlInput::Emit(int id, PointerPhase phase, glm::vec2 pos) {
    // Without a sink the pointer event is dropped.
    if (sink_) sink_({id, phase, pos});
}

// Takes a device index, which can shift as devices come and go, and files the pad under its
// instance id, which stays the same while it is attached.
void SdlInput::OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // Start-up and the added event can both report the same pad. SDL counts opens, so the extra
    // one is closed again and the first stays valid.
    if (pads_.count(id)) {
        SDL_GameControllerClose(pad);
        return;
    }
    pads_[id] = pad;
}

// Takes the instance id, not a device index, and ignores an id that was never opened.
void SdlInput::CloseController(int instanceId) {
    auto it = pads_.find(instanceId);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
    if (!pads_.empty()) return;
    // The last pad went away: nothing may stay held or deflected.
    for (Uint8 b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (const char* n = ButtonName(b)) input_.SetGamepadButton(n, false);
    for (Uint8 a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        if (const char* n = AxisName(a)) input_.SetGamepadAxis(n, 0.0f);
}

// Returns true for input events, even those it ignores, and false for everything else, window
// events included.
bool SdlInput::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is not a new press.
            if (e.key.repeat) return true;
            // Named by the key's meaning in the current layout, not by its position on the
            // keyboard.
            const char* name = SDL_GetKeyName(e.key.keysym.sym);
            if (!name || !*name) return true;
            input_.SetKey(name, e.type == SDL_KEYDOWN);
            // Remembered so that losing focus can release exactly the keys reported as down.
            if (e.type == SDL_KEYDOWN) keysDown_.insert(name);
            else keysDown_.erase(name);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // touches arrive as finger events
            mouse_ = MousePixels(e.motion.x, e.motion.y);
            Emit(-1, PointerPhase::Move, mouse_);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (const char* k = MouseKey(e.button.button)) {
                input_.SetKey(k, down);
                if (down) keysDown_.insert(k);
                else keysDown_.erase(k);
            }
            mouse_ = MousePixels(e.button.x, e.button.y);
            // Only the left button drives the pointer. Comparing with mouseDown_ also drops a
            // release that arrives after a focus loss has already cancelled the press.
            if (e.button.button == SDL_BUTTON_LEFT && down != mouseDown_) {
                mouseDown_ = down;
                Emit(-1, down ? PointerPhase::Down : PointerPhase::Up, mouse_);
            }
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as 0..1 from the top left, so the window size isn't
            // needed: (0.25, 0.25) on 1600x1200 becomes (400, 900).
            const glm::vec2 pos = glm::vec2(e.tfinger.x, 1.0f - e.tfinger.y) * glm::vec2(drawable_);
            const int64_t key = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                input_.SetTouchScreen(true);  // one plugged in after the start
                int id = 0;
                // Finds the lowest id no finger is using, starting over after each clash: with 0
                // and 2 taken, 0 clashes and 1 is chosen. SDL's own finger ids can be arbitrary
                // large numbers.
                for (bool used = true; used;) {
                    used = false;
                    for (auto& [f, p] : fingers_) used = used || p == id;
                    if (used) ++id;
                }
                fingers_[key] = id;
                Emit(id, PointerPhase::Down, pos);
                return true;
            }
            auto it = fingers_.find(key);
            // Movement or release of a finger whose press wasn't seen has no id to report.
            if (it == fingers_.end()) return true;
            // Copied because the erase below invalidates the iterator.
            const int id = it->second;
            if (e.type == SDL_FINGERUP) {
                fingers_.erase(it);
                Emit(id, PointerPhase::Up, pos);
            } else {
                Emit(id, PointerPhase::Move, pos);
            }
            return true;
        }
        // For an added device SDL passes a device index here, but for a removed one the instance
        // id.
        case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: CloseController(e.cdevice.which); return true;
        case SDL_CONTROLLERAXISMOTION:
            // SDL's range is -32768..32767, so full negative lands just below -1 and
            // SetGamepadAxis clamps it.
            if (const char* n = AxisName(e.caxis.axis))
                input_.SetGamepadAxis(n, static_cast<float>(e.caxis.value) / 32767.0f);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char* n = ButtonName(e.cbutton.button))
                input_.SetGamepadButton(n, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_WINDOWEVENT:
            // Losing focus releases everything held, so no key sticks down behind another window.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Each release goes through SetKey and so leaves a normal up edge for the next
                // frame; a key-up arriving later finds the key already released and adds nothing.
                for (const std::string& k : keysDown_) input_.SetKey(k, false);
                keysDown_.clear();
                if (mouseDown_) {
                    mouseDown_ = false;
                    // Cancel instead of Up, at the last known position, lets the receiver tell an
                    // interrupted press from a finished one.
                    Emit(-1, PointerPhase::Cancel, mouse_);
                }
            }
            // Window events are only observed here, so the caller can still act on them.
            return false;
        default: return false;
    }
}

}  // namespace rb
