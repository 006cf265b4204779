/*
 * Plays keyframed bone animation through a state machine. A clip holds sorted keys per bone, a
 * controller holds the states, parameters and transitions, and an animator keeps the running
 * state, parameter values and fade for one object. The system steps its registered animators once
 * per pass: time moves on, at most one transition is taken, then the pose is sampled, blended and
 * written to the bones. Binding must come before sampling, because it resolves bone names to
 * objects and sizes the pose buffers that the later steps index without checks.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/same_bits.h"
#include "platform/animation.h"
#include "platform/runtime.h"

namespace rt {

// ---- math ----

Quaternion EulerDegrees(Vector3 d) {
    const Quaternion qx = glm::angleAxis(glm::radians(d.x), Vector3(1, 0, 0));
    const Quaternion qy = glm::angleAxis(glm::radians(d.y), Vector3(0, 1, 0));
    const Quaternion qz = glm::angleAxis(glm::radians(d.z), Vector3(0, 0, 1));
    return qy * qx * qz;
}

// Works out the parts of a slerp that depend only on the two ends, so repeated samples between the
// same keys skip the acos and one sin. Both ends must be of unit length, as the dot product is
// taken as a cosine.
SlerpArc::SlerpArc(const Quaternion& a, const Quaternion& b) : from(a), to(b), far(b) {
    float cosTheta = glm::dot(from, far);
    // A quaternion and its negative are the same rotation, so a negative dot means the blend would
    // go the long way round. Flipping the far end takes the short way; "to" keeps the unflipped
    // value, because Joins compares against it.
    if (cosTheta < 0.0f) {
        far = -far;
        cosTheta = -cosTheta;
    }
    // Near-equal ends make the sine almost zero, and Slerp divides by it. Above 0.9995, about 1.8
    // degrees between the quaternions or 3.6 degrees of turn, a normalized straight blend is used
    // instead, and theta and sine are not computed.
    linear = cosTheta > 0.9995f;
    if (linear) return;
    // The min guards against rounding that lifts the dot just above 1, where acos would give NaN.
    theta = std::acos(std::min(cosTheta, 1.0f));
    sine = std::sin(theta);
}

bool SlerpArc::Joins(const Quaternion& a, const Quaternion& b) const {
    return SameBits(from, a) && SameBits(to, b);
}

Quaternion Slerp(const SlerpArc& arc, float t) {
    const Quaternion& a = arc.from;
    const Quaternion& b = arc.far;
    if (arc.linear) return glm::normalize(a * (1.0f - t) + b * t);
    const float theta = arc.theta;
    const float s = arc.sine;
    return glm::normalize(a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return Slerp(SlerpArc(a, b), t);
}

// ---- AnimationClip ----

AnimationClip::AnimationClip(std::string n, float len, bool lp)
    : name(std::move(n)), length(len), loop(lp) {}

// Finds the bone's track or appends an empty one, so a bone name has one track however many keys
// are added. The key methods below use the returned reference at once and do not hold it while
// adding another track.
BoneTrack& AnimationClip::Track(const std::string& bone) {
    for (auto& t : tracks)
        if (t.bone == bone) return t;
    tracks.push_back(BoneTrack{bone, {}, {}, {}});
    return tracks.back();
}

const BoneTrack* AnimationClip::FindTrack(std::string_view bone) const {
    for (auto& t : tracks)
        if (t.bone == bone) return &t;
    return nullptr;
}

namespace {
template <class K, class V>
void InsertKey(std::vector<K>& keys, float time, const V& v) {
    // Keys stay sorted by time, which the binary searches rely on. A key with a time already
    // present goes after its equals, so two keys at 1.0 make a jump: the value runs up to the
    // first one and, with keys on both sides, is the second one from 1.0 on.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const K& k) { return t < k.time; });
    keys.insert(it, K{time, v});
}

template <class K>
size_t SegmentOf(const std::vector<K>& keys, float t) {
    // Index of the last key at or before t (keys.size() >= 2, t inside the range).
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float x, const K& k) { return x < k.time; });
    return static_cast<size_t>(it - keys.begin()) - 1;
}

// SegmentOf for sorted keys, trying the segment used last and the one after it first.
template <class K>
size_t SegmentNear(const std::vector<K>& keys, float t, uint32_t& last) {
    const size_t n = keys.size();
    size_t i = last;
    // The remembered index is only a hint: it is bounds-checked and its times are tested before
    // use, so a stale one costs a search and never changes the result. With keys at 0, 1, 2 and 3
    // and last = 0, t = 1.5 fails the first test and passes the second, giving segment 1. A loop
    // wrapping back to its start falls through to the search.
    if (i + 1 < n && keys[i].time <= t) {
        if (t < keys[i + 1].time) return i;
        if (i + 2 < n && t < keys[i + 2].time) {
            last = static_cast<uint32_t>(i + 1);
            return i + 1;
        }
    }
    i = SegmentOf(keys, t);
    last = static_cast<uint32_t>(i);
    return i;
}

// The value of non-empty keys at t: find(t) gives the segment, blend(a, b, f) mixes its ends.
template <class K, class Find, class Blend>
decltype(K::value) Interpolate(const std::vector<K>& keys, float t, Find find, Blend blend) {
    // Times outside the keys hold the first or last value. These two exits also ensure that find
    // only sees a t strictly inside the range, so that keys[i + 1] below exists.
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    const size_t i = find(t);
    const K& a = keys[i];
    const K& b = keys[i + 1];
    const float span = b.time - a.time;
    // The fraction of the way through the segment: keys at 2.0 and 4.0 with t = 2.5 give 0.25. A
    // segment of no length takes its end value rather than dividing by zero.
    const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
    return blend(a.value, b.value, f);
}

Vector3 Mix(const Vector3& a, const Vector3& b, float f) {
    return glm::mix(a, b, f);
}

// AnimationClip::Sample, remembering the segment (and for rotations its arc) in between.
Vector3 SampleNear(const std::vector<Vec3Key>& keys, float t, uint32_t& last) {
    return Interpolate(
        keys, t, [&](float x) { return SegmentNear(keys, x, last); }, Mix);
}

Quaternion SampleNear(const std::vector<QuatKey>& keys, float t, uint32_t& last, SlerpArc& arc) {
    return Interpolate(
        keys, t, [&](float x) { return SegmentNear(keys, x, last); },
        [&](const Quaternion& a, const Quaternion& b, float f) {
            // Checked against the keys themselves: edited keys never meet a stale arc.
            if (!arc.Joins(a, b)) arc = SlerpArc(a, b);
            return Slerp(arc, f);
        });
}
}  // namespace

AnimationClip& AnimationClip::Pos(const std::string& bone, float time, Vector3 v) {
    InsertKey(Track(bone).position, time, v);
    return *this;
}
AnimationClip& AnimationClip::Rot(const std::string& bone, float time, Quaternion q) {
    // Normalized on entry because the slerp takes the dot product of two keys as the cosine
    // between them.
    InsertKey(Track(bone).rotation, time, glm::normalize(q));
    return *this;
}
AnimationClip& AnimationClip::Euler(const std::string& bone, float time, Vector3 degrees) {
    return Rot(bone, time, EulerDegrees(degrees));
}
AnimationClip& AnimationClip::Scale(const std::string& bone, float time, Vector3 v) {
    InsertKey(Track(bone).scale, time, v);
    return *this;
}

// Maps running state time to a time inside the clip. With length 2, t = 5 gives 1 when looping and
// 2 when not; negative times and clips without length give 0. The wrap is done in double, so a
// state that has run for long keeps its precision until the result is small.
float AnimationClip::LocalTime(double t) const {
    if (length <= 0.0f) return 0.0f;
    if (t <= 0.0) return 0.0f;
    if (loop) {
        double w = std::fmod(t, static_cast<double>(length));
        return static_cast<float>(w);
    }
    return static_cast<float>(std::min(t, static_cast<double>(length)));
}

// Stateless sampling: it searches afresh on every call and needs no cursor. No keys give a zero
// vector, for scale tracks too, so callers who want a rest value must test for empty keys first.
Vector3 AnimationClip::Sample(const std::vector<Vec3Key>& keys, float t) {
    if (keys.empty()) return Vector3(0.0f);
    return Interpolate(
        keys, t, [&](float x) { return SegmentOf(keys, x); }, Mix);
}

Quaternion AnimationClip::Sample(const std::vector<QuatKey>& keys, float t) {
    // glm's constructor takes w first, so this is the identity rotation.
    if (keys.empty()) return Quaternion(1, 0, 0, 0);
    const auto slerp = [](const Quaternion& a, const Quaternion& b, float f) {
        return Slerp(a, b, f);
    };
    return Interpolate(
        keys, t, [&](float x) { return SegmentOf(keys, x); }, slerp);
}

// ---- AnimatorController ----

int AnimatorController::AddState(const std::string& name, ClipPtr clip, float speed) {
    if (int i = FindState(name); i >= 0) {
        states_[static_cast<size_t>(i)] = AnimState{name, std::move(clip), speed};
        return i;
    }
    states_.push_back(AnimState{name, std::move(clip), speed});
    return static_cast<int>(states_.size()) - 1;
}

namespace {
// A name's first eight bytes mixed with its length: names that differ there differ at once.
uint64_t NameHead(std::string_view name) {
    uint64_t head = 0;
    // Shorter names are packed byte by byte, with the unused high bytes left zero. The length
    // mixed in below keeps a short name apart from one that differs only by trailing zero bytes.
    if (name.size() >= sizeof head)
        std::memcpy(&head, name.data(), sizeof head);
    else
        for (size_t i = 0; i < name.size(); ++i)
            head |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    return head ^ (uint64_t{name.size()} * 0x9e3779b97f4a7c15ull);
}
}  // namespace

int AnimatorController::AddParam(const std::string& name, AnimParamType type, float value) {
    if (int i = FindParam(name); i >= 0) {
        // The head needs no update here since the name is the same. params_ and paramHeads_ must
        // stay parallel, as FindParam uses one index for both.
        params_[static_cast<size_t>(i)] = AnimParam{name, type, value};
        return i;
    }
    params_.push_back(AnimParam{name, type, value});
    paramHeads_.push_back(NameHead(name));
    return static_cast<int>(params_.size()) - 1;
}

int AnimatorController::AddBool(const std::string& name, bool value) {
    return AddParam(name, AnimParamType::Bool, value ? 1.0f : 0.0f);
}
int AnimatorController::AddTrigger(const std::string& name) {
    return AddParam(name, AnimParamType::Trigger, 0.0f);
}
int AnimatorController::AddFloat(const std::string& name, float value) {
    return AddParam(name, AnimParamType::Float, value);
}
int AnimatorController::AddInt(const std::string& name, int value) {
    return AddParam(name, AnimParamType::Int, static_cast<float>(value));
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParam(std::string_view name) const {
    const uint64_t head = NameHead(name);
    for (size_t i = 0; i < paramHeads_.size(); ++i) {
        if (paramHeads_[i] != head) continue;
        // Equal heads and lengths leave only the bytes past the eighth to compare.
        const std::string& n = params_[i].name;
        if (n.size() != name.size()) continue;
        // Equal heads with equal lengths mean that the first eight bytes match, so the comparison
        // starts at the ninth. For names of eight bytes or fewer the loop does not run and the
        // match is accepted at once.
        size_t k = 8;
        while (k < n.size() && n[k] == name[k]) ++k;
        if (k >= n.size()) return static_cast<int>(i);
    }
    return -1;
}

AnimatorController::TransitionBuilder AnimatorController::AddTransition(int from, int to) {
    AnimTransition t;
    t.from = from;
    t.to = to;
    transitions_.push_back(t);
    // The builder carries an index and looks the transition up on each use, so it does not depend
    // on the element staying at one address while the list grows.
    return TransitionBuilder(this, transitions_.size() - 1);
}

AnimatorController::TransitionBuilder AnimatorController::AddTransition(std::string_view from,
                                                                        std::string_view to) {
    // A missing state is reported, but a transition is still added and a builder returned, so
    // chained calls on the result work as usual and merely configure an entry that is not taken.
    const int f = FindState(from);
    const int t = FindState(to);
    if (f < 0 || t < 0) {
        std::fprintf(stderr, "animator '%s': no state '%.*s' for a transition\n", name_.c_str(),
                     static_cast<int>(f < 0 ? from.size() : to.size()),
                     f < 0 ? from.data() : to.data());
        auto b = AddTransition(f < 0 ? -2 : f, t < 0 ? 0 : t);  // from -2: never evaluated
        return b;
    }
    return AddTransition(f, t);
}

AnimatorController::TransitionBuilder AnimatorController::AddAnyTransition(std::string_view to) {
    const int t = FindState(to);
    if (t < 0) {
        std::fprintf(stderr, "animator '%s': no state '%.*s' for a transition\n", name_.c_str(),
                     static_cast<int>(to.size()), to.data());
        return AddTransition(-2, 0);
    }
    return AddTransition(kAnyState, t);
}

using TB = AnimatorController::TransitionBuilder;

TB& TB::Add(std::string_view param, CondMode mode, float v) {
    const int p = c_->FindParam(param);
    // An unknown parameter is still stored, with index -1. ConditionsHold fails on that index, so
    // a misspelt name keeps the transition from firing instead of dropping the condition and
    // letting it fire too easily.
    if (p < 0)
        std::fprintf(stderr, "animator '%s': no parameter '%.*s' for a transition\n",
                     c_->name_.c_str(), static_cast<int>(param.size()), param.data());
    get().conditions.push_back(AnimCondition{p, mode, v});
    return *this;
}
TB& TB::When(std::string_view p) {
    return Add(p, CondMode::If, 0.0f);
}
TB& TB::WhenNot(std::string_view p) {
    return Add(p, CondMode::IfNot, 0.0f);
}
TB& TB::Greater(std::string_view p, float v) {
    return Add(p, CondMode::Greater, v);
}
TB& TB::Less(std::string_view p, float v) {
    return Add(p, CondMode::Less, v);
}
TB& TB::Equals(std::string_view p, int v) {
    return Add(p, CondMode::Equals, float(v));
}
TB& TB::NotEqual(std::string_view p, int v) {
    return Add(p, CondMode::NotEqual, float(v));
}
TB& TB::ExitTime(float normalized) {
    get().hasExitTime = true;
    get().exitTime = normalized;
    return *this;
}
TB& TB::Fade(float seconds) {
    get().duration = std::max(0.0f, seconds);
    return *this;
}
TB& TB::ToSelf(bool allowed) {
    get().canTransitionToSelf = allowed;
    return *this;
}
AnimTransition& TB::get() {
    return c_->transitions_[i_];
}

// ---- Animator ----

Animator::Animator(ControllerPtr controller)
    : Component(false), controller_(std::move(controller)) {
    ResetMachine();
}

Animator::~Animator() = default;

void Animator::setController(ControllerPtr controller) {
    // Setting the controller already in use changes nothing, so the running state, parameters and
    // fade carry on. A different one restarts the machine and leaves the binding to the next Step
    // or CrossFade.
    if (controller == controller_) return;
    controller_ = std::move(controller);
    bound_ = false;
    ResetMachine();
}

// Puts parameters back to their defaults, drops a running fade and enters the default state at
// time zero. Bone bindings are kept. values_ gets one entry per controller parameter, in the same
// order, so indices from FindParam apply to it directly.
void Animator::ResetMachine() {
    values_.clear();
    fading_ = false;
    fadeElapsed_ = 0.0;
    current_ = Playing{};
    source_ = Playing{};
    if (!controller_) return;
    for (const AnimParam& p : controller_->params()) values_.push_back(p.defaultValue);
    const int n = static_cast<int>(controller_->states().size());
    const int d = controller_->defaultState();
    // A default index out of range falls back to the first state: with 3 states, 5 becomes 0. With
    // no states it is -1, which the readers of current_ test for.
    current_.state = n == 0 ? -1 : (d >= 0 && d < n ? d : 0);
}

// Only marks the bindings as out of date; the bones are looked up again at the next Step or
// CrossFade.
void Animator::Rebind() {
    bound_ = false;
}

// Builds one cursor list per state, parallel to the clip's tracks, and one shared list of the
// distinct bones they move. tracks_ is indexed by state, so a state without a clip still gets an
// empty list.
void Animator::Bind() {
    bound_ = true;
    pool::Vector<Bone> old;
    // The old bones are kept for their rest poses. By now animation may have moved the objects,
    // and reading their transforms again would take an animated pose as the rest pose.
    old.swap(bones_);
    tracks_.clear();
    if (!controller_) return;
    for (const AnimState& s : controller_->states()) {
        pool::Vector<TrackCursor> map;
        if (s.clip) {
            for (const BoneTrack& t : s.clip->tracks) {
                // A track with an empty bone name drives the animator's own object.
                GameObject* o = t.bone.empty() ? &gameObject() : FindInTree(gameObject(), t.bone);
                int index = -1;
                if (o != nullptr) {
                    for (size_t i = 0; i < bones_.size(); ++i)
                        if (bones_[i].object == o) index = static_cast<int>(i);
                    if (index < 0) {
                        BonePose rest{o->localPosition(), o->localRotation(), o->localScale()};
                        // A bone seen before keeps its first rest pose.
                        for (const Bone& b : old)
                            if (b.object == o) rest = b.rest;
                        bones_.push_back(Bone{o, rest, 0});
                        index = static_cast<int>(bones_.size()) - 1;
                    }
                    Bone& b = bones_[static_cast<size_t>(index)];
                    // Bits 1, 2 and 4 mark position, rotation and scale, gathered over the clips
                    // of all states. If a walk clip keys a bone's position and an idle clip does
                    // not, idle still writes it, which returns the bone to its rest position.
                    // Channels that no clip keys are left to other code.
                    if (!t.position.empty()) b.channels |= 1;
                    if (!t.rotation.empty()) b.channels |= 2;
                    if (!t.scale.empty()) b.channels |= 4;
                }
                TrackCursor cursor;
                cursor.bone = index;
                // A bone that was not found still gets a cursor, with index -1, so that cursor k
                // keeps matching track k.
                map.push_back(cursor);
            }
        }
        tracks_.push_back(std::move(map));
    }
    // The four pose buffers share the length and order of bones_. WritePose indexes them together
    // and swaps two of them, so they must be resized as a group.
    poseA_.resize(bones_.size());
    poseB_.resize(bones_.size());
    snapshot_.resize(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) snapshot_[i] = bones_[i].rest;
    lastOutput_ = snapshot_;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (!controller_) return;
    int i = controller_->FindParam(name);
    // A name that is unknown or of another type is ignored without a message, and the other
    // setters follow the same rule.
    if (i < 0 || controller_->params()[size_t(i)].type != AnimParamType::Bool) return;
    values_[size_t(i)] = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
    if (!controller_) return false;
    int i = controller_->FindParam(name);
    if (i < 0) return false;
    AnimParamType t = controller_->params()[size_t(i)].type;
    // Triggers may be read here as well, though SetBool does not write them.
    if (t != AnimParamType::Bool && t != AnimParamType::Trigger) return false;
    return values_[size_t(i)] != 0.0f;
}
void Animator::SetTrigger(std::string_view name) {
    if (!controller_) return;
    int i = controller_->FindParam(name);
    if (i < 0 || controller_->params()[size_t(i)].type != AnimParamType::Trigger) return;
    // Stays set until a transition that names it is taken, ResetTrigger clears it or the machine
    // is reset, so a trigger set during a fade can still act afterwards.
    values_[size_t(i)] = 1.0f;
}
void Animator::ResetTrigger(std::string_view name) {
    if (!controller_) return;
    int i = controller_->FindParam(name);
    if (i < 0 || controller_->params()[size_t(i)].type != AnimParamType::Trigger) return;
    values_[size_t(i)] = 0.0f;
}
bool Animator::GetTrigger(std::string_view name) const {
    if (!controller_) return false;
    int i = controller_->FindParam(name);
    if (i < 0 || controller_->params()[size_t(i)].type != AnimParamType::Trigger) return false;
    return values_[size_t(i)] != 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (!controller_) return;
    int i = controller_->FindParam(name);
    if (i < 0 || controller_->params()[size_t(i)].type != AnimParamType::Float) return;
    values_[size_t(i)] = value;
}
float Animator::GetFloat(std::string_view name) const {
    if (!controller_) return 0.0f;
    int i = controller_->FindParam(name);
    if (i < 0 || controller_->params()[size_t(i)].type != AnimParamType::Float) return 0.0f;
    return values_[size_t(i)];
}
void Animator::SetInteger(std::string_view name, int value) {
    if (!controller_) return;
    int i = controller_->FindParam(name);
    if (i < 0 || controller_->params()[size_t(i)].type != AnimParamType::Int) return;
    // Integers share the float storage of the other parameters, which is exact for whole numbers
    // up to 16,777,216 in size.
    values_[size_t(i)] = static_cast<float>(value);
}
int Animator::GetInteger(std::string_view name) const {
    if (!controller_) return 0;
    int i = controller_->FindParam(name);
    if (i < 0 || controller_->params()[size_t(i)].type != AnimParamType::Int) return 0;
    return static_cast<int>(values_[size_t(i)]);
}

std::string Animator::currentStateName() const {
    if (!controller_ || current_.state < 0) return "";
    return controller_->states()[size_t(current_.state)].name;
}

// Time in clip lengths, not wrapped: 5 seconds into a 2 second clip is 2.5, which lets exit times
// count cycles. Without a clip of positive length it starts at 1 and grows by one per second of
// state time, so an exit time of up to 1 is met at once.
double Animator::Normalized(const Playing& p) const {
    if (!controller_ || p.state < 0) return 1.0;
    const AnimState& s = controller_->states()[size_t(p.state)];
    if (!s.clip || s.clip->length <= 0.0f) return 1.0 + p.time;
    return p.time / static_cast<double>(s.clip->length);
}

float Animator::normalizedTime() const {
    return static_cast<float>(Normalized(current_));
}

// Cuts to the state at time zero and drops a running fade. The bones are not touched until the
// next Step writes them.
void Animator::Play(std::string_view state) {
    if (!controller_) return;
    int i = controller_->FindState(state);
    if (i < 0) return;
    current_ = Playing{i, 0.0};
    fading_ = false;
}

void Animator::CrossFade(std::string_view state, float seconds) {
    if (!controller_) return;
    int i = controller_->FindState(state);
    if (i < 0) return;
    // EnterState may write a pose and copy it when a fade is interrupted, which needs bones and
    // buffers to be in place.
    if (!bound_) Bind();
    EnterState(i, seconds, fading_);
}

bool Animator::ConditionsHold(const AnimTransition& t) const {
    for (const AnimCondition& c : t.conditions) {
        if (c.param < 0 || size_t(c.param) >= values_.size()) return false;
        const float v = values_[size_t(c.param)];
        switch (c.mode) {
            case CondMode::If:
                if (v == 0.0f) return false;
                break;
            case CondMode::IfNot:
                if (v != 0.0f) return false;
                break;
            case CondMode::Greater:
                // Written as a negated comparison so that a NaN value fails the condition; Less
                // does the same.
                if (!(v > c.threshold)) return false;
                break;
            case CondMode::Less:
                if (!(v < c.threshold)) return false;
                break;
            case CondMode::Equals:
                // Both sides are cut to whole numbers, so a float parameter at 2.9 equals 2.
                if (static_cast<int>(v) != static_cast<int>(c.threshold)) return false;
                break;
            case CondMode::NotEqual:
                if (static_cast<int>(v) == static_cast<int>(c.threshold)) return false;
                break;
        }
    }
    return true;
}

// Starts a state at time zero, by a cut or a fade. A plain fade keeps the old state running as its
// source; an interrupted one freezes the blended pose, since two states are already mixed in it
// and source_ can hold only one.
void Animator::EnterState(int state, float fade, bool snapshotSource) {
    if (fade > 0.0f) {
        if (snapshotSource) {
            // Interrupting a fade: fade out from what is on screen now.
            WritePose();
            snapshot_ = lastOutput_;
            // State -1 tells WritePose to blend from snapshot_ instead of sampling a source state.
            // WritePose has to run before this line and before current_ changes, or it would blend
            // the wrong states.
            source_ = Playing{-1, 0.0};
        } else {
            source_ = current_;
        }
        fading_ = true;
        fadeElapsed_ = 0.0;
        fadeDuration_ = fade;
    } else {
        fading_ = false;
    }
    current_ = Playing{state, 0.0};
}

// Takes at most one transition per step. Any-state transitions come first, then those leaving the
// current state, and within each group the order in which they were added decides.
bool Animator::TryTransitions(double prevNorm, double curNorm) {
    const auto& list = controller_->transitions();
    const auto& states = controller_->states();
    auto exitReached = [&](const AnimTransition& t) {
        if (!t.hasExitTime) return true;
        const AnimState& s = states[size_t(current_.state)];
        const bool loops = s.clip && s.clip->loop;
        // From 1 upwards the exit time is compared with the total time: 2.5 on a looping clip
        // holds from two and a half cycles on and stays true.
        if (!loops || t.exitTime >= 1.0f) return curNorm >= t.exitTime;
        // A looping state passes its exit time once per cycle.
        return std::floor(prevNorm - t.exitTime) < std::floor(curNorm - t.exitTime);
    };
    auto take = [&](const AnimTransition& t) {
        // Taking a transition uses up the triggers it names, so one SetTrigger does not fire it
        // again. Triggers of transitions that were not taken stay set.
        for (const AnimCondition& c : t.conditions)
            if (c.param >= 0 &&
                controller_->params()[size_t(c.param)].type == AnimParamType::Trigger)
                values_[size_t(c.param)] = 0.0f;
        EnterState(t.to, t.duration, fading_);
    };
    for (const AnimTransition& t : list) {
        if (t.from != AnimTransition::kAnyState) continue;
        if (t.to == current_.state && !t.canTransitionToSelf) continue;
        if (!exitReached(t) || !ConditionsHold(t)) continue;
        take(t);
        return true;
    }
    if (fading_) return false;  // a fade runs to its end unless an any-state transition cuts in
    for (const AnimTransition& t : list) {
        if (t.from != current_.state) continue;
        if (!exitReached(t) || !ConditionsHold(t)) continue;
        take(t);
        return true;
    }
    return false;
}

// Fills out with the pose of one state, starting from the rest pose so that bones or channels the
// clip lacks have a defined value. State -1 gives the plain rest pose.
void Animator::SamplePose(int state, double time, pool::Vector<BonePose>& out) {
    for (size_t i = 0; i < bones_.size(); ++i) out[i] = bones_[i].rest;
    if (state < 0 || size_t(state) >= tracks_.size()) return;
    const AnimState& s = controller_->states()[size_t(state)];
    if (!s.clip) return;
    const AnimationClip& clip = *s.clip;
    const float t = clip.LocalTime(time);
    pool::Vector<TrackCursor>& map = tracks_[size_t(state)];
    for (size_t k = 0; k < clip.tracks.size() && k < map.size(); ++k) {
        // Cursors belong to the state, not to the playback. When a state fades into itself, both
        // samplings share them at different times, which can cost extra searches but does not
        // alter the values.
        TrackCursor& c = map[k];
        if (c.bone < 0) continue;
        const BoneTrack& tr = clip.tracks[k];
        const BonePose& rest = bones_[size_t(c.bone)].rest;
        BonePose& p = out[size_t(c.bone)];
        if (!tr.position.empty()) {
            Vector3 v = SampleNear(tr.position, t, c.position);
            p.position = clip.relative ? rest.position + v : v;
        }
        if (!tr.rotation.empty()) {
            Quaternion q = SampleNear(tr.rotation, t, c.rotation, c.arc);
            // A relative clip stores offsets from the rest pose. For rotation the order matters:
            // the clip's turn is applied first, then the rest rotation.
            p.rotation = clip.relative ? rest.rotation * q : q;
        }
        if (!tr.scale.empty()) {
            Vector3 v = SampleNear(tr.scale, t, c.scale);
            p.scale = clip.relative ? rest.scale * v : v;
        }
    }
}

// Samples the current state into poseB_, blends the fade source into it and sends the result to
// the bones. Also called by EnterState in the middle of a step, so it must not advance time.
void Animator::WritePose() {
    if (bones_.empty()) return;
    SamplePose(current_.state, current_.time, poseB_);
    if (fading_) {
        if (source_.state >= 0) SamplePose(source_.state, source_.time, poseA_);
        const pool::Vector<BonePose>& from = source_.state >= 0 ? poseA_ : snapshot_;
        // The weight of the new state: 0.1 s into a 0.4 s fade gives 0.25.
        const float w = fadeDuration_ > 0.0
                            ? static_cast<float>(std::clamp(fadeElapsed_ / fadeDuration_, 0.0, 1.0))
                            : 1.0f;
        for (size_t i = 0; i < bones_.size(); ++i) {
            poseB_[i].position = glm::mix(from[i].position, poseB_[i].position, w);
            poseB_[i].rotation = Slerp(from[i].rotation, poseB_[i].rotation, w);
            poseB_[i].scale = glm::mix(from[i].scale, poseB_[i].scale, w);
        }
    }
    // A channel that already holds its value is left alone: the bone and what hangs under it
    // keep their placement instead of working it out again to the same numbers.
    for (size_t i = 0; i < bones_.size(); ++i) {
        Bone& b = bones_[i];
        GameObject& o = *b.object;
        const BonePose& p = poseB_[i];
        if ((b.channels & 1) && !SameBits(o.localPosition(), p.position))
            o.setLocalPosition(p.position);
        if (b.channels & 2) {
            // The bone keeps the rotation normalized: compare with what it made of the last one.
            if (!b.rotationSent || !SameBits(b.sentRotation, p.rotation) ||
                !SameBits(b.keptRotation, o.localRotation())) {
                o.setLocalRotation(p.rotation);
                b.rotationSent = true;
                b.sentRotation = p.rotation;
                b.keptRotation = o.localRotation();
            }
        }
        if ((b.channels & 4) && !SameBits(o.localScale(), p.scale)) o.setLocalScale(p.scale);
    }
    lastOutput_.swap(poseB_);  // poseB_ is sampled afresh before it is read again
}

void Animator::Step(double dt) {
    if (!controller_ || controller_->states().empty()) return;
    if (!bound_) Bind();
    if (current_.state < 0 || size_t(current_.state) >= controller_->states().size())
        ResetMachine();
    // A negative product is held at zero, so the animator's speed can pause playback but not
    // reverse it. The fade advances by this same step and pauses with it, while a state's own
    // speed affects only that state's time.
    const double step = std::max(0.0, dt * static_cast<double>(speed));
    const auto& states = controller_->states();
    // Taken before time moves on, as looping exit times are found by comparing both ends of the
    // step.
    const double prevNorm = Normalized(current_);
    current_.time += step * static_cast<double>(states[size_t(current_.state)].speed);
    if (fading_) {
        if (source_.state >= 0)
            source_.time += step * static_cast<double>(states[size_t(source_.state)].speed);
        fadeElapsed_ += step;
        if (fadeElapsed_ + 1e-6 >= fadeDuration_) fading_ = false;  // rounding of summed steps
    }
    // Runs after the fade has been advanced, so a fade that ends in this step no longer blocks the
    // current state's own transitions.
    TryTransitions(prevNorm, Normalized(current_));
    WritePose();
}

void Animator::OnActivate() {
    // With keepStateOnDisable set, the state, its time, parameters and fade resume where they
    // were.
    if (!keepStateOnDisable) ResetMachine();
    if (!registered_) {
        scene().system<AnimationSystem>().Add(this);
        registered_ = true;
    }
}

void Animator::OnDeactivate() {
    if (registered_) {
        // The system may be absent, in which case there is no list to leave. registered_ is
        // cleared either way, so the second call from OnDestroy does nothing.
        if (auto* sys = scene().findSystem<AnimationSystem>()) sys->Remove(this);
        registered_ = false;
    }
}

void Animator::OnDestroy() {
    OnDeactivate();
}

// ---- helpers ----

GameObject* FindInTree(GameObject& root, std::string_view name) {
    if (root.name() == name) return &root;
    for (auto& ch : root.children())
        if (GameObject* f = FindInTree(*ch, name)) return f;
    return nullptr;
}

// ---- AnimationSystem ----

AnimationSystem::AnimationSystem(Scene& scene) : scene_(scene) {
    // Room for a busy scene: chefs laid in play do not grow the lists.
    animators_.reserve(64);
    timelines_.reserve(16);
}

template <class T>
void AnimationSystem::Compact(std::vector<T*>& v) {
    // std::remove keeps the order of what remains, so the stepping order stays the order of
    // registration.
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
}

void AnimationSystem::Add(Animator* a) {
    animators_.push_back(a);
}
void AnimationSystem::Remove(Animator* a) {
    // The slot is nulled rather than erased, because a Step may lead here while Animate walks the
    // list, and erasing would shift the entries it has yet to visit. Outside a pass the list is
    // compacted at once.
    for (auto& p : animators_)
        if (p == a) p = nullptr;
    if (iterating_ == 0) Compact(animators_);
}
void AnimationSystem::Add(TimelinePlayer* t) {
    timelines_.push_back(t);
}
void AnimationSystem::Remove(TimelinePlayer* t) {
    for (auto& p : timelines_)
        if (p == t) p = nullptr;
    if (iterating_ == 0) Compact(timelines_);
}

size_t AnimationSystem::animatorCount() const {
    // Slots nulled during a pass are still in the list until it ends, so they are left out of the
    // count.
    return static_cast<size_t>(std::count_if(animators_.begin(), animators_.end(),
                                             [](Animator* a) { return a != nullptr; }));
}

void AnimationSystem::Animate(double dt) {
    const double unscaled = scene_.runtime().time.unscaledDeltaTime();
    ++iterating_;
    // Indexed with the size read on every turn, because a Step may add entries and move the
    // storage, which would break iterators. An animator added meanwhile is reached in the same
    // pass.
    for (size_t i = 0; i < animators_.size(); ++i) {
        Animator* a = animators_[i];
        if (a != nullptr && a->isActiveAndEnabled()) a->Step(a->unscaledTime ? unscaled : dt);
    }
    // Timelines are stepped after all the animators, so they run on top of the poses written in
    // this pass.
    for (size_t i = 0; i < timelines_.size(); ++i) {
        TimelinePlayer* t = timelines_[i];
        if (t != nullptr && t->isActiveAndEnabled() && t->playing())
            t->Step(t->unscaledTime ? unscaled : dt);
    }
    --iterating_;
    Compact(animators_);
    Compact(timelines_);
}

}  // namespace rt
