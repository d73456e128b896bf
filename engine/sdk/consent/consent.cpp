#include "engine/sdk/consent/consent.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/overlay.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/ui_factory.h"

namespace rb::sdk {

namespace {
// The error is copied into the queued call, so the pointer the callback receives is valid only
// while the callback runs. An empty callback is allowed.
void Complete(double delay, ConsentCompletion cb, std::optional<FormError> error) {
    StandIns::Get().queue().Post(delay, [cb = std::move(cb), error] {
        if (cb) cb(error ? &*error : nullptr);
    });
}

// Returns the dialog, not the backdrop, so callers attach their texts and buttons to it.
GameObject* MakeDialog(GameObject& root, const std::string& name, glm::vec2 size) {
    GameObject* backdrop = MakePanel(root, name + "Backdrop", glm::vec4(0.0f, 0.0f, 0.0f, 0.6f), true);
    return MakeImage(*backdrop, name, {{0.5f, 0.5f}, size}, glm::vec4(1.0f));
}
}  // namespace

ConsentService::ConsentService() = default;

ConsentService& ConsentService::Get() { return StandIns::Get().consent(); }

ConsentStatus ConsentService::consentStatus() const {
    if (!Prefs::HasKey(kStatusKey)) return ConsentStatus::Unknown;
    const int code = Prefs::GetInt(kStatusKey);
    // A value the service never wrote reads as no status at all.
    return code >= 0 && code <= 3 ? static_cast<ConsentStatus>(code) : ConsentStatus::Unknown;
}

// Three results: true, false, or nothing when the stored text is neither of the two known words.
// Callers that test the optional itself ask whether there is an answer, not which one.
std::optional<bool> ConsentService::consented() const {
    const std::string c = Prefs::GetString(kChoiceKey);
    if (c == "consented") return true;
    if (c == "declined") return false;
    return std::nullopt;
}

void ConsentService::StoreStatus(ConsentStatus s) { Prefs::SetInt(kStatusKey, static_cast<int>(s)); }

// Only the stored values change. A form that is up stays up and keeps its completion.
void ConsentService::Reset() {
    PrefBatch reset;
    Prefs::SetInt(kStatusKey, 0);
    Prefs::SetString(kChoiceKey, "");
}

void ConsentService::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, ConsentCompletion cb) {
    lastParameters_ = parameters;
    // Fails before anything is stored, so the status from an earlier update or run still holds.
    if (!StandInSettings::Reachable())
        return Complete(0.0, std::move(cb), FormError{kFormErrorNetwork, "the network cannot be reached"});
    ConsentStatus found = ConsentStatus::NotRequired;
    if (forcedStatus_) found = *forcedStatus_;
    else if (StandInSettings::Region() == "eea") found = consented() ? ConsentStatus::Obtained : ConsentStatus::Required;
    StandIns::Get().queue().Post(StandInSettings::Latency(), [this, found, cb = std::move(cb)] {
        // Stored before the callback runs, so a callback that goes on to load the form sees the
        // new status. The value itself was settled when the request was made, not when the delay
        // ends.
        StoreStatus(found);
        if (cb) cb(nullptr);
    });
}

void ConsentService::LoadAndShowConsentFormIfRequired(ConsentCompletion cb) {
    // `formLoading_` covers the wait before the form appears and `formCompletion_` the time it is
    // up, so a second request is refused in both.
    if (formCompletion_ || formLoading_)
        return Complete(0.0, std::move(cb), FormError{kFormErrorAlreadyShowing, "the consent form is already up"});
    // Unknown, NotRequired and Obtained all end here without an error and without a form. This
    // comes before the network check, so being offline matters only when a form is needed.
    if (consentStatus() != ConsentStatus::Required) return Complete(0.0, std::move(cb), std::nullopt);
    if (!StandInSettings::Reachable())
        return Complete(0.0, std::move(cb), FormError{kFormErrorNetwork, "the consent form could not be loaded"});
    if (formsFail_)
        return Complete(StandInSettings::Latency(), std::move(cb),
                        FormError{kFormErrorLoadFailed, "the consent form could not be loaded"});
    formLoading_ = true;
    StandIns::Get().queue().Post(StandInSettings::Latency(), [this, cb = std::move(cb)]() mutable {
        formLoading_ = false;
        formCompletion_ = std::move(cb);
        // An empty function would read as no form showing, and AnswerConsentForm would then ignore
        // the player's button.
        if (!formCompletion_) formCompletion_ = [](const FormError*) {};
        ShowConsentOverlay();
    });
}

void ConsentService::AnswerConsentForm(bool consent) {
    // Ignores an answer when no form is waiting for one, such as a second press.
    if (!formCompletion_) return;
    {
        PrefBatch answer;  // the choice and its status are one answer
        Prefs::SetString(kChoiceKey, consent ? "consented" : "declined");
        // Obtained means that the player has answered, whichever way. The choice itself is under
        // the other key.
        StoreStatus(ConsentStatus::Obtained);
    }
    if (consentForm_) consentForm_->SetActive(false);
    ConsentCompletion cb = std::move(formCompletion_);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly. With the
    // mark gone, the callback may ask for another form.
    formCompletion_ = nullptr;
    Complete(0.0, std::move(cb), std::nullopt);
}

