/*
 * Start fills an empty camera reference before anything turns, and lookOnlyOnAwake then decides
 * whether Start or every Update calls LookCam.
 */
#include "game/play/view/look_at_camera.h"

namespace rb::game {

void LookAtCamera::Start() {
    if (!lookAtCamera) lookAtCamera = Camera::main();
    if (lookOnlyOnAwake) LookCam();
}

void LookAtCamera::Update() {
    if (!lookOnlyOnAwake) LookCam();
}

void LookAtCamera::LookCam() {
    Camera* cam = lookAtCamera.get();
    if (!cam) return;
    transform().LookAt(cam->transform().position(), glm::vec3(0, 1, 0));
}

}  // namespace rb::game
