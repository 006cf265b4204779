/*
 * Plays sound for a component through mixer voices: one main voice for the clip and a list of
 * one-shot voices, each kept with its own volume scale. Voice ids mean something only to the mixer
 * whose serial is recorded. Calls that start sound go through Mixer(), which drops stale ids and
 * adopts the current mixer; the others use LiveMixer and leave a different mixer untouched.
 * Deactivation and destruction both end in Stop.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio.h"

namespace rt {

AudioMixer* AudioSource::Mixer() {
    AudioMixer* m = runtime().service<AudioMixer>();
    if (m == nullptr) return nullptr;
    if (m->serial() != mixerSerial_) {
        // A new mixer: voices of the old one are gone with it.
        main_ = 0;
        shots_.clear();
        mixerSerial_ = m->serial();
    }
    return m;
}

// The mixer the current voice ids belong to, or null.
static AudioMixer* LiveMixer(const Component& c, uint64_t serial) {
    AudioMixer* m = c.runtime().service<AudioMixer>();
    return m != nullptr && m->serial() == serial ? m : nullptr;
}

int AudioSource::Group(AudioMixer& m) {
    if (output.empty()) return AudioMixer::kMasterGroup;
    int g = m.FindGroup(output);
    if (g < 0) {
        // The flag limits the message to one per source, while the lookup itself runs again at
        // every start.
        if (!warnedGroup_) {
            std::printf("audio: no mixer group \"%s\" for \"%s\"; playing through Master\n",
                        output.c_str(), gameObject().name().c_str());
            std::fflush(stdout);
        }
        warnedGroup_ = true;
        return AudioMixer::kMasterGroup;
    }
    return g;
}

void AudioSource::setVolume(float v) {
    // NaN would pass through std::clamp unchanged and never equal the stored volume, so it becomes
    // silence first.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    if (v == volume_) return;
    volume_ = v;
    if (main_ == 0 && shots_.empty()) return;
    AudioMixer* m = LiveMixer(*this, mixerSerial_);
    if (m == nullptr) return;
    if (main_ != 0) m->SetVolume(main_, volume_);
    // A shot keeps its own scale: source volume 0.5 with scale 0.4 gives 0.2.
    for (const Shot& s : shots_) m->SetVolume(s.id, volume_ * s.scale);
}

void AudioSource::setLoop(bool on) {
    loop_ = on;
    if (main_ == 0) return;
    if (AudioMixer* m = LiveMixer(*this, mixerSerial_)) m->SetLoop(main_, on);
}

void AudioSource::Play() {
    AudioMixer* m = Mixer();
    if (m == nullptr) return;
    // A paused source resumes where it was and starts the clip afresh only if its main voice is no
    // longer active. Without a pause, an active main voice is rewound instead of being doubled.
    if (paused_) {
        paused_ = false;
        if (main_ != 0) m->SetPaused(main_, false);
        for (const Shot& s : shots_) m->SetPaused(s.id, false);
        if (m->IsActive(main_)) return;
    } else if (m->IsActive(main_)) {
        m->Seek(main_, 0.0);
        return;
    }
    main_ = 0;
    if (!clip) return;
    AudioMixer::VoiceParams p;
    p.volume = volume_;
    p.loop = loop_;
    p.group = Group(*m);
    main_ = m->Start(clip, p);
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!c) return;
    AudioMixer* m = Mixer();
    if (m == nullptr) return;
    // Ended shots are forgotten before another is added; otherwise the list would grow with every
    // shot played.
    std::erase_if(shots_, [m](const Shot& s) { return !m->IsActive(s.id); });
    float scale = std::isnan(volumeScale) ? 0.0f : std::max(0.0f, volumeScale);
    AudioMixer::VoiceParams p;
    p.volume = volume_ * scale;
    p.group = Group(*m);
    AudioMixer::VoiceId id = m->Start(c, p);
    // Id 0 stands for no voice, so it is not kept.
    if (id != 0) shots_.push_back({id, scale});
}

void AudioSource::Pause() {
    paused_ = true;
    AudioMixer* m = LiveMixer(*this, mixerSerial_);
    if (m == nullptr) return;
    if (main_ != 0) m->SetPaused(main_, true);
    for (const Shot& s : shots_) m->SetPaused(s.id, true);
}

void AudioSource::Stop() {
    paused_ = false;
    if (AudioMixer* m = LiveMixer(*this, mixerSerial_)) {
        if (main_ != 0) m->Stop(main_);
        for (const Shot& s : shots_) m->Stop(s.id);
    }
    // The ids are dropped even when their mixer is gone, so later calls find an idle source.
    main_ = 0;
    shots_.clear();
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    AudioMixer* m = LiveMixer(*this, mixerSerial_);
    if (m == nullptr) return false;
    if (main_ != 0 && m->IsActive(main_)) return true;
    for (const Shot& s : shots_)
        if (m->IsActive(s.id)) return true;
    return false;
}

double AudioSource::time() const {
    if (main_ == 0) return 0.0;
    AudioMixer* m = LiveMixer(*this, mixerSerial_);
    return m != nullptr ? m->Position(main_) : 0.0;
}

void AudioSource::setTime(double seconds) {
    if (main_ == 0) return;
    if (AudioMixer* m = LiveMixer(*this, mixerSerial_)) m->Seek(main_, seconds);
}

void AudioSource::OnActivate() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDeactivate() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace rt
