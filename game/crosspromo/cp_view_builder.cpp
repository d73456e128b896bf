#include "game/crosspromo/cp_view_builder.h"

namespace rb {

namespace {
GameObject* MakeFill(GameObject& parent, std::string name) {
    GameObject* g = parent.scene().CreateObject(std::move(name), &parent.transform());
    g->SetLayer(5);  // "UI"
    g->AddComponent<RectTransform>()->Stretch();
    return g;
}
}  // namespace

CPBannerAd* BuildCPBannerAd(GameObject& parent, CPBannerAd::BannerAdType type, UiPlace place, std::string name) {
    if (place.size == glm::vec2(0.0f))
        place.size = type == CPBannerAd::BannerAdType::Rect ? glm::vec2(320.0f, 100.0f) : glm::vec2(96.0f, 96.0f);
    GameObject* holder = parent.scene().CreateObject(std::move(name), &parent.transform());
    holder->SetLayer(5);
    holder->AddComponent<RectTransform>()->Place(place.anchor, place.size, place.offset);
    GameObject* btn = MakeButton(*holder, "MyAdBtn", {}, "", "MyAdBtnLabel");
    btn->GetComponent<RectTransform>()->Stretch();
    btn->GetComponent<Image>()->color = glm::vec4(1.0f);  // the picture shows untinted
    auto* banner = holder->AddComponent<CPBannerAd>();
    banner->bannerAdType = type;
    banner->MyAdBtn = btn->GetComponent<Button>();
    btn->SetActive(false);  // as the banner's start leaves it: nothing to see or find before its ad loads
    return banner;
}

CPInterstitialAd* BuildCPInterstitialAd(GameObject& canvas) {
    GameObject* root = MakeFill(canvas, "CPInterstitialAd");
    GameObject* bg = MakePanel(*root, "BgImage", glm::vec4(0.0f, 0.0f, 0.0f, 0.85f), /*blocksPointer=*/true);
    GameObject* holder = MakeFill(*root, "AdHolder");

    GameObject* adBtn = MakeButton(*holder, "AdBtn", {glm::vec2(0.5f), glm::vec2(1040.0f, 585.0f), {}}, "", "AdBtnLabel");
    adBtn->GetComponent<Image>()->color = glm::vec4(0.0f);
    GameObject* adImage = MakeImage(*adBtn, "AdImage", {}, glm::vec4(1.0f));
    adImage->GetComponent<RectTransform>()->Stretch();

    // Made after the ad, so it draws over it and stays the topmost control at its centre.
    GameObject* close = MakeButton(*holder, "AdCloseBtn", {glm::vec2(1.0f), glm::vec2(72.0f), glm::vec2(-20.0f)}, "X",
                                   "CloseIcon");
    close->GetComponent<Image>()->color = glm::vec4(0.1f, 0.1f, 0.1f, 0.8f);
    GameObject* icon = &close->transform().Find("CloseIcon")->gameObject();  // the button's label
    icon->GetComponent<Text>()->color = glm::vec4(1.0f);
    GameObject* countdown = MakeText(*close, "CountdownText", {}, "", 32);
    countdown->GetComponent<RectTransform>()->Stretch();
    countdown->GetComponent<Text>()->color = glm::vec4(1.0f);

    auto* view = root->AddComponent<CPInterstitialAd>();
    view->BgImage = bg->GetComponent<Image>();
    view->AdHolder = holder;
    view->AdImage = adImage->GetComponent<Image>();
    view->AdBtn = adBtn->GetComponent<Button>();
    view->AdCloseBtn = close->GetComponent<Button>();
    view->CloseIcon = icon;
    view->CountdownText = countdown;
    // Hidden from the start, as the view's start leaves it, so no look-up finds it up before the first frame.
    view->BeforeAdLoadSetup();
    return view;
}

}  // namespace rb
