#pragma once
// A scene: the object trees, their components in creation order, and the scene's systems.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/object.h"
#include "platform/scheduler.h"

namespace rt {

class Runtime;

namespace detail {
// A small number per system type, handed out on first use: finds a scene's system by index.
size_t NextSystemSlot();
template <class T>
size_t SystemSlot() {
    static const size_t slot = NextSystemSlot();
    return slot;
}
}  // namespace detail

// A per-scene service with hooks into the frame (physics, animation, rendering lists, ...).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // Frame phase 3: deliver trigger events.
    virtual void DispatchEvents() {}
    // Frame phase 6: tweens, animation, particles. `dt` is the game-time step.
    virtual void Animate(double dt) { (void)dt; }
    // After the end-of-frame destruction.
    virtual void EndOfFrame() {}
};

class Scene {
public:
    Scene(Runtime& runtime, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Runtime& runtime() const { return runtime_; }
    Scheduler& scheduler() { return scheduler_; }
    // True once the scene is the running one (its objects can be active).
    bool live() const { return live_; }
    // True while a template copy is being built (its objects stay inactive until done).
    bool building() const { return building_ > 0; }

    // A new root object (or child when parent is given), at the end of the list.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // A fresh copy of the template, as the last child of parent (or a root).
    GameObject& Instantiate(const Prefab& prefab, GameObject* parent = nullptr);
    // Destroyed at the end of the frame; until then it is still found.
    void Destroy(GameObject& obj);
    // The first active object with this name, searching roots and their subtrees in order.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    const GameObject::ChildList& roots() const { return roots_; }
    // Bumped whenever the placement of any of the scene's objects changes.
    uint64_t placementChanges() const { return placementChanges_; }

    // The scene's system of type T, made on first use.
    template <class T>
    T& system();
    template <class T>
    T* findSystem() const;
    const std::vector<SceneSystem*>& systems() const { return systemOrder_; }

    // Frame phases, run by the Runtime.
    void RunPendingStarts();
    void RunUpdates();
    void DestroyPending();
    // Makes the scene the running one: activation steps run for every active object.
    void GoLive();

    // Components in creation order (nulls are removed components awaiting compaction).
    const std::vector<Component*>& allComponents() const { return components_; }
    size_t objectCount() const { return objectCount_; }

private:
    friend class GameObject;
    friend class Component;
    void Register(Component* c);
    void Unregister(Component* c);
    void DeleteObject(GameObject& obj);
    void TearDown(GameObject& obj);

    Runtime& runtime_;
    std::string name_;
    Scheduler scheduler_;
    GameObject::ChildList roots_;
    std::vector<Component*> components_;
    // Creation order as well: those not started yet, and those with a per-frame step (nulls
    // are removed ones, as in components_).
    std::vector<Component*> unstarted_;
    std::vector<Component*> updaters_;
    // Something may have become ready to start since the last look (a component was added or
    // enabled, an object activated): until then the start phase has nothing to look at.
    bool startsMayBeDue_ = true;
    uint64_t placementChanges_ = 0;
    std::vector<GameObject*> toDestroy_;
    std::vector<GameObject*> destroyBatch_, destroyTops_;  // scratch of DestroyPending
    size_t removedComponents_ = 0;
    size_t objectCount_ = 0;
    bool live_ = false;
    int building_ = 0;
    std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> systemOrder_;
    std::vector<SceneSystem*> bySlot_;  // by detail::SystemSlot<T>(); null: none yet
};

template <class T>
T& Scene::system() {
    if (T* found = findSystem<T>()) return *found;
    auto sys = std::make_unique<T>(*this);
    T& ref = *sys;
    systemOrder_.push_back(sys.get());
    systems_.emplace(typeid(T), std::move(sys));
    const size_t slot = detail::SystemSlot<T>();
    if (bySlot_.size() <= slot) bySlot_.resize(slot + 1, nullptr);
    bySlot_[slot] = &ref;
    return ref;
}

template <class T>
T* Scene::findSystem() const {
    const size_t slot = detail::SystemSlot<T>();
    return slot < bySlot_.size() ? static_cast<T*>(bySlot_[slot]) : nullptr;
}

// The component T of the active object with that name, or null.
template <class T>
T* FindComponentByName(const Scene& scene, std::string_view name) {
    GameObject* o = scene.Find(name);
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace rt
