/*
 * Counts presses from zero and switches two indicators on the first three: both off, then Steering
 * alone, then Arrow alone; later presses only raise the count.
 */
#include "game/play/control_selection.h"

namespace rb::game {

void ControlSelection::OnControlChange() {
    const int p = WhichControl;
    WhichControl = p + 1;
    auto show = [](Ref<GameObject>& g, bool on) {
        if (g) g->SetActive(on);
    };
    if (p == 0) {
        show(Steering, false);
        show(Arrow, false);
    }
    if (WhichControl == 2) {
        show(Steering, true);
        show(Arrow, false);
    }
    if (WhichControl == 3) {
        show(Steering, false);
        show(Arrow, true);
    }
}

}  // namespace rb::game
