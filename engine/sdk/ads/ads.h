#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace rb {
class GameObject;
}

namespace rb::sdk {

// The stand-in ad network: the operations a mobile game needs of an ad SDK, answered locally. Loads
// complete after `ads.latency` seconds of real time with an ad or an error (`ads.fill`,
// `net.reachable`, the unit identifier), shows put a full-screen test ad on the screen that the
// player closes (`ads.failshow` makes shows fail), and every completion and event arrives on the main
// thread on a repeatable frame.

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial };
const char* AdFormatName(AdFormat f);

// Ad unit identifiers the stand-in knows. A load with any other identifier (the empty one included),
// or with a unit of another format, fails with kErrorInvalidRequest.
struct TestAdUnits {
    static constexpr const char* Banner = "rb-test/banner";
    static constexpr const char* Interstitial = "rb-test/interstitial";
    static constexpr const char* Rewarded = "rb-test/rewarded";
    static constexpr const char* RewardedInterstitial = "rb-test/rewarded-interstitial";
};

enum class MaxAdContentRating { Unspecified, G, PG, T, MA };
enum class TagForChildDirectedTreatment { Unspecified, True, False };
enum class TagForUnderAgeOfConsent { Unspecified, True, False };

struct RequestConfiguration {
    MaxAdContentRating maxAdContentRating = MaxAdContentRating::Unspecified;
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    TagForUnderAgeOfConsent tagForUnderAgeOfConsent = TagForUnderAgeOfConsent::Unspecified;
};

struct AdapterStatus {
    bool ready = false;
    std::string description;
};
struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapters;
};

// Error codes, as the network reports them.
constexpr int kErrorInternal = 0;
constexpr int kErrorInvalidRequest = 1;
constexpr int kErrorNetwork = 2;
constexpr int kErrorNoFill = 3;
constexpr int kErrorAdAlreadyUsed = 4;
constexpr int kErrorAnotherAdShowing = 5;
constexpr int kErrorShowFailed = 6;

struct AdError {
    int code = kErrorInternal;
    std::string message;
};
using LoadAdError = AdError;

struct AdRequest {};  // a plain request: no keywords, no extras

struct Reward {
    std::string type;
    double amount = 0;
};
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
};

class AdNetwork;

// What the three full-screen kinds share: the events, whether the ad can be shown, and destroy.
// Events are raised on the main thread; an ad that was destroyed raises none.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    AdFormat format() const { return format_; }
    const std::string& adUnitId() const { return unitId_; }
    // Loaded, not shown yet and not destroyed.
    bool CanShowAd() const;
    void Destroy();
    bool destroyed() const { return destroyed_; }

    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(const AdError&)> OnAdFullScreenContentFailed;
    std::function<void(const AdValue&)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;

protected:
    FullScreenAd(AdFormat format, std::string unitId, uint64_t networkId)
        : format_(format), unitId_(std::move(unitId)), networkId_(networkId) {}
    void ShowWithReward(std::function<void(const Reward&)> onReward);

private:
    friend class AdNetwork;
    AdFormat format_;
    std::string unitId_;
    uint64_t networkId_;  // which engine's network made it: an ad outliving its network does nothing
    bool used_ = false;
    bool destroyed_ = false;
};

class InterstitialAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd> ad, const LoadAdError* error)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    void Show();

private:
    friend class AdNetwork;
    using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, const LoadAdError* error)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    // `onUserEarnedReward` is called once the ad has been watched for its length.
    void Show(std::function<void(const Reward&)> onUserEarnedReward);
    Reward GetRewardItem() const;

private:
    friend class AdNetwork;
    using FullScreenAd::FullScreenAd;
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, const LoadAdError* error)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    void Show(std::function<void(const Reward&)> onUserEarnedReward);
    Reward GetRewardItem() const;

private:
    friend class AdNetwork;
    using FullScreenAd::FullScreenAd;
};

// Banner sizes, in canvas units of the 1280×720 reference screen.
struct AdSize {
    enum class Kind { Standard, Custom, AnchoredAdaptive };
    static constexpr int FullWidth = -1;

    Kind kind = Kind::Standard;
    int width = 320;
    int height = 50;

