/*
 * Keeps the tree of game objects, with each object's components, active state and placement. An
 * object is active when its own switch is on, its parent is active and the scene is not being
 * built; RefreshActive carries a change down the tree and calls the handlers of the components.
 * Placement is stored relative to the parent. Every setter ends in MarkPlacementDirty, which marks
 * the subtree so that world matrices and rotations are worked out again when needed. Parents own
 * their children, and the scene owns the roots.
 */
#include "platform/object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/runtime.h"
#include "platform/scene.h"

namespace rt {

// ---- Component ----

Component::~Component() = default;

Scene& Component::scene() const {
    return object_->scene();
}
Runtime& Component::runtime() const {
    return object_->scene().runtime();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ != nullptr && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (on && object_ != nullptr) object_->scene().startsMayBeDue_ = true;
    if (object_ == nullptr || !object_->activeInHierarchy()) return;
    if (on && !activated_) {
        // Set before the handler runs, so that a component which disables itself inside OnActivate
        // gets its OnDeactivate at once. The flag also keeps the two handlers in strict
        // alternation.
        activated_ = true;
        OnActivate();
    } else if (!on && activated_) {
        activated_ = false;
        OnDeactivate();
    }
}

SeqHandle Component::StartSequence(const char* name, Seq seq) {
    // Like any script, a sequence cannot start on an object that is not active.
    if (object_ == nullptr || !object_->activeInHierarchy()) return {};
    return scene().scheduler().Start(this, name, std::move(seq));
}

void Component::StopSequence(SeqHandle h) {
    if (object_ != nullptr) scene().scheduler().Stop(h);
}

// ---- GameObject ----

GameObject::GameObject(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::child(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(i)].get();
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner must be set before registration and OnActivate, since scene() and runtime() go
    // through it.
    raw->object_ = this;
    components_.push_back(std::move(c));
    scene_->Register(raw);
    // On an inactive object the component waits, and RefreshActive activates it later.
    if (activeInHierarchy_ && raw->enabled_) {
        raw->activated_ = true;
        raw->OnActivate();
    }
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    // A root has no parent to ask, so the scene's live state takes that place.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : scene_->live());
}

void GameObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_ && !scene_->building();
    // Children depend on this object's state alone, so if it has not changed the subtree needs no
    // visit.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) scene_->startsMayBeDue_ = true;
    Scheduler& sched = scene_->scheduler();
    // Walked by index because a handler may attach components and so move the vector's storage.
    // One attached to an active object is activated at once, and its flag makes this loop pass
    // over it.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (now) {
            if (c->enabled_ && !c->activated_) {
                c->activated_ = true;
                c->OnActivate();
            }
        } else {
            // Sequences are stopped for disabled components too, and before OnDeactivate runs.
            sched.StopAllOf(c);
            if (c->activated_) {
                c->activated_ = false;
                c->OnDeactivate();
            }
        }
        // A handler may have switched this object again; the newer call has done the rest.
        if (activeInHierarchy_ != now) return;
    }
    // Passes the field and not the local copy: if a child's handler switches this object again,
    // the children still to come get the newer state.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(activeInHierarchy_);
}

// The local placement is kept, so the object usually moves in the world when its parent changes.
void GameObject::SetParent(GameObject* newParent) {
    if (newParent == parent_ || newParent == this) return;
    for (GameObject* a = newParent; a != nullptr; a = a->parent_)
        if (a == this) return;  // would make a cycle
    // Holds ownership during the move; erasing the list entry while it still owned the object
    // would destroy it in the middle of this call.
    std::unique_ptr<GameObject> self;
    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->get() == this) {
            self = std::move(*it);
            from.erase(it);
            break;
        }
    }
    parent_ = newParent;
    auto& to = parent_ ? parent_->children_ : scene_->roots_;
    to.push_back(std::move(self));
    MarkPlacementDirty();
    // The new parent may differ in active state, so handlers can run here, after the tree is whole
    // again.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : scene_->live());
}

// Does not stop at objects already marked: each change must raise the version of the whole
// subtree. Moving an object with many descendants therefore costs a visit to each.
void GameObject::MarkPlacementDirty() {
    ++scene_->placementChanges_;
    worldDirty_ = true;
    rotationDirty_ = true;
    ++placementVersion_;
    for (auto& ch : children_) {
        GameObject& c = *ch;
        if (c.children_.empty()) {  // most are leaves: no call for them
            c.worldDirty_ = true;
            c.rotationDirty_ = true;
            ++c.placementVersion_;
        } else {
            c.MarkPlacementDirty();
        }
    }
}

