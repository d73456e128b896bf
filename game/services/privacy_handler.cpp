/*
 * Prepares one button when it starts: finds the button and its label, reads the consent status,
 * then sets the text and the click action from it. The shared listeners look up the ad manager at
 * each click, so they hold no pointer to it.
 */
#include "game/services/privacy_handler.h"

#include <functional>

#include "engine/sdk/consent/consent.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/services/ads_manager.h"

namespace rb::game {

namespace {
// Stateless, made once per process and shared by every privacy button.
const std::function<void()>& UpdateConsentListener() {
    static const std::function<void()> listener = [] { AdsManager::Instance().UpdateGdprConset(); };
    return listener;
}
const std::function<void()>& PrivacyPolicyListener() {
    static const std::function<void()> listener = [] { AdsManager::Instance().ShowPrivacyPolicy(); };
    return listener;
}
}  // namespace

void PrivacyHandler::Start() {
    PrivacyPolicyBtn = GetComponent<Button>();
    PrivacyPolicyBtnText = nullptr;
    if (Button* b = PrivacyPolicyBtn.get())
        if (GameObject* label = b->FindChild("PrivacyPolicyBtnText")) PrivacyPolicyBtnText = label->GetComponent<Text>();
    // One reading decides both label and action, so the two cannot disagree. A later change of
    // status leaves this button as it is.
    const bool obtained = sdk::ConsentService::Get().consentStatus() == sdk::ConsentStatus::Obtained;
    if (Text* t = PrivacyPolicyBtnText.get()) t->SetText(obtained ? "Update GDPR Consent" : "Privacy Policy");
    if (Button* b = PrivacyPolicyBtn.get())
        b->onClick.AddListener(obtained ? UpdateConsentListener() : PrivacyPolicyListener());
}

}  // namespace rb::game
