#pragma once
// Tweens: move or scale an object over a time, stepped in the animation frame phase.
//
//   rt::Tween::ScaleTo(obj, Vector3(1), 0.3f);                       // default easing
//   rt::Tween::MoveTo(obj, p, 0.5f, rt::Ease::Linear).PingPong();    // A->B->A forever
//   rt::Tween::ScaleTo(obj, s, 0.2f).OnComplete([] { ... }).Unscaled();
//
// A tween starts from the value the object has when it is made; its first step is the
// animation phase of the same frame. It lands exactly on the target at the end of its time
// (never before) and then calls its completion handler once. Game time by default, so a
// tween stands still at time scale 0. A new tween of the same kind (scale, local position,
// world position) on an object replaces the running one. Tweens of a destroyed object are
// dropped without their handlers.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/types.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace rt {

// Default is ease-out quadratic: fast start, gentle landing.
enum class Ease : uint8_t {
    Default,
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    OutCubic,
    OutBack,
    InOutSine
};

// The eased fraction for t in [0, 1] (0 at 0, 1 at 1).
float EaseValue(Ease ease, float t);

class TweenSystem;

// Options of a started tween; use right away (it points into the scene's tween list).
class TweenRef {
public:
    TweenRef() = default;
    TweenRef& SetEase(Ease ease);
    // Forever A->B->A; each leg takes the tween's time; never completes.
    TweenRef& PingPong();
    TweenRef& OnComplete(std::function<void()> handler);
    // Real time instead of game time (keeps going at time scale 0).
    TweenRef& Unscaled(bool on = true);
    // Waits this long before moving (counted in the tween's own time).
    TweenRef& Delay(float seconds);
    bool alive() const;
    void Cancel();
    uint64_t id() const { return id_; }

private:
    friend class TweenSystem;
    TweenRef(TweenSystem* s, uint64_t id) : sys_(s), id_(id) {}
    TweenSystem* sys_ = nullptr;
    uint64_t id_ = 0;
};

class Tween {
public:
    static TweenRef ScaleTo(GameObject& obj, Vector3 target, float seconds,
                            Ease ease = Ease::Default);
    // Local position.
    static TweenRef MoveTo(GameObject& obj, Vector3 target, float seconds,
                           Ease ease = Ease::Default);
    static TweenRef MoveToWorld(GameObject& obj, Vector3 target, float seconds,
                                Ease ease = Ease::Default);
    // A number from `from` to `to`, handed to `apply` each step; lives as long as `owner`.
    static TweenRef Value(GameObject& owner, float from, float to, float seconds,
                          std::function<void(float)> apply, Ease ease = Ease::Default);
    // Drops every tween of the object (no completion handlers); returns how many.
    static int Cancel(GameObject& obj);
    static bool IsTweening(const GameObject& obj);
};

// The scene's running tweens.
class TweenSystem : public SceneSystem {
public:
    enum class Kind : uint8_t { Scale, LocalPosition, WorldPosition, Value };

    explicit TweenSystem(Scene& scene);
    void Animate(double dt) override;

    TweenRef Start(GameObject& obj, Kind kind, Vector3 target, float seconds, Ease ease);
    TweenRef StartValue(GameObject& obj, float from, float to, float seconds,
                        std::function<void(float)> apply, Ease ease);
    int CancelAll(GameObject& obj);
    void Cancel(uint64_t id);
    bool IsTweening(const GameObject& obj) const;
    size_t count() const;

    // Called when a tweened object goes away.
    void ObjectGone(GameObject* obj);

private:
    friend class TweenRef;
    struct Item {
        uint64_t id;
        GameObject* obj;
        Kind kind;
        Vector3 from, to;
        float seconds;
        double elapsed = 0.0;
        double delay = 0.0;
        Ease ease = Ease::Default;
        bool pingPong = false;
        bool unscaled = false;
        bool dead = false;
        std::function<void()> onComplete;
        std::function<void(float)> apply;
    };
    Item* Find(uint64_t id);
    void Apply(Item& t, float fraction);
    void Watch(GameObject& obj);
    Scene& scene_;
    std::vector<Item> items_;
    uint64_t nextId_ = 1;
};

}  // namespace rt
