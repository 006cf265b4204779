#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/check.h"
#include "engine/audio/internal.h"
#include "platform/audio.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#define COOPDASH_QUIET_ALSA 1
#endif

namespace rt {

namespace {

std::atomic<uint64_t> gNextSerial{1};

// Full swing of a voice's gain in this many frames: volume and group changes do not click.
constexpr float kGainStep = 1.0f / 256.0f;
// Commands the queue holds; a frame makes a few dozen.
constexpr uint64_t kQueueSize = 1024;
// The limiter's gain recovers towards 1 with this time constant (seconds), and snaps to 1
// once within this of it.
constexpr float kLimiterRelease = 0.1f;
constexpr float kLimiterSnap = 1e-4f;

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

#ifdef COOPDASH_QUIET_ALSA
// With no sound card ALSA writes a page of errors to stderr while SDL probes it; the one
// line we print says it all.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetHandler = int (*)(AlsaHandler);

class QuietAlsa {
public:
    QuietAlsa() {
        lib_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (lib_ == nullptr) return;
        set_ = reinterpret_cast<AlsaSetHandler>(dlsym(lib_, "snd_lib_error_set_handler"));
        if (set_ != nullptr) set_(&IgnoreAlsaError);
    }
    ~QuietAlsa() {
        if (set_ != nullptr) set_(nullptr);
        if (lib_ != nullptr) dlclose(lib_);
    }

private:
    void* lib_ = nullptr;
    AlsaSetHandler set_ = nullptr;
};
#endif

// One frame's step of a voice's gain towards its target.
float StepGain(float gain, float target) {
    const float d = target - gain;
    return std::fabs(d) <= kGainStep ? target : gain + (d > 0 ? kGainStep : -kGainStep);
}

}  // namespace

float AudioMixer::DecibelsToGain(float dB) {
    if (!(dB > kSilentDb)) return 0.0f;  // NaN is silence too
    return std::pow(10.0f, std::min(dB, 20.0f) / 20.0f);
}

// ---- the mixing side ----

// A voice as the mixing side plays it.
struct AudioMixer::Voice {
    const AudioClip* clip = nullptr;
    double pos = 0.0;   // in clip frames
    double step = 1.0;  // clip frames per output frame
    float volume = 1.0f;
    float gainNow = 0.0f;  // smoothed volume * group gain
    int group = 0;
    uint32_t gen = 0;
    bool active = false;
    bool paused = false;
    bool loop = false;
};

// One change handed from the frame thread to the mixing side.
struct AudioMixer::Command {
    enum class Kind : uint8_t { Start, Stop, Pause, Volume, Loop, Seek, GroupGain };
    Kind kind = Kind::Stop;
    bool on = false;         // Pause: paused; Loop: looping
    bool resetGain = false;  // Pause: the voice resumes at `value` instead of gliding
    int index = 0;           // the voice's slot, or the group
    uint32_t gen = 0;        // a voice's command is for this start of its slot only
    float value = 0.0f;      // Volume, GroupGain, and Pause with resetGain
    double pos = 0.0;        // Seek
    Voice voice;             // Start
};

// The state only the mixing thread touches, and what crosses between it and the frame thread:
// commands one way, each voice's state the other. Made once with the mixer, so mixing
// allocates nothing; it takes no lock and never waits.
struct AudioMixer::MixingSide {
    MixingSide();
    // Applies the queued commands, then mixes (or only moves the voices on) and publishes.
    void Render(float* out, int frames);
    void Advance(int frames);
    // Applies the queued commands and publishes, without mixing.
    void CatchUp() { Publish(ApplyQueued()); }
    // Frame thread: false when the queue is full.
    bool Push(const Command& c);

    // Cells [applied, queued) hold the commands not yet applied.
    std::array<Command, kQueueSize> queue;
    alignas(64) std::atomic<uint64_t> queued{0};
    // Stored after the state below: a frame thread that sees its command counted here reads
    // that state with the command's effect in it.
    alignas(64) std::atomic<uint64_t> applied{0};
    std::array<std::atomic<uint32_t>, kMaxVoices> playingGen;  // 0: nothing plays in the slot
    std::array<std::atomic<double>, kMaxVoices> position;      // clip frames

