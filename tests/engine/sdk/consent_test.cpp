/*
 * Checks the consent service on a simulated clock: updating the status, showing the consent form
 * and showing the privacy options form. A request takes a callback built by Record, which fills a
 * Completion, and the test runs frames until its done flag is set. Region and network state come
 * from settings and earlier answers from Prefs keys, so a test writes those before the request
 * they should affect. Tests with several cases rebuild the engine, settings and store between
 * cases.
 */
#include "engine/sdk/consent/consent.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/engine/sdk/stand_in_test_support.h"

namespace rb {
namespace {

using sdk::ConsentService;
using sdk::ConsentStatus;

class ConsentServiceTest : public testing::StandInTest {
protected:
    // Asked for anew on each use, so no test keeps a reference across the TearDown and SetUp pairs
    // that replace the engine.
    ConsentService& consent() { return ConsentService::Get(); }

    struct Completion {
        bool done = false;
        std::optional<int> error;  // the error code, if any
        int64_t frame = 0;
    };
    // The callback holds c by reference, so c must outlive the request. A null error pointer means
    // success and leaves c.error empty; otherwise only the code is copied out.
    sdk::ConsentCompletion Record(Completion& c) {
        return [this, &c](const sdk::FormError* e) {
            c.done = true;
            if (e) c.error = e->code;
            c.frame = frame();
        };
    }
    // Needs a reachable network, since an error fails the assertion. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void UpdateNow() {
        Completion c;
        consent().RequestConsentInfoUpdate({}, Record(c));
        ASSERT_TRUE(RunUntil([&] { return c.done; }, 2.0));
        ASSERT_FALSE(c.error);
    }
};

TEST_F(ConsentServiceTest, UpdateFindsTheStatusFromTheRegionOrFailsWithoutANetwork) {
    struct Case {
        const char* region;
        const char* reachable;
        const char* storedChoice;  // the service's answer from an earlier run ("" none)
        int storedStatus;          // what the service kept from an earlier run (-1 nothing)
        bool error;
        ConsentStatus status;
        // A reachable network answers after the latency: 0.5 s at 60 frames a second is frame 30
        // of a fresh engine. Without a network the error comes on frame 1, with no latency wait.
        int64_t frame;  // delivery frame with ads.latency 0.5 at 60 fps
    };
    const Case cases[] = {
        {"non-eea", "1", "", -1, false, ConsentStatus::NotRequired, 30},
        {"unknown", "1", "", -1, false, ConsentStatus::NotRequired, 30},
        {"eea", "1", "", -1, false, ConsentStatus::Required, 30},
        {"eea", "1", "declined", 3, false, ConsentStatus::Obtained, 30},
        {"eea", "0", "", -1, true, ConsentStatus::Unknown, 1},
        {"eea", "0", "consented", 3, true, ConsentStatus::Obtained, 1},  // the status of earlier runs stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " reachable=" + c.reachable + " choice=" + c.storedChoice);
        // The test framework calls SetUp once per test, so each case rebuilds the fixture by hand.
        // Settings and keys must be written after this, because SetUp puts back the defaults and
        // an empty store.
        TearDown();
        SetUp();
        testing::SetSetting("consent.region", c.region);
        testing::SetSetting("net.reachable", c.reachable);
        if (*c.storedChoice) Prefs::SetString(ConsentService::kChoiceKey, c.storedChoice);
        // A negative number writes no key at all, so the service meets a missing key and not a
        // stored -1.
        if (c.storedStatus >= 0) Prefs::SetInt(ConsentService::kStatusKey, c.storedStatus);
        Completion done;
        consent().RequestConsentInfoUpdate({/*tagForUnderAgeOfConsent=*/false}, Record(done));
        ASSERT_TRUE(RunUntil([&] { return done.done; }, 2.0));
        EXPECT_EQ(done.error.has_value(), c.error);
        EXPECT_EQ(done.frame, c.frame);
        EXPECT_EQ(consent().consentStatus(), c.status);
        // The service keeps its answer in its own keys, never in the game's.
        EXPECT_FALSE(Prefs::HasKey("IsUmpChecked"));
        EXPECT_FALSE(Prefs::HasKey("PlayerRegion"));
    }
}

TEST_F(ConsentServiceTest, TheFormIsAnsweredThroughItsOverlayAndTheAnswerIsKept) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "ConsentAccept" : "ConsentReject");
        TearDown();
        SetUp();
        testing::SetSetting("consent.region", "eea");
        UpdateNow();
        ASSERT_EQ(consent().consentStatus(), ConsentStatus::Required);
        Completion form;
        consent().LoadAndShowConsentFormIfRequired(Record(form));
        EXPECT_FALSE(Active("ConsentAccept"));  // the form loads first
        ASSERT_TRUE(RunUntil([&] { return Active("ConsentAccept"); }, 1.0));
        EXPECT_TRUE(Active("ConsentReject"));
        engine().RunFor(3.0);  // no time-out: the form waits for the player
        EXPECT_FALSE(form.done);
        ASSERT_EQ(Click(accept ? "ConsentAccept" : "ConsentReject"), "");
        EXPECT_FALSE(Active("ConsentAccept"));
        // The overlay is already gone when the click returns; the completion is expected by the
        // end of the next frame.
        engine().Frame();
        EXPECT_TRUE(form.done);
        EXPECT_FALSE(form.error);
        EXPECT_EQ(consent().consentStatus(), ConsentStatus::Obtained);
        // Both answers end in Obtained, so only consented() tells accepting from declining.
        EXPECT_EQ(consent().consented(), accept);
        // A later update remembers the answer.
        UpdateNow();
        EXPECT_EQ(consent().consentStatus(), ConsentStatus::Obtained);
    }
}

