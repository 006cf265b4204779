/*
 * Eases an object's scale or position, or a plain float, from a start value to an end value over
 * time. Starting a tween adds an item to the scene's tween system and returns a handle of system
 * and id; the handle looks the id up at every call, so a call on a finished tween does nothing.
 * Animate advances the live items and Apply writes the eased value to the object or hands it to a
 * callback. Callbacks may start or cancel tweens in the middle of a step, so items are just marked
 * dead until Animate erases them at its end. A watch component on each tweened object reports its
 * destruction.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"

namespace rt {

float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::Default:
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        // Runs past the end value and comes back: t = 0.5 gives 1 - 0.338 + 0.425 = 1.088, so the
        // tweened value overshoots its target by about 9 percent there. The two constants differ
        // by exactly 1, which makes t = 0 give 0.
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f;
            constexpr float c3 = c1 + 1.0f;
            const float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutSine:
            return 0.5f - 0.5f * std::cos(t * 3.14159265f);
    }
    return t;
}

namespace {
// Tells the tween system when a tweened object is deleted (its subtree included).
class TweenWatch : public Component {
public:
    TweenWatch() : Component(false) {}
    void OnDestroy() override {
        if (auto* sys = scene().findSystem<TweenSystem>()) sys->ObjectGone(&gameObject());
    }
};

// Frame steps add up with rounding errors and durations are single precision: a tween
// within a microsecond of its end has arrived.
constexpr double kEndSlack = 1e-6;
}  // namespace

// ---- TweenRef ----

TweenRef& TweenRef::SetEase(Ease ease) {
    if (auto* t = sys_ ? sys_->Find(id_) : nullptr) t->ease = ease;
    return *this;
}
TweenRef& TweenRef::PingPong() {
    if (auto* t = sys_ ? sys_->Find(id_) : nullptr) t->pingPong = true;
    return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> handler) {
    if (auto* t = sys_ ? sys_->Find(id_) : nullptr) t->onComplete = std::move(handler);
    return *this;
}
TweenRef& TweenRef::Unscaled(bool on) {
    if (auto* t = sys_ ? sys_->Find(id_) : nullptr) t->unscaled = on;
    return *this;
}
TweenRef& TweenRef::Delay(float seconds) {
    // Replaces whatever delay is left instead of adding to it. The start value was already read
    // when the tween was started, so a change to the object during the delay does not move it.
    if (auto* t = sys_ ? sys_->Find(id_) : nullptr) t->delay = std::max(0.0f, seconds);
    return *this;
}
bool TweenRef::alive() const {
    return sys_ != nullptr && sys_->Find(id_) != nullptr;
}
void TweenRef::Cancel() {
    if (sys_) sys_->Cancel(id_);
}

// ---- Tween ----

TweenRef Tween::ScaleTo(GameObject& obj, Vector3 target, float seconds, Ease ease) {
    return obj.scene().system<TweenSystem>().Start(obj, TweenSystem::Kind::Scale, target, seconds,
                                                   ease);
}
TweenRef Tween::MoveTo(GameObject& obj, Vector3 target, float seconds, Ease ease) {
    return obj.scene().system<TweenSystem>().Start(obj, TweenSystem::Kind::LocalPosition, target,
                                                   seconds, ease);
}
TweenRef Tween::MoveToWorld(GameObject& obj, Vector3 target, float seconds, Ease ease) {
    return obj.scene().system<TweenSystem>().Start(obj, TweenSystem::Kind::WorldPosition, target,
                                                   seconds, ease);
}
TweenRef Tween::Value(GameObject& owner, float from, float to, float seconds,
                      std::function<void(float)> apply, Ease ease) {
    return owner.scene().system<TweenSystem>().StartValue(owner, from, to, seconds,
                                                          std::move(apply), ease);
}
int Tween::Cancel(GameObject& obj) {
    // Looks for an existing system and does not ask for one: a scene without it has nothing to
    // cancel, and the answer is 0.
    auto* sys = obj.scene().findSystem<TweenSystem>();
    return sys ? sys->CancelAll(obj) : 0;
}
bool Tween::IsTweening(const GameObject& obj) {
    auto* sys = obj.scene().findSystem<TweenSystem>();
    return sys != nullptr && sys->IsTweening(obj);
}

// ---- TweenSystem ----

// Room for the tweens a busy scene runs at once: starting one in play grows nothing.
TweenSystem::TweenSystem(Scene& scene) : scene_(scene) {
    items_.reserve(64);
}

TweenSystem::Item* TweenSystem::Find(uint64_t id) {
    for (Item& t : items_)
        if (t.id == id && !t.dead) return &t;
    return nullptr;
}

void TweenSystem::Watch(GameObject& obj) {
    // One watch per object is enough, however many tweens it gets, because ObjectGone ends all of
    // them.
    if (obj.GetComponent<TweenWatch>() == nullptr) obj.AddComponent<TweenWatch>();
}

TweenRef TweenSystem::Start(GameObject& obj, Kind kind, Vector3 target, float seconds, Ease ease) {
    // A new tween replaces a running one of the same kind on the same object, whose onComplete is
    // then not called. Scale and position can run side by side. StartValue has no such loop, so
    // several value tweens may share an owner.
    for (Item& t : items_)
        if (t.obj == &obj && t.kind == kind) t.dead = true;
    Watch(obj);
    Item it;
    it.id = nextId_++;
    it.obj = &obj;
    it.kind = kind;
    // Starts from where the object is now, so replacing a half-finished tween continues without a
    // jump.
    it.from = kind == Kind::Scale           ? obj.localScale()
              : kind == Kind::LocalPosition ? obj.localPosition()
                                            : obj.position();
    it.to = target;
    it.seconds = std::max(0.0f, seconds);
    it.ease = ease;
    items_.push_back(std::move(it));
    return TweenRef(this, items_.back().id);
}

TweenRef TweenSystem::StartValue(GameObject& obj, float from, float to, float seconds,
                                 std::function<void(float)> apply, Ease ease) {
    Watch(obj);
    Item it;
    it.id = nextId_++;
    it.obj = &obj;
    it.kind = Kind::Value;
    it.from = Vector3(from, 0, 0);
    it.to = Vector3(to, 0, 0);
    it.seconds = std::max(0.0f, seconds);
    it.ease = ease;
    it.apply = std::move(apply);
    items_.push_back(std::move(it));
    return TweenRef(this, items_.back().id);
}

int TweenSystem::CancelAll(GameObject& obj) {
    int n = 0;
    // Cancelled tweens leave the object at the last value written: neither the end value nor
    // onComplete follows.
    for (Item& t : items_)
        if (t.obj == &obj && !t.dead) {
            t.dead = true;
            ++n;
        }
    return n;
}

void TweenSystem::Cancel(uint64_t id) {
    if (Item* t = Find(id)) t->dead = true;
}

bool TweenSystem::IsTweening(const GameObject& obj) const {
    for (const Item& t : items_)
        if (t.obj == &obj && !t.dead) return true;
    return false;
}

size_t TweenSystem::count() const {
    return static_cast<size_t>(
        std::count_if(items_.begin(), items_.end(), [](const Item& t) { return !t.dead; }));
}

void TweenSystem::ObjectGone(GameObject* obj) {
    for (Item& t : items_)
        if (t.obj == obj) {
            t.dead = true;
            // The object is going away, so its address must not stay behind in an item that waits
            // for erasure.
            t.obj = nullptr;
        }
}

void TweenSystem::Apply(Item& t, float f) {
    const float e = EaseValue(t.ease, f);
    // Exactly on the end values at the ends, whatever the easing's rounding.
    const Vector3 v = f >= 1.0f ? t.to : f <= 0.0f ? t.from : glm::mix(t.from, t.to, e);
    switch (t.kind) {
        case Kind::Scale:
            t.obj->setLocalScale(v);
            break;
        case Kind::LocalPosition:
            t.obj->setLocalPosition(v);
            break;
        case Kind::WorldPosition:
            t.obj->setPosition(v);
            break;
        case Kind::Value:
            if (t.apply) {
                auto apply = t.apply;  // the handler may start or cancel tweens
                apply(v.x);
            }
            break;
    }
}

void TweenSystem::Animate(double dt) {
    const double unscaled = scene_.runtime().time.unscaledDeltaTime();
    const size_t n = items_.size();  // tweens started by handlers step next frame
    // Goes by index, since a handler that starts a tween can make the vector move its items and
    // leave iterators and references dangling.
    for (size_t i = 0; i < n; ++i) {
        if (items_[i].dead) continue;
        const uint64_t id = items_[i].id;
        double step = items_[i].unscaled ? unscaled : dt;
        if (items_[i].delay > 0.0) {
            // The part of the step that outlasts the delay goes to the motion: a delay of 0.03 and
            // a step of 0.05 leave 0.02. If nothing is left over, the first value is written a
            // frame later.
            const double used = std::min(items_[i].delay, step);
            items_[i].delay -= used;
            step -= used;
            if (items_[i].delay > 0.0 || step <= 0.0) continue;
        }
        items_[i].elapsed += step;
        Item& t = items_[i];
        const double seconds = t.seconds;
        if (t.pingPong) {
            // With no duration there is no phase to compute, so the value rests on the target.
            // Ping-pong tweens do not reach the completion branch below and run until they are
            // cancelled, replaced or lose their object.
            if (seconds <= 0.0) {
                Apply(t, 1.0f);
                continue;
            }
            const double phase = t.elapsed / seconds;
            // Odd legs run backwards. With 2 seconds per leg, 5 seconds elapsed are phase 2.5, leg
            // 2, half way out; 3.5 seconds are phase 1.75, leg 1, and f = 1 - 0.75 = 0.25 on the
            // way back.
            const double leg = std::floor(phase);
            double f = phase - leg;
            if (static_cast<int64_t>(leg) % 2 == 1) f = 1.0 - f;
            Apply(t, static_cast<float>(f));
            continue;
        }
        if (t.elapsed + kEndSlack >= seconds) {
            Apply(items_[i], 1.0f);
            Item& done = items_[i];  // Apply may have grown the list
            // The value callback may have cancelled this very tween, and then onComplete must not
            // run.
            if (done.id != id || done.dead) continue;
            // Dead before the handler runs, so the handler already sees the tween as over. The
            // handler is moved out first because a tween it starts may relocate the item that held
            // it.
            done.dead = true;
            if (done.onComplete) {
                auto handler = std::move(done.onComplete);
                handler();
            }
        } else {
            Apply(t, static_cast<float>(t.elapsed / seconds));
        }
    }
    // Erasing waits until here so that indices stay valid during the loop.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const Item& t) { return t.dead; }),
                 items_.end());
}

}  // namespace rt