    std::array<Voice, kMaxVoices> voices{};
    std::array<float, kMaxGroups> groupGain{};
    float limiterCut = 0.0f;     // 1 - the limiter's gain
    const float limiterRelease;  // limiterCut's decay per frame

private:
    uint64_t ApplyQueued();
    void Apply(const Command& c);
    void Publish(uint64_t upTo);
    void MixVoice(Voice& v, float* out, int frames) const;
    void SkipVoice(Voice& v, int frames) const;
    void Limit(float* out, int frames);
};

static_assert(std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<double>::is_always_lock_free,
              "the mixing side must never wait on an atomic");

AudioMixer::MixingSide::MixingSide()
    : limiterRelease(std::exp(-1.0f / (kLimiterRelease * kSampleRate))) {
    groupGain.fill(0.0f);
    groupGain[0] = 1.0f;
}

bool AudioMixer::MixingSide::Push(const Command& c) {
    const uint64_t at = queued.load(std::memory_order_relaxed);
    if (at - applied.load(std::memory_order_acquire) >= kQueueSize) return false;
    queue[at % kQueueSize] = c;
    queued.store(at + 1, std::memory_order_release);
    return true;
}

uint64_t AudioMixer::MixingSide::ApplyQueued() {
    const uint64_t upTo = queued.load(std::memory_order_acquire);
    for (uint64_t i = applied.load(std::memory_order_relaxed); i < upTo; ++i)
        Apply(queue[i % kQueueSize]);
    return upTo;
}

void AudioMixer::MixingSide::Apply(const Command& c) {
    if (c.kind == Command::Kind::GroupGain) {
        groupGain[size_t(c.index)] = c.value;
        return;
    }
    Voice& v = voices[size_t(c.index)];
    if (c.kind == Command::Kind::Start) {
        v = c.voice;
        return;
    }
    if (!v.active || v.gen != c.gen) return;  // it ended before the frame thread could know
    switch (c.kind) {
        case Command::Kind::Stop:
            v.active = false;
            break;
        case Command::Kind::Pause:
            if (c.resetGain) v.gainNow = c.value;
            v.paused = c.on;
            break;
        case Command::Kind::Volume:
            v.volume = c.value;
            break;
        case Command::Kind::Loop:
            v.loop = c.on;
            break;
        case Command::Kind::Seek:
            v.pos = c.pos;
            break;
        default:
            break;
    }
}

void AudioMixer::MixingSide::Publish(uint64_t upTo) {
    for (size_t i = 0; i < voices.size(); ++i) {
        position[i].store(voices[i].pos, std::memory_order_relaxed);
        // Release: a frame thread that reads "ended" may free the clip this mix read.
        playingGen[i].store(voices[i].active ? voices[i].gen : 0, std::memory_order_release);
    }
    applied.store(upTo, std::memory_order_release);
}

namespace {

// Adds a clip at the output's own rate from frame `at` into o, up to `frames` frames or the
// clip's end, gliding the gain towards target; returns the frames added.
int MixAtSameRate(const AudioClip& c, int64_t at, float* o, int frames, float& gain, float target) {
    const float* s = c.samples.data();
    const bool stereo = c.channels == 2;
    const int seg = int(std::min<int64_t>(frames, c.frames() - at));
    float g = gain;
    int k = 0;
    for (; k < seg && g != target; ++k) {
        g = StepGain(g, target);
        const float l = stereo ? s[2 * (at + k)] : s[at + k];
        const float r = stereo ? s[2 * (at + k) + 1] : l;
        o[2 * k] += l * g;
        o[2 * k + 1] += r * g;
    }
    if (stereo) {
        const float* p = s + 2 * at;
        for (; k < seg; ++k) {
            o[2 * k] += p[2 * k] * g;
            o[2 * k + 1] += p[2 * k + 1] * g;
        }
    } else {
        const float* p = s + at;
        for (; k < seg; ++k) {
            o[2 * k] += p[k] * g;
            o[2 * k + 1] += p[k] * g;
        }
    }
    gain = g;
    return seg;
}

// Adds one output frame of a clip at another sample rate: the two samples around `pos`
// interpolated, the gain one step nearer its target.
void MixBetweenSamples(const AudioClip& c, double pos, bool loop, float* o, float& gain,
                       float target) {
    const int64_t n = c.frames();
    const float* s = c.samples.data();
    const bool stereo = c.channels == 2;
    const int64_t idx = int64_t(pos);
    const float t = float(pos - double(idx));
    int64_t next = idx + 1;
    if (next >= n) next = loop ? 0 : -1;
    auto at = [&](int64_t f, int ch) { return f < 0 ? 0.0f : s[stereo ? 2 * f + ch : f]; };
    const float l = at(idx, 0) + (at(next, 0) - at(idx, 0)) * t;
    const float r = stereo ? at(idx, 1) + (at(next, 1) - at(idx, 1)) * t : l;
    if (gain != target) gain = StepGain(gain, target);
    o[0] += l * gain;
    o[1] += r * gain;
}

}  // namespace

void AudioMixer::MixingSide::MixVoice(Voice& v, float* out, int frames) const {
    const AudioClip& c = *v.clip;
    const double n = double(c.frames());
    const float target = v.volume * groupGain[size_t(v.group)];
    float g = v.gainNow;
    int i = 0;
    while (i < frames) {
        if (v.pos >= n) {
            if (!v.loop) {
                v.active = false;
                break;
            }
            v.pos = std::fmod(v.pos, n);
        }
        if (v.step == 1.0) {
            const int seg = MixAtSameRate(c, int64_t(v.pos), out + 2 * i, frames - i, g, target);
            v.pos += seg;
            i += seg;
        } else {
            MixBetweenSamples(c, v.pos, v.loop, out + 2 * i, g, target);
            v.pos += v.step;
            ++i;
        }
    }
    v.gainNow = g;
}

void AudioMixer::MixingSide::SkipVoice(Voice& v, int frames) const {
    const double n = double(v.clip->frames());
    v.pos += v.step * frames;
    if (v.pos >= n) {
        if (v.loop)
            v.pos = std::fmod(v.pos, n);
        else
            v.active = false;
    }
    v.gainNow = v.volume * groupGain[size_t(v.group)];
}

void AudioMixer::MixingSide::Limit(float* out, int frames) {
    // Peak limiter without look-ahead: the gain drops at once to what keeps this frame at
    // the ceiling, then rises back, both channels alike so the stereo image holds.
    // The state is the gain's shortfall from 1, which decays by a factor per frame: kept as
    // the gain itself, the small steps near 1 would round away and it would never get there.
    float cut = limiterCut;
    for (int i = 0; i < frames; ++i) {
        float* f = out + 2 * i;
        const float peak = std::max(std::fabs(f[0]), std::fabs(f[1]));
        if (peak > kLimiterCeiling) {
            cut = std::max(cut * limiterRelease, 1.0f - kLimiterCeiling / peak);
        } else if (cut > 0.0f) {
            cut *= limiterRelease;
            if (cut < kLimiterSnap) cut = 0.0f;
        }
        if (cut > 0.0f) {  // the clamp only catches the product's rounding
            const float g = 1.0f - cut;
            f[0] = std::clamp(f[0] * g, -kLimiterCeiling, kLimiterCeiling);
            f[1] = std::clamp(f[1] * g, -kLimiterCeiling, kLimiterCeiling);
        }
    }
    limiterCut = cut;
}

void AudioMixer::MixingSide::Render(float* out, int frames) {
    const uint64_t upTo = ApplyQueued();
    std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
    for (Voice& v : voices)
        if (v.active && !v.paused) MixVoice(v, out, frames);
    Limit(out, frames);
    Publish(upTo);
}

void AudioMixer::MixingSide::Advance(int frames) {
    const uint64_t upTo = ApplyQueued();
    for (Voice& v : voices)
        if (v.active && !v.paused) SkipVoice(v, frames);
    Publish(upTo);
}

// ---- the device ----

AudioMixer::AudioMixer(Mode mode, bool openLater)
    : mode_(mode), serial_(gNextSerial.fetch_add(1)), mixing_(std::make_unique<MixingSide>()) {
    groups_.push_back({"Master", -1, 0.0f});
    groupGain_.fill(0.0f);
    groupGain_[0] = 1.0f;
    if (!openLater) OpenDevice();
}

AudioMixer::~AudioMixer() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioMixer::OpenDevice() {
    if (mode_ != Mode::Device || deviceTried_) return;
    deviceTried_ = true;
#ifdef COOPDASH_QUIET_ALSA
    QuietAlsa quiet;
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::printf("audio: no sound device (%s); running silent\n", SDL_GetError());
        std::fflush(stdout);
        mode_ = Mode::Silent;
        return;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioMixer::Callback;
    want.userdata = this;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::printf("audio: no sound device (%s); running silent\n", SDL_GetError());
        std::fflush(stdout);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mode_ = Mode::Silent;
        return;
    }
    deviceRuns_ = true;
    SDL_PauseAudioDevice(device_, 0);
}

