#pragma once
#include <pugixml.hpp>

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace rb {

// A small house-ad banner on a screen: hidden until the feed section of its kind is ready, then a
// random ad of that section; a click opens the ad's store page and hides the banner for the rest of
// the scene.
class CPBannerAd : public Behaviour {
public:
    enum class BannerAdType { Icon = 0, Rect = 1 };  // "bannericonads", "bannerrectads"

    BannerAdType bannerAdType = BannerAdType::Icon;
    Ref<Button> MyAdBtn;      // the clickable banner; its Image shows the picture
    Ref<GameObject> AdBtnObj;  // MyAdBtn's object, shown and hidden as a whole
    Ref<Image> AdImage;
    std::string AdStoreLink;

    void Start() override;
    void SetupAd(pugi::xml_node ThisBannerCurrentAdNode);
    void OnAdClick();

private:
    Routine CheckForBannerIconAdCo();
    Routine CheckForBannerRectAdCo();
    Routine DownloadBannerAdImageCo(std::string adimagelink);

    int clickListener_ = 0;
};

}  // namespace rb
