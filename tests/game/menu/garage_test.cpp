// The garage: the stored truck and balance, selection, buying with coins, unlocking by rewarded ads.
#include "engine/ui/ui_system.h"
#include "game/menu/pick_up_truck_selection_handler.h"
#include "game/menu/pickup_truck_main_handler.h"
#include "game/menu/showroom_drop.h"
#include "menu_fixture.h"

namespace menu_test {
namespace {

// Adds the way into the garage and a look at the showroom models to the menu fixture. Tests that
// only check restored state stop at OpenMenu, as the selection is applied there already; those
// that click garage buttons need OpenGarage.
class GarageTest : public MenuTest {
protected:
    // Into the garage, past its interstitial step and short loading screen.
    void OpenGarage() {
        OpenMenu();
        ASSERT_TRUE(Click("OnPlayClick"));
        // The loading screen is gone about 1.5 seconds after the click, and until then it keeps
        // clicks from the truck buttons.
        RunFor(1.6);
        ASSERT_FALSE(Active("LoadingScreen"));
    }
    // Reads the model's own flag, not that of its parents. The model must exist, as the result of
    // Find is not checked.
    bool ModelShown(int n) { return Find("ShowroomTruck" + std::to_string(n))->activeSelf(); }
};

TEST_F(GarageTest, FreshInstallHasTheStartingBalanceAndTruckZeroReady) {
    MakeEngine();
    Time::SetTimeScale(1e-5);  // as the play scene may leave it
    OpenMenu();
    EXPECT_EQ(Time::timeScale(), 1.0);
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 33350);
    EXPECT_EQ(TextOf("TotalGameCoins"), "33350");
    EXPECT_EQ(Prefs::GetInt(kCarKey), 0);
    // The key must really be stored; a value of 0 alone might be a default.
    EXPECT_TRUE(Prefs::HasKey(kCarKey));
    EXPECT_EQ(ProcessState::PickupNo, 0);
    // The ad counter of a truck is written when the truck is selected, so truck 0 has one and
    // truck 1 does not yet.
    EXPECT_TRUE(Prefs::HasKey("Ad_WatchedForPickup_0"));
    EXPECT_FALSE(Prefs::HasKey("Ad_WatchedForPickup_1"));
    EXPECT_TRUE(Find("PlayButton")->activeSelf());
    EXPECT_FALSE(Find("BuyButton")->activeSelf());
    // The first selection hides truck 4, which the scene shows at load.
    EXPECT_TRUE(ModelShown(0));
    EXPECT_FALSE(ModelShown(4));
    EXPECT_TRUE(Find("PickupSpecs0")->activeSelf());
    EXPECT_FALSE(Find("PickupSpecs4")->activeSelf());
}

TEST_F(GarageTest, RestoresTheStoredTruckAndBalance) {
    // Stored before OpenMenu, which is where the garage reads them.
    Prefs::SetInt(kGameCoinsKey, 120);
    Prefs::SetInt(kCarKey, 2);
    OpenMenu();
    EXPECT_EQ(TextOf("TotalGameCoins"), "120");
    EXPECT_EQ(ProcessState::PickupNo, 2);
    EXPECT_TRUE(ModelShown(2));
    // Truck 2 was neither bought nor has its ads watched, so it comes back selected but locked,
    // with 5 ads still to go.
    EXPECT_EQ(TextOf("PickupPrice_Text"), "33350");
    EXPECT_EQ(TextOf("AD_ToWatch_Text"), "5");
    EXPECT_TRUE(Find("BuyButton")->activeSelf());
    EXPECT_FALSE(Find("PlayButton")->activeSelf());
}

TEST_F(GarageTest, AStoredTruckOutsideTheListFallsBackToTheFirst) {
    Prefs::SetInt(kCarKey, 17);
    OpenMenu();
    EXPECT_EQ(ProcessState::PickupNo, 0);
    // The corrected number is written back, so the bad one does not return at the next start.
    EXPECT_EQ(Prefs::GetInt(kCarKey), 0);
    EXPECT_TRUE(ModelShown(0));
}

TEST_F(GarageTest, SelectionShowsTheTruckStoresItAndAppliesItsLockState) {
    struct Case {
        int truck;
        const char* price;
        const char* ads;
        bool usable;
    };
    // A truck is usable with no ads left to watch, whatever its price: truck 3 costs 40000 and is
    // open, truck 1 costs 5000 and is locked by its 3 ads.
    const Case cases[] = {
        {1, "5000", "3", false},
        {3, "40000", "0", true},  // no ads asked: usable without buying
        {5, "120000", "10", false},
        {0, "0", "0", true},
    };
    OpenGarage();
    // A fresh install opens with truck 0, so that is the first model that has to disappear.
    int previous = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(Click("SelectPickup" + std::to_string(c.truck)));
        EXPECT_EQ(Prefs::GetInt(kCarKey), c.truck);  // stored at once, locked or not
        EXPECT_EQ(ProcessState::PickupNo, c.truck);
        EXPECT_TRUE(ModelShown(c.truck));
        if (previous != c.truck) {
            EXPECT_FALSE(ModelShown(previous));
        }
        EXPECT_EQ(TextOf("PickupPrice_Text"), c.price) << c.truck;
        EXPECT_EQ(TextOf("AD_ToWatch_Text"), c.ads) << c.truck;
        EXPECT_EQ(Prefs::GetInt(AdWatchedForPickupKey(c.truck)), std::stoi(c.ads));
        EXPECT_EQ(Active("PlayButton"), c.usable) << c.truck;
        EXPECT_EQ(Active("BuyButton"), !c.usable) << c.truck;
        EXPECT_EQ(IsTruckUsable(c.truck), c.usable);
        previous = c.truck;
    }
}

