/*
 * Runs the menu's panels, from mode and level choice to pop-ups, free coins and sharing. Awake
 * sets the level locks, Start handles the return from a level and the first greeting, and named
 * buttons are dispatched through one table. Delays and ad waits run as routines beside the click
 * handlers. ChooseLevel sets levelChosen_, which the guarded click handlers check, so that the
 * menu stays put while a level loads.
 */
#include "game/menu/pickup_truck_main_handler.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/core/settings.h"
#include "engine/prefs/prefs.h"
#include "game/menu/menu_services.h"
#include "game/menu/pick_up_truck_selection_handler.h"
#include "game/state/pick_up_truck_loading.h"
#include "game/state/scene_flow.h"
#include "game/services/reward_tags.h"

namespace rb::game {

namespace {

// Asks for visibility through all parents, so a panel that is active under a hidden parent counts
// as not shown.
bool IsShown(const Ref<GameObject>& obj) {
    GameObject* g = obj.get();
    return g && g->activeInHierarchy();
}

// Opens a level button: clickable, its padlock hidden.
void SetUnlocked(Button& b) {
    b.SetInteractable(true);
    if (GameObject* lock = b.FindChild("LockImage")) lock->SetActive(false);
}

void MarkCompleted(Button& b) {
    if (GameObject* stars = b.FindChild("ShineStars")) stars->SetActive(true);
}

}  // namespace

// Done in Awake so that the locks stand before LevelTileTimes reads the buttons' state in its
// Start.
void PickupTruckMainHandler::Awake() { LevelLockUnlockData(); }

void PickupTruckMainHandler::LevelLockUnlockData() {
    struct ModeView {
        GameMode mode;
        std::vector<Ref<Button>>* buttons;
        Ref<Text>* text;
    };
    // Pairs each mode with its own buttons and label, so one loop serves all four.
    const std::array<ModeView, 4> modes{{
        {GameMode::Tracks, &LevelButtonTracks, &TrackModLevelsT},
        {GameMode::Stunt, &LevelButtonStunt, &StuntModeLevelsT},
        {GameMode::Spline, &LevelButtonSpline, &RoadModLevelsT},
        {GameMode::Parking, &LevelButton_Parking, &ParkingModeLevelsT},
    }};
    for (const ModeView& m : modes) {
        const char* key = KeysFor(m.mode).unlockCounter;
        // A damaged counter is repaired: it never locks level 1, and never reaches past level 10.
        if (!Prefs::HasKey(key)) Prefs::SetInt(key, 1);
        const int counter = RepairedUnlockCounter(key);
        auto& buttons = *m.buttons;
        // The counter is the highest open level, capped by the buttons present. A counter of 4
        // opens buttons 0 to 3, marks 0 to 2 as completed and puts "3" in the label. Buttons
        // beyond that keep the state the scene gave them.
        const int open = std::min<int>(counter, static_cast<int>(buttons.size()));
        for (int i = 0; i < open; ++i) {
            if (Button* b = buttons[static_cast<size_t>(i)].get()) SetUnlocked(*b);
            // Opening a level shows that the one before it was finished, so the newest open level
            // gets no stars.
            if (i >= 1)
                if (Button* prev = buttons[static_cast<size_t>(i - 1)].get()) MarkCompleted(*prev);
        }
        if (Text* t = m.text->get()) t->SetText(std::to_string(counter - 1));
    }
}

void PickupTruckMainHandler::Start() {
    MenuServices& ads = Services();
    ads.HideBanner(1);
    ads.HideBanner(0);
    _PickUpTruckSelectionHandler = Engine::Current().FindObjectOfType<PickUpTruckSelectionHandler>();
    // Cleared as soon as it is seen, so the pop-up comes once per return from a level.
    if (IsFromPlayScene) {
        IsFromPlayScene = false;
        Show(Rewarded_IntersPopUp, true);
        ads.ShowBanner(1);
        StartRoutine(RewardedInter());
    }
    // The greeting of the process's first menu, with the banner slots that go with it.
    if (PickUpTruckLoading::FirstTime)
        if (auto* welcome = Engine::Current().FindObjectOfType<PickUpTruckLoading>()) {
            // The steps are handed over before the routine starts, since it waits on them.
            welcome->ads = ads.Steps();
            welcome->StartRoutine(welcome->LoadingNextScene());
        }
}

void PickupTruckMainHandler::Update() {
    MenuServices& ads = Services();
    // The garage polls the same flag for vehicle unlocks; checking the tag leaves its rewards
    // untouched.
    if (!ads.IsAdWatched() || ads.RewardedAdFor() != kRewardFreeCoins) return;
    ads.SetIsAdWatched(false);
    ads.SetRewardedAdFor("");
    const int coins = AddCoins(500);
    // The balance label belongs to the garage handler found in Start, so the new total is pushed
    // there when that handler exists.
    if (PickUpTruckSelectionHandler* garage = _PickUpTruckSelectionHandler.get())
        if (Text* t = garage->TotalGameCoins.get()) t->SetText(std::to_string(coins));
    StartRoutine(CongoPopUpC());
}

// The one description of the menu's named buttons; a name not in the table does nothing.
std::span<const PickupTruckMainHandler::ButtonRow> PickupTruckMainHandler::Buttons() {
    using H = PickupTruckMainHandler;
    // Each row ties a scene name to a member function. A new button needs a row here as well as
    // its method.
    static const ButtonRow rows[] = {
        {"RateUs", &H::PressRateUs},
        {"OnExit", &H::PressExit},
        {"Yes", &H::PressExitYes},
        {"No", &H::PressExitNo},
        {"BackFromSettings", &H::PressBackFromSettings},
        {"BackButton", &H::PressBack},
        {"SkipRewardedInter", &H::PressSkipRewardedInter},
        {"GetFreeCoins_Panel", &H::PressFreeCoinsPanel},
        {"WatchVideoAd", &H::PressWatchVideoAd},
    };
    return rows;
}

void PickupTruckMainHandler::OnWhichButtonClick(const std::string& WhichButton) {
    // Once a level is chosen, named buttons are ignored, so none can change panels or start an ad
    // under the loading screen.
    if (levelChosen_) return;
    for (const ButtonRow& row : Buttons())
        if (WhichButton == row.name) return (this->*row.press)();
}

void PickupTruckMainHandler::PressRateUs() {
    Services().OpenURL(Settings::Get("store.page"));
    Services().CustomEvent("RateUS");
}

void PickupTruckMainHandler::PressExit() {
    Show(ExitPanel, true);
    Services().ShowBanner(1);
}

void PickupTruckMainHandler::PressExitYes() { Engine::Current().RequestQuit(); }

void PickupTruckMainHandler::PressExitNo() {
    Show(ExitPanel, false);
    Services().HideBanner(1);
}

void PickupTruckMainHandler::PressBackFromSettings() {
    Services().HideBanner(1);
    StartRoutine(ShowInterstitalAD());
    Show(SettingPanel, false);
    Show(Mainpanel, true);
}

void PickupTruckMainHandler::PressBack() {
    // Goes back one step per press: from a level panel to mode selection, and from there to the
    // garage. Level panels are tested first, and with neither kind showing the press does nothing.
    if (IsShown(LevelTracksPanel) || IsShown(LevelStuntPanel) || IsShown(LevelSplinePanel) ||
        IsShown(LevelParkingPanel)) {
        SetLevelPanelsActive(false);
        Show(ModeSelectionPanel, true);
    } else if (IsShown(ModeSelectionPanel)) {
        Show(ModeSelectionPanel, false);
        Show(GarageSelectionPanel, true);
        // Takes down the banner that the garage's OnGaragePlayClick put up.
        Services().HideBanner(2);
        StartRoutine(ShowInterstitalAD());
    }
}

void PickupTruckMainHandler::PressSkipRewardedInter() {
    // Must come first: it ends the countdown before that can ask for the rewarded ad, and placed
    // after StartRoutine it would also stop the new loading routine.
    StopAllRoutines();
    Services().HideBanner(1);
    Show(Rewarded_IntersPopUp, false);
    StartRoutine(Loading1stScreen(Loading, Mainpanel, IsHome, Services().Steps()));
}

void PickupTruckMainHandler::PressFreeCoinsPanel() { Show(VideoAdPopUp, true); }

void PickupTruckMainHandler::PressWatchVideoAd() {
    Services().ShowRewardedVideoAd();
    Services().SetRewardedAdFor(kRewardFreeCoins);
}

void PickupTruckMainHandler::SetLevelPanelsActive(bool on) {
    for (const Ref<GameObject>* p : {&LevelTracksPanel, &LevelStuntPanel, &LevelSplinePanel, &LevelParkingPanel})
        Show(*p, on);
}

Routine PickupTruckMainHandler::RewardedInter() {
    // Shows one number a second: a count of 5 gives "05" down to "01" and then asks for the ad.
    // The leading zero is fixed text, so it suits counts below 10. The member is used up on the
    // way and stays at 0.
    while (CountDownTime2 > 0) {
        if (Text* t = CountDownTextR.get()) t->SetText("0" + std::to_string(CountDownTime2));
        --CountDownTime2;
        co_await WaitForSecondsRealtime{1.0};
    }
    Services().ShowRewardedInterstitialAd();
    // The pop-up and its banner stay one second longer after the ad is asked for.
    co_await WaitForSecondsRealtime{1.0};
    Show(Rewarded_IntersPopUp, false);
    Services().HideBanner(1);
}

Routine PickupTruckMainHandler::CongoPopUpC() {
    Show(CongoPopUp, true);
    co_await WaitForSecondsRealtime{2.0};
    Show(CongoPopUp, false);
}

Routine PickupTruckMainHandler::ShowInterstitalAD() {
    Services().ShowInterstitial();
    const WaitUntil adOver{[] { return Services().MoveOnAfterAd(); }};
    // Resumes only when the ad manager says to move on, so levelChosen_ is read after the wait,
    // when a level may have been picked.
    co_await adOver;
    // A level chosen meanwhile owns the loading screen until the play scene replaces the menu.
    if (!levelChosen_) Show(Loading, false);
}

void PickupTruckMainHandler::ClickSound() {
    // A click within the half second of the last one starts its sound afresh.
    StopRoutine(clickSound_);
    // The handle is kept so the next click can stop this run; otherwise its delayed switch-off
    // would cut the newer sound short.
    clickSound_ = StartRoutine(ButtonSoundC());
}

Routine PickupTruckMainHandler::ButtonSoundC() {
    // Off and on again, so a click that follows another within the half second sounds as well.
    Show(ButtonSound, false);
    Show(ButtonSound, true);
    co_await WaitForSeconds{0.5};
    Show(ButtonSound, false);
}

void PickupTruckMainHandler::Share() {
    if (levelChosen_) return;
    const bool copied = Services().ShareText("text/plain", "Korvamix", Settings::Get("share.link"));
    // The notice is for text that went to the clipboard, where the player would otherwise see no
    // result.
    if (copied && ShareNotice) StartRoutine(ShareNoticeC());
}

Routine PickupTruckMainHandler::ShareNoticeC() {
    Show(ShareNotice, true);
    co_await WaitForSecondsRealtime{2.0};
    Show(ShareNotice, false);
}

void PickupTruckMainHandler::PrivacyPolicy() {
    if (!levelChosen_) Services().OpenURL(Settings::Get("privacy.page"));
}

void PickupTruckMainHandler::OnAdCrossPer() {
    if (levelChosen_) return;
    // Does nothing when the view is gone or has no ad it can show.
    if (CPInterstitialAd* view = _cppopUpAd.get(); view && view->CanShowAd()) view->ShowAd();
}

void PickupTruckMainHandler::OnModeSelection(int n) {
    if (levelChosen_) return;
    // The half second matches the wait in OnModeSelectionH, so the ad and the level panel come up
    // at about the same time.
    if (IsAd) Invoke("OnAdCrossPer", 0.5, [this] { OnAdCrossPer(); });
    StartRoutine(OnModeSelectionH(n));
}

Routine PickupTruckMainHandler::OnModeSelectionH(int n) {
    // Hidden before the wait, so the mode buttons are out of reach during the half second.
    Show(ModeSelectionPanel, false);
    if (IsAd) {
        co_await WaitForSecondsRealtime{0.5};
        // Later mode choices then skip both the ad and the delay.
        IsAd = false;
    }
    // Stored before the level panel opens, so the mode is already in place when one of its levels
    // is chosen.
    Prefs::SetInt(kModeKey, n);
    switch (n) {
        case 1: Show(LevelTracksPanel, true); break;
        case 2: Show(LevelStuntPanel, true); break;
        case 3: Show(LevelSplinePanel, true); break;
        case 4: Show(LevelParkingPanel, true); break;
        default: break;
    }
}

void PickupTruckMainHandler::ChooseLevel(GameMode mode, int n) {
    // The first choice stands: the level loading runs once and nothing in the menu moves from now on.
    if (levelChosen_) return;
    // Set before the loading routine starts, so a ShowInterstitalAD still waiting for its ad
    // leaves the loading screen up.
    levelChosen_ = true;
    Prefs::SetInt(KeysFor(mode).levelChoice, n);
    StartRoutine(LoadingLvl(Loading, Services().Steps()));
}

// These four differ only in the mode, which picks the key that the level number is stored under.
void PickupTruckMainHandler::Lev(int n) { ChooseLevel(GameMode::Tracks, n); }
void PickupTruckMainHandler::StuntLev(int n) { ChooseLevel(GameMode::Stunt, n); }
void PickupTruckMainHandler::SplineRoadLev(int n) { ChooseLevel(GameMode::Spline, n); }
void PickupTruckMainHandler::Parkinge_Lev(int n) { ChooseLevel(GameMode::Parking, n); }

}  // namespace rb::game
