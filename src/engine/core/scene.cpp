/*
 * Keeps a scene's tree of objects together with flat lists of their components, and drives start,
 * step and teardown from those lists. The tree owns the objects; the lists hold bare pointers, and
 * each component remembers its index in them. Unregistering only nulls an entry, so a loop in
 * progress keeps its indices, and Compact closes the gaps afterwards. Destroy likewise only marks
 * and queues, leaving the deletion to DestroyPending. A scene is filled while not live, and GoLive
 * then activates its roots.
 */
#include "platform/scene.h"

#include <algorithm>
#include <atomic>

#include "platform/runtime.h"

namespace rt {

namespace {
// Drops the nulls and those `drop` names, keeping the order, and renumbers the rest.
template <class Drop>
void Compact(std::vector<Component*>& list, size_t Component::*index, Drop drop) {
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (c == nullptr || drop(*c)) continue;
        // With A, null, B in the list, B moves from 2 to 1 and its stored index follows. A dropped
        // component keeps its old index, which is why Unregister compares pointers.
        c->*index = out;
        list[out++] = c;
    }
    list.resize(out);
}
}  // namespace

// The counter is atomic because a scene may be built on a loading thread while another runs; each
// call gets a different number.
size_t detail::NextSystemSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1);
}

Scene::Scene(Runtime& runtime, std::string name)
    : runtime_(runtime), name_(std::move(name)), scheduler_(runtime.time) {
    // Room for a busy frame's doomed objects: play does not grow the lists.
    for (auto* list : {&toDestroy_, &destroyBatch_, &destroyTops_}) list->reserve(64);
}

Scene::~Scene() {
    // Components say goodbye while the scene's systems still exist.
    for (auto& r : roots_) TearDown(*r);
    // Objects are freed only after every root has been torn down, so a goodbye handler can still
    // reach objects under another root.
    roots_.clear();
    bySlot_.clear();
    systemOrder_.clear();
    systems_.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    auto obj = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
    GameObject& ref = *obj;
    ref.parent_ = parent;
    // While a prefab is being built its objects start inactive, whatever the parent's state.
    ref.activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : live_) && building_ == 0;
    if (parent)
        parent->children_.push_back(std::move(obj));
    else
        roots_.push_back(std::move(obj));
    ++objectCount_;
    return ref;
}

GameObject& Scene::Instantiate(const Prefab& prefab, GameObject* parent) {
    // A count, not a flag, since a build function may instantiate further prefabs. One placed
    // under an object still being built finds its parent inactive and stays inactive when its own
    // build ends; the outer root's refresh comes after the whole build.
    ++building_;
    GameObject& root = CreateObject(prefab.name, parent);
    if (prefab.build) prefab.build(root);
    --building_;
    root.RefreshActive(parent ? parent->activeInHierarchy_ : live_);
    return root;
}

// The mark keeps an object from being queued twice. Until DestroyPending runs, the object can
// still be found and its components still step.
void Scene::Destroy(GameObject& obj) {
    if (obj.pendingDestroy_) return;
    obj.pendingDestroy_ = true;
    toDestroy_.push_back(&obj);
}

namespace {
// Depth first, parent before children. An inactive object hides its whole subtree, even children
// with a matching name.
GameObject* FindIn(const GameObject& o, std::string_view name) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return const_cast<GameObject*>(&o);
    for (auto& ch : o.children())
        if (auto* f = FindIn(*ch, name)) return f;
    return nullptr;
}
GameObject* FindTagIn(const GameObject& o, std::string_view tag) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.tag() == tag) return const_cast<GameObject*>(&o);
    for (auto& ch : o.children())
        if (auto* f = FindTagIn(*ch, tag)) return f;
    return nullptr;
}
}  // namespace

GameObject* Scene::Find(std::string_view name) const {
    for (auto& r : roots_)
        if (auto* f = FindIn(*r, name)) return f;
    return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (auto& r : roots_)
        if (auto* f = FindTagIn(*r, tag)) return f;
    return nullptr;
}

void Scene::Register(Component* c) {
    startsMayBeDue_ = true;
    c->registryIndex_ = components_.size();
    // A scene that is not live may be under construction on a loading thread, so the frame counter
    // is left alone; GoLive stamps the real frame.
    c->createdFrame_ = live_ ? runtime_.time.frameCount() : 0;
    components_.push_back(c);
    c->unstartedIndex_ = unstarted_.size();
    unstarted_.push_back(c);
    if (c->hasUpdate_) {
        c->updaterIndex_ = updaters_.size();
        updaters_.push_back(c);
    }
}

