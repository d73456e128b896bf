/*
 * Plays the start-up consent scene frame by frame and checks which panel shows, what is stored and
 * when the next scene loads, then checks the label and action of the privacy button. A case first
 * puts its inputs in place (stored preferences, region or network settings, a forced update
 * status), then starts scene 0 and clicks or runs the clock. The order matters because the gate
 * reads stored answers and asks for its update in the first frame. Outcomes are read back from the
 * preferences, the ad manager and the ad network's partner settings, which the fixture resets
 * between cases.
 */
#include "game/services/google_ump_check.h"

#include <gtest/gtest.h>

#include "engine/sdk/consent/consent.h"
#include "engine/ui/ui_factory.h"
#include "game/scenes/consent_scene.h"
#include "game/services/privacy_handler.h"
#include "tests/game/services/services_test_support.h"

namespace rb {
namespace {

using game::AdsManager;
using game::GoogleUmpCheck;
using sdk::ConsentService;

class ConsentGateTest : public testing::ServicesTest {
protected:
    // The base set-up comes first because it resets the service hooks; a counter installed before
    // it would be wiped. The hook captures this fixture, and the base tear-down drops it again.
    // The counter itself is not zeroed here, so it would add up across cases that call SetUp by
    // hand.
    void SetUp() override {
        ServicesTest::SetUp();
        game::ServiceHooks::InitializeCrossPromotion = [this] { ++crossPromotionStarts_; };
        engine().RegisterScene(0, "ConsentScene", game::BuildConsentScene);
        engine().RegisterScene(1, "MainScene", [](Scene& s) { s.CreateObject("MainRoot"); });
    }
    void StartGate() { engine().StartScene(0); }
    // Dereferences the search result directly, so the gate's scene has to be started before this
    // is called.
    GoogleUmpCheck& gate() { return *engine().FindObjectOfType<GoogleUmpCheck>(true); }
    int sceneIndex() { return engine().activeScene().buildIndex(); }
    // Real seconds from now until the scene at build index 1 is the active scene.
    double SecondsUntilNextScene() {
        // Measures from the call, not from the moment the gate proceeded; a caller that has
        // already spent part of the wait must add it back. The limit of 10 s is twice the expected
        // wait of 5 s, so a late load still returns a time to compare.
        const double from = now();
        EXPECT_TRUE(RunUntil([&] { return sceneIndex() == 1; }, 10.0));
        return now() - from;
    }
    // Stores what a settled earlier run leaves behind. It must run before the first frame, since
    // the gate decides there whether a question is needed.
    void ReturningPlayer(const char* region) {
        Prefs::SetString(GoogleUmpCheck::kCheckedKey, "Yes");
        Prefs::SetString(GoogleUmpCheck::kRegionKey, region);
    }
    int crossPromotionStarts_ = 0;
};

TEST_F(ConsentGateTest, FreshInstallOutsideTheEeaAgreesToTheNoticeAndMovesOn) {
    StartGate();
    engine().Frame();
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kCheckedKey), "No");  // defaults before anything is known
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kRegionKey), "Non_EEA");
    EXPECT_TRUE(Active("PrivacyPanel"));
    // The panel is up but holds no question yet: the region is unknown until the update answers.
    EXPECT_FALSE(Active("Non_EEA_And_Unknown_RegionPrivacyHolder"));
    EXPECT_EQ(TextOf("PrivacyPolicyBtn"), "Privacy Policy");
    ASSERT_TRUE(RunUntil([&] { return Active("Non_EEA_And_Unknown_RegionPrivacyHolder"); }, 1.0));
    EXPECT_NEAR(now(), 1.0 / 60.0 + 0.5, 1e-9);  // the update asked at the first frame, answered 0.5 s later
    EXPECT_FALSE(Active("EEA_Region_AskingForConsentHolder"));
    EXPECT_FALSE(Active("LoadingPanel"));
    engine().RunFor(10.0);  // no time-out: the notice waits for the player
    EXPECT_EQ(sceneIndex(), 0);

    ASSERT_EQ(Click("Non_EEA_AgreedAndProceed"), "");
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kCheckedKey), "Yes");
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kRegionKey), "Non_EEA");
    EXPECT_TRUE(Active("LoadingPanel"));
    EXPECT_FALSE(Active("PrivacyPanel"));
    EXPECT_EQ(crossPromotionStarts_, 1);
    // The 5 s count from the click. The 10 s spent reading the notice do not shorten them.
    EXPECT_NEAR(SecondsUntilNextScene(), 5.0, 1e-9);
    EXPECT_TRUE(AdsManager::Instance().IsAdSdkInitialized);
    EXPECT_EQ(sdk::AdNetwork::Get().partnerPrivacy().userConsent, true);
    // The builder of scene 1 makes nothing but MainRoot, so the managers found from here on were
    // carried over and not rebuilt.
    EXPECT_EQ(AdsManager::Instance().gameObject().name(), "AdsManager");  // survived the load
    EXPECT_NE(engine().Find("FirebaseManager"), nullptr);
    EXPECT_NE(engine().Find("AdMayAppearPanel"), nullptr);
}

