#pragma once
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"

namespace rb::game {

// A billboard: turns its object so that +Z points at a camera, world up kept, once at scene start or
// every frame.
class LookAtCamera : public Behaviour {
public:
    Ref<Camera> lookAtCamera;  // empty at scene start: the scene's main camera
    bool lookOnlyOnAwake = false;

    void Start() override;
    void Update() override;
    // Does nothing while there is no camera to face.
    void LookCam();
};

}  // namespace rb::game
