/*
 * Runs one timed coroutine that shows the greeting while FirstTime is set, brings up two banner
 * slots, and then fades the greeting by scaling the alpha of its graphics. Objects may be
 * destroyed during a wait, so each Ref is resolved again afterwards instead of keeping a raw
 * pointer across it.
 */
#include "game/state/pick_up_truck_loading.h"

#include <algorithm>
#include <vector>

#include "engine/ui/graphic.h"

namespace rb::game {

Routine PickUpTruckLoading::LoadingNextScene() {
    co_await WaitForSeconds{1.0};
    // FirstTime is already cleared by the time of the fade, so this local remembers whether this
    // run showed the greeting.
    bool greeted = false;
    if (FirstTime) {
        if (GameObject* w = WelcomS.get()) w->SetActive(true);
        FirstTime = false;
        greeted = true;
    }
    co_await WaitForSeconds{2.0};
    ads.ShowSlot(0);
    ads.ShowSlot(2);
    co_await WaitForSeconds{4.0};
    const bool slotTaken = std::any_of(SlotTwoScreens.begin(), SlotTwoScreens.end(), [](const Ref<GameObject>& g) {
        return g && g->activeInHierarchy();
    });
    if (!slotTaken) ads.HideSlot(2);
    if (!greeted) co_return;

    // The greeting fades out.
    GameObject* w = WelcomS.get();
    if (!w) co_return;
    struct Faded {
        Ref<Graphic> graphic;
        float alpha;
    };
    std::vector<Faded> faded;
    // The fade multiplies the starting alpha, so a graphic at 0.8 stands at 0.4 halfway through
    // and translucent parts keep their proportions.
    for (Graphic* g : w->GetComponentsInChildren<Graphic>(true)) faded.push_back({g, g->color.a});
    const double start = Time::time();
    while (WelcomS && WelcomS->activeSelf()) {
        // A FadeSeconds of zero or less counts as finished at once, which also avoids dividing by
        // zero.
        const double t = FadeSeconds > 0 ? (Time::time() - start) / FadeSeconds : 1.0;
        if (t >= 1.0) break;
        for (Faded& f : faded)
            if (Graphic* g = f.graphic.get()) g->color.a = f.alpha * static_cast<float>(1.0 - t);
        co_await NextFrame{};
    }
    // Put the colours back, so a greeting shown again looks as built.
    for (Faded& f : faded)
        if (Graphic* g = f.graphic.get()) g->color.a = f.alpha;
    if (GameObject* still = WelcomS.get()) still->SetActive(false);
}

}  // namespace rb::game
