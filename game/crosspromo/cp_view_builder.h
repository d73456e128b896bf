#pragma once
#include <string>

#include "engine/ui/ui_factory.h"
#include "game/crosspromo/cp_banner_ad.h"
#include "game/crosspromo/cp_interstitial_ad.h"

namespace rb {

// Widget trees of the house-ad views, for scene set-up code. Every object a view's field references
// is made here and named after that field.

// Under `parent`: an object `name` carrying the CPBannerAd, with the banner button "MyAdBtn" filling
// it (inactive until the banner's picture is in). `place` defaults to 96×96 for icons and 320×100 for rectangles when its size is zero.
CPBannerAd* BuildCPBannerAd(GameObject& parent, CPBannerAd::BannerAdType type, UiPlace place,
                            std::string name = "CPBannerAd");

// Under `canvas` (give it a sort order above the menus): "CPInterstitialAd" filling the screen, with
//   BgImage       full-screen backdrop that takes the pointer while the ad is up
//   AdHolder      the ad's widgets
//     AdBtn       the clickable ad, with AdImage filling it
//     AdCloseBtn  top-right, drawn over the ad: CloseIcon ("X") and CountdownText
// The root itself draws nothing, so the hidden view never takes the pointer. Everything starts hidden.
CPInterstitialAd* BuildCPInterstitialAd(GameObject& canvas);

}  // namespace rb
