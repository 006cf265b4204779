#pragma once
// Scene graph: scene objects, their placement and their components.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"
#include "platform/pool.h"
#include "platform/sequence.h"

namespace rt {

class Scene;
class Runtime;
class GameObject;
class Collider;
struct BumpHit;

// The runtime's component families that hot loops look for (the UI walk, the draw list).
enum class ComponentKind : uint8_t {
    Other,
    Canvas,
    UiRect,
    UiGroup,
    Image,
    Text,
    Selectable,
    SkinnedMeshRenderer
};

// Base of every component, the runtime's own and the game's.
// The hooks are the life cycle: start, activation, per-frame step and the physics events.
class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    // Components live in recycled storage: laying and dropping track blocks stays off the heap.
    static void* operator new(std::size_t bytes) { return pool::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { pool::Free(p, bytes); }

    GameObject& gameObject() const { return *object_; }
    Scene& scene() const;
    Runtime& runtime() const;

    bool enabled() const { return enabled_; }
    // Enabling a component of an active object runs its activation step.
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    // Set once at construction: finds a component's family without a dynamic_cast.
    ComponentKind kind() const { return kind_; }

    // First frame active and enabled, before the first per-frame step.
    virtual void Start() {}
    // Each time the object becomes active in the hierarchy (the first time before Start).
    virtual void OnActivate() {}
    // Each time the object stops being active in the hierarchy, or the component is disabled.
    virtual void OnDeactivate() {}
    // Per-frame step of an enabled component of an active object.
    virtual void Update() {}
    // A character body began to overlap a trigger; `other` is the other side's collider.
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    // The character body on this object hit a collider during Move.
    virtual void OnBump(const BumpHit& hit) { (void)hit; }
    // Just before the object is deleted (end of frame, or with its scene).
    virtual void OnDestroy() {}
    // The app lost focus or went to the background (true); sent to active, enabled
    // components at the start of the frame, before the UI's events.
    virtual void OnApplicationPause(bool paused) { (void)paused; }

    // Starts a named timed sequence owned by this component; it runs at once up to its first wait.
    SeqHandle StartSequence(const char* name, Seq seq);
    void StopSequence(SeqHandle h);
    // Number of live sequences owned by this component.
    int liveSequences() const { return liveSequences_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

protected:
    // Runtime components pass false: they have no per-frame step of their own.
    explicit Component(bool hasUpdate = true) : hasUpdate_(hasUpdate) {}
    Component(bool hasUpdate, ComponentKind kind) : hasUpdate_(hasUpdate), kind_(kind) {}

private:
    friend class GameObject;
    friend class Scene;
    friend class Scheduler;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool started_ = false;
    bool hasUpdate_ = true;
    ComponentKind kind_ = ComponentKind::Other;
    bool activated_ = false;  // activation step has run for the current active period
    uint64_t createdFrame_ = 0;
    int liveSequences_ = 0;
    size_t registryIndex_ = 0;
    size_t unstartedIndex_ = 0;  // in the scene's list of components yet to start
    size_t updaterIndex_ = 0;    // in the scene's list of components with a per-frame step
};

class GameObject {
public:
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    // Objects and their lists live in recycled storage too.
    static void* operator new(std::size_t bytes) { return pool::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { pool::Free(p, bytes); }

    using ChildList = pool::Vector<std::unique_ptr<GameObject>>;
    using ComponentList = pool::Vector<std::unique_ptr<Component>>;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    Scene& scene() const { return *scene_; }
    GameObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* child(int i) const;
    const ChildList& children() const { return children_; }
    // Moves the object under another parent (null: a root), keeping its local placement.
    void SetParent(GameObject* parent);
    bool pendingDestroy() const { return pendingDestroy_; }

    // Placement. Local values are relative to the parent; world values to the scene.
    Vector3 localPosition() const { return localPos_; }
    void setLocalPosition(const Vector3& p);
    Quaternion localRotation() const { return localRot_; }
    void setLocalRotation(const Quaternion& q);
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(const Vector3& s);
    Vector3 position() const { return Vector3(localToWorld()[3]); }
    void setPosition(const Vector3& p);
    Quaternion rotation() const { return rotationDirty_ ? ComputeRotation() : worldRot_; }
    void setRotation(const Quaternion& q);
    // Turns about the object's own axis by the given degrees.
    void Rotate(const Vector3& axis, float degrees);
    // Moves along the object's own axes (scaled by nothing; world units).
    void Translate(const Vector3& localDelta);
    Vector3 forward() const;  // own +z in world axes
    Vector3 right() const;    // own +x
    Vector3 up() const;       // own +y
    const glm::mat4& localToWorld() const { return worldDirty_ ? ComputeWorld() : world_; }
    // Bumped whenever the world placement of this object changes (its own or an ancestor's).
    uint64_t placementVersion() const { return placementVersion_; }

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    const ComponentList& components() const { return components_; }
    template <class T>
    T* GetComponent() const;
    // The subtree includes the object itself; depth first, in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T, class Alloc>
    void GetComponentsInChildren(std::vector<T*, Alloc>& out, bool includeInactive = false) const;
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const;

    // Creates an empty child at the end of the child list.
    GameObject& CreateChild(std::string name);

private:
    friend class Scene;
    GameObject(Scene* scene, std::string name);
    void AttachComponent(std::unique_ptr<Component> c);
    void MarkPlacementDirty();
    // The kept world matrix and rotation, worked out again after a change.
    const glm::mat4& ComputeWorld() const;
    Quaternion ComputeRotation() const;
    void RefreshActive(bool parentActive);

    Scene* scene_;
    std::string name_;
    std::string tag_ = tags::kUntagged;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // becomes true when attached to an active scene
    bool pendingDestroy_ = false;
    GameObject* parent_ = nullptr;
    ChildList children_;
    ComponentList components_;

    Vector3 localPos_{0.0f};
    Quaternion localRot_{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 localScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable Quaternion worldRot_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool worldDirty_ = true;
    mutable bool rotationDirty_ = true;
    uint64_t placementVersion_ = 1;
};

// Object pointers in recycled storage, for lists that change in play.
using ObjectList = pool::Vector<GameObject*>;

// A template: builds a fresh object tree under a given root. References made by the
// builder point into the copy being built.
struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
};

// ---- template definitions ----

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(alignof(T) <= pool::kGranule, "components are aligned to pool::kGranule");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c));
    return ref;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T, class Alloc>
void GameObject::GetComponentsInChildren(std::vector<T*, Alloc>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return object_->GetComponentInParent<T>();
}

}  // namespace rt
