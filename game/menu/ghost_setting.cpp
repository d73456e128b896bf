#include "game/menu/ghost_setting.h"

#include "engine/prefs/prefs.h"
#include "game/state/game_state.h"

namespace rb::game {

void GhostSetting::Start() {
    // Nothing is written here: a player who never touched the switch keeps the default.
    ShowMark(Prefs::HasKey(kGhostsOnKey) && Prefs::GetInt(kGhostsOnKey) == 0 ? 1 : 0);
}

void GhostSetting::GhostsOn() {
    Prefs::SetInt(kGhostsOnKey, 1);
    ShowMark(0);
}

void GhostSetting::GhostsOff() {
    Prefs::SetInt(kGhostsOnKey, 0);
    ShowMark(1);
}

void GhostSetting::ShowMark(int which) {
    for (size_t i = 0; i < HighLightGhost.size(); ++i)
        if (HighLightGhost[i]) HighLightGhost[i]->SetActive(static_cast<int>(i) == which);
}

}  // namespace rb::game
