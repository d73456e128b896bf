#pragma once
#include "engine/core/engine.h"
#include "engine/ui/graphic.h"

namespace rb::app {

// Tells the player once, plainly, when progress stops being saved (a read-only or full data folder):
// "progress cannot be saved: <why>" for a few seconds over whatever screen is up. It only informs:
// the pointer passes through, and the game plays on with its values kept for the session.
class SaveProblemNotice : public Behaviour {
public:
    static constexpr const char* kPrefix = "progress cannot be saved: ";
    static constexpr double kSeconds = 6.0;  // real time

    // The notice (hidden) on a canvas of its own in the engine's survivors' scene, above the game's
    // canvases and below the stand-in SDKs' overlays.
    static SaveProblemNotice* Create(Engine& engine);

    Ref<GameObject> Notice;  // "SaveProblemNotice"
    Ref<Text> Message;       // "SaveProblemText"

    // Looks at the store in use every frame until the notice was shown.
    void Update() override;

private:
    Routine ShowC(std::string problem);
    bool shown_ = false;
};

}  // namespace rb::app
