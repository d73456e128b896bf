#pragma once
#include <span>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/crosspromo/cp_interstitial_ad.h"
#include "game/state/game_state.h"

namespace rb::game {

class PickUpTruckSelectionHandler;

// The main menu's controller: its panels, the named buttons, the coin reward of a rewarded ad, the
// offer of a rewarded interstitial after a level run, exit, sharing, rating, the privacy page, the
// cross-promotion hook, and mode and level selection with the level locks.
class PickupTruckMainHandler : public Behaviour {
public:
    std::vector<Ref<Button>> LevelButtonTracks, LevelButtonStunt, LevelButtonSpline, LevelButton_Parking;
    Ref<GameObject> Loading;
    Ref<GameObject> Mainpanel;
    Ref<GameObject> LevelTracksPanel, LevelStuntPanel, LevelSplinePanel, LevelParkingPanel;
    Ref<GameObject> ModeSelectionPanel;
    Ref<GameObject> GarageSelectionPanel;
    Ref<GameObject> Rewarded_IntersPopUp;
    Ref<GameObject> CongoPopUp;
    Ref<GameObject> ExitPanel;
    Ref<GameObject> SettingPanel;
    Ref<GameObject> VideoAdPopUp;
    Ref<Text> TrackModLevelsT, RoadModLevelsT, StuntModeLevelsT, ParkingModeLevelsT;
    Ref<GameObject> ButtonSound;
    Ref<PickUpTruckSelectionHandler> _PickUpTruckSelectionHandler;
    static inline bool& IsHome = ProcessState::IsHome;
    static inline bool& IsFromPlayScene = ProcessState::IsFromPlayScene;
    static inline bool& IsAd = ProcessState::IsAd;
    Ref<Text> CountDownTextR;
    Ref<CPInterstitialAd> _cppopUpAd;
    // The desktop's answer to sharing: a short notice that the link is on the clipboard.
    Ref<GameObject> ShareNotice;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Bound to the scene's controls.
    void OnWhichButtonClick(const std::string& WhichButton);
    // The named buttons OnWhichButtonClick acts on, one row each: the name the scene's button sends
    // and the action it runs. Every other name does nothing.
    struct ButtonRow {
        const char* name;
        void (PickupTruckMainHandler::*press)();
    };
    static std::span<const ButtonRow> Buttons();
    void Share();
    void PrivacyPolicy();
    void ClickSound();
    void OnModeSelection(int n);
    void Lev(int n);
    void SplineRoadLev(int n);
    void StuntLev(int n);
    void Parkinge_Lev(int n);
    // Invoked by name from the mode choice.
    void OnAdCrossPer();

    // The level locks and completed-level texts from the unlock counters (when the scene wakes).
    void LevelLockUnlockData();

    int countDownTime() const { return CountDownTime2; }
    // A level was chosen: the menu only waits for the play scene now and takes no more input.
    bool LevelChosen() const { return levelChosen_; }

private:
    // The buttons' actions (see Buttons()).
    void PressRateUs();
    void PressExit();
    void PressExitYes();
    void PressExitNo();
    void PressBackFromSettings();
    void PressBack();
    void PressSkipRewardedInter();
    void PressFreeCoinsPanel();
    void PressWatchVideoAd();

    Routine RewardedInter();
    Routine CongoPopUpC();
    Routine ShowInterstitalAD();
    Routine ButtonSoundC();
    Routine ShareNoticeC();
    Routine OnModeSelectionH(int n);
    void ChooseLevel(GameMode mode, int n);
    void SetLevelPanelsActive(bool on);

    int CountDownTime2 = 5;
    RoutineHandle clickSound_;
    bool levelChosen_ = false;
};

}  // namespace rb::game
