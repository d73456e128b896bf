#pragma once
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/net/web_request.h"

namespace rb {

// The house-ad feed: downloads the maker's XML list of promoted apps once, keeps the valid ads of
// its three sections, and fetches the picture of one full-screen ad ahead of time. A process-wide
// singleton on a persistent object named "CPManager"; the views poll its readiness flags.
//
// The feed address comes from the setting "crosspromo.server": an address ending in ".xml" is the
// feed itself (the sample feed shipped in assets/ is a file: address); any other is the server, and
// the feed is "/cp/xmls/googlecpads.xml" on it. Picture links may be relative to the feed. A feed from
// the web may only point to http and https pictures; only a local feed may point to local files.
class CPManager : public Behaviour {
public:
    using AdNodes = std::vector<pugi::xml_node>;

    CPManager();

    std::string CpAdsXmlFileLink;
    std::shared_ptr<pugi::xml_document> CpAdsXml = std::make_shared<pugi::xml_document>();
    AdNodes BannerIconAdsList;
    bool IsBannerIconAdsNodeReady = false;
    AdNodes BannerRectAdsList;
    bool IsBannerRectAdsNodeReady = false;
    AdNodes InterstitialAdsList;
    bool IsInterstitialAdsNodeReady = false;
    bool IsInterstitialAdReadyToDisplay = false;
    std::shared_ptr<const Picture> InterstitialAdTexture;
    std::string InterstitialAdStoreLink;
    static inline Ref<CPManager> instance;

    // The singleton; made on a new persistent object "CPManager" when there is none.
    static CPManager& Instance();

    void Awake() override;
    void OnDestroy() override;

    // Starts the feed download (once, from the consent scene). A download still under way is
    // replaced, so an older answer never lands on top of a newer one.
    void InitializeCrossPromotion();

    bool BannerIconAdNodeStatus() const { return IsBannerIconAdsNodeReady; }
    const AdNodes& GetBannerIconAdsList() const { return BannerIconAdsList; }
    bool BannerRectAdNodeStatus() const { return IsBannerRectAdsNodeReady; }
    const AdNodes& GetBannerRectAdsList() const { return BannerRectAdsList; }
    bool IsInterstitialAdReady() const { return IsInterstitialAdReadyToDisplay; }
    std::shared_ptr<const Picture> GetInterstitialAdImage() const { return InterstitialAdTexture; }
    const std::string& GetInterstitialAdStoreLink() const { return InterstitialAdStoreLink; }

    // Picks a full-screen ad at random and starts downloading its picture.
    void LoadInterstitialAd();

    // Keeps only the valid ads of a section, in the document itself; true when one is left.
    bool FilterAndSetupAdNode(const std::string& adnodename, pugi::xml_node adnodetemp);

    // Where a picture link of the feed leads, or "" when it may not be fetched.
    std::string PictureAddress(const std::string& imagelink) const;
    // Limits of the picture downloads (size, schemes) for a feed at CpAdsXmlFileLink.
    RequestLimits PictureRequestLimits() const;

    static std::string ProductionFeedAddress();
    static std::string TestingFeedAddress();
    // The text of the child element `name` of an ad, without surrounding white space.
    static std::string AdText(pugi::xml_node ad, const char* name);

private:
    Routine LoadCpAdsXmlCo();
    Routine DownloadInterstitialAdImageCo(std::string imagelink);

    RoutineHandle feedCo_;
    RoutineHandle pictureCo_;
    // The lists hold nodes of the document they were read from; a later download replaces CpAdsXml
    // but a section it lacks keeps its list, so each list keeps its own document alive.
    std::shared_ptr<const pugi::xml_document> iconDoc_, rectDoc_, interstitialDoc_;
    bool duplicate_ = false;
};

}  // namespace rb