void AudioMixer::Callback(void* self, uint8_t* stream, int len) {
    static_assert(sizeof(float) == 4);
    const int frames = len / int(2 * sizeof(float));
    if (frames > 0)
        static_cast<AudioMixer*>(self)->mixing_->Render(reinterpret_cast<float*>(stream), frames);
}

void AudioMixerDevice::Open(AudioMixer& mixer) {
    COOPDASH_CHECK(mixer.mode_ == AudioMixer::Mode::Device && !mixer.deviceTried_,
                   "a device stands in only for a Device mixer made to open later");
    mixer.deviceTried_ = true;
    mixer.deviceRuns_ = true;
}

void AudioMixerDevice::Callback(AudioMixer& mixer, float* out, int frames) {
    AudioMixer::Callback(&mixer, reinterpret_cast<uint8_t*>(out), frames * int(2 * sizeof(float)));
}

// ---- handing over ----

uint64_t AudioMixer::Applied() const {
    return mixing_->applied.load(std::memory_order_acquire);
}

uint64_t AudioMixer::Send(const Command& c) {
    FlushBacklog();
    if (backlogDone_ < backlog_.size() || !mixing_->Push(c)) {
        if (deviceRuns_) {
            backlog_.push_back(c);  // the device's thread makes room within a buffer's time
        } else {
            mixing_->CatchUp();  // the frame thread is the mixing side: it makes room itself
            mixing_->Push(c);
        }
    }
    return ++sent_;
}