void Scene::Unregister(Component* c) {
    size_t i = c->registryIndex_;
    if (i < components_.size() && components_[i] == c) {
        components_[i] = nullptr;
        ++removedComponents_;
    }
    // A started component has left this list but keeps its old index, which may now be past the
    // end or belong to another, hence both tests.
    if (c->unstartedIndex_ < unstarted_.size() && unstarted_[c->unstartedIndex_] == c)
        unstarted_[c->unstartedIndex_] = nullptr;
    if (c->updaterIndex_ < updaters_.size() && updaters_[c->updaterIndex_] == c)
        updaters_[c->updaterIndex_] = nullptr;
}

void Scene::GoLive() {
    if (live_) return;
    live_ = true;
    startsMayBeDue_ = true;
    // Time spent building does not count as age: a scene that goes live in frame 40 has its first
    // starts in frame 41.
    const uint64_t frame = runtime_.time.frameCount();
    for (Component* c : components_)
        if (c) c->createdFrame_ = frame;
    // By index, with the size read each time, because activation may run handlers that add roots.
    for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->RefreshActive(true);
}

void Scene::RunPendingStarts() {
    if (!startsMayBeDue_) return;
    startsMayBeDue_ = false;  // a start handler that readies another sets it again
    const uint64_t frame = runtime_.time.frameCount();
    // The count is taken before the loop, so components registered by a Start handler wait for a
    // later call.
    const size_t n = unstarted_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = unstarted_[i];
        if (c == nullptr || c->started_ || c->createdFrame_ >= frame) continue;
        if (!c->enabled_ || !c->object_->activeInHierarchy_) continue;
        // Set before the call, so that nothing Start sets off can start the component a second
        // time.
        c->started_ = true;
        c->Start();
    }
    // Started ones leave the list (the step phase starts some too; they go next frame).
    Compact(unstarted_, &Component::unstartedIndex_, [](const Component& c) { return c.started_; });
}

void Scene::RunUpdates() {
    const uint64_t frame = runtime_.time.frameCount();
    const size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        if (c == nullptr || !c->enabled_) continue;
        // A component created in frame 12 gets neither start nor step before frame 13.
        if (!c->object_->activeInHierarchy_ || c->createdFrame_ >= frame) continue;
        if (!c->started_) {
            // Enabled or activated earlier in this frame: start comes before the first step.
            c->started_ = true;
            c->Start();
            // Start may have disabled the component or deactivated its object, and then the step
            // is skipped.
            if (!c->enabled_ || !c->object_->activeInHierarchy_) continue;
        }
        c->Update();
    }
}

void Scene::TearDown(GameObject& obj) {
    obj.pendingDestroy_ = true;  // a Destroy() from a goodbye handler is a no-op now
    for (auto& c : obj.components_) {
        // Must come while the component exists, because stopping a sequence updates the live count
        // in its owner.
        scheduler_.StopAllOf(c.get());
        if (c->activated_) {
            // Cleared before the handler runs, so a deactivation is reported once.
            c->activated_ = false;
            c->OnDeactivate();
        }
        c->OnDestroy();
        Unregister(c.get());
    }
    for (auto& ch : obj.children_) TearDown(*ch);
    --objectCount_;
}

void Scene::DeleteObject(GameObject& obj) {
    TearDown(obj);
    auto& list = obj.parent_ ? obj.parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &obj) {
            list.erase(it);  // deletes the subtree
            return;
        }
    }
}

void Scene::DestroyPending() {
    // Goodbye handlers may call Destroy again, which fills toDestroy_ anew and leads to another
    // round.
    while (!toDestroy_.empty()) {
        // Both lists keep their storage from frame to frame.
        std::vector<GameObject*>& batch = destroyBatch_;
        batch.swap(toDestroy_);
        toDestroy_.clear();
        // An object under another doomed object goes with it.
        std::vector<GameObject*>& tops = destroyTops_;
        tops.clear();
        for (GameObject* o : batch) {
            bool covered = false;
            // All parent chains are walked before anything is deleted, while the pointers in batch
            // still hold. If a parent and its child are both queued, the child is covered and only
            // the parent becomes a top.
            for (GameObject* a = o->parent_; a != nullptr; a = a->parent_)
                if (a->pendingDestroy_) covered = true;
            if (!covered) tops.push_back(o);
        }
        batch.clear();
        // Sequences that have already ended release their frames now, while the doomed objects
        // still exist for the destructors of their locals.
        scheduler_.Sweep();
        for (GameObject* o : tops) DeleteObject(*o);
    }
    scheduler_.Sweep();
    // Indices change here, so this must not run inside a loop over either list. Nulls in
    // unstarted_ are left for RunPendingStarts to drop.
    if (removedComponents_ > 0) {
        auto none = [](const Component&) { return false; };
        Compact(components_, &Component::registryIndex_, none);
        Compact(updaters_, &Component::updaterIndex_, none);
        removedComponents_ = 0;
    }
}

}  // namespace rt
