/*
 * Plays a timeline asset on scene objects: clip tracks pose bones, activation tracks switch
 * objects on and off. Play resolves track names to object pointers through Bind, and Step then
 * advances the clock and has Evaluate write the pose for the current time. Evaluate does nothing
 * unless the bound asset is still the current one, so a swapped asset takes effect only after a
 * Play that binds again.
 */
#include <algorithm>
#include <cmath>

#include "platform/animation.h"
#include "platform/runtime.h"

namespace rt {

TimelinePlayer::TimelinePlayer(TimelinePtr a) : Component(false), asset(std::move(a)) {}

TimelinePlayer::~TimelinePlayer() = default;

// The player's own tree is searched first, so a match there wins over one of the same name
// elsewhere in the scene.
GameObject* TimelinePlayer::Resolve(const std::string& name) const {
    if (GameObject* o = FindInTree(gameObject(), name)) return o;
    for (auto& root : scene().roots())
        if (GameObject* o = FindInTree(*root, name)) return o;
    return nullptr;
}

void TimelinePlayer::Bind() {
    boundAsset_ = asset;
    boundClips_.clear();
    boundActivations_.clear();
    if (!asset) return;
    for (const TimelineClipTrack& track : asset->clips) {
        // Points into the asset's own clip list, so that list must not be reallocated while bound.
        BoundClip bc{&track, {}};
        GameObject* target = Resolve(track.target);
        if (track.clip) {
            for (const BoneTrack& bt : track.clip->tracks) {
                GameObject* o = nullptr;
                if (target != nullptr) o = bt.bone.empty() ? target : FindInTree(*target, bt.bone);
                BonePose rest;
                if (o != nullptr) rest = {o->localPosition(), o->localRotation(), o->localScale()};
                // Added even when the bone was not found: Evaluate pairs bones with clip tracks by
                // index, and a skipped entry would shift the rest.
                bc.bones.emplace_back(o, rest);
            }
        }
        boundClips_.push_back(std::move(bc));
    }
    for (const TimelineActivationTrack& track : asset->activations)
        boundActivations_.push_back(Resolve(track.target));
}

void TimelinePlayer::Play() {
    if (!asset) return;
    if (state_ == PlayState::Playing) return;
    // Resuming from pause with the same asset keeps the time, the bindings and the captured rest
    // poses.
    if (state_ == PlayState::Stopped || boundAsset_ != asset) {
        Bind();
        time_ = 0.0;
    }
    state_ = PlayState::Playing;
    Evaluate();
}

void TimelinePlayer::Pause() {
    if (state_ == PlayState::Playing) state_ = PlayState::Paused;
}

void TimelinePlayer::Stop() {
    state_ = PlayState::Stopped;
    time_ = 0.0;
}

void TimelinePlayer::setTime(double t) {
    time_ = std::clamp(t, 0.0, static_cast<double>(duration()));
    if (state_ != PlayState::Stopped) Evaluate();
}

void TimelinePlayer::Step(double dt) {
    if (state_ != PlayState::Playing || !asset) return;
    time_ += std::max(0.0, dt);
    const double d = asset->duration;
    if (time_ >= d) {
        // A zero duration must not reach fmod, which would return NaN. With duration 2, a time of
        // 2.2 wraps to 0.2.
        if (loop && d > 0.0) {
            time_ = std::fmod(time_, d);
        } else {
            time_ = d;
            // The final pose is written before Stop, which resets the time to 0.
            Evaluate();
            Stop();
            return;
        }
    }
    Evaluate();
}

void TimelinePlayer::Evaluate() {
    if (!asset || boundAsset_ != asset) return;
    const float now = static_cast<float>(time_);
    for (const BoundClip& bc : boundClips_) {
        const TimelineClipTrack& track = *bc.track;
        if (!track.clip) continue;
        const double local = time_ - track.start;
        // Before its start a track leaves its bones untouched.
        if (local < 0.0) continue;
        const AnimationClip& clip = *track.clip;
        const float t = clip.LocalTime(local);
        for (size_t k = 0; k < clip.tracks.size() && k < bc.bones.size(); ++k) {
            GameObject* o = bc.bones[k].first;
            if (o == nullptr) continue;
            const BonePose& rest = bc.bones[k].second;
            const BoneTrack& tr = clip.tracks[k];
            if (!tr.position.empty()) {
                Vector3 v = AnimationClip::Sample(tr.position, t);
                // Relative clips offset the pose captured in Bind, not the current one, so
                // repeated evaluation does not accumulate.
                o->setLocalPosition(clip.relative ? rest.position + v : v);
            }
            if (!tr.rotation.empty()) {
                Quaternion q = AnimationClip::Sample(tr.rotation, t);
                o->setLocalRotation(clip.relative ? rest.rotation * q : q);
            }
            if (!tr.scale.empty()) {
                Vector3 v = AnimationClip::Sample(tr.scale, t);
                o->setLocalScale(clip.relative ? rest.scale * v : v);
            }
        }
    }
    for (size_t i = 0; i < asset->activations.size() && i < boundActivations_.size(); ++i) {
        GameObject* o = boundActivations_[i];
        if (o == nullptr) continue;
        bool on = false;
        // Ranges are half-open: with 0 to 1 and 3 to 4, the object is on at 0 and 3 but off at 1.
        // Without ranges it stays off.
        for (const auto& r : asset->activations[i].activeRanges)
            if (now >= r.first && now < r.second) on = true;
        o->SetActive(on);
    }
}

void TimelinePlayer::OnActivate() {
    if (!registered_) {
        scene().system<AnimationSystem>().Add(this);
        registered_ = true;
    }
    // Only the first activation starts playback by itself; later ones just register again.
    if (playOnAwake && !awakeDone_) {
        awakeDone_ = true;
        Play();
    }
}

void TimelinePlayer::OnDeactivate() {
    if (registered_) {
        if (auto* sys = scene().findSystem<AnimationSystem>()) sys->Remove(this);
        registered_ = false;
    }
    // An inactive player does not play.
    if (state_ != PlayState::Stopped) Stop();
}

void TimelinePlayer::OnDestroy() {
    // Harmless after an earlier deactivation, since the registration flag and the state are
    // checked there.
    OnDeactivate();
    boundClips_.clear();
    boundActivations_.clear();
}

}  // namespace rt
