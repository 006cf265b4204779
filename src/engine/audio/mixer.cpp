#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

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

}  // namespace

float AudioMixer::DecibelsToGain(float dB) {
    if (!(dB > kSilentDb)) return 0.0f;  // NaN is silence too
    return std::pow(10.0f, std::min(dB, 20.0f) / 20.0f);
}

AudioMixer::AudioMixer(Mode mode, bool openLater) : mode_(mode), serial_(gNextSerial.fetch_add(1)) {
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
    SDL_PauseAudioDevice(device_, 0);
}

void AudioMixer::Callback(void* self, uint8_t* stream, int len) {
    static_assert(sizeof(float) == 4);
    auto* m = static_cast<AudioMixer*>(self);
    m->Render(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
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
    std::lock_guard<std::mutex> lock(mutex_);
    RecomputeGainsLocked();
    return int(groups_.size()) - 1;
}

const std::string& AudioMixer::GroupName(int group) const {
    static const std::string kNone;
    return group >= 0 && group < int(groups_.size()) ? groups_[size_t(group)].name : kNone;
}

void AudioMixer::SetGroupVolume(int group, float dB) {
    if (group < 0 || group >= int(groups_.size())) return;
    groups_[size_t(group)].dB = dB;
    std::lock_guard<std::mutex> lock(mutex_);
    RecomputeGainsLocked();
}

float AudioMixer::GroupVolume(int group) const {
    return group >= 0 && group < int(groups_.size()) ? groups_[size_t(group)].dB : 0.0f;
}

float AudioMixer::GroupGain(int group) const {
    if (group < 0 || group >= int(groups_.size())) return 0.0f;
    std::lock_guard<std::mutex> lock(mutex_);
    return groupGain_[size_t(group)];
}

void AudioMixer::RecomputeGainsLocked() {
    // Parents are always added before their children.
    for (size_t i = 0; i < groups_.size(); ++i) {
        float g = DecibelsToGain(groups_[i].dB);
        int p = groups_[i].parent;
        groupGain_[i] = p >= 0 ? g * groupGain_[size_t(p)] : g;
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

AudioMixer::Voice* AudioMixer::Find(VoiceId v) {
    uint64_t slot = (v & 0xffffffffu) - 1;
    if (v == 0 || slot >= kMaxVoices) return nullptr;
    Voice& voice = voices_[slot];
    return voice.active && voice.gen == uint32_t(v >> 32) ? &voice : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId v) const {
    return const_cast<AudioMixer*>(this)->Find(v);
}

AudioMixer::VoiceId AudioMixer::Start(AudioClipPtr clip, const VoiceParams& params) {
    if (!clip || clip->frames() <= 0 || clip->sampleRate <= 0 ||
        (clip->channels != 1 && clip->channels != 2))
        return 0;
    AudioClipPtr released;  // an old clip is let go outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    int slot = -1;
    for (int i = 0; i < kMaxVoices; ++i) {
        if (!voices_[size_t(i)].active) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        uint64_t oldest = UINT64_MAX;
        for (int i = 0; i < kMaxVoices; ++i) {
            const Voice& v = voices_[size_t(i)];
            if (!v.loop && v.order < oldest) {
                oldest = v.order;
                slot = i;
            }
        }
        if (slot < 0) return 0;
    }
    Voice& v = voices_[size_t(slot)];
    const double frames = double(clip->frames());
    v.clip = clip.get();
    v.pos = std::clamp(params.startSeconds * clip->sampleRate, 0.0, frames);
    v.step = double(clip->sampleRate) / kSampleRate;
    v.volume = std::max(0.0f, params.volume);
    v.group = params.group >= 0 && params.group < int(groups_.size()) ? params.group : 0;
    v.gainNow = v.volume * groupGain_[size_t(v.group)];
    v.gen = v.gen + 1 == 0 ? 1 : v.gen + 1;
    v.order = ++order_;
    v.active = true;
    v.paused = params.paused;
    v.loop = params.loop;
    released = std::move(clipRefs_[size_t(slot)]);
    clipRefs_[size_t(slot)] = std::move(clip);
    return (uint64_t(v.gen) << 32) | uint64_t(slot + 1);
}

void AudioMixer::Stop(VoiceId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) v->active = false;
}

void AudioMixer::SetPaused(VoiceId id, bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) {
        if (v->paused && !paused) v->gainNow = v->volume * groupGain_[size_t(v->group)];
        v->paused = paused;
    }
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) v->volume = std::max(0.0f, volume);
}

void AudioMixer::SetLoop(VoiceId id, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) v->loop = loop;
}

void AudioMixer::Seek(VoiceId id, double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id))
        v->pos = std::clamp(seconds * v->clip->sampleRate, 0.0, double(v->clip->frames()));
}

bool AudioMixer::IsActive(VoiceId id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(id) != nullptr;
}

bool AudioMixer::IsPaused(VoiceId id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = Find(id);
    return v != nullptr && v->paused;
}

double AudioMixer::Position(VoiceId id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = Find(id);
    return v != nullptr ? v->pos / v->clip->sampleRate : 0.0;
}

int AudioMixer::ActiveVoices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const Voice& v : voices_) n += v.active ? 1 : 0;
    return n;
}

