#pragma once
// Animation: keyframed clips, state-machine assets, the animator component and timelines.
//
// Clips animate bones (child objects found by name under the animator's object) with
// keyframed local position, rotation (slerp) and scale, linearly interpolated. A state
// machine picks the clip from parameters (bools, triggers, floats, ints) and cross-fades
// between states. Everything is evaluated in the animation frame phase with the game-time
// step, so animation stands still at time scale 0.
//
// Triggers: a trigger stays set until a transition that tests it is taken (that transition
// consumes every trigger it tests) or until ResetTrigger.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace rt {

struct Vec3Key {
    float time;
    Vector3 value;
};
struct QuatKey {
    float time;
    Quaternion value;
};

// The keys of one bone, named by its object. An empty key list leaves that channel alone.
struct BoneTrack {
    std::string bone;  // "" is the animated object itself
    std::vector<Vec3Key> position;
    std::vector<QuatKey> rotation;
    std::vector<Vec3Key> scale;
};

// A bone's local placement.
struct BonePose {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f};
};

class AnimationClip {
public:
    AnimationClip(std::string name, float length, bool loop);

    std::string name;
    float length;  // seconds
    bool loop;
    // Relative clips act on the rest pose captured when the bones are bound: positions are
    // offsets, rotations turn after the rest rotation, scales multiply. Absolute clips
    // replace the rest values (and then must know the rig's bind pose).
    bool relative = false;
    std::vector<BoneTrack> tracks;

    // Builders; keys are kept sorted by time.
    AnimationClip& Pos(const std::string& bone, float time, Vector3 v);
    AnimationClip& Rot(const std::string& bone, float time, Quaternion q);
    // Rotation from Euler angles in degrees (applied z, then x, then y: yaw-pitch-roll).
    AnimationClip& Euler(const std::string& bone, float time, Vector3 degrees);
    AnimationClip& Scale(const std::string& bone, float time, Vector3 v);
    BoneTrack& Track(const std::string& bone);
    const BoneTrack* FindTrack(std::string_view bone) const;

    // Clip-local time: wrapped into [0, length) when looping, clamped to [0, length] if not.
    float LocalTime(double t) const;
    static Vector3 Sample(const std::vector<Vec3Key>& keys, float t);
    static Quaternion Sample(const std::vector<QuatKey>& keys, float t);
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

// Euler angles in degrees to a rotation (same order as AnimationClip::Euler).
Quaternion EulerDegrees(Vector3 degrees);
// Shortest-path spherical interpolation.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

// What a slerp between two rotations works out before it looks at t (the sign of the far
// end, the angle and its sine). Slerp(SlerpArc(a, b), t) is Slerp(a, b, t), bit for bit.
struct SlerpArc {
    SlerpArc() : SlerpArc(Quaternion(1, 0, 0, 0), Quaternion(1, 0, 0, 0)) {}
    SlerpArc(const Quaternion& from, const Quaternion& to);
    // True when made from exactly these two rotations (bit for bit).
    bool Joins(const Quaternion& from, const Quaternion& to) const;

    Quaternion from, to;
    Quaternion far;  // to, or -to for the shorter way round
    float theta = 0.0f;
    float sine = 0.0f;
    bool linear = false;  // close enough to blend and normalize
};
Quaternion Slerp(const SlerpArc& arc, float t);

enum class AnimParamType : uint8_t { Bool, Trigger, Float, Int };

struct AnimParam {
    std::string name;
    AnimParamType type = AnimParamType::Bool;
    float defaultValue = 0.0f;  // bools and triggers: 0 or 1
};

enum class CondMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimCondition {
    int param = -1;  // -1: a name that was not found; never true
    CondMode mode = CondMode::If;
    float threshold = 0.0f;
};

struct AnimTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // normalized time of the source state
    float duration = 0.1f;             // cross-fade, seconds
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimState {
    std::string name;
    ClipPtr clip;  // null: the rest pose
    float speed = 1.0f;
};

// A state machine asset shared by any number of animators. Build it fully, then share it;
// animators only read it.
class AnimatorController {
public:
    static constexpr int kAnyState = AnimTransition::kAnyState;