void AudioMixer::SendToVoice(int slot, Command c) {
    Slot& s = slots_[size_t(slot)];
    c.index = slot;
    c.gen = s.gen;
    s.touched = Send(c);
}

void AudioMixer::FlushBacklog() {
    while (backlogDone_ < backlog_.size() && mixing_->Push(backlog_[backlogDone_])) ++backlogDone_;
    if (backlogDone_ < backlog_.size()) return;
    backlog_.clear();
    backlogDone_ = 0;
}

void AudioMixer::ReleaseClips() {
    const uint64_t applied = Applied();
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].clip && applied >= slots_[i].touched && !Playing(i)) slots_[i].clip.reset();
    std::erase_if(retired_, [applied](const Retired& r) { return r.until <= applied; });
}

// ---- groups and parameters ----

int AudioMixer::FindGroup(std::string_view name) const {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name) return int(i);
    return -1;
}

int AudioMixer::AddGroup(const std::string& name, std::string_view parent) {
    int existing = FindGroup(name);
    if (existing >= 0) return existing;
    int p = FindGroup(parent);
    if (p < 0 || name.empty() || int(groups_.size()) >= kMaxGroups) return -1;
    groups_.push_back({name, p, 0.0f});
    RecomputeGains();
    return int(groups_.size()) - 1;
}

const std::string& AudioMixer::GroupName(int group) const {
    static const std::string kNone;
    return group >= 0 && group < int(groups_.size()) ? groups_[size_t(group)].name : kNone;
}

void AudioMixer::SetGroupVolume(int group, float dB) {
    if (group < 0 || group >= int(groups_.size())) return;
    groups_[size_t(group)].dB = dB;
    RecomputeGains();
}

