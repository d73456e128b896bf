/*
 * Builds overlay canvases and buttons through the UI factory, leaving layout, label and click
 * handler to the caller. A canvas comes back inactive, so nothing on it is drawn until its caller
 * activates it; a button is made below the parent passed in.
 */
#include "engine/sdk/overlay.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_factory.h"

namespace rb::sdk {

GameObject* MakeOverlayCanvas(const std::string& name, int sortOrder) {
    GameObject* root = MakeCanvas(Engine::Current().persistentScene(), name, sortOrder);
    root->SetActive(false);
    return root;
}

GameObject* MakeOverlayButton(GameObject& parent, const std::string& name, const std::string& label, float anchorX,
                              float anchorY, float width, float height, float offsetX, float offsetY,
                              std::function<void()> onClick) {
    GameObject* b = MakeButton(parent, name, {{anchorX, anchorY}, {width, height}, {offsetX, offsetY}}, label);
    b->GetComponent<Image>()->color = glm::vec4(0.92f, 0.92f, 0.92f, 1.0f);
    b->GetComponent<Button>()->onClick.AddListener(std::move(onClick));
    return b;
}

}  // namespace rb::sdk