void ConsentService::ShowPrivacyOptionsForm(ConsentCompletion cb) {
    if (optionsCompletion_ || formCompletion_)
        return Complete(0.0, std::move(cb), FormError{kFormErrorAlreadyShowing, "a privacy form is already up"});
    // A player who declined has the status Obtained as well and can open the options.
    if (consentStatus() != ConsentStatus::Obtained)
        return Complete(0.0, std::move(cb), FormError{kFormErrorNotRequired, "privacy options are not required"});
    if (!StandInSettings::Reachable())
        return Complete(0.0, std::move(cb), FormError{kFormErrorNetwork, "the privacy options could not be loaded"});
    if (formsFail_)
        return Complete(StandInSettings::Latency(), std::move(cb),
                        FormError{kFormErrorLoadFailed, "the privacy options could not be loaded"});
    // Marked as up at once, so a second request while this one loads is refused.
    optionsCompletion_ = cb ? std::move(cb) : [](const FormError*) {};
    StandIns::Get().queue().Post(StandInSettings::Latency(), [this] { ShowOptionsOverlay(); });
}

void ConsentService::ClosePrivacyOptionsForm() {
    if (!optionsCompletion_) return;
    // The form may be closed while it is still loading, before the overlay was first built.
    if (optionsForm_) optionsForm_->SetActive(false);
    ConsentCompletion cb = std::move(optionsCompletion_);
    optionsCompletion_ = nullptr;
    Complete(0.0, std::move(cb), std::nullopt);
}

// ---- overlays

void ConsentService::BuildOverlays() {
    // Each overlay is built on first need and then kept, and later calls only switch it on or off.
    // The two are tested separately, so a missing one is built without touching the other.
    if (!consentForm_) {
        GameObject* root = MakeOverlayCanvas("SdkConsentForm", kConsentFormCanvasOrder);
        GameObject* dialog = MakeDialog(*root, "ConsentDialog", {780.0f, 440.0f});
        MakeText(*dialog, "ConsentTitle", {{0.5f, 0.85f}, {700.0f, 60.0f}}, "<b>Your privacy choices</b>", 34);
        MakeText(*dialog, "ConsentMessage", {{0.5f, 0.58f}, {700.0f, 150.0f}},
                 "This game and its partners use data from your device to show ads that suit you. "
                 "You can change your choice at any time in the privacy options.",
                 22);
        MakeOverlayButton(*dialog, "ConsentAccept", "Consent", 0.5f, 0.0f, 300.0f, 70.0f, 165.0f, 40.0f,
                          [this] { AnswerConsentForm(true); });
        MakeOverlayButton(*dialog, "ConsentReject", "Do not consent", 0.5f, 0.0f, 300.0f, 70.0f, -165.0f, 40.0f,
                          [this] { AnswerConsentForm(false); });
        consentForm_ = root;
    }
    if (!optionsForm_) {
        GameObject* root = MakeOverlayCanvas("SdkPrivacyOptionsForm", kConsentFormCanvasOrder);
        GameObject* dialog = MakeDialog(*root, "PrivacyOptionsDialog", {780.0f, 440.0f});
        MakeText(*dialog, "PrivacyOptionsTitle", {{0.5f, 0.85f}, {700.0f, 60.0f}}, "<b>Privacy options</b>", 34);
        // Left blank here and kept in `optionsText_`, because ShowOptionsOverlay fills in the
        // current choice each time.
        optionsText_ = MakeText(*dialog, "PrivacyOptionsText", {{0.5f, 0.6f}, {700.0f, 120.0f}}, "", 22);
        MakeOverlayButton(*dialog, "PrivacyOptionsChange", "Change my choice", 0.5f, 0.0f, 300.0f, 70.0f, -165.0f,
                          40.0f, [this] {
                              // Flips the stored choice: "consented" becomes "declined", and
                              // "declined" or no answer becomes "consented". The status stays as
                              // it was and the form stays open with new text; its completion waits
                              // for Close.
                              Prefs::SetString(kChoiceKey, consented().value_or(false) ? "declined" : "consented");
                              ShowOptionsOverlay();
                          });
        MakeOverlayButton(*dialog, "PrivacyOptionsClose", "Close", 0.5f, 0.0f, 300.0f, 70.0f, 165.0f, 40.0f,
                          [this] { ClosePrivacyOptionsForm(); });
        optionsForm_ = root;
    }
}

void ConsentService::ShowConsentOverlay() {
    BuildOverlays();
    consentForm_->SetActive(true);
}

void ConsentService::ShowOptionsOverlay() {
    BuildOverlays();
    if (!optionsCompletion_) return;  // closed while it loaded
    // Read from the store on each call, so the text follows a change made with the button. Without
    // a stored choice the declined text is shown.
    optionsText_->GetComponent<Text>()->SetText(consented().value_or(false)
                                                    ? "You consented to personalised ads."
                                                    : "You declined personalised ads.");
    optionsForm_->SetActive(true);
}

}  // namespace rb::sdk
