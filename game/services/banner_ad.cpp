/*
 * Turns one slot's settings into a view of the ads SDK and drives that view through its life. The
 * first load creates the view if the slot has none, and later loads reuse it. Showing and hiding
 * do nothing while the slot is empty.
 */
#include "game/services/banner_ad.h"

namespace rb::game {

sdk::AdSize BannerAd::GetBannerAdSize() const {
    switch (BannerSize) {
        case BannerSizes::Standard_320x50: return sdk::AdSize::Banner();
        case BannerSizes::Large_320x100: return sdk::AdSize::Custom(320, 100);
        case BannerSizes::MediumRectangle_300x250: return sdk::AdSize::MediumRectangle();
        case BannerSizes::Adaptive_AutoWidthHeight: return sdk::AdSize::AnchoredAdaptive(sdk::AdSize::FullWidth);
    }
    return sdk::AdSize::Banner();
}

sdk::AdPosition BannerAd::GetBannerPosition() const {
    switch (Banner_Position) {
        case BannerPositions::TopCentre: return sdk::AdPosition::Top;
        case BannerPositions::TopRight: return sdk::AdPosition::TopRight;
        case BannerPositions::TopLeft: return sdk::AdPosition::TopLeft;
        case BannerPositions::BottomCentre: return sdk::AdPosition::Bottom;
        case BannerPositions::BottomRight: return sdk::AdPosition::BottomRight;
        case BannerPositions::BottomLeft: return sdk::AdPosition::BottomLeft;
        case BannerPositions::ScreenCentre: return sdk::AdPosition::Center;
    }
    return sdk::AdPosition::TopRight;
}

void BannerAd::CreateBannerAdView() {
    // The old view is destroyed through its own call before the pointer is replaced, since this
    // slot could not reach it afterwards.
    if (BannerAdView) BannerAdView->Destroy();
    BannerAdView = std::make_shared<sdk::BannerView>(BannerAdId, GetBannerAdSize(), GetBannerPosition());
}

void BannerAd::LoadBannerAd() {
    if (!BannerAdView) CreateBannerAdView();
    BannerAdView->LoadAd(sdk::AdRequest{});
    // Loading in advance leaves the slot hidden until ShowBanner. Reloading a visible slot hides
    // it too, so the caller must show it again.
    BannerAdView->Hide();
}

void BannerAd::ShowBanner() {
    if (BannerAdView) BannerAdView->Show();
}

void BannerAd::HideBanner() {
    if (BannerAdView) BannerAdView->Hide();
}

void BannerAd::DestroyBanner() {
    if (!BannerAdView) return;
    BannerAdView->Destroy();
    // Emptying the pointer lets the next LoadBannerAd build a new view from the slot's current
    // settings.
    BannerAdView.reset();
}

}  // namespace rb::game
