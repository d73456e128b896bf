/*
 * Registers three small scenes, each with a root, a child and a canvas whose button counts its
 * presses in a text. A scene's position in the names array is also its build index.
 */
#include "app/placeholder_scenes.h"

#include "engine/ui/ui_factory.h"

namespace rb::app {

void RegisterPlaceholderScenes(Engine& engine) {
    const char* names[] = {"ConsentScene", "MainScene", "PlayScene"};
    for (int i = 0; i < 3; ++i) {
        engine.RegisterScene(i, names[i], [i](Scene& s) {
            GameObject* root = s.CreateObject("PlaceholderRoot");
            s.CreateObject("Placeholder" + std::to_string(i), &root->transform());
            // A counter button, so scripts can exercise the pointer steps before the real scenes exist.
            GameObject* canvas = MakeCanvas(s, "PlaceholderCanvas");
            GameObject* count = MakeText(*canvas, "PlaceholderCount", UiPlace{{0.5f, 0.7f}, {200, 60}, {0, 0}}, "0");
            GameObject* button = MakeButton(*canvas, "PlaceholderButton", UiPlace{}, "Press");
            Ref<Text> label = count->GetComponent<Text>();
            // The label itself holds the count: "0" becomes an orange 1, and the next press strips
            // the colour tags, reads 1 and writes 2. Unstripped, the leading tag would make stoi
            // throw.
            button->GetComponent<Button>()->onClick.AddListener([label] {
                if (label) label->SetText("<color=orange>" + std::to_string(std::stoi(StripRichText(label->text())) + 1) + "</color>");
            });
            (void)i;
        });
    }
}

}  // namespace rb::app