float AudioMixer::GroupVolume(int group) const {
    return group >= 0 && group < int(groups_.size()) ? groups_[size_t(group)].dB : 0.0f;
}

float AudioMixer::GroupGain(int group) const {
    if (group < 0 || group >= int(groups_.size())) return 0.0f;
    return groupGain_[size_t(group)];
}

void AudioMixer::RecomputeGains() {
    // Parents are always added before their children.
    for (size_t i = 0; i < groups_.size(); ++i) {
        const float g = DecibelsToGain(groups_[i].dB);
        const int p = groups_[i].parent;
        const float gain = p >= 0 ? g * groupGain_[size_t(p)] : g;
        if (gain == groupGain_[i]) continue;
        groupGain_[i] = gain;
        Command c;
        c.kind = Command::Kind::GroupGain;
        c.index = int(i);
        c.value = gain;
        Send(c);
    }
}

bool AudioMixer::ExposeParameter(const std::string& name, int group) {
    if (name.empty() || group < 0 || group >= int(groups_.size())) return false;
    for (auto& p : params_) {
        if (p.name == name) {
            p.group = group;
            return true;
        }
    }
    params_.push_back({name, group});
    return true;
}

bool AudioMixer::SetFloat(std::string_view name, float dB) {
    for (auto& p : params_) {
        if (p.name == name) {
            SetGroupVolume(p.group, dB);
            if (onParameterSet) onParameterSet(name, dB);
            return true;
        }
    }
    return false;
}

AudioMixerGroup AudioMixerGroup::Of(Runtime& runtime, std::string_view name) {
    AudioMixer* m = runtime.service<AudioMixer>();
    if (m == nullptr) return {};
    return {m, m->FindGroup(name)};
}

bool AudioMixer::GetFloat(std::string_view name, float* dB) const {
    for (auto& p : params_) {
        if (p.name == name) {
            if (dB != nullptr) *dB = GroupVolume(p.group);
            return true;
        }
    }
    return false;
}

// ---- voices ----

bool AudioMixer::Playing(size_t slot) const {
    const Slot& s = slots_[slot];
    if (!s.live) return false;
    // Once its start is applied, only the mixing side knows whether it has ended.
    return Applied() < s.started ||
           mixing_->playingGen[slot].load(std::memory_order_acquire) == s.gen;
}

int AudioMixer::Find(VoiceId v) const {
    const uint64_t slot = (v & 0xffffffffu) - 1;
    if (v == 0 || slot >= kMaxVoices) return -1;
    return slots_[slot].gen == uint32_t(v >> 32) && Playing(slot) ? int(slot) : -1;
}

// A free slot, else the oldest one-shot's, else -1.
int AudioMixer::SlotToStart() const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (!Playing(i)) return int(i);
    int slot = -1;
    uint64_t oldest = UINT64_MAX;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].loop && slots_[i].order < oldest) {
            oldest = slots_[i].order;
            slot = int(i);
        }
    }
    return slot;
}

AudioMixer::VoiceId AudioMixer::Start(AudioClipPtr clip, const VoiceParams& params) {
    if (!clip || clip->frames() <= 0 || clip->sampleRate <= 0 ||
        (clip->channels != 1 && clip->channels != 2))
        return 0;
    const int slot = SlotToStart();
    if (slot < 0) return 0;
    Slot& s = slots_[size_t(slot)];
    Command c;
    c.kind = Command::Kind::Start;
    c.index = slot;
    Voice& v = c.voice;
    v.clip = clip.get();
    v.pos = std::clamp(params.startSeconds * clip->sampleRate, 0.0, double(clip->frames()));
    v.step = double(clip->sampleRate) / kSampleRate;
    v.volume = std::max(0.0f, params.volume);
    v.group = params.group >= 0 && params.group < int(groups_.size()) ? params.group : 0;
    v.gainNow = v.volume * groupGain_[size_t(v.group)];
    v.gen = s.gen + 1 == 0 ? 1 : s.gen + 1;
    v.active = true;
    v.paused = params.paused;
    v.loop = params.loop;
    c.gen = v.gen;
    const uint64_t n = Send(c);
    if (s.clip) retired_.push_back({n, std::move(s.clip)});
    s.clip = std::move(clip);
    s.gen = v.gen;
    s.order = ++order_;
    s.started = s.moved = s.touched = n;
    s.pos = v.pos;
    s.volume = v.volume;
    s.group = v.group;
    s.live = true;
    s.paused = v.paused;
    s.loop = v.loop;
    return (uint64_t(v.gen) << 32) | uint64_t(slot + 1);
}

