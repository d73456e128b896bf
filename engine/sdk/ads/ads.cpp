#include "engine/sdk/ads/ads.h"

#include <atomic>

#include "engine/core/engine.h"
#include "engine/sdk/stand_ins.h"

namespace rb::sdk {

namespace {
// Starts at 1, which leaves 0 free to mean "no network" in a banner view.
std::atomic<uint64_t> g_nextNetworkId{1};

// The network of the running engine when it is the one that made `networkId`'s objects.
AdNetwork* NetworkFor(uint64_t networkId) {
    StandIns* s = StandIns::Find();
    // Comparing ids turns away an ad from an earlier engine, even if the new network happens to
    // sit at the same address.
    return s && s->ads().id() == networkId ? &s->ads() : nullptr;
}

bool KnownUnit(AdFormat format, const std::string& unit) {
    switch (format) {
        case AdFormat::Banner: return unit == TestAdUnits::Banner;
        case AdFormat::Interstitial: return unit == TestAdUnits::Interstitial;
        case AdFormat::Rewarded: return unit == TestAdUnits::Rewarded;
        case AdFormat::RewardedInterstitial: return unit == TestAdUnits::RewardedInterstitial;
    }
    return false;
}

bool IsKnownUnitOfAnyFormat(const std::string& unit) {
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
        if (KnownUnit(f, unit)) return true;
    return false;
}
}  // namespace

const char* AdFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::RewardedInterstitial: return "rewarded interstitial";
    }
    return "?";
}

// ---- the network

AdNetwork::AdNetwork() : id_(g_nextNetworkId++) {}
AdNetwork::~AdNetwork() {
    // Zero matches no network, so a later Destroy on such a view skips UnregisterBanner and does
    // not touch this map.
    for (auto& [id, view] : bannersById_) view->networkId_ = 0;  // views that outlive the engine do nothing
}

AdNetwork& AdNetwork::Get() { return StandIns::Get().ads(); }

void AdNetwork::Initialize(std::function<void(const InitializationStatus*)> onComplete) {
    // Read now, so changing the option during the latency does not affect this call.
    const bool withoutStatus = initWithoutStatus_;
    StandIns::Get().queue().Post(StandInSettings::Latency(), [this, withoutStatus, onComplete = std::move(onComplete)] {
        if (withoutStatus) {
            if (onComplete) onComplete(nullptr);
            return;
        }
        initialized_ = true;
        // Lives on the stack, so the pointer passed to the callback is valid just for that call.
        InitializationStatus status;
        status.adapters["rb.StandInNetwork"] = {true, "ready"};
        status.adapters["rb.StandInMediationPartner"] = {true, "ready"};
        if (onComplete) onComplete(&status);
    });
}

// Adds 1 for each matching record. Failed requests count too, since a load is logged before its
// outcome is known.
int AdNetwork::LoadCount(AdFormat f) const {
    int n = 0;
    for (const auto& r : loadLog_) n += r.format == f;
    return n;
}

// The unit is checked before the network, so a bad request is reported as such even when nothing
// can be reached. For example, "rb-test/banner" passed with Interstitial is a known unit of
// another format and gives kErrorInvalidRequest, whatever the settings say.
std::optional<AdError> AdNetwork::LoadOutcome(AdFormat format, const std::string& unit) const {
    if (unit.empty()) return AdError{kErrorInvalidRequest, "the ad unit identifier is empty"};
    if (!KnownUnit(format, unit)) {
        if (IsKnownUnitOfAnyFormat(unit))
            return AdError{kErrorInvalidRequest, "the ad unit " + unit + " is not a " + AdFormatName(format) + " unit"};
        return AdError{kErrorInvalidRequest, "unknown ad unit " + unit};
    }
    if (!StandInSettings::Reachable()) return AdError{kErrorNetwork, "the network cannot be reached"};
    if (!StandInSettings::Fill()) return AdError{kErrorNoFill, "no fill"};
    return std::nullopt;
}

template <class T, class Callback>
void AdNetwork::LoadFullScreen(AdFormat format, const std::string& unit, Callback callback) {
    loadLog_.push_back({format, unit, StandIns::Now(), Time::time()});
    // Decided at request time: settings changed during the delay do not alter what is delivered.
    std::optional<AdError> error = LoadOutcome(format, unit);
    // Without a network a request fails at once; a bad request or no fill takes the round trip.
    const double delay = error && error->code == kErrorNetwork ? 0.0 : StandInSettings::Latency();
    std::shared_ptr<T> ad;
    // make_shared could not call the non-public constructor; AdNetwork can, as a friend.
    if (!error) ad = std::shared_ptr<T>(new T(format, unit, id_));
    // The callback gets an ad or an error, never both. The error pointer refers to the lambda's
    // own copy, so a callback that needs it later must copy the AdError.
    StandIns::Get().queue().Post(delay, [callback = std::move(callback), ad, error] {
        if (!callback) return;
        if (error) callback(nullptr, &*error);
        else callback(ad, nullptr);
    });
}

