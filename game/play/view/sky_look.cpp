#include "game/play/view/sky_look.h"

#include "engine/render/renderer.h"
#include "game/play/view/ground_textures.h"

namespace rb::game {

void SkyLook::Start() {
    if (!Renderer::Pictured(*this)) return;
    // Cover, repeats across the sky plane, drift a second, soft edges.
    if (day) {
        day->SetTexture("_CloudTex", CloudTexture());
        day->SetVector("_CloudParams", glm::vec4(dayCover, 0.22f, 0.004f, 0.3f));
    }
    if (night) {
        night->SetTexture("_CloudTex", CloudTexture());
        night->SetVector("_CloudParams", glm::vec4(nightCover, 0.3f, 0.006f, 0.35f));
    }
}

}  // namespace rb::game
