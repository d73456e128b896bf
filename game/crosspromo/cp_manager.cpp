#include "game/crosspromo/cp_manager.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/net/net_system.h"
#include "engine/net/url.h"

namespace rb {

namespace {

constexpr const char* kFeedPath = "/cp/xmls/googlecpads.xml";
constexpr const char* kTestingFeedPath = "/cp/xmls/cpadstesting.xml";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The address without its query and fragment, for looking at the path.
std::string PathPart(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

std::string Trim(std::string s) {
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

RequestLimits FeedLimits() {
    RequestLimits l;  // 1 MiB: a feed of a few dozen ads is a few kilobytes
    l.schemes = {"http", "https", "file"};
    return l;
}

bool IsValidAd(pugi::xml_node n) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == "ad" && n.first_child() &&
           n.child("imagelink") && n.child("storelink") && n.child("identifier");
}

// Removes every child for which `drop` holds; returns whether any child is left.
template <class Pred>
bool RemoveChildren(pugi::xml_node parent, Pred drop) {
    for (pugi::xml_node c = parent.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();  // taken before the removal frees `c`
        if (drop(c)) parent.remove_child(c);
        c = next;
    }
    return static_cast<bool>(parent.first_child());
}

}  // namespace

CPManager::CPManager() : CpAdsXmlFileLink(TestingFeedAddress()) {}

std::string CPManager::ProductionFeedAddress() {
    const std::string server = Settings::Get("crosspromo.server");
    if (server.empty() || EndsWith(PathPart(server), ".xml")) return server;
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + kFeedPath;
}

std::string CPManager::TestingFeedAddress() {
    const std::string server = Settings::Get("crosspromo.server");
    if (server.empty()) return server;
    if (EndsWith(PathPart(server), ".xml")) return ResolveUrl(server, "cpadstesting.xml");
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + kTestingFeedPath;
}

CPManager& CPManager::Instance() {
    if (CPManager* m = instance.get()) return *m;
    // Made straight in the scene that survives loads: it is live, so Awake registers it at once.
    GameObject* obj = Engine::Current().persistentScene().CreateObject("CPManager");
    CPManager* m = obj->AddComponent<CPManager>();
    instance = m;
    return *m;
}

void CPManager::Awake() {
    if (instance && instance.get() != this) {
        duplicate_ = true;
        Engine::Current().Destroy(&gameObject());
        return;
    }
    instance = this;
    Engine& engine = Engine::Current();
    engine.KeepAcrossLoads(gameObject());
    // The net system joins the frame now, not from inside another system's frame call (a click
    // handled by the UI) when the first download is sent.
    NetSystem::Of(engine);
    CpAdsXmlFileLink = ProductionFeedAddress();
}

void CPManager::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void CPManager::InitializeCrossPromotion() {
    if (duplicate_) return;
    CpAdsXml = std::make_shared<pugi::xml_document>();
    if (feedCo_) StopRoutine(feedCo_);
    feedCo_ = StartRoutine(LoadCpAdsXmlCo());
}

Routine CPManager::LoadCpAdsXmlCo() {
    WebRequest req = WebRequest::Get(CpAdsXmlFileLink, FeedLimits());
    req.Send();
    co_await req.Wait();
    if (!req.isDone() || !req.succeeded()) {
        req.Dispose();
        co_return;
    }
    // pugixml reports a bad document in its result and never throws; a partly read tree is dropped.
    const std::string& body = req.text();
    const pugi::xml_parse_result parsed = CpAdsXml->load_buffer(body.data(), body.size());
    req.Dispose();
    if (!parsed) {
        CpAdsXml->reset();
        co_return;
    }
    const pugi::xml_node root = CpAdsXml->document_element();
    if (!root || !root.first_child()) co_return;

    if (pugi::xml_node s = root.child("bannericonads")) IsBannerIconAdsNodeReady = FilterAndSetupAdNode("bannericonads", s);
    if (pugi::xml_node s = root.child("bannerrectads")) IsBannerRectAdsNodeReady = FilterAndSetupAdNode("bannerrectads", s);
    if (pugi::xml_node s = root.child("interstitialads"))
        IsInterstitialAdsNodeReady = FilterAndSetupAdNode("interstitialads", s);
    if (IsInterstitialAdsNodeReady) LoadInterstitialAd();
}

bool CPManager::FilterAndSetupAdNode(const std::string& adnodename, pugi::xml_node adnodetemp) {
    AdNodes* list = nullptr;
    std::shared_ptr<const pugi::xml_document>* keep = nullptr;
    if (adnodename == "bannericonads") {
        list = &BannerIconAdsList;
        keep = &iconDoc_;
    } else if (adnodename == "bannerrectads") {
        list = &BannerRectAdsList;
        keep = &rectDoc_;
    } else if (adnodename == "interstitialads") {
        list = &InterstitialAdsList;
        keep = &interstitialDoc_;
    }
    if (!list || !adnodetemp || !adnodetemp.first_child()) return false;

    if (!RemoveChildren(adnodetemp, [](pugi::xml_node c) { return !IsValidAd(c); })) return false;
    // The game never advertises itself. An ad without an identifier is kept.
    const std::string own = Settings::Get("app.identifier");
    if (!RemoveChildren(adnodetemp, [&own](pugi::xml_node c) {
            const std::string id = AdText(c, "identifier");  // trimmed, as every other field is read
            return !id.empty() && id == own;
        }))
        return false;

    list->clear();
    for (pugi::xml_node c : adnodetemp.children()) list->push_back(c);
    *keep = adnodetemp.root() == CpAdsXml->root() ? CpAdsXml : nullptr;
    return true;
}

void CPManager::LoadInterstitialAd() {
    IsInterstitialAdReadyToDisplay = false;
    if (duplicate_ || InterstitialAdsList.empty()) return;
    const int pick = Random::Range(0, static_cast<int>(InterstitialAdsList.size()));
    const pugi::xml_node ad = InterstitialAdsList[static_cast<size_t>(pick)];
    InterstitialAdStoreLink = AdText(ad, "storelink");
    // Only the newest choice may finish: an older picture must not arrive under the new store link.
    if (pictureCo_) StopRoutine(pictureCo_);
    pictureCo_ = StartRoutine(DownloadInterstitialAdImageCo(AdText(ad, "imagelink")));
}

Routine CPManager::DownloadInterstitialAdImageCo(std::string imagelink) {
    const std::string address = PictureAddress(imagelink);
    if (address.empty()) co_return;
    WebRequest req = WebRequest::GetTexture(address, PictureRequestLimits());
    req.Send();
    co_await req.Wait();
    if (req.isDone() && req.succeeded()) {
        InterstitialAdTexture.reset();
        InterstitialAdTexture = req.texture();
        if (InterstitialAdTexture) IsInterstitialAdReadyToDisplay = true;
    }
    req.Dispose();
}

std::string CPManager::PictureAddress(const std::string& imagelink) const {
    const std::string link = Trim(imagelink);
    if (link.empty()) return "";
    const std::string address = ResolveUrl(CpAdsXmlFileLink, link);
    const std::string scheme = UrlScheme(address);
    const auto& allowed = PictureRequestLimits().schemes;
    return std::find(allowed.begin(), allowed.end(), scheme) != allowed.end() ? address : "";
}

RequestLimits CPManager::PictureRequestLimits() const {
    RequestLimits l = DefaultPictureRequestLimits();
    l.schemes = {"http", "https"};
    if (UrlScheme(CpAdsXmlFileLink) == "file") l.schemes.push_back("file");
    return l;
}

std::string CPManager::AdText(pugi::xml_node ad, const char* name) { return Trim(ad.child(name).text().get()); }

}  // namespace rb