// The ad must already be owned by a shared_ptr, as LoadFullScreen arranges, or shared_from_this
// throws. A destroyed ad returns without an event; the other refusals go through
// RaiseFailedToShow.
void AdNetwork::Show(FullScreenAd& ad, std::function<void(const Reward&)> onReward) {
    std::shared_ptr<FullScreenAd> self = ad.shared_from_this();
    if (ad.destroyed_) return;
    if (ad.used_) return RaiseFailedToShow(self, {kErrorAdAlreadyUsed, "the ad was already shown"});
    // Tested before used_ is set, so an ad refused here can still be shown later. A forced failure
    // below does use the ad up.
    if (showing_) return RaiseFailedToShow(self, {kErrorAnotherAdShowing, "another ad is on the screen"});
    ad.used_ = true;
    if (StandInSettings::FailShow()) return RaiseFailedToShow(self, {kErrorShowFailed, "the ad failed to show"});
    showing_ = self;
    onReward_ = std::move(onReward);
    shownAt_ = StandIns::Now();
    rewardGranted_ = false;
    PresentAdOverlay(ad);
    // Capturing self keeps the ad alive until this has run, even if the game drops its own
    // reference.
    StandIns::Get().queue().Post(0.0, [self] {
        if (self->destroyed_) return;
        if (self->OnAdFullScreenContentOpened) self->OnAdFullScreenContentOpened();
        if (self->OnAdImpressionRecorded) self->OnAdImpressionRecorded();
        // 1000 micros are 0.001 USD.
        if (self->OnAdPaid) self->OnAdPaid(AdValue{1000, "USD"});
    });
}

void AdNetwork::RaiseFailedToShow(const std::shared_ptr<FullScreenAd>& ad, AdError error) {
    StandIns::Get().queue().Post(0.0, [ad, error] {
        if (!ad->destroyed_ && ad->OnAdFullScreenContentFailed) ad->OnAdFullScreenContentFailed(error);
    });
}

// Common end of Close and Skip. The slot is emptied before the closed event is posted, so its
// handler can show the next ad. Dropping onReward_ is what leaves a skipped ad without a reward.
void AdNetwork::EndShow(bool /*skipped*/) {
    std::shared_ptr<FullScreenAd> ad = std::move(showing_);
    showing_.reset();
    onReward_ = nullptr;
    HideAdOverlay();
    if (!ad) return;
    StandIns::Get().queue().Post(0.0, [ad] {
        if (!ad->destroyed_ && ad->OnAdFullScreenContentClosed) ad->OnAdFullScreenContentClosed();
    });
}

void AdNetwork::CloseShowingAd() {
    if (!showing_) return;
    // A rewarded kind can only be closed once it has been watched; before that it offers Skip.
    if (showing_->format() != AdFormat::Interstitial && !rewardGranted_) return;
    EndShow(false);
}

// The reverse of the test in CloseShowingAd: for an ad on screen, exactly one of the two acts.
void AdNetwork::SkipShowingAd() {
    if (!showing_ || showing_->format() == AdFormat::Interstitial || rewardGranted_) return;
    EndShow(true);
}

// Reports the click and leaves the ad on the screen.
void AdNetwork::ClickShowingAd() {
    if (!showing_) return;
    std::shared_ptr<FullScreenAd> ad = showing_;
    StandIns::Get().queue().Post(0.0, [ad] {
        if (!ad->destroyed_ && ad->OnAdClicked) ad->OnAdClicked();
    });
}

void AdNetwork::Tick() {
    if (!showing_) return;
    // The 1e-9 absorbs rounding in the subtraction: with a length of 5, an elapsed 4.9999999995
    // already counts as watched.
    if (showing_->format() != AdFormat::Interstitial && !rewardGranted_ &&
        StandIns::Now() - shownAt_ >= rewardedLength_ - 1e-9) {
        rewardGranted_ = true;
        // The callback is moved out and the overlay updated before the game is called, because the
        // game may close or destroy the ad from inside it. The local ad pointer keeps the object
        // alive meanwhile, and nothing is touched after the call.
        std::function<void(const Reward&)> onReward = std::move(onReward_);
        onReward_ = nullptr;
        std::shared_ptr<FullScreenAd> ad = showing_;
        UpdateAdOverlay();
        if (onReward && !ad->destroyed_) onReward(Reward{"coins", 10});
        return;
    }
    UpdateAdOverlay();
}

// ---- full-screen ads

bool FullScreenAd::CanShowAd() const {
    const AdNetwork* n = NetworkFor(networkId_);
    return n && !used_ && !destroyed_;
}

void FullScreenAd::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    AdNetwork* n = NetworkFor(networkId_);
    if (n && n->showing_.get() == this) {
        // Cleared here rather than through EndShow, so no closed event is posted. From this reset
        // on just the local n is used, as it may release the last reference to this ad.
        n->showing_.reset();
        n->onReward_ = nullptr;
        n->HideAdOverlay();
    }
}

void FullScreenAd::ShowWithReward(std::function<void(const Reward&)> onReward) {
    AdNetwork* n = NetworkFor(networkId_);
    if (!n) return;
    n->Show(*this, std::move(onReward));
}

void InterstitialAd::Load(const std::string& unit, const AdRequest&, LoadCallback callback) {
    AdNetwork::Get().LoadFullScreen<InterstitialAd>(AdFormat::Interstitial, unit, std::move(callback));
}
// No reward callback is needed: Tick grants nothing for an interstitial.
void InterstitialAd::Show() { ShowWithReward(nullptr); }

void RewardedAd::Load(const std::string& unit, const AdRequest&, LoadCallback callback) {
    AdNetwork::Get().LoadFullScreen<RewardedAd>(AdFormat::Rewarded, unit, std::move(callback));
}
void RewardedAd::Show(std::function<void(const Reward&)> onReward) { ShowWithReward(std::move(onReward)); }
// Must match the Reward that Tick hands out; the two are written separately.
Reward RewardedAd::GetRewardItem() const { return {"coins", 10}; }

void RewardedInterstitialAd::Load(const std::string& unit, const AdRequest&, LoadCallback callback) {
    AdNetwork::Get().LoadFullScreen<RewardedInterstitialAd>(AdFormat::RewardedInterstitial, unit, std::move(callback));
}
void RewardedInterstitialAd::Show(std::function<void(const Reward&)> onReward) {
    ShowWithReward(std::move(onReward));
}
Reward RewardedInterstitialAd::GetRewardItem() const { return {"coins", 10}; }

}  // namespace rb::sdk
