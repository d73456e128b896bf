/*
 * Builds the consent screen and the service objects in code and wires them together. The survivors
 * are made first, then the gate, then the canvas whose buttons call the gate, and last the gate is
 * handed the panels it works with. A start that skips this screen goes through the same survivor
 * builder, but places the objects in the persistent scene and sets the ads going itself. Cards and
 * notices are created switched off, so building them shows nothing.
 */
#include "game/scenes/consent_scene.h"

#include "engine/core/settings.h"
#include "engine/sdk/ads/ads.h"
#include "engine/ui/ui_factory.h"
#include "game/services/ads_manager.h"
#include "game/services/firebase_manager.h"
#include "game/services/google_ump_check.h"
#include "game/services/privacy_handler.h"
#include "game/services/service_hooks.h"

namespace rb::game {

namespace {

const glm::vec4 kPanelColour{0.10f, 0.14f, 0.20f, 1.0f};
const glm::vec4 kCardColour{0.96f, 0.96f, 0.94f, 1.0f};
const glm::vec4 kButtonColour{0.98f, 0.62f, 0.12f, 1.0f};
// The alpha of 0.55 lets the picture behind a notice stay visible; the panels are fully opaque.
const glm::vec4 kNoticeColour{0.0f, 0.0f, 0.0f, 0.55f};
const glm::vec4 kWhite{1.0f};

GameObject* Button(GameObject& parent, const char* name, UiPlace place, const char* label, std::function<void()> fn) {
    GameObject* b = MakeButton(parent, name, place, label);
    b->GetComponent<Image>()->color = kButtonColour;
    // The component has to be written rb::Button, because the plain name finds this function
    // first.
    b->GetComponent<rb::Button>()->onClick.AddListener(std::move(fn));
    return b;
}

// A holder: a card with a message and the one button that takes the player on.
GameObject* Holder(GameObject& panel, const char* name, const char* message) {
    // Both holders get this same place and size, so two that are switched on together would cover
    // each other.
    GameObject* h = MakeImage(panel, name, {{0.5f, 0.52f}, {860.0f, 380.0f}}, kCardColour);
    MakeText(*h, std::string(name) + "Message", {{0.5f, 0.62f}, {780.0f, 220.0f}}, message, 24);
    h->SetActive(false);
    return h;
}

// A notice that only informs: it darkens the screen behind a line of text and never takes the
// pointer.
GameObject* Notice(GameObject& parent, const char* name, const char* text) {
    GameObject* n = MakePanel(parent, name, kNoticeColour, false);
    GameObject* card = MakeImage(*n, std::string(name) + "Card", {{0.5f, 0.5f}, {640.0f, 150.0f}}, kCardColour);
    // The card is an image of its own and needs its own exemption from pointer tests; otherwise it
    // would block the controls under the middle of the screen while a notice shows.
    card->GetComponent<Image>()->raycastTarget = false;
    MakeText(*card, std::string(name) + "Text", {{0.5f, 0.5f}, {600.0f, 120.0f}}, text, 28);
    n->SetActive(false);
    return n;
}

}  // namespace

void BuildServiceSurvivors(Scene& scene) {
    // The manager's object is also the canvas of its notices, which must survive with it.
    GameObject* ads = MakeCanvas(scene, "AdsManager", 20000);
    ads->SetActive(false);  // switched on once its settings are made
    auto* manager = ads->AddComponent<AdsManager>();
    manager->InterstitialAdId = sdk::TestAdUnits::Interstitial;
    manager->RewardedAdId = sdk::TestAdUnits::Rewarded;
    manager->RewardedInterstitialAdId = sdk::TestAdUnits::RewardedInterstitial;
    // An entry's place in this list is its slot number, so changing the order moves the banners.
    // Screens are laid out around the slots: the controls screen, for one, keeps its columns to
    // the right of slot 1, which is 300 wide at the lower left.
    manager->bannerAd = {
        {sdk::TestAdUnits::Banner, BannerPositions::TopCentre, BannerSizes::Standard_320x50, nullptr},
        {sdk::TestAdUnits::Banner, BannerPositions::BottomLeft, BannerSizes::MediumRectangle_300x250, nullptr},
        {sdk::TestAdUnits::Banner, BannerPositions::BottomRight, BannerSizes::Standard_320x50, nullptr},
    };
    // The setting is optional. It is asked for only when it is defined, and otherwise the link
    // stays an empty text.
    manager->PrivacyPolicyLink = Settings::IsDefined("privacy.page") ? Settings::Get("privacy.page") : "";
    manager->AdMayAppearPanel = Notice(*ads, "AdMayAppearPanel", "An ad may appear");
    manager->UpdateGdprConsentError =
        Notice(*ads, "UpdateGdprConsentError", "Your privacy choices could not be updated. Please try again later.");
    manager->NoInternetPopup = Notice(*ads, "NoInternetPopup", "No internet connection");
    // This does not show the notices: each one was switched off on its own in Notice and stays so
    // when its parent comes on.
    ads->SetActive(true);

    GameObject* analytics = scene.CreateObject("FirebaseManager");
    analytics->AddComponent<FirebaseManager>();
}

void BuildConsentScene(Scene& scene) {
    BuildServiceSurvivors(scene);

    GameObject* gateObject = scene.CreateObject("GoogleUmpCheck");
    auto* gate = gateObject->AddComponent<GoogleUmpCheck>();
    // The buttons capture this Ref instead of the bare pointer and test it at each click, so a
    // click that arrives after the gate is gone does nothing.
    Ref<GoogleUmpCheck> g(gate);

    GameObject* canvas = MakeCanvas(scene, "ConsentCanvas");
    GameObject* privacy = MakePanel(*canvas, "PrivacyPanel", kPanelColour);
    GameObject* title = MakeText(*privacy, "PrivacyTitle", {{0.5f, 0.88f}, {1000.0f, 90.0f}}, "<b>Ridgeback</b>", 56);
    title->GetComponent<Text>()->color = kWhite;

    GameObject* nonEea = Holder(
        *privacy, "Non_EEA_And_Unknown_RegionPrivacyHolder",
        "Ridgeback is free to play because it shows ads. We and our partners use data from your device to "
        "show them and to improve the game, as our privacy policy explains.");
    // The card's button hangs from the middle of its lower edge, raised by 56, which keeps it
    // below the message in the upper part of the card.
    Button(*nonEea, "Non_EEA_AgreedAndProceed", {{0.5f, 0.0f}, {360.0f, 72.0f}, {0.0f, 56.0f}}, "Agree and continue",
           [g] {
               if (g) g->Non_EEA_AgreedAndProceed();
           });
    GameObject* eea = Holder(*privacy, "EEA_Region_AskingForConsentHolder",
                             "Ridgeback is free to play because it shows ads. Before we go on, please tell us how "
                             "we and our partners may use data from your device.");
    Button(*eea, "EEA_AgreedAndProceed", {{0.5f, 0.0f}, {360.0f, 72.0f}, {0.0f, 56.0f}}, "Continue", [g] {
        if (g) g->EEA_AgreedAndProceed();
    });
    Button(*privacy, "ShowPrivacyPolicy", {{0.5f, 0.0f}, {360.0f, 60.0f}, {0.0f, 90.0f}}, "Read our privacy policy",
           [g] {
               if (g) g->ShowPrivacyPolicy();
           });
    // The privacy button every screen may carry: its label and action follow the consent answer.
    GameObject* privacyButton =
        MakeButton(*privacy, "PrivacyPolicyBtn", {{1.0f, 1.0f}, {300.0f, 56.0f}, {-24.0f, -24.0f}}, "Privacy Policy",
                   "PrivacyPolicyBtnText");
    privacyButton->AddComponent<PrivacyHandler>();

    GameObject* loading = MakePanel(*canvas, "LoadingPanel", kPanelColour);
    GameObject* loadingText = MakeText(*loading, "LoadingText", {{0.5f, 0.5f}, {600.0f, 80.0f}}, "Loading...", 40);
    loadingText->GetComponent<Text>()->color = kWhite;
    loading->SetActive(false);

    // The gate had to exist before the buttons that call it, so its panels can be handed over only
    // here, once they are made. Both holders are still off at this point, and the privacy panel
    // shows no card until one of them is switched on.
    gate->PrivacyPanel = privacy;
    gate->LoadingPanel = loading;
    gate->Non_EEA_And_Unknown_RegionPrivacyHolder = nonEea;
    gate->EEA_Region_AskingForConsentHolder = eea;
    gate->TimeToLoadNextScene = 5.0f;
}

void StartServicesWithoutGate(Engine& engine) {
    BuildServiceSurvivors(engine.persistentScene());
    // This must follow the build above, which creates the manager and switches it on with its ad
    // units and notices already set.
    AdsManager::Instance().SetupAndInitializeAds(ConsentState::NotRequired);
    // What the gate would have started on its way out.
    if (ServiceHooks::InitializeCrossPromotion) ServiceHooks::InitializeCrossPromotion();
}

}  // namespace rb::game
