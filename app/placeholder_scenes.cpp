#include "app/placeholder_scenes.h"

namespace rb::app {

void RegisterPlaceholderScenes(Engine& engine) {
    const char* names[] = {"ConsentScene", "MainScene", "PlayScene"};
    for (int i = 0; i < 3; ++i) {
        engine.RegisterScene(i, names[i], [i](Scene& s) {
            GameObject* root = s.CreateObject("PlaceholderRoot");
            s.CreateObject("Placeholder" + std::to_string(i), &root->transform());
        });
    }
}

}  // namespace rb::app