// Two timelines overlap here. The click starts the gate's own 5 s wait and also asks for the
// consent form, and the gate does not hold the scene change for the form's answer. The answer is
// therefore given in the next scene, and the stored values and the ad SDK's start must still
// follow from it there.
TEST_F(ConsentGateTest, FreshInstallInTheEeaLeavesWhileTheFormIsStillOpen) {
    testing::SetSetting("consent.region", "eea");
    StartGate();
    ASSERT_TRUE(RunUntil([&] { return Active("EEA_Region_AskingForConsentHolder"); }, 1.0));
    EXPECT_FALSE(Active("Non_EEA_And_Unknown_RegionPrivacyHolder"));
    ASSERT_EQ(Click("EEA_AgreedAndProceed"), "");
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kCheckedKey), "No");  // nothing stored here
    EXPECT_TRUE(Active("LoadingPanel"));
    EXPECT_FALSE(Active("PrivacyPanel"));
    ASSERT_TRUE(RunUntil([&] { return Active("ConsentAccept"); }, 2.0));
    // The helper starts counting when the form appears, so it measures about 4 s; the 1 s already
    // spent brings the total to 5 s.
    EXPECT_NEAR(SecondsUntilNextScene() + 1.0, 5.0, 1e-9);  // the form came up after 1 s
    EXPECT_TRUE(Active("ConsentAccept"));  // the form outlives the gate's scene
    // Outside the EEA the ad SDK is running by the time the scene changes. Here it waits for the
    // answer to the form, however long that takes.
    EXPECT_FALSE(AdsManager::Instance().IsAdSdkInitialized);
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kCheckedKey), "No");

    ASSERT_EQ(Click("ConsentAccept"), "");
    ASSERT_TRUE(RunUntil([&] { return AdsManager::Instance().IsAdSdkInitialized; }, 2.0));
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kCheckedKey), "Yes");
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kRegionKey), "EEA");
    EXPECT_FALSE(sdk::AdNetwork::Get().partnerPrivacy().userConsent.has_value());
}

TEST_F(ConsentGateTest, FirstRunWithoutANetworkMovesOnAtOnceAndAsksAgainNextTime) {
    // Set before the first frame, because that is when the update is asked for.
    testing::SetSetting("net.reachable", "0");
    StartGate();
    engine().Frame();  // the update is asked for
    EXPECT_FALSE(Active("LoadingPanel"));
    engine().Frame();  // and fails
    EXPECT_TRUE(Active("LoadingPanel"));
    EXPECT_FALSE(Active("Non_EEA_And_Unknown_RegionPrivacyHolder"));
    EXPECT_FALSE(Active("EEA_Region_AskingForConsentHolder"));
    EXPECT_NEAR(SecondsUntilNextScene(), 5.0, 1e-9);
    // A failed update leaves the default "No" in place, which is what makes the next start ask
    // again.
    EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kCheckedKey), "No");
    EXPECT_EQ(sdk::AdNetwork::Get().partnerPrivacy().userConsent, true);  // started as NotRequired
}

TEST_F(ConsentGateTest, ReturningPlayersSeeNoQuestion) {
    struct Case {
        const char* region;
        bool partnerSettings;  // NotRequired sets them, Obtained leaves them
    };
    for (const Case& c : {Case{"Non_EEA", true}, Case{"EEA", false}}) {
        SCOPED_TRACE(c.region);
        // The framework calls SetUp once per test, so the loop renews the fixture by hand. The
        // first pass tears down the one the framework built, and the last SetUp is matched by the
        // framework's own TearDown.
        TearDown();
        SetUp();
        testing::SetSetting("consent.region", "eea");  // where the player is now does not matter
        ReturningPlayer(c.region);
        StartGate();
        engine().Frame();
        EXPECT_TRUE(Active("LoadingPanel"));
        EXPECT_FALSE(Active("PrivacyPanel"));
        EXPECT_NEAR(SecondsUntilNextScene(), 5.0, 1e-9);
        EXPECT_FALSE(Active("ConsentAccept"));
        EXPECT_TRUE(AdsManager::Instance().IsAdSdkInitialized);
        EXPECT_EQ(sdk::AdNetwork::Get().partnerPrivacy().userConsent.has_value(), c.partnerSettings);
    }
}

