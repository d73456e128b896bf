#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/ref.h"

namespace rb {
class GameObject;
}

namespace rb::sdk {

// The stand-in consent-management service. An information update answers after `ads.latency`
// seconds of real time from the region in `consent.region` ("eea" needs a form until the player has
// answered it; "non-eea" and "unknown" need none), or fails on the next frame while `net.reachable`
// is 0. The consent form and the privacy-options form are overlays the player answers with
// `ConsentAccept` / `ConsentReject` and `PrivacyOptionsClose`. The service keeps its own answer in the
// preference store under its own keys, apart from the game's, so it outlives the process.

// The status codes, as the service reports them.
enum class ConsentStatus : int { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

constexpr int kFormErrorInternal = 0;
constexpr int kFormErrorNetwork = 1;
constexpr int kFormErrorAlreadyShowing = 2;
constexpr int kFormErrorNotRequired = 3;
constexpr int kFormErrorLoadFailed = 4;

struct FormError {
    int code = kFormErrorInternal;
    std::string message;
};

// Receives null when the operation succeeded.
using ConsentCompletion = std::function<void(const FormError* error)>;

class ConsentService {
public:
    // The service's own keys in the preference store.
    static constexpr const char* kStatusKey = "consent_sdk.status";   // int: the last status
    static constexpr const char* kChoiceKey = "consent_sdk.choice";   // string: "consented" or "declined"

    ConsentService();
    static ConsentService& Get();

    void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, ConsentCompletion onComplete);
    // After a successful update the status that update found, otherwise the one kept from earlier runs.
    ConsentStatus consentStatus() const;
    // Shows the consent form when the status is Required; completes when the player answered it (or
    // at once, without error, when no form is needed).
    void LoadAndShowConsentFormIfRequired(ConsentCompletion onComplete);
    // Shows the privacy-options form; an error when the player never answered the consent form.
    void ShowPrivacyOptionsForm(ConsentCompletion onComplete);

    // What the overlays' controls do.
    void AnswerConsentForm(bool consented);
    void ClosePrivacyOptionsForm();
    bool isConsentFormShowing() const { return static_cast<bool>(formCompletion_); }
    bool isPrivacyOptionsFormShowing() const { return static_cast<bool>(optionsCompletion_); }
    // The answer stored by the form, if any.
    std::optional<bool> consented() const;
    // Parameters of the last update request (tests).
    const std::optional<ConsentRequestParameters>& lastRequestParameters() const { return lastParameters_; }

    // Levers for tests: forms that fail to load, and an update that answers with a given status.
    void SetFormsFailToLoad(bool on) { formsFail_ = on; }
    void SetStatusAfterUpdate(std::optional<ConsentStatus> s) { forcedStatus_ = s; }
    // Forgets the stored answer and status, as the service's own reset does.
    void Reset();

    void BuildOverlays();

private:
    void ShowConsentOverlay();
    void ShowOptionsOverlay();
    void StoreStatus(ConsentStatus s);

    ConsentStatus status_ = ConsentStatus::Unknown;
    std::optional<ConsentRequestParameters> lastParameters_;
    bool formsFail_ = false;
    std::optional<ConsentStatus> forcedStatus_;
    ConsentCompletion formCompletion_;
    ConsentCompletion optionsCompletion_;
    bool formLoading_ = false;
    Ref<GameObject> consentForm_, optionsForm_, optionsText_;
};

}  // namespace rb::sdk