void GameObject::setLocalPosition(const Vector3& p) {
    localPos_ = p;
    MarkPlacementDirty();
}
void GameObject::setLocalRotation(const Quaternion& q) {
    // Normalized at each change, so rounding errors do not build up over repeated rotations.
    localRot_ = glm::normalize(q);
    MarkPlacementDirty();
}
void GameObject::setLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkPlacementDirty();
}

const glm::mat4& GameObject::ComputeWorld() const {
    // Translation * rotation * scale, composed directly (the same numbers as the three
    // matrix products, at a fraction of the work).
    const glm::mat3 r = glm::mat3_cast(localRot_);
    // Scaling the columns of the rotation applies the scale first, along the object's own axes.
    const glm::vec4 c0(r[0] * localScale_.x, 0.0f);
    const glm::vec4 c1(r[1] * localScale_.y, 0.0f);
    const glm::vec4 c2(r[2] * localScale_.z, 0.0f);
    if (parent_ == nullptr) {
        world_ = glm::mat4(c0, c1, c2, glm::vec4(localPos_, 1.0f));
    } else {
        // The parent's matrix times the local one, summed in the full product's order
        // without the terms that multiply the local bottom row's zeros: the same numbers
        // (a zero's sign aside) for two thirds of the work.
        const glm::mat4& p = parent_->localToWorld();
        world_[0] = p[0] * c0.x + p[1] * c0.y + p[2] * c0.z;
        world_[1] = p[0] * c1.x + p[1] * c1.y + p[2] * c1.z;
        world_[2] = p[0] * c2.x + p[1] * c2.y + p[2] * c2.z;
        // With an unrotated parent at x = 10 and scale 2, a local x of 1 lands at 2 * 1 + 10 = 12.
        world_[3] = p[0] * localPos_.x + p[1] * localPos_.y + p[2] * localPos_.z + p[3];
    }
    worldDirty_ = false;
    return world_;
}

void GameObject::setPosition(const Vector3& p) {
    if (parent_ == nullptr) {
        setLocalPosition(p);
    } else {
        // Undoes the parent's placement: under a parent at x = 10 with scale 2, world x = 12
        // becomes local 1. The parent's matrix must be invertible, so no scale above this object
        // may be zero.
        glm::mat4 inv = glm::inverse(parent_->localToWorld());
        setLocalPosition(Vector3(inv * glm::vec4(p, 1.0f)));
    }
}

Quaternion GameObject::ComputeRotation() const {
    // Kept like the world matrix: the chain of products is worked out once per change.
    worldRot_ = parent_ ? glm::normalize(parent_->rotation() * localRot_) : localRot_;
    rotationDirty_ = false;
    return worldRot_;
}

// World rotation is the parent's times the local one, so the parent's inverse goes on the left.
void GameObject::setRotation(const Quaternion& q) {
    if (parent_ == nullptr)
        setLocalRotation(q);
    else
        setLocalRotation(glm::inverse(parent_->rotation()) * q);
}

// The turn is multiplied on the right, so the axis is read in the object's own rotated frame.
void GameObject::Rotate(const Vector3& axis, float degrees) {
    const float sq = glm::dot(axis, axis);
    if (sq == 1.0f) {  // a unit axis, as most are: its length and quotient are exact
        setLocalRotation(localRot_ * glm::angleAxis(glm::radians(degrees), axis));
        return;
    }
    float len = glm::length(axis);
    // A zero axis gives no direction, and dividing by its length would fill the rotation with NaN.
    if (len <= 0.0f) return;
    setLocalRotation(localRot_ * glm::angleAxis(glm::radians(degrees), axis / len));
}

void GameObject::Translate(const Vector3& localDelta) {
    // The delta is turned by the world rotation but not scaled: after a 90 degree turn about y,
    // (0, 0, 2) moves the object 2 units along world x, whatever its parent's scale.
    setPosition(position() + rotation() * localDelta);
}

Vector3 GameObject::forward() const {
    // Forward is the local +z axis, with +x to the right and +y up.
    return rotation() * Vector3(0, 0, 1);
}
Vector3 GameObject::right() const {
    return rotation() * Vector3(1, 0, 0);
}
Vector3 GameObject::up() const {
    return rotation() * Vector3(0, 1, 0);
}

GameObject& GameObject::CreateChild(std::string name) {
    return scene_->CreateObject(std::move(name), this);
}

}  // namespace rt