TEST_F(GarageTest, SelectingAgainReplaysTheEffectAndLiftsTheModel) {
    OpenGarage();
    GameObject* model = Find("ShowroomTruck1");
    // The resting height is read before the first selection lifts the model.
    const float rest = model->GetComponent<ShowroomDrop>()->restHeight();
    garage().SelectPickup(1);
    EXPECT_FLOAT_EQ(model->transform().localPosition().y, rest + 1.0f);
    RunFor(1.0);  // it falls back onto the stand
    EXPECT_FLOAT_EQ(model->transform().localPosition().y, rest);
    GameObject* fx = Find("ExplosionEffect");
    int enables = 0;
    struct Counter : Behaviour {
        int* n = nullptr;
        // AddComponent may call this before n is set, hence the null check and the reset of the
        // count further down.
        void OnEnable() override {
            if (n) ++*n;
        }
    };
    fx->AddComponent<Counter>()->n = &enables;
    enables = 0;
    // Called directly and not through clicks, so no frame passes between the two. The lifts add
    // up, to about 2.0 above the stand, and the effect is switched on anew each time.
    garage().SelectPickup(1);
    garage().SelectPickup(1);
    EXPECT_EQ(enables, 2);
    EXPECT_GT(model->transform().localPosition().y, rest + 1.5f);
}

TEST_F(GarageTest, BuyingAtExactlyTheBalanceLeavesZeroAndMakesTheTruckUsable) {
    OpenGarage();
    // Truck 2 costs 33350, exactly the starting balance, so this holds the price check to "at
    // least" and not "more than".
    ASSERT_TRUE(Click("SelectPickup2"));
    ASSERT_TRUE(Click("BuyButton"));
    EXPECT_TRUE(Active("Unlock_Panel"));
    EXPECT_FALSE(Clickable("SelectPickup1"));  // the question shields the garage
    ASSERT_TRUE(Click("OnBuyPickup_CoinsClick"));
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 0);
    EXPECT_EQ(TextOf("TotalGameCoins"), "0");
    EXPECT_EQ(Prefs::GetInt("Buy_Pickup2"), 2);
    EXPECT_FALSE(Active("Unlock_Panel"));
    EXPECT_TRUE(Active("PlayButton"));
    EXPECT_FALSE(Active("BuyButton"));
    // Stays bought for the next visit of the garage.
    engine->LoadScene(1);
    Frames(2);
    EXPECT_EQ(ProcessState::PickupNo, 2);
    EXPECT_TRUE(Find("PlayButton")->activeSelf());
}

