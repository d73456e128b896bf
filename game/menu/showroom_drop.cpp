/*
 * Drops a lifted object frame by frame to the local height it had at wake.
 */
#include "game/menu/showroom_drop.h"

#include <algorithm>

namespace rb::game {

void ShowroomDrop::Awake() { rest_ = transform().localPosition().y; }

void ShowroomDrop::Update() {
    glm::vec3 p = transform().localPosition();
    if (p.y <= rest_) {
        speed_ = 0.0f;
        if (p.y < rest_) transform().SetLocalPosition({p.x, rest_, p.z});
        return;
    }
    // From rest, a 0.1 s frame gives a speed of 0.981 and a drop of 0.0981.
    speed_ += gravity * static_cast<float>(Time::deltaTime());
    p.y = std::max(rest_, p.y - speed_ * static_cast<float>(Time::deltaTime()));
    transform().SetLocalPosition(p);
}

}  // namespace rb::game
