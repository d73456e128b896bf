#pragma once
#include <memory>
#include <string>

#include "engine/sdk/ads/ads.h"

namespace rb::game {

// Where a banner slot sits on the screen.
enum class BannerPositions : int {
    TopCentre = 0,
    TopRight = 1,
    TopLeft = 2,
    BottomCentre = 3,
    BottomRight = 4,
    BottomLeft = 5,
    ScreenCentre = 6,
};

// The size a banner slot requests.
enum class BannerSizes : int {
    Standard_320x50 = 0,
    Large_320x100 = 1,
    MediumRectangle_300x250 = 2,
    Adaptive_AutoWidthHeight = 3,
};

// One banner slot of the ad manager: its settings and its live view.
struct BannerAd {
    std::string BannerAdId;
    BannerPositions Banner_Position = BannerPositions::TopCentre;
    BannerSizes BannerSize = BannerSizes::Standard_320x50;
    std::shared_ptr<sdk::BannerView> BannerAdView;

    // A value outside the tables reads as the standard banner / the top-right corner.
    sdk::AdSize GetBannerAdSize() const;
    sdk::AdPosition GetBannerPosition() const;
    // A new view with the slot's unit, size and anchor, destroying a previous one first.
    void CreateBannerAdView();
    // Creates the view when there is none, requests an ad for it and hides it at once.
    void LoadBannerAd();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
};

}  // namespace rb::game
