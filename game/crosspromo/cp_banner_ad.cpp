/*
 * Drives one banner from start to click through a chain of routines. Start hides the button and
 * launches the wait for its kind of ad; once the manager reports that section ready, SetupAd
 * stores the store link and starts the picture download. The button reappears only when that
 * download succeeds, so a failure at any stage leaves it hidden.
 */
#include "game/crosspromo/cp_banner_ad.h"

#include "engine/core/random.h"
#include "engine/net/web_request.h"
#include "engine/platform/platform.h"
#include "game/crosspromo/ad_sprite.h"
#include "game/crosspromo/cp_manager.h"

namespace rb {

void CPBannerAd::Start() {
    if (!MyAdBtn) return;
    Image* image = MyAdBtn->GetComponent<Image>();
    if (!image) return;
    AdImage = image;
    AdBtnObj = &MyAdBtn->gameObject();
    AdBtnObj->SetActive(false);
    StartRoutine(bannerAdType == BannerAdType::Rect ? CheckForBannerRectAdCo() : CheckForBannerIconAdCo());
}

Routine CPBannerAd::CheckForBannerIconAdCo() {
    // There is no timeout: if the feed never yields a valid ad of this kind, the flag stays false
    // and the routine keeps waiting.
    co_await WaitUntil{[] { return CPManager::Instance().BannerIconAdNodeStatus(); }};
    const auto& ads = CPManager::Instance().GetBannerIconAdsList();
    if (!ads.empty()) SetupAd(ads[static_cast<size_t>(Random::Range(0, static_cast<int>(ads.size())))]);
}

Routine CPBannerAd::CheckForBannerRectAdCo() {
    co_await WaitUntil{[] { return CPManager::Instance().BannerRectAdNodeStatus(); }};
    const auto& ads = CPManager::Instance().GetBannerRectAdsList();
    if (!ads.empty()) SetupAd(ads[static_cast<size_t>(Random::Range(0, static_cast<int>(ads.size())))]);
}

void CPBannerAd::SetupAd(pugi::xml_node ThisBannerCurrentAdNode) {
    AdStoreLink = CPManager::AdText(ThisBannerCurrentAdNode, "storelink");
    StartRoutine(DownloadBannerAdImageCo(CPManager::AdText(ThisBannerCurrentAdNode, "imagelink")));
}

// The link is taken by value because the routine outlives the temporary string SetupAd passes in.
Routine CPBannerAd::DownloadBannerAdImageCo(std::string adimagelink) {
    const CPManager& manager = CPManager::Instance();
    const std::string address = manager.PictureAddress(adimagelink);
    if (address.empty()) co_return;
    WebRequest req = WebRequest::GetTexture(address, manager.PictureRequestLimits());
    req.Send();
    co_await req.Wait();
    // The handles are tested again here, as their objects may have been destroyed during the
    // download.
    if (req.isDone() && req.succeeded() && req.texture() && AdImage && MyAdBtn && AdBtnObj) {
        AdImage->sprite = MakeAdSprite(req.texture());
        // Without this, a second SetupAd would make one click run OnAdClick twice.
        if (clickListener_) MyAdBtn->onClick.RemoveListener(clickListener_);
        // The button may outlive this behaviour; the handle then reads null and the click does nothing.
        clickListener_ = MyAdBtn->onClick.AddListener([self = Ref<CPBannerAd>(this)] {
            if (self) self->OnAdClick();
        });
        AdBtnObj->SetActive(true);
    }
    req.Dispose();
}

void CPBannerAd::OnAdClick() {
    // The platform opens only http, https and market addresses, without a shell.
    Application::OpenURL(AdStoreLink);
    if (AdBtnObj) AdBtnObj->SetActive(false);
    gameObject().SetActive(false);
}

}  // namespace rb