TEST_F(GarageTest, ANegativeStoredBalanceShowsZeroAndBuysNothing) {
    Prefs::SetInt(kGameCoinsKey, -5000);  // a damaged or hand-edited store
    Prefs::SetInt(kCarKey, 1);
    OpenGarage();
    EXPECT_EQ(TextOf("TotalGameCoins"), "0");
    ASSERT_TRUE(Click("BuyButton"));
    ASSERT_TRUE(Click("OnBuyPickup_CoinsClick"));
    EXPECT_TRUE(Active("NoMoneyPopUp"));
    EXPECT_FALSE(Prefs::HasKey("Buy_Pickup1"));
    // The free coins count from 0, not from the negative figure.
    menu().OnWhichButtonClick("WatchVideoAd");
    // The reward is handled in a later frame, not inside this call.
    services.Reward();
    Frames(1);
    // 0 + 500; counting from the stored figure would give -4500.
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 500);
    EXPECT_EQ(TextOf("TotalGameCoins"), "500");
}

TEST_F(GarageTest, NotEnoughCoinsShowsTheNoticeForTwoSecondsAndChangesNothing) {
    OpenGarage();
    ASSERT_TRUE(Click("SelectPickup4"));
    ASSERT_TRUE(Click("BuyButton"));
    ASSERT_TRUE(Click("OnBuyPickup_CoinsClick"));
    EXPECT_TRUE(Active("NoMoneyPopUp"));
    EXPECT_TRUE(Clickable("CloseCondition"));  // a notice: the pointer passes through
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 33350);
    EXPECT_FALSE(Prefs::HasKey("Buy_Pickup4"));
    EXPECT_TRUE(Active("Unlock_Panel"));
    // 1.95 and then 0.1 more seconds bracket the two-second life of the notice.
    RunFor(1.95);
    EXPECT_TRUE(Active("NoMoneyPopUp"));
    RunFor(0.1);
    EXPECT_FALSE(Active("NoMoneyPopUp"));
    ASSERT_TRUE(Click("CloseCondition"));
    EXPECT_FALSE(Active("Unlock_Panel"));
    EXPECT_TRUE(Active("BuyButton"));
}

// Despite its name, the stored Ad_WatchedForPickup_1 holds the ads still to watch. It starts at 3
// and each reward takes one off, so the truck opens when it reaches 0.
TEST_F(GarageTest, ThreeRewardedAdsUnlockATruckThatAsksForThree) {
    OpenGarage();
    ASSERT_TRUE(Click("SelectPickup1"));
    ASSERT_TRUE(Click("BuyButton"));
    for (int watched = 1; watched <= 3; ++watched) {
        ASSERT_TRUE(Click("VehicleUnlock_AD"));
        EXPECT_EQ(services.tag, "Unlock_Vehicle");
        EXPECT_EQ(services.rewardedShows, watched);
        Frames(2);
        // In the first round this is 3 - 1 + 1 = 3, and after the reward 3 - 1 = 2.
        EXPECT_EQ(Prefs::GetInt("Ad_WatchedForPickup_1"), 3 - watched + 1);  // nothing paid before the reward
        services.Reward();
        Frames(1);
        // The reward flag and its tag are cleared once taken, so one ad is not counted again in
        // the next frame.
        EXPECT_FALSE(services.watched);
        EXPECT_EQ(services.tag, "");
        EXPECT_EQ(Prefs::GetInt("Ad_WatchedForPickup_1"), 3 - watched);
        EXPECT_EQ(TextOf("AD_ToWatch_Text"), std::to_string(3 - watched));
        EXPECT_EQ(Active("Unlock_Panel"), watched < 3) << watched;
        EXPECT_EQ(Active("PlayButton"), watched == 3) << watched;
    }
    // The ads cost no coins and leave no purchase mark; the counter at 0 is what keeps the truck
    // open.
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 33350);
    EXPECT_FALSE(Prefs::HasKey("Buy_Pickup1"));

    // A new process keeps the truck unlocked.
    MakeEngine();
    // Clears what lives only as long as the process, so the truck must be restored from the stored
    // values.
    ProcessState::Reset();
    OpenMenu();
    EXPECT_EQ(ProcessState::PickupNo, 1);
    EXPECT_TRUE(Find("PlayButton")->activeSelf());
    EXPECT_FALSE(Find("BuyButton")->activeSelf());
}