    static AdSize Banner() { return {Kind::Standard, 320, 50}; }
    static AdSize MediumRectangle() { return {Kind::Standard, 300, 250}; }
    static AdSize Custom(int width, int height) { return {Kind::Custom, width, height}; }
    // The anchored adaptive banner for the current orientation; FullWidth spans the screen. Its
    // height follows the screen: 15% of it, no less than 50 and no more than 90.
    static AdSize AnchoredAdaptive(int width = FullWidth) { return {Kind::AnchoredAdaptive, width, 0}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// A banner drawn at its anchor and size once loaded, over the game's picture. It never takes the
// pointer. A view is visible from its creation until hidden, so a loaded banner shows unless Hide
// was called. Destroying it (or the view going away) removes it from the screen.
class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();

    const std::string& adUnitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool isLoaded() const { return loaded_; }
    bool isVisible() const { return visible_; }
    bool destroyed() const { return destroyed_; }
    // The banner's object on the overlay canvas (null once destroyed).
    GameObject* view() const;

    std::function<void()> OnBannerAdLoaded;
    std::function<void(const LoadAdError&)> OnBannerAdLoadFailed;
    std::function<void(const AdValue&)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;

private:
    friend class AdNetwork;
    void UpdateView();
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    uint64_t id_ = 0;
    uint64_t networkId_ = 0;
    bool loaded_ = false;
    bool visible_ = true;
    bool destroyed_ = false;
    Ref<GameObject> view_;
};

// The privacy settings of the one mediation partner the network carries; stored, and unset until
// the game sets them.
struct MediationPartnerPrivacy {
    std::optional<bool> userConsent;
    std::optional<bool> doNotSell;
    std::optional<bool> ageRestrictedUser;
};

// One load request as the network saw it (tests and diagnostics).
struct AdLoadRecord {
    AdFormat format;
    std::string adUnitId;
    double realTime;  // when it was requested
    double gameTime;
};

// The network itself, one per engine (owned by the engine's StandIns).
class AdNetwork {
public:
    AdNetwork();
    ~AdNetwork();
    static AdNetwork& Get();
    // Distinct for every network made in the process: ads and views remember which one made them.
    uint64_t id() const { return id_; }

    // Global options and start-up. The stand-in delivers every event on the main thread whatever
    // this option says; it is kept so the game's start-up order can be checked.
    void SetRaiseAdEventsOnMainThread(bool on) { mainThreadEvents_ = on; }
    bool raiseAdEventsOnMainThread() const { return mainThreadEvents_; }
    void SetRequestConfiguration(const RequestConfiguration& c) { requestConfiguration_ = c; }
    const RequestConfiguration& requestConfiguration() const { return requestConfiguration_; }
    // Completes after the latency with the adapters' status.
    void Initialize(std::function<void(const InitializationStatus* status)> onComplete);
    bool initialized() const { return initialized_; }
    MediationPartnerPrivacy& partnerPrivacy() { return partner_; }

    // Levers for tests: the length a rewarded ad must be watched (default 5 s of real time), and an
    // initialisation that completes without a status.
    void SetRewardedAdLength(double realSeconds) { rewardedLength_ = realSeconds; }
    double rewardedAdLength() const { return rewardedLength_; }
    void SetInitializeWithoutStatus(bool on) { initWithoutStatus_ = on; }

    // What is on screen. Close and Skip act as the overlay's `AdClose` and `AdSkip` controls do.
    bool IsShowingFullScreenAd() const { return showing_ != nullptr; }
    const FullScreenAd* showingAd() const { return showing_.get(); }
    bool rewardGranted() const { return rewardGranted_; }
    void CloseShowingAd();
    void SkipShowingAd();
    void ClickShowingAd();

    const std::vector<AdLoadRecord>& loadLog() const { return loadLog_; }
    int LoadCount(AdFormat f) const;
    // Banners alive now, in creation order.
    std::vector<const BannerView*> banners() const;

    // Called once a frame by the stand-ins' pump.
    void Tick();
    // Builds the overlay objects now, hidden, so their names exist from the first frame on.
    void BuildOverlays();

private:
    friend class FullScreenAd;
    friend class InterstitialAd;
    friend class RewardedAd;
    friend class RewardedInterstitialAd;
    friend class BannerView;

    // Why a load of `format` with `unit` fails now, or nullopt for a fill.
    std::optional<AdError> LoadOutcome(AdFormat format, const std::string& unit) const;
    template <class T, class Callback>
    void LoadFullScreen(AdFormat format, const std::string& unit, Callback callback);
    void Show(FullScreenAd& ad, std::function<void(const Reward&)> onReward);
    void EndShow(bool skipped);
    void RaiseFailedToShow(const std::shared_ptr<FullScreenAd>& ad, AdError error);

    void RegisterBanner(BannerView& view);
    void UnregisterBanner(BannerView& view);
    void LoadBanner(BannerView& view);
    BannerView* FindBanner(uint64_t id) const;
    GameObject* MakeBannerObject(const BannerView& view);
    GameObject* BannerCanvas();

    // The full-screen overlay (built once, reused).
    void BuildAdOverlay();
    void PresentAdOverlay(const FullScreenAd& ad);
    void UpdateAdOverlay();
    void HideAdOverlay();

    uint64_t id_;
    bool mainThreadEvents_ = false;
    RequestConfiguration requestConfiguration_;
    bool initialized_ = false;
    bool initWithoutStatus_ = false;
    double rewardedLength_ = 5.0;
    MediationPartnerPrivacy partner_;
    std::vector<AdLoadRecord> loadLog_;

    std::shared_ptr<FullScreenAd> showing_;
    std::function<void(const Reward&)> onReward_;
    double shownAt_ = 0;
    bool rewardGranted_ = false;

    std::map<uint64_t, BannerView*> bannersById_;
    uint64_t nextBannerId_ = 1;
    Ref<GameObject> bannerCanvas_;

    Ref<GameObject> adOverlay_, adLabel_, adCountdown_, adClose_, adSkip_;
};

}  // namespace rb::sdk