    explicit AnimatorController(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // The first state added is the default one.
    int AddState(const std::string& name, ClipPtr clip, float speed = 1.0f);
    void SetDefaultState(int state) { default_ = state; }
    int defaultState() const { return default_; }

    int AddBool(const std::string& name, bool value = false);
    int AddTrigger(const std::string& name);
    int AddFloat(const std::string& name, float value = 0.0f);
    int AddInt(const std::string& name, int value = 0);

    // Fluent editing of one transition.
    class TransitionBuilder {
    public:
        TransitionBuilder& When(std::string_view param);     // bool true / trigger set
        TransitionBuilder& WhenNot(std::string_view param);  // bool false
        TransitionBuilder& Greater(std::string_view param, float v);
        TransitionBuilder& Less(std::string_view param, float v);
        TransitionBuilder& Equals(std::string_view param, int v);
        TransitionBuilder& NotEqual(std::string_view param, int v);
        TransitionBuilder& ExitTime(float normalized);
        TransitionBuilder& Fade(float seconds);
        TransitionBuilder& ToSelf(bool allowed = true);
        AnimTransition& get();

    private:
        friend class AnimatorController;
        TransitionBuilder(AnimatorController* c, size_t i) : c_(c), i_(i) {}
        TransitionBuilder& Add(std::string_view param, CondMode mode, float v);
        AnimatorController* c_;
        size_t i_;
    };
    // From a state (or kAnyState) to a state; unknown state names print one line and
    // give a transition that never fires.
    TransitionBuilder AddTransition(int from, int to);
    TransitionBuilder AddTransition(std::string_view from, std::string_view to);
    TransitionBuilder AddAnyTransition(std::string_view to);

    int FindState(std::string_view name) const;
    int FindParam(std::string_view name) const;
    const std::vector<AnimState>& states() const { return states_; }
    const std::vector<AnimParam>& params() const { return params_; }
    const std::vector<AnimTransition>& transitions() const { return transitions_; }

private:
    int AddParam(const std::string& name, AnimParamType type, float value);
    std::string name_;
    std::vector<AnimState> states_;
    std::vector<AnimParam> params_;
    std::vector<uint64_t> paramHeads_;  // per parameter: its name's first bytes and length
    std::vector<AnimTransition> transitions_;
    int default_ = 0;
};

using ControllerPtr = std::shared_ptr<AnimatorController>;

// Runs a state machine on the bones under its object.
class Animator : public Component {
public:
    explicit Animator(ControllerPtr controller = nullptr);
    ~Animator() override;

    const ControllerPtr& controller() const { return controller_; }
    // A new asset starts over in its default state with default parameters; null stops
    // driving the bones (they keep their last pose, free for a timeline or a script).
    void setController(ControllerPtr controller);

    // Parameter access; unknown names and mismatched types are ignored (getters give 0).
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;

    // "" without a controller. During a cross-fade: the state being faded in.
    std::string currentStateName() const;
    bool IsInTransition() const { return fading_; }
    // Time in the current state divided by its clip length.
    float normalizedTime() const;
    // Jumps to a state at once (no fade); unknown names are ignored.
    void Play(std::string_view state);
    void CrossFade(std::string_view state, float seconds);

    float speed = 1.0f;
    bool unscaledTime = false;        // run on real time (menus while paused)
    bool keepStateOnDisable = false;  // otherwise activation restarts the machine

    // Advances by dt seconds and writes the pose (the animation system calls this).
    void Step(double dt);
    // Finds the bones again (after the rig under the object changed).
    void Rebind();

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    struct Bone {
        GameObject* object;
        BonePose rest;
        uint8_t channels;  // bit 0 position, 1 rotation, 2 scale: animated by some clip
        bool rotationSent = false;
        Quaternion sentRotation{1.0f, 0.0f, 0.0f, 0.0f};  // last handed to the bone
        Quaternion keptRotation{1.0f, 0.0f, 0.0f, 0.0f};  // what the bone made of it
    };
    // One clip track of a state: its bone and where it was sampled last.
    struct TrackCursor {
        int bone = -1;
        uint32_t position = 0, rotation = 0, scale = 0;  // key segment used last
        SlerpArc arc;                                    // of the rotation segment used last
    };
    struct Playing {
        int state = -1;  // -1 with a snapshot source
        double time = 0.0;
    };
    void ResetMachine();
    void Bind();
    void EnterState(int state, float fade, bool snapshotSource);
    bool TryTransitions(double prevNorm, double curNorm);
    bool ConditionsHold(const AnimTransition& t) const;
    double Normalized(const Playing& p) const;
    void SamplePose(int state, double time, pool::Vector<BonePose>& out);
    void WritePose();