TEST_F(GarageTest, NoRewardedAdMeansNoChange) {
    // With no ad to show, the tag changes to the "not available" one and no reward arrives, so the
    // counter stays at 3.
    services.rewardedFills = false;
    OpenGarage();
    ASSERT_TRUE(Click("SelectPickup1"));
    ASSERT_TRUE(Click("BuyButton"));
    ASSERT_TRUE(Click("VehicleUnlock_AD"));
    EXPECT_EQ(services.tag, kRewardAdNotAvailable);
    Frames(3);
    EXPECT_EQ(Prefs::GetInt("Ad_WatchedForPickup_1"), 3);
    EXPECT_TRUE(Active("Unlock_Panel"));
}

TEST_F(GarageTest, TheGarageTakesOnlyItsOwnReward) {
    OpenGarage();
    ASSERT_TRUE(Click("SelectPickup1"));
    // The menu and the garage listen to the same reward, and the tag decides whose it is. This one
    // pays 33350 + 500 = 33850 coins and must not take an ad off the selected truck.
    services.tag = kRewardFreeCoins;
    services.Reward();
    Frames(1);
    // The menu paid its coins; the garage counted no ad.
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 33850);
    EXPECT_EQ(Prefs::GetInt("Ad_WatchedForPickup_1"), 3);
}

TEST_F(GarageTest, PanelsOfTheMainPanelAndTheGarage) {
    OpenMenu();
    ASSERT_TRUE(Click("OnPlayClick"));
    EXPECT_FALSE(Active("Mainpanel"));
    EXPECT_TRUE(Active("GaragePanel"));
    EXPECT_EQ(services.interstitials, 1);
    EXPECT_FALSE(Active("LoadingScreen"));
    // Just past the one second of the interstitial step; 0.5 more brings it to 1.52, just past the
    // half second of the loading screen.
    RunFor(1.02);
    EXPECT_TRUE(Active("LoadingScreen"));  // after the interstitial step, for half a second
    EXPECT_FALSE(Clickable("SelectPickup1"));
    RunFor(0.5);
    EXPECT_FALSE(Active("LoadingScreen"));
    ASSERT_TRUE(Click("OnBackGaragePlayClick"));
    EXPECT_TRUE(Active("Mainpanel"));
    EXPECT_FALSE(Active("GaragePanel"));
    ASSERT_TRUE(Click("OnPlayClick"));
    RunFor(1.6);
    ASSERT_TRUE(Click("PlayButton"));
    EXPECT_FALSE(Active("GaragePanel"));
    EXPECT_TRUE(Active("ModeSelectionPanel"));
    EXPECT_EQ(services.log.back(), "show 2");
}

TEST_F(GarageTest, TheShowroomHoldsTheTrucksOfTheDataFileInTheirOrder) {
    const TruckList file = LoadTrucks();
    ASSERT_TRUE(file.ok()) << file.error;
    // Keeps the loop below from passing on a nearly empty list.
    ASSERT_GE(file.trucks.size(), 5u);
    MakeEngine();
    // Registered before OpenMenu, so the menu opens the scene made by BuildMainScene.
    engine->RegisterScene(1, "MainScene", [](rb::Scene& s) { BuildMainScene(s); });
    OpenMenu();
    PickUpTruckSelectionHandler& g = garage();
    // The sizes are asserted first because the loop indexes these lists. The order matters as
    // well: the position in the list is the truck number used in button names and stored keys.
    ASSERT_EQ(g.AllVehicles.size(), file.trucks.size());
    ASSERT_EQ(g.AllVehiclesSpecs.size(), file.trucks.size());
    for (size_t i = 0; i < file.trucks.size(); ++i) {
        EXPECT_EQ(g.Pickup_BuyPrice[i], file.trucks[i].price) << i;
        EXPECT_EQ(g.AD_ToWatch[i], file.trucks[i].requiredAds) << i;
        EXPECT_EQ(TextOf("SelectPickup" + std::to_string(i)), file.trucks[i].name);
    }
}

}  // namespace
}  // namespace menu_test
