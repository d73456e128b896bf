/*
 * Drives the truck showroom and its two ways to unlock a truck. Start restores the stored choice
 * and passes it to SelectPickup, which swaps the model and specs, stores the choice and works out
 * whether Buy or Play is shown. Coins unlock at once in OnBuyPickup_CoinsClick. Ads unlock step by
 * step: VehicleUnlock_AD tags the request, and Update later collects the reward under that tag.
 */
#include "game/menu/pick_up_truck_selection_handler.h"

#include <string>

#include "engine/prefs/prefs.h"
#include "game/menu/menu_services.h"

namespace rb::game {

namespace {

void SetText(const Ref<Text>& t, int value) {
    if (Text* text = t.get()) text->SetText(std::to_string(value));
}

template <class T>
const T* At(const std::vector<T>& v, int i) {
    // Gives null for an index outside the list, so lists shorter than the truck list are simply
    // skipped.
    return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

// The model, price and ad lists run in parallel and the shortest one sets the limit: with 5
// models, 5 prices and 4 ad counts, truck 4 is refused. SelectPickup relies on this when it
// indexes them unchecked.
bool PickUpTruckSelectionHandler::IsTruck(int n) const {
    return n >= 0 && n < truckCount() && n < static_cast<int>(Pickup_BuyPrice.size()) &&
           n < static_cast<int>(AD_ToWatch.size());
}

void PickUpTruckSelectionHandler::Start() {
    if (!Prefs::HasKey(kGameCoinsKey)) Prefs::SetInt(kGameCoinsKey, kStartingCoins);
    SetText(TotalGameCoins, CoinBalance());
    // The play scene may have left the game slowed down.
    Time::SetTimeScale(1.0);
    if (!Prefs::HasKey(kCarKey)) Prefs::SetInt(kCarKey, 0);
    PickupNo = Prefs::GetInt(kCarKey);
    // A stored truck that is no longer in the list (a damaged store) falls back to the first one.
    if (!IsTruck(PickupNo)) PickupNo = 0;
    SelectPickup(PickupNo);
}

void PickUpTruckSelectionHandler::SelectPickup(int n) {
    if (!IsTruck(n)) return;
    if (GameObject* fx = ExplosionEffect.get()) {
        // Switched off first, because an effect still active from the last choice would not be
        // activated anew.
        fx->SetActive(false);
        fx->SetActive(true);
    }
    // The old truck is hidden before the new one is shown; when both are the same truck, the
    // reverse order would leave it hidden.
    if (auto* model = At(AllVehicles, activePickup)) Show(*model, false);
    if (auto* specs = At(AllVehiclesSpecs, activePickup)) Show(*specs, false);
    if (auto* specs = At(AllVehiclesSpecs, n)) Show(*specs, true);
    if (GameObject* model = At(AllVehicles, n)->get()) {
        model->SetActive(true);
        model->transform().SetPosition(model->transform().position() + glm::vec3(0.0f, 1.0f, 0.0f));
    }
    activePickup = n;
    Prefs::SetInt(kCarKey, n);
    PickupNo = Prefs::GetInt(kCarKey);

    const std::string adKey = AdWatchedForPickupKey(n);
    // The list's ad count is copied to the store only once. From then on the stored number is the
    // one that counts down, so editing AD_ToWatch does not change trucks already viewed.
    if (!Prefs::HasKey(adKey)) Prefs::SetInt(adKey, AD_ToWatch[static_cast<size_t>(n)]);
    Ad_Watched = Prefs::GetInt(adKey);
    SetText(AD_ToWatch_Text, Ad_Watched);
    SetText(PickupPrice_Text, Pickup_BuyPrice[static_cast<size_t>(n)]);

    Show(Unlock_Panel, false);
    // A truck is usable when no ads are left to watch or when its buy key holds its own number, as
    // truck 3 stores 3.
    ShowLockState(Ad_Watched <= 0 || Prefs::GetInt(BuyPickupKey(n)) == n);
}

void PickUpTruckSelectionHandler::ShowLockState(bool usable) {
    Show(BuyButton, !usable);
    Show(PlayButton, usable);
}

void PickUpTruckSelectionHandler::OnBuyPickupClick() { Show(Unlock_Panel, true); }

void PickUpTruckSelectionHandler::CloseCondition() { Show(Unlock_Panel, false); }

void PickUpTruckSelectionHandler::OnBuyPickup_CoinsClick() {
    const int n = PickupNo;
    if (!IsTruck(n)) return;
    const int price = Pickup_BuyPrice[static_cast<size_t>(n)];
    // A balance equal to the price is enough: 500 coins buy a truck at 500 and leave 0.
    if (CoinBalance() < price) {
        // A press while the notice is up starts its two seconds afresh: the earlier press's timer
        // must not take it away early.
        StopRoutine(noMoney_);
        noMoney_ = StartRoutine(NoMoneyPopUpC());
        return;
    }
    {
        // The coins and the truck are one purchase: both reach the disk or neither does.
        PrefBatch purchase;
        SetText(TotalGameCoins, AddCoins(-price));
        Prefs::SetInt(BuyPickupKey(n), n);
    }
    Show(PlayButton, true);
    Show(BuyButton, false);
    Show(Unlock_Panel, false);
}

Routine PickUpTruckSelectionHandler::NoMoneyPopUpC() {
    Show(NoMoneyPopUp, true);
    co_await WaitForSeconds{2.0};
    Show(NoMoneyPopUp, false);
}

void PickUpTruckSelectionHandler::VehicleUnlock_AD() {
    MenuServices& ads = Services();
    ads.SetRewardedAdFor("Unlock_Vehicle");
    Ad_Watched = Prefs::GetInt(AdWatchedForPickupKey(PickupNo));
    ads.ShowRewardedVideoAd();
}

void PickUpTruckSelectionHandler::Update() {
    MenuServices& ads = Services();
    // The main handler polls the same flag for its free coins, so the tag decides which of the two
    // takes the reward.
    if (!ads.IsAdWatched() || ads.RewardedAdFor() != "Unlock_Vehicle") return;
    // Cleared before the reward is counted, so one watched ad is not counted again next frame.
    ads.SetIsAdWatched(false);
    ads.SetRewardedAdFor("");
    --Ad_Watched;
    // SelectPickup reloads Ad_Watched whenever it changes PickupNo, so the count and the key
    // belong to the same truck.
    Prefs::SetInt(AdWatchedForPickupKey(PickupNo), Ad_Watched);
    SetText(AD_ToWatch_Text, Ad_Watched);
    if (Ad_Watched <= 0) {
        Show(Unlock_Panel, false);
        Show(PlayButton, true);
        Show(BuyButton, false);
    }
}

void PickUpTruckSelectionHandler::OnGaragePlayClick() {
    Show(GaragePanel, false);
    Show(ModeSelectionPanel, true);
    // Slot 2 stays up through mode selection until PressBack in the main handler hides it.
    Services().ShowBanner(2);
}

void PickUpTruckSelectionHandler::OnBackGaragePlayClick() {
    Show(MainPanel, true);
    Show(GaragePanel, false);
}

void PickUpTruckSelectionHandler::OnPlayClick() {
    Show(MainPanel, false);
    StartRoutine(ShowInterstitalAD());
    Show(GaragePanel, true);
}

void PickUpTruckSelectionHandler::OnSettingClick() {
    Show(SettingPanel, true);
    // PressBackFromSettings in the main handler takes this banner down again.
    Services().ShowBanner(1);
    Show(MainPanel, false);
}

Routine PickUpTruckSelectionHandler::ShowInterstitalAD() {
    Services().ShowInterstitial();
    const WaitUntil adOver{[] { return Services().MoveOnAfterAd(); }};
    co_await adOver;
    Show(LoadingScreen, true);
    co_await WaitForSeconds{0.5};
    Show(LoadingScreen, false);
}

}  // namespace rb::game