    // Animators come and go with road blocks: their lists live in recycled storage.
    ControllerPtr controller_;
    pool::Vector<float> values_;
    Playing current_;
    Playing source_;
    bool fading_ = false;
    double fadeElapsed_ = 0.0;
    double fadeDuration_ = 0.0;
    bool bound_ = false;
    pool::Vector<Bone> bones_;
    pool::Vector<pool::Vector<TrackCursor>> tracks_;  // per state: one per clip track
    pool::Vector<BonePose> poseA_, poseB_, snapshot_, lastOutput_;
    bool registered_ = false;
};

// ---- Timelines ----

// Plays a clip on a named object (its bones are found under it; bone "" is the object).
struct TimelineClipTrack {
    std::string target;
    ClipPtr clip;
    float start = 0.0f;  // clip time 0 at this timeline time
};

// Keeps a named object active inside its ranges and inactive outside them while playing.
struct TimelineActivationTrack {
    std::string target;
    std::vector<std::pair<float, float>> activeRanges;  // [start, end)
};

struct TimelineAsset {
    std::string name;
    float duration = 0.0f;
    std::vector<TimelineClipTrack> clips;
    std::vector<TimelineActivationTrack> activations;
};

using TimelinePtr = std::shared_ptr<const TimelineAsset>;

enum class PlayState : uint8_t { Stopped, Playing, Paused };

// Plays a timeline. Targets are looked up by name (inactive ones included) in the player's
// own subtree first, then in the whole scene, when Play starts from Stopped.
class TimelinePlayer : public Component {
public:
    explicit TimelinePlayer(TimelinePtr asset = nullptr);
    ~TimelinePlayer() override;

    TimelinePtr asset;
    bool playOnAwake = true;  // plays when first activated
    bool loop = false;        // otherwise it stops at its end (last pose kept)
    bool unscaledTime = false;

    void Play();
    void Pause();
    // Stops and rewinds to 0; the objects keep their current poses.
    void Stop();
    PlayState state() const { return state_; }
    bool playing() const { return state_ == PlayState::Playing; }
    double time() const { return time_; }
    void setTime(double t);
    float duration() const { return asset ? asset->duration : 0.0f; }

    // Advances (the animation system calls this while playing).
    void Step(double dt);
    // Applies the timeline at the current time.
    void Evaluate();

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    struct BoundClip {
        const TimelineClipTrack* track;
        std::vector<std::pair<GameObject*, BonePose>> bones;  // per clip track: bone, rest
    };
    void Bind();
    GameObject* Resolve(const std::string& name) const;

    PlayState state_ = PlayState::Stopped;
    double time_ = 0.0;
    bool awakeDone_ = false;
    bool registered_ = false;
    TimelinePtr boundAsset_;
    std::vector<BoundClip> boundClips_;
    std::vector<GameObject*> boundActivations_;
};

// Steps the scene's animators and timelines in the animation phase.
class AnimationSystem : public SceneSystem {
public:
    explicit AnimationSystem(Scene& scene);
    void Animate(double dt) override;

    void Add(Animator* a);
    void Remove(Animator* a);
    void Add(TimelinePlayer* t);
    void Remove(TimelinePlayer* t);
    size_t animatorCount() const;

private:
    template <class T>
    static void Compact(std::vector<T*>& v);
    Scene& scene_;
    std::vector<Animator*> animators_;
    std::vector<TimelinePlayer*> timelines_;
    int iterating_ = 0;
};

// Finds a descendant (or the object itself) by name, depth first, inactive ones included.
GameObject* FindInTree(GameObject& root, std::string_view name);

}  // namespace rt
