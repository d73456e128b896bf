#pragma once
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "game/state/game_state.h"

namespace rb::game {

// The garage: the truck showroom, buying a truck with coins or unlocking it with rewarded ads, the
// main panel's play and settings buttons, and the menu's coin balance.
class PickUpTruckSelectionHandler : public Behaviour {
public:
    Ref<GameObject> GaragePanel;
    Ref<GameObject> MainPanel;
    Ref<GameObject> SettingPanel;
    Ref<GameObject> Unlock_Panel;
    Ref<GameObject> ModeSelectionPanel;
    Ref<GameObject> BuyButton;
    Ref<GameObject> PlayButton;
    Ref<GameObject> NoMoneyPopUp;
    Ref<GameObject> ExplosionEffect;
    Ref<GameObject> LoadingScreen;
    std::vector<Ref<GameObject>> AllVehicles;
    std::vector<Ref<GameObject>> AllVehiclesSpecs;
    static inline int& PickupNo = ProcessState::PickupNo;
    std::vector<int> Pickup_BuyPrice;
    std::vector<int> AD_ToWatch;
    Ref<Text> TotalGameCoins;
    Ref<Text> AD_ToWatch_Text;
    Ref<Text> PickupPrice_Text;

    void Start() override;
    void Update() override;

    // Bound to the scene's controls.
    void SelectPickup(int n);
    void OnBuyPickupClick();
    void CloseCondition();
    void OnBuyPickup_CoinsClick();
    void VehicleUnlock_AD();
    void OnGaragePlayClick();
    void OnBackGaragePlayClick();
    void OnPlayClick();
    void OnSettingClick();

    int adWatched() const { return Ad_Watched; }
    int activeTruck() const { return activePickup; }
    int truckCount() const { return static_cast<int>(AllVehicles.size()); }

private:
    Routine ShowInterstitalAD();
    Routine NoMoneyPopUpC();
    void ShowLockState(bool usable);
    bool IsTruck(int n) const;

    int Ad_Watched = 0;
    int activePickup = 4;
    RoutineHandle noMoney_;
};

}  // namespace rb::game
