/*
 * Draws test banners on a shared overlay canvas and runs their loads. Constructing a view
 * registers it with the network, which gives it an id and builds its hidden object; a successful
 * load then sets loaded_, and UpdateView shows the object if the view is also visible. The network
 * keeps raw pointers to views it does not own, so a view takes itself out in Destroy, and a queued
 * load looks its view up again by id.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/sdk/ads/ads.h"
#include "engine/sdk/overlay.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/ui_factory.h"

namespace rb::sdk {

namespace {
AdNetwork* NetworkWithId(uint64_t id) {
    StandIns* s = StandIns::Find();
    // Zero marks a view that was destroyed or whose network is gone.
    return s && id != 0 && s->ads().id() == id ? &s->ads() : nullptr;
}

// Anchors are fractions of the canvas: x runs from 0 at the left to 1 at the right, y from 0 at
// the bottom to 1 at the top.
glm::vec2 AnchorOf(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return {0.5f, 1.0f};
        case AdPosition::Bottom: return {0.5f, 0.0f};
        case AdPosition::TopLeft: return {0.0f, 1.0f};
        case AdPosition::TopRight: return {1.0f, 1.0f};
        case AdPosition::BottomLeft: return {0.0f, 0.0f};
        case AdPosition::BottomRight: return {1.0f, 0.0f};
        case AdPosition::Center: return {0.5f, 0.5f};
    }
    return {0.5f, 1.0f};
}
}  // namespace

BannerView::BannerView(std::string unit, AdSize size, AdPosition position)
    : unitId_(std::move(unit)), size_(size), position_(position) {
    AdNetwork::Get().RegisterBanner(*this);
}

BannerView::~BannerView() { Destroy(); }

GameObject* BannerView::view() const { return view_.get(); }

void BannerView::LoadAd(const AdRequest&) {
    if (destroyed_) return;
    if (AdNetwork* n = NetworkWithId(networkId_)) n->LoadBanner(*this);
}

void BannerView::Show() {
    if (destroyed_) return;
    // Before a load has succeeded this is merely remembered; the banner appears when the load
    // completes.
    visible_ = true;
    UpdateView();
}

void BannerView::Hide() {
    if (destroyed_) return;
    visible_ = false;
    UpdateView();
}

void BannerView::Destroy() {
    if (destroyed_) return;
    // Set first, so a second call, such as the destructor's after an explicit Destroy, returns at
    // once.
    destroyed_ = true;
    // Must come before networkId_ is cleared, since the lookup depends on it.
    if (AdNetwork* n = NetworkWithId(networkId_)) n->UnregisterBanner(*this);
    networkId_ = 0;
    if (GameObject* g = view_.get(); g && !g->IsPendingRemoval()) {
        g->SetActive(false);
        // The engine may already be gone when the game drops its view late.
        if (Engine* e = Engine::CurrentOrNull()) e->Destroy(g);
    }
    view_.reset();
}

void BannerView::UpdateView() {
    if (GameObject* g = view_.get()) g->SetActive(loaded_ && visible_ && !destroyed_);
}

// ---- the network's side

void AdNetwork::RegisterBanner(BannerView& view) {
    // Ids count up and are not reused, so a load queued for a destroyed view cannot reach a newer
    // one. The id must be set before MakeBannerObject, which builds the object's name from it.
    view.id_ = nextBannerId_++;
    view.networkId_ = id_;
    bannersById_[view.id_] = &view;
    view.view_ = MakeBannerObject(view);
}

void AdNetwork::UnregisterBanner(BannerView& view) { bannersById_.erase(view.id_); }

BannerView* AdNetwork::FindBanner(uint64_t id) const {
    auto it = bannersById_.find(id);
    return it == bannersById_.end() ? nullptr : it->second;
}

std::vector<const BannerView*> AdNetwork::banners() const {
    std::vector<const BannerView*> out;
    // The map is ordered by id, which is also the order of creation.
    for (auto& [id, v] : bannersById_) out.push_back(v);
    return out;
}

void AdNetwork::LoadBanner(BannerView& view) {
    loadLog_.push_back({AdFormat::Banner, view.unitId_, StandIns::Now(), Time::time()});
    std::optional<AdError> error = LoadOutcome(AdFormat::Banner, view.unitId_);
    const double delay = error && error->code == kErrorNetwork ? 0.0 : StandInSettings::Latency();
    // The id is captured instead of the view, which the game may destroy before the load
    // completes.
    const uint64_t id = view.id_;
    StandIns::Get().queue().Post(delay, [this, id, error] {
        BannerView* v = FindBanner(id);
        if (!v || v->destroyed_) return;
        if (error) {
            // A banner that already shows an ad keeps it when a refresh fails.
            if (v->OnBannerAdLoadFailed) v->OnBannerAdLoadFailed(*error);
            return;
        }
        v->loaded_ = true;
        v->UpdateView();
        if (v->OnBannerAdLoaded) v->OnBannerAdLoaded();
        // Looked up again because the loaded handler may have destroyed or hidden the view. A
        // banner that loads while hidden records no impression.
        if ((v = FindBanner(id)) && v->visible_ && v->OnAdImpressionRecorded) v->OnAdImpressionRecorded();
    });
}

GameObject* AdNetwork::BannerCanvas() {
    if (!bannerCanvas_) {
        GameObject* c = MakeOverlayCanvas("SdkBanners", kBannerCanvasOrder);
        // The canvas stays active; each banner is switched on and off by itself.
        c->SetActive(true);
        bannerCanvas_ = c;
    }
    return bannerCanvas_.get();
}

GameObject* AdNetwork::MakeBannerObject(const BannerView& view) {
    GameObject* canvas = BannerCanvas();
    const glm::vec2 anchor = AnchorOf(view.position_);
    const std::string name = "SdkBanner" + std::to_string(view.id_);
    // The size here is provisional: each branch below sets the final one.
    GameObject* g = MakeImage(*canvas, name, {anchor, {320.0f, 50.0f}}, glm::vec4(0.97f, 0.97f, 0.9f, 1.0f));
    // Banners inform; they never take the pointer, and no control of the game lies under a slot.
    g->GetComponent<Image>()->raycastTarget = false;
    g->SetTag(std::string(kBannerTag));  // what the layout check keeps controls clear of
    auto* rt = g->GetComponent<RectTransform>();
    std::string label;
    if (view.size_.kind == AdSize::Kind::AnchoredAdaptive) {
        const glm::vec2 canvasSize = canvas->GetComponent<Canvas>()->size();
        // A canvas 720 high gives 108, cut to 90; one 400 high gives 60; one 300 high gives 45,
        // raised to 50. It is worked out once, when the view is made.
        const float height = std::clamp(std::round(canvasSize.y * 0.15f), 50.0f, 90.0f);
        if (view.size_.width == AdSize::FullWidth) {
            // Anchors at both sides with a zero width delta make the banner as wide as the canvas,
            // so a left or right position has no effect here. The pivot shares the anchor's y,
            // which keeps a top banner hanging down from the edge and a bottom one standing on it.
            rt->anchorMin = {0.0f, anchor.y};
            rt->anchorMax = {1.0f, anchor.y};
            rt->pivot = {0.5f, anchor.y};
            rt->sizeDelta = {0.0f, height};
            rt->anchoredPosition = {0.0f, 0.0f};
        } else {
            rt->Place(anchor, {static_cast<float>(view.size_.width), height});
        }
        label = "Test adaptive banner";
    } else {
        rt->Place(anchor, {static_cast<float>(view.size_.width), static_cast<float>(view.size_.height)});
        label = "Test banner " + std::to_string(view.size_.width) + "x" + std::to_string(view.size_.height);
    }
    GameObject* text = MakeText(*g, name + "Label", {}, label, 18);
    text->GetComponent<RectTransform>()->Stretch();
    // Hidden until UpdateView finds the banner both loaded and visible.
    g->SetActive(false);
    return g;
}

}  // namespace rb::sdk