TEST_F(ConsentGateTest, FirstRunUpdatesThatNeedNoQuestionProceedAtOnce) {
    struct Case {
        const char* what;
        std::optional<sdk::ConsentStatus> status;  // forced answer of the update
        const char* sdkChoice;                     // the service's own stored answer
        const char* checkedAfter;
        const char* regionAfter;
    };
    const Case cases[] = {
        // The service remembers an answer the game never stored: settled as a returning EEA player.
        {"obtained", std::nullopt, "consented", "Yes", "EEA"},
        {"undetermined", sdk::ConsentStatus::Unknown, "", "No", "Non_EEA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        testing::SetSetting("consent.region", "eea");
        // Tests the first character, so an empty choice leaves the key unwritten instead of
        // storing an empty answer.
        if (*c.sdkChoice) Prefs::SetString(ConsentService::kChoiceKey, c.sdkChoice);
        // An empty optional forces nothing, and the service then works out the status from its own
        // stored choice.
        ConsentService::Get().SetStatusAfterUpdate(c.status);
        StartGate();
        ASSERT_TRUE(RunUntil([&] { return Active("LoadingPanel"); }, 1.0));
        EXPECT_FALSE(Active("EEA_Region_AskingForConsentHolder"));
        EXPECT_NEAR(SecondsUntilNextScene(), 5.0, 1e-9);
        EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kCheckedKey), c.checkedAfter);
        // In the undetermined case the region stays at its default although the setting says EEA:
        // without a usable status the gate records nothing.
        EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kRegionKey), c.regionAfter);
        EXPECT_FALSE(Active("ConsentAccept"));
    }
}

TEST_F(ConsentGateTest, WithNoDelayTheNextSceneLoadsOnTheFrameAfterProceeding) {
    ReturningPlayer("Non_EEA");
    StartGate();
    // Has to be changed before the first frame, as a returning player proceeds in that very frame.
    // Even a wait of zero leaves the load to the following frame.
    gate().TimeToLoadNextScene = 0.0f;
    engine().Frame();  // proceeds
    EXPECT_TRUE(gate().proceeding());
    EXPECT_EQ(sceneIndex(), 0);
    engine().Frame();
    EXPECT_EQ(sceneIndex(), 1);
}

TEST_F(ConsentGateTest, TheRealTimeWaitIgnoresTheTimeScale) {
    ReturningPlayer("Non_EEA");
    StartGate();
    engine().Frame();
    // At this scale 5 s of game time would take 500,000 real seconds, far past the helper's limit,
    // so the check fails if the wait is ever counted in scaled time.
    Time::SetTimeScale(0.00001);
    EXPECT_NEAR(SecondsUntilNextScene(), 5.0, 1e-9);
}

TEST_F(ConsentGateTest, PrivacyPolicyLinkOpensTheAdManagersPage) {
    StartGate();
    ASSERT_EQ(Click("ShowPrivacyPolicy"), "");
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0], "https://korvamix.example/privacy-policy");
}

// ---- the privacy button

class PrivacyHandlerTest : public testing::ServicesTest {
protected:
    // The label starts as "?", so a handler that never ran shows up as a wrong label.
    GameObject* MakePrivacyButton() {
        GameObject* canvas = MakeCanvas(engine().activeScene(), "Canvas");
        GameObject* b = MakeButton(*canvas, "PrivacyButton", {}, "?", "PrivacyPolicyBtnText");
        b->AddComponent<game::PrivacyHandler>();
        return b;
    }
};

TEST_F(PrivacyHandlerTest, LabelAndActionFollowTheConsentStatusAtTheButtonsStart) {
    struct Case {
        sdk::ConsentStatus status;
        const char* label;
        bool opensOptions;
    };
    const Case cases[] = {
        {sdk::ConsentStatus::Obtained, "Update GDPR Consent", true},
        {sdk::ConsentStatus::NotRequired, "Privacy Policy", false},
        {sdk::ConsentStatus::Unknown, "Privacy Policy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        // Status, choice and link are all set before the frame in which the button starts, because
        // the handler picks its label and action then.
        Prefs::SetInt(ConsentService::kStatusKey, static_cast<int>(c.status));
        if (c.status == sdk::ConsentStatus::Obtained) Prefs::SetString(ConsentService::kChoiceKey, "consented");
        Prefs::SetString(GoogleUmpCheck::kRegionKey, "Non_EEA");  // the stored region is not consulted
        GameObject* button = MakePrivacyButton();
        AdsManager::Instance().PrivacyPolicyLink = "https://korvamix.example/privacy-policy";
        engine().Frame();
        EXPECT_EQ(TextOf("PrivacyButton"), c.label);
        // A single listener means the button has one action, so a click cannot open both the
        // options and the link.
        EXPECT_EQ(button->GetComponent<Button>()->onClick.listenerCount(), 1);
        ASSERT_EQ(Click("PrivacyButton"), "");
        engine().RunFor(0.6);
        EXPECT_EQ(Active("PrivacyOptionsClose"), c.opensOptions);
        EXPECT_EQ(openedUrls().size(), c.opensOptions ? 0u : 1u);
    }
}

}  // namespace
}  // namespace rb
