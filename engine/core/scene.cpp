/*
 * Owns the objects of one scene and keeps the lists that find them by name, tag and component
 * type. objects_ holds the memory, while roots_, behaviours_ and the index lists are plain
 * pointers into it, so an object that enters or leaves has to be entered in or taken out of them
 * too. CreateObject and Adopt bring objects in through IndexObject. RemoveNow marks and notifies a
 * whole tree and then hands it to Forget, which cleans the lists before it frees anything.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/lookup_cache.h"

namespace rb {

Scene::Scene(Engine& engine, int buildIndex, std::string name)
    : engine_(&engine), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
    // Objects go first, because their removal calls the systems in systemOrder_. That list only
    // points into systems_, so it is emptied before the systems are destroyed.
    RemoveAll();
    systemOrder_.clear();
    systems_.clear();
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    engine_->lookups().ContentChanged();
    // The pointer stays good when objects_ grows: the vector moves its unique_ptrs, not the
    // objects.
    GameObject* g = objects_.back().get();
    IndexObject(g);
    roots_.push_back(g);
    if (parent) g->transform().SetParent(parent, false);
    return g;
}

// Copies src before its children, so created lists each parent ahead of what hangs below it, and
// serial numbers follow the same order.
GameObject* Scene::CopyTree(const GameObject& src, Transform* parent, std::vector<GameObject*>& created) {
    GameObject* g = CreateObject(src.name(), nullptr);
    created.push_back(g);
    g->SetTag(src.tag_);
    g->layer_ = src.layer_;
    g->activeSelf_ = src.activeSelf_;
    engine_->lookups().ActivationChanged();
    const Transform& st = src.transform();
    g->transform_.localPosition_ = st.localPosition_;
    g->transform_.localRotation_ = st.localRotation_;
    g->transform_.localScale_ = st.localScale_;
    g->transform_.Moved();
    // Both sides of the link are set by hand, which avoids the OnParentChanged call that SetParent
    // makes. CreateObject entered the copy as a root, so it also has to leave roots_.
    if (parent) {
        // Keep the local pose: the copy sits under its new parent as the source sat under its own.
        roots_.erase(std::remove(roots_.begin(), roots_.end(), g), roots_.end());
        g->transform_.parent_ = parent;
        g->transform_.Moved();
        engine_->lookups().ActivationChanged();
        parent->children_.push_back(&g->transform_);
    }
    for (const auto& e : src.components_) {
        // A component without a cloner is left out, so a copy can have fewer components than its
        // source.
        if (!e.cloner || !e.component->IsAlive()) continue;
        g->Attach(e.cloner(*e.component), e.cloner);
    }
    for (Transform* c : st.children()) CopyTree(c->gameObject(), &g->transform_, created);
    return g;
}

GameObject* Scene::Instantiate(const GameObject& original, Transform* parent) {
    // Passes on the world pose, so the copy stands where the original stands whatever parent it
    // gets.
    return Instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

GameObject* Scene::Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
    std::vector<GameObject*> created;
    // The copy's root stays switched off while it is assembled, so no lifecycle call sees half a copy.
    const bool wantActive = original.activeSelf();
    // The old value is put back after the copy, so instantiating in a scene that is not live yet
    // does not make it live.
    const bool wasLive = live_;
    live_ = false;
    // Copied without a parent even when one was given: if that parent lies inside original, the
    // walk over original's children must not meet the copy.
    GameObject* root = CopyTree(original, nullptr, created);
    live_ = wasLive;
    // CopyTree took over the source's flag. Clearing it directly makes the closing SetActive(true)
    // a real change from off to on.
    root->activeSelf_ = false;
    engine_->lookups().ActivationChanged();
    root->SetName(original.name() + "(Clone)");
    if (parent) root->transform().SetParent(parent, false);
    // Set after parenting, since a world position is converted through the parent. Only the scale
    // keeps its local value from the source.
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    root->SetActive(wantActive);
    return root;
}

GameObject* Scene::Find(std::string_view name) const {
    const std::vector<GameObject*>* named = Named(name);
    if (!named) return nullptr;
    for (GameObject* g : *named)
        if (g->activeInHierarchy()) return g;
    // front() is valid because Drop and UnindexObjects erase a list as soon as it is empty.
    return named->front();
}

// The result points at the index's own list, so a later rename, creation or removal can change or
// destroy it.
const std::vector<GameObject*>* Scene::Named(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
}

const std::vector<GameObject*>* Scene::Tagged(std::string_view tag) const {
    const auto it = byTag_.find(tag);
    return it == byTag_.end() ? nullptr : &it->second;
}

// Keeps each list sorted by serial_. A new object has the highest number and lands at the end; a
// renamed one returns to its place by age, so serial 5 goes between 3 and 9.
void Scene::AddInOrder(ObjectIndex& index, const std::string& key, GameObject* g) {
    std::vector<GameObject*>& list = index[key];
    auto earlier = [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; };
    list.insert(std::upper_bound(list.begin(), list.end(), g, earlier), g);
}

void Scene::Drop(ObjectIndex& index, const std::string& key, GameObject* g) {
    const auto it = index.find(key);
    if (it == index.end()) return;
    std::erase(it->second, g);
    if (it->second.empty()) index.erase(it);
}

void Scene::IndexObject(GameObject* g) {
    // It joins the end of objects_, so it takes the newest number.
    g->serial_ = engine_->lookups().NextSerial();
    AddInOrder(byName_, g->name_, g);
    AddInOrder(byTag_, g->tag_, g);
    for (auto& e : g->components_) IndexComponent(e.component.get());
}

void Scene::UnindexObjects(const std::vector<GameObject*>& gone) {
    if (gone.empty()) return;
    // Every object here is already marked removed, and no other removed object is left in this
    // scene's lists, so "not alive" picks exactly them: a few instructions an entry where a hash
    // look-up cost tens, and a level's teardown scans the big lists once for every root it removes.
    auto leaving = [](const GameObject* g) { return !g->IsAlive(); };
    auto clean = [&](ObjectIndex& index, auto key) {
        // The views point into the objects' own strings, not the index keys, so erasing an index
        // entry leaves them valid. Gathering keys first means 200 objects of one name cost one
        // scan of that list.
        std::unordered_set<std::string_view> keys;
        for (GameObject* g : gone) keys.insert(key(*g));
        for (const std::string_view k : keys)
            if (auto it = index.find(k); it != index.end()) {
                std::erase_if(it->second, leaving);
                if (it->second.empty()) index.erase(it);
            }
    };
    clean(byName_, [](const GameObject& g) -> std::string_view { return g.name_; });
    clean(byTag_, [](const GameObject& g) -> std::string_view { return g.tag_; });
    std::unordered_set<std::type_index> types;
    for (GameObject* g : gone)
        for (auto& e : g->components_) types.insert(typeid(*e.component));
    // The test reads each component's owner, so the removed objects must still be in memory. Lists
    // left empty stay in byType_; CollectOfType skips them.
    for (const std::type_index& t : types)
        if (auto it = byType_.find(t); it != byType_.end())
            std::erase_if(it->second, [](const Component* c) { return !c->owner_->IsAlive(); });
}

// Drops by pointer, since an object that is still alive cannot be picked out by the test
// UnindexObjects uses.
void Scene::UnindexObject(GameObject* g) {
    Drop(byName_, g->name_, g);
    Drop(byTag_, g->tag_, g);
    for (auto& e : g->components_) UnindexComponent(e.component.get());
}

// Expects name_ to hold the new name already; old is needed to find the list the object is
// leaving.
void Scene::Renamed(GameObject* g, const std::string& old) {
    Drop(byName_, old, g);
    AddInOrder(byName_, g->name_, g);
}

void Scene::Retagged(GameObject* g, const std::string& old) {
    Drop(byTag_, old, g);
    AddInOrder(byTag_, g->tag_, g);
}

// Appends without sorting; CollectOfType puts its matches in order by serial numbers.
void Scene::IndexComponent(Component* c) { byType_[typeid(*c)].push_back(c); }

void Scene::UnindexComponent(Component* c) {
    if (auto it = byType_.find(typeid(*c)); it != byType_.end()) std::erase(it->second, c);
}

void Scene::MakeLive() {
    live_ = true;
    std::vector<GameObject*> all;
    all.reserve(objects_.size());
    // Walks copies of the pointers, as objects or components added during a delivery would change
    // the vectors being walked.
    for (auto& o : objects_) all.push_back(o.get());
    for (GameObject* g : all) {
        if (!g->IsAlive() || !g->activeInHierarchy()) continue;
        std::vector<Component*> comps = g->components();
        for (Component* c : comps)
            if (c->IsAlive() && g->activeInHierarchy()) g->DeliverActive(*c, true);
    }
}

// Takes in one object with its components but not its children, which have to be moved one by one.
// It joins as the newest object here, whatever its age in the scene it left.
void Scene::Adopt(std::unique_ptr<GameObject> obj) {
    GameObject* g = obj.get();
    g->scene_ = this;
    for (auto& e : g->components_)
        if (auto* b = dynamic_cast<Behaviour*>(e.component.get())) behaviours_.push_back(b);
    engine_->lookups().ContentChanged();
    if (!g->transform().parent()) roots_.push_back(g);
    objects_.push_back(std::move(obj));
    IndexObject(g);
}

std::unique_ptr<GameObject> Scene::Release(GameObject* g) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [g](auto& p) { return p.get() == g; });
    if (it == objects_.end()) return nullptr;
    // Ownership is taken before the erase, which then destroys only an empty pointer.
    std::unique_ptr<GameObject> out = std::move(*it);
    objects_.erase(it);
    UnindexObject(g);
    roots_.erase(std::remove(roots_.begin(), roots_.end(), g), roots_.end());
    std::unordered_set<Behaviour*> mine;
    for (auto& e : g->components_)
        if (auto* b = dynamic_cast<Behaviour*>(e.component.get())) mine.insert(b);
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), [&](Behaviour* b) { return mine.count(b) > 0; }),
                      behaviours_.end());
    engine_->lookups().ContentChanged();
    return out;
}

// Reads each behaviour to see whether it is alive, so it has to run before removed ones are freed.
void Scene::CompactBehaviours() {
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), [](Behaviour* b) { return !b->IsAlive(); }),
                      behaviours_.end());
    engine_->lookups().ContentChanged();
}

void Scene::RemoveAll() {
    // Copied because each RemoveNow takes entries out of roots_.
    std::vector<GameObject*> rootsCopy = roots_;
    for (GameObject* r : rootsCopy) RemoveNow(r);
    // Anything left (objects parented across scenes) goes too.
    while (!objects_.empty()) RemoveNow(objects_.back().get());
}

// Runs each phase over the whole tree before the next, so no object is marked removed by this call
// while OnDisable and OnDestroy run.
void Scene::RemoveNow(GameObject* root) {
    if (!root || !root->IsAlive()) return;
    std::vector<GameObject*> tree;
    // Depth first with the last child first: a root with children A and B gives root, B, A.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        tree.push_back(g);
        for (Transform* c : g->transform().children()) stack.push_back(&c->gameObject());
    }
    for (GameObject* g : tree) g->pendingRemoval_ = true;
    engine_->lookups().ContentChanged();
    // Disable calls first, for everything that was enabled, then destroy calls.
    for (GameObject* g : tree)
        for (auto& e : g->components_)
            if (auto* b = dynamic_cast<Behaviour*>(e.component.get()); b && b->enableCalled_) {
                // Cleared before the call, so code run from OnDisable cannot bring about a second
                // one through this loop.
                b->enableCalled_ = false;
                engine_->SafeCall(*b, "OnDisable", [b] { b->OnDisable(); });
            }
    for (GameObject* g : tree)
        for (auto& e : g->components_)
            if (auto* b = dynamic_cast<Behaviour*>(e.component.get()); b && b->awoken_) {
                engine_->SafeCall(*b, "OnDestroy", [b] { b->OnDestroy(); });
                b->awoken_ = false;
            }
    for (GameObject* g : tree) {
        for (auto& e : g->components_) {
            Component* c = e.component.get();
            engine_->SafeCall(*c, "OnRemoved", [c] { c->OnRemoved(); });
            if (auto* b = dynamic_cast<Behaviour*>(c)) engine_->OnBehaviourRemoved(*b);
            c->MarkRemoved();
            engine_->lookups().ContentChanged();
        }
        // Uses the systems of the object's own scene, since the tree can span several.
        for (SceneSystem* s : g->scene_->systemOrder_) s->OnObjectRemoved(*g);
        g->MarkRemoved();
        engine_->lookups().ContentChanged();
    }
    // Only the root can sit in a survivor's child list; links inside the tree are cut below.
    root->transform().DetachFromParent();
    for (GameObject* g : tree) {
        // Children lists of removed objects are dropped with them; clear so no one walks them.
        g->transform().children_.clear();
        g->transform().parent_ = nullptr;
    }
    engine_->lookups().ActivationChanged();
    // A tree can reach into another scene (an object made under a survivor's child): each object
    // leaves its own scene's lists, or that scene would keep a removed object for ever. The tree is
    // split by scene first, since a scene frees its objects as it forgets them.
    std::vector<std::pair<Scene*, std::vector<GameObject*>>> byScene;
    for (GameObject* g : tree) {
        auto it = std::find_if(byScene.begin(), byScene.end(), [g](const auto& p) { return p.first == g->scene_; });
        if (it == byScene.end()) byScene.push_back({g->scene_, {g}});
        else it->second.push_back(g);
    }
    for (auto& [scene, gone] : byScene) scene->Forget(gone);
}

// gone must name every removed object still in the lists: objects_ frees all that are not alive,
// and one missing from gone could leave its pointer in an index. Freeing comes last because the
// earlier steps read the objects.
void Scene::Forget(const std::vector<GameObject*>& gone) {
    auto dead = [](const GameObject* g) { return !g->IsAlive(); };
    std::erase_if(roots_, dead);
    CompactBehaviours();
    UnindexObjects(gone);
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& p) { return dead(p.get()); });
}

}  // namespace rb
