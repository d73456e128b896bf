#include "game/state/scene_flow.h"

namespace rb::game {

namespace {
void SetActive(const Ref<GameObject>& obj, bool on) {
    if (GameObject* g = obj.get()) g->SetActive(on);
}
}  // namespace

// The awaited condition is a named local: GCC 12 destroys a temporary awaitable that holds a
// capturing lambda twice.
Routine LoadingLvl(Ref<GameObject> loading, InterstitialSteps ads) {
    SetActive(loading, true);
    co_await WaitForSeconds{1.0};
    ads.Show();
    const WaitUntil adOver{[ads] { return ads.MoveOn(); }};
    co_await adOver;
    co_await WaitForSeconds{2.0};
    ads.HideSlot(2);
    Engine::Current().LoadScene(kPlaySceneIndex);
}

Routine Loading1stScreen(Ref<GameObject> loading, Ref<GameObject> mainpanel, bool& isHome, InterstitialSteps ads) {
    SetActive(loading, true);
    if (isHome) {
        isHome = false;
        ads.Show();
        const WaitUntil adOver{[ads] { return ads.MoveOn(); }};
        co_await adOver;
    }
    co_await WaitForSeconds{1.0};
    SetActive(loading, false);
    SetActive(mainpanel, true);
}

}  // namespace rb::game