TEST_F(ConsentServiceTest, FormRequestsThatShowNothing) {
    struct Case {
        const char* what;
        const char* region;
        const char* reachable;  // at the time the form is asked for
        bool formsFail;
        bool error;
    };
    const Case cases[] = {
        {"no form needed outside the EEA", "non-eea", "1", false, false},
        {"no network", "eea", "0", false, true},
        {"the form fails to load", "eea", "1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        testing::SetSetting("consent.region", c.region);
        UpdateNow();
        // Set after UpdateNow, which needs the network to succeed; only the form request should
        // meet the changed setting.
        testing::SetSetting("net.reachable", c.reachable);
        consent().SetFormsFailToLoad(c.formsFail);
        Completion form;
        consent().LoadAndShowConsentFormIfRequired(Record(form));
        ASSERT_TRUE(RunUntil([&] { return form.done; }, 2.0));
        EXPECT_EQ(form.error.has_value(), c.error);
        EXPECT_FALSE(Active("ConsentAccept"));
        EXPECT_NE(consent().consentStatus(), ConsentStatus::Obtained);
    }
}

TEST_F(ConsentServiceTest, PrivacyOptionsNeedAnAnswerAndCloseWithPrivacyOptionsClose) {
    // The store is empty and no update has run, so there is no answer to change and the request
    // must end with an error.
    Completion refused;
    consent().ShowPrivacyOptionsForm(Record(refused));
    ASSERT_TRUE(RunUntil([&] { return refused.done; }, 1.0));
    EXPECT_EQ(refused.error, sdk::kFormErrorNotRequired);

    // Written straight to the store after the service has already been used, so the service must
    // look at the stored keys again for the next request.
    Prefs::SetString(ConsentService::kChoiceKey, "consented");
    Prefs::SetInt(ConsentService::kStatusKey, static_cast<int>(ConsentStatus::Obtained));
    Completion shown;
    consent().ShowPrivacyOptionsForm(Record(shown));
    ASSERT_TRUE(RunUntil([&] { return Active("PrivacyOptionsClose"); }, 1.0));
    EXPECT_EQ(TextOf("PrivacyOptionsText"), "You consented to personalised ads.");
    // Changing the answer flips it and rewrites the text at once while the form stays open; the
    // completion is checked only after the close button.
    ASSERT_EQ(Click("PrivacyOptionsChange"), "");
    EXPECT_EQ(consent().consented(), false);
    EXPECT_EQ(TextOf("PrivacyOptionsText"), "You declined personalised ads.");
    ASSERT_EQ(Click("PrivacyOptionsClose"), "");
    engine().Frame();
    EXPECT_TRUE(shown.done);
    EXPECT_FALSE(shown.error);
    EXPECT_FALSE(Active("PrivacyOptionsClose"));
}

TEST_F(ConsentServiceTest, AnUnknownStoredStatusReadsAsNoStatus) {
    // A stored number that matches no status must come back as Unknown and not be passed on as it
    // is.
    Prefs::SetInt(ConsentService::kStatusKey, 42);
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Unknown);
}

}  // namespace
}  // namespace rb