// ---- mixing ----

template <bool kMix>
void AudioMixer::MixLocked(float* out, int frames) {
    for (Voice& v : voices_) {
        if (!v.active || v.paused) continue;
        const AudioClip& c = *v.clip;
        const int64_t n = c.frames();
        const float target = v.volume * groupGain_[size_t(v.group)];
        if constexpr (!kMix) {
            v.pos += v.step * frames;
            if (v.pos >= double(n)) {
                if (v.loop)
                    v.pos = std::fmod(v.pos, double(n));
                else
                    v.active = false;
            }
            v.gainNow = target;
            continue;
        }
        const float* s = c.samples.data();
        const bool stereo = c.channels == 2;
        float g = v.gainNow;
        int i = 0;
        while (i < frames) {
            if (v.pos >= double(n)) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                v.pos = std::fmod(v.pos, double(n));
            }
            if (v.step == 1.0) {
                const int64_t idx = int64_t(v.pos);
                const int seg = int(std::min<int64_t>(frames - i, n - idx));
                float* o = out + 2 * i;
                int k = 0;
                for (; k < seg && g != target; ++k) {
                    float d = target - g;
                    g = std::fabs(d) <= kGainStep ? target : g + (d > 0 ? kGainStep : -kGainStep);
                    float l = stereo ? s[2 * (idx + k)] : s[idx + k];
                    float r = stereo ? s[2 * (idx + k) + 1] : l;
                    o[2 * k] += l * g;
                    o[2 * k + 1] += r * g;
                }
                if (stereo) {
                    const float* p = s + 2 * idx;
                    for (; k < seg; ++k) {
                        o[2 * k] += p[2 * k] * g;
                        o[2 * k + 1] += p[2 * k + 1] * g;
                    }
                } else {
                    const float* p = s + idx;
                    for (; k < seg; ++k) {
                        o[2 * k] += p[k] * g;
                        o[2 * k + 1] += p[k] * g;
                    }
                }
                v.pos += seg;
                i += seg;
            } else {
                // Another sample rate: linear interpolation, one frame at a time.
                const int64_t idx = int64_t(v.pos);
                const float t = float(v.pos - double(idx));
                int64_t next = idx + 1;
                if (next >= n) next = v.loop ? 0 : -1;
                auto at = [&](int64_t f, int ch) {
                    return f < 0 ? 0.0f : s[stereo ? 2 * f + ch : f];
                };
                float l = at(idx, 0) + (at(next, 0) - at(idx, 0)) * t;
                float r = stereo ? at(idx, 1) + (at(next, 1) - at(idx, 1)) * t : l;
                if (g != target) {
                    float d = target - g;
                    g = std::fabs(d) <= kGainStep ? target : g + (d > 0 ? kGainStep : -kGainStep);
                }
                out[2 * i] += l * g;
                out[2 * i + 1] += r * g;
                v.pos += v.step;
                ++i;
            }
        }
        v.gainNow = g;
    }
}

void AudioMixer::Render(float* out, int frames) {
    if (out == nullptr || frames <= 0) return;
    std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        MixLocked<true>(out, frames);
    }
    // Peak limiter without look-ahead: the gain drops at once to what keeps this frame at
    // the ceiling, then rises back, both channels alike so the stereo image holds.
    // The state is the gain's shortfall from 1, which decays by a factor per frame: kept as
    // the gain itself, the small steps near 1 would round away and it would never get there.
    static const float kRelease = std::exp(-1.0f / (kLimiterRelease * kSampleRate));
    float cut = limiterCut_;
    for (int i = 0; i < frames; ++i) {
        float* f = out + 2 * i;
        const float peak = std::max(std::fabs(f[0]), std::fabs(f[1]));
        if (peak > kLimiterCeiling) {
            cut = std::max(cut * kRelease, 1.0f - kLimiterCeiling / peak);
        } else if (cut > 0.0f) {
            cut *= kRelease;
            if (cut < kLimiterSnap) cut = 0.0f;
        }
        if (cut > 0.0f) {  // the clamp only catches the product's rounding
            const float g = 1.0f - cut;
            f[0] = std::clamp(f[0] * g, -kLimiterCeiling, kLimiterCeiling);
            f[1] = std::clamp(f[1] * g, -kLimiterCeiling, kLimiterCeiling);
        }
    }
    limiterCut_ = cut;
}

void AudioMixer::Advance(double seconds) {
    if (!(seconds > 0.0)) return;
    // Whole output frames; a long stall is cut to a minute, which loops cover anyway.
    int frames = int(std::min(seconds, 60.0) * kSampleRate + 0.5);
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    MixLocked<false>(nullptr, frames);
}

void AudioMixer::EndFrame() {
    if (mode_ == Mode::Silent) {
        double now = WallSeconds();
        if (lastWall_ >= 0.0) Advance(std::min(now - lastWall_, 0.25));
        lastWall_ = now;
    }
    std::array<AudioClipPtr, kMaxVoices> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < voices_.size(); ++i)
            if (!voices_[i].active && clipRefs_[i]) done[i] = std::move(clipRefs_[i]);
    }
}

}  // namespace rt