void AudioMixer::Stop(VoiceId id) {
    const int slot = Find(id);
    if (slot < 0) return;
    slots_[size_t(slot)].live = false;
    Command c;
    c.kind = Command::Kind::Stop;
    SendToVoice(slot, c);
}

void AudioMixer::SetPaused(VoiceId id, bool paused) {
    const int slot = Find(id);
    if (slot < 0) return;
    Slot& s = slots_[size_t(slot)];
    Command c;
    c.kind = Command::Kind::Pause;
    c.on = paused;
    c.resetGain = s.paused && !paused;
    c.value = s.volume * groupGain_[size_t(s.group)];
    s.paused = paused;
    SendToVoice(slot, c);
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    const int slot = Find(id);
    if (slot < 0) return;
    Command c;
    c.kind = Command::Kind::Volume;
    c.value = slots_[size_t(slot)].volume = std::max(0.0f, volume);
    SendToVoice(slot, c);
}

void AudioMixer::SetLoop(VoiceId id, bool loop) {
    const int slot = Find(id);
    if (slot < 0) return;
    Command c;
    c.kind = Command::Kind::Loop;
    c.on = slots_[size_t(slot)].loop = loop;
    SendToVoice(slot, c);
}

void AudioMixer::Seek(VoiceId id, double seconds) {
    const int slot = Find(id);
    if (slot < 0) return;
    Slot& s = slots_[size_t(slot)];
    Command c;
    c.kind = Command::Kind::Seek;
    c.pos = std::clamp(seconds * s.clip->sampleRate, 0.0, double(s.clip->frames()));
    s.pos = c.pos;
    SendToVoice(slot, c);
    s.moved = s.touched;
}

bool AudioMixer::IsActive(VoiceId id) const {
    return Find(id) >= 0;
}

bool AudioMixer::IsPaused(VoiceId id) const {
    const int slot = Find(id);
    return slot >= 0 && slots_[size_t(slot)].paused;
}

double AudioMixer::Position(VoiceId id) const {
    const int slot = Find(id);
    if (slot < 0) return 0.0;
    const Slot& s = slots_[size_t(slot)];
    const double pos = Applied() >= s.moved
                           ? mixing_->position[size_t(slot)].load(std::memory_order_relaxed)
                           : s.pos;
    return pos / s.clip->sampleRate;
}

int AudioMixer::ActiveVoices() const {
    int n = 0;
    for (size_t i = 0; i < slots_.size(); ++i) n += Playing(i) ? 1 : 0;
    return n;
}

// ---- the frame thread's clocks ----

void AudioMixer::Render(float* out, int frames) {
    if (out == nullptr || frames <= 0) return;
    COOPDASH_CHECK(!deviceRuns_, "Render on a mixer whose device is playing");
    if (deviceRuns_) {  // its thread mixes; a second one would race it
        std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
        return;
    }
    mixing_->Render(out, frames);
}

void AudioMixer::Advance(double seconds) {
    if (!(seconds > 0.0) || deviceRuns_) return;
    // Whole output frames; a long stall is cut to a minute, which loops cover anyway.
    int frames = int(std::min(seconds, 60.0) * kSampleRate + 0.5);
    if (frames <= 0) return;
    mixing_->Advance(frames);
}

void AudioMixer::EndFrame() {
    if (mode_ == Mode::Silent) {
        double now = WallSeconds();
        if (lastWall_ >= 0.0) Advance(std::min(now - lastWall_, 0.25));
        lastWall_ = now;
    }
    if (!deviceRuns_) mixing_->CatchUp();  // no device thread drains the queue
    FlushBacklog();
    ReleaseClips();
}

}  // namespace rt
