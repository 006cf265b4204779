// The mixer with a device thread mixing: the frame thread starts, stops and changes voices and
// groups while the callback runs, which stays finite and bounded, allocates nothing and takes
// no lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "engine/audio/internal.h"
#include "platform/audio.h"
#include "platform/runtime.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define COOPDASH_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define COOPDASH_UNDER_TSAN 1
#endif
// ThreadSanitizer hooks the locks itself: the count of them is left to the other builds.
#if defined(__GLIBC__) && !defined(COOPDASH_UNDER_TSAN)
#include <dlfcn.h>
#include <pthread.h>
#define COOPDASH_COUNT_LOCKS 1
#endif

namespace {

thread_local bool tInCallback = false;  // this thread is inside the mixer's callback
std::atomic<int> gCallbackAllocations{0};
std::atomic<int> gCallbackLocks{0};

}  // namespace

// The program's allocations pass here, to count those the callback makes. Out of line, so the
// compiler does not take malloc's memory reaching operator delete for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (tInCallback) gCallbackAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

#ifdef COOPDASH_COUNT_LOCKS
// The program's mutex locks pass here, to count those the callback takes.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    using Lock = int (*)(pthread_mutex_t*);
    static std::atomic<Lock> next{nullptr};
    Lock lock = next.load(std::memory_order_relaxed);
    if (lock == nullptr) {
        lock = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        next.store(lock, std::memory_order_relaxed);
    }
    if (tInCallback) gCallbackLocks.fetch_add(1, std::memory_order_relaxed);
    return lock(mutex);
}
#endif

namespace {

using rt::AudioClip;
using rt::AudioClipPtr;
using rt::AudioMixer;

constexpr int kRate = AudioMixer::kSampleRate;

// A sine of `seconds` at `rate`, in `channels` channels.
AudioClipPtr Tone(int rate, int channels, double seconds, float hz, float level) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = rate;
    c->channels = channels;
    const int frames = int(seconds * rate);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            c->samples.push_back(
                level * std::sin(6.2831853f * hz * float(ch + 1) * float(i) / float(rate)));
    return c;
}

// The sound card's part: one buffer after another through the mixer's callback, each checked.
class DeviceThread {
public:
    static constexpr int kFrames = 256;

    explicit DeviceThread(AudioMixer& mixer) : mixer_(mixer), thread_([this] { Run(); }) {}
    ~DeviceThread() {
        stop_.store(true);
        thread_.join();
    }

    // A held device calls no callback, as a stalled one would: the changes pile up.
    void Hold(bool on) { held_.store(on); }
    // Returns once the callback has mixed `count` more buffers.
    void WaitForBuffers(uint64_t count) const {
        const uint64_t until = buffers_.load() + count;
        while (buffers_.load() < until) std::this_thread::yield();
    }
    bool lastWasSilent() const { return lastSilent_.load(); }
    int badSamples() const { return bad_.load(); }
    float peak() const { return peak_.load(); }

private:
    void Run() {
        std::vector<float> out(2 * kFrames);
        float peak = 0.0f;
        while (!stop_.load()) {
            if (held_.load()) {
                std::this_thread::yield();
                continue;
            }
            tInCallback = true;
            rt::AudioMixerDevice::Callback(mixer_, out.data(), kFrames);
            tInCallback = false;
            bool silent = true;
            for (float x : out) {
                if (!std::isfinite(x) || std::fabs(x) > AudioMixer::kLimiterCeiling) bad_++;
                silent = silent && x == 0.0f;
                peak = std::max(peak, std::fabs(x));
            }
            peak_.store(peak);
            lastSilent_.store(silent);
            buffers_.fetch_add(1);
            std::this_thread::yield();  // a card waits between buffers; one core is shared
        }
    }

    AudioMixer& mixer_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> held_{false};
    std::atomic<uint64_t> buffers_{0};
    std::atomic<bool> lastSilent_{false};
    std::atomic<int> bad_{0};
    std::atomic<float> peak_{0.0f};
    std::thread thread_;  // last: it runs on the members above
};

rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.inMemoryStore = true;
    o.synchronousLoads = true;
    return o;
}

// A Device mixer whose device is a thread of the test, with groups, clips and sources, and
// the frame thread's side: one random change at a time, as the game's components make them.
class StressRig {
public:
    StressRig()
        : runtime(Options()),
          mixer(runtime.SetService(std::make_unique<AudioMixer>(AudioMixer::Mode::Device, true))) {
        const int game = mixer.AddGroup("Game");
        music_ = mixer.AddGroup("Music", "Game");
        effects_ = mixer.AddGroup("Effects", "Game");
        mixer.ExposeParameter("GameVolume", game);
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Stress"));
        clips_ = {Tone(kRate, 1, 0.1, 440.0f, 0.4f), Tone(kRate, 2, 0.02, 880.0f, 0.9f),
                  Tone(24000, 1, 0.06, 330.0f, 0.5f), Tone(44100, 2, 0.15, 220.0f, 0.6f),
                  Tone(kRate, 1, 0.001, 1000.0f, 1.5f)};
        for (int i = 0; i < 6; ++i) {
            auto& s = runtime.scene().CreateObject("Speaker").AddComponent<rt::AudioSource>();
            s.output = i % 2 == 0 ? "Music" : "Effects";
            s.clip = clips_[size_t(i) % clips_.size()];
            sources_.push_back(&s);
        }
        rt::AudioMixerDevice::Open(mixer);
    }

    // One change through the mixer or a source; false when the mixer's answer is wrong.
    bool Change() {
        const AudioMixer::VoiceId v = voices_.empty() ? 0 : voices_[rng_() % voices_.size()];
        rt::AudioSource& s = *sources_[rng_() % sources_.size()];
        switch (rng_() % 12) {
            case 0:
                return StartVoice();
            case 1:
                mixer.Stop(v);
                return !mixer.IsActive(v);
            case 2:
                mixer.SetVolume(v, Unit());
                break;
            case 3:
                mixer.SetPaused(v, rng_() % 2 == 0);
                break;
            case 4:
                mixer.SetLoop(v, rng_() % 2 == 0);
                break;
            case 5:
                mixer.Seek(v, Unit());
                break;
            case 6:
                mixer.SetGroupVolume(rng_() % 2 ? music_ : effects_, -30.0f * Unit());
                break;
            case 7:
                mixer.SetFloat("GameVolume", rng_() % 8 ? -20.0f * Unit() : -80.0f);
                break;
            case 8:
                s.Play();
                break;
            case 9:
                s.PlayOneShot(Clip(), Unit());
                break;
            case 10:
                s.setVolume(Unit());
                s.clip = Clip();
                break;
            default:
                rng_() % 2 ? s.Pause() : s.Stop();
                break;
        }
        return true;
    }

    // The frame's end; the voice ids kept for changes stay a few hundred.
    void EndFrame() {
        if (voices_.size() > 200) {
            for (size_t i = 0; i < 100; ++i) mixer.Stop(voices_[i]);
            voices_.erase(voices_.begin(), voices_.begin() + 100);
        }
        mixer.EndFrame();
    }

    // Behind a pile of other changes, everything stops.
    void StopAllBehindAPile() {
        for (int i = 0; i < 3000; ++i) mixer.SetGroupVolume(music_, i % 2 ? -6.0f : -12.0f);
        for (rt::AudioSource* s : sources_) s->Stop();
        for (AudioMixer::VoiceId v : voices_) mixer.Stop(v);
    }

    rt::Runtime runtime;
    AudioMixer& mixer;

private:
    float Unit() { return float(rng_() % 1000) / 1000.0f; }
    // Every other clip is a copy only the mixer holds: it goes when the mixer lets go of it.
    AudioClipPtr Clip() {
        const AudioClipPtr& c = clips_[rng_() % clips_.size()];
        return rng_() % 2 ? c : std::make_shared<const AudioClip>(*c);
    }
    bool StartVoice() {
        AudioMixer::VoiceParams p;
        p.volume = Unit();
        p.loop = rng_() % 3 == 0;
        p.group = rng_() % 2 ? music_ : effects_;
        p.startSeconds = Unit() * 0.2;
        const AudioMixer::VoiceId id = mixer.Start(Clip(), p);
        if (id == 0) return true;
        voices_.push_back(id);
        // A loop cannot end on its own, whatever the callback has done meanwhile.
        return !p.loop || mixer.IsActive(id);
    }

    int music_ = -1, effects_ = -1;
    std::vector<AudioClipPtr> clips_;
    std::vector<rt::AudioSource*> sources_;
    std::vector<AudioMixer::VoiceId> voices_;
    std::mt19937 rng_{7};
};

TEST(AudioStress, FrameThreadChangesEverythingWhileTheCallbackMixes) {
    StressRig rig;
    gCallbackAllocations = 0;
    gCallbackLocks = 0;
    DeviceThread device(rig.mixer);
    for (int frame = 0; frame < 12000; ++frame) {
        device.WaitForBuffers(1);
        // Now and then more changes than the queue holds arrive while the device stalls.
        const bool burst = frame % 1000 == 999;
        if (burst) device.Hold(true);
        for (int i = 0; i < (burst ? 5000 : 40); ++i) ASSERT_TRUE(rig.Change()) << frame;
        ASSERT_LE(rig.mixer.ActiveVoices(), AudioMixer::kMaxVoices);
        device.Hold(false);
        rig.EndFrame();
    }

    // Every stop reaches the callback, even from behind the pile: soon it plays silence.
    device.Hold(true);
    rig.StopAllBehindAPile();
    device.Hold(false);
    bool silent = false;
    for (int i = 0; i < 100 && !silent; ++i) {
        rig.mixer.EndFrame();
        device.WaitForBuffers(2);
        silent = rig.mixer.ActiveVoices() == 0 && device.lastWasSilent();
    }
    EXPECT_TRUE(silent);
    EXPECT_EQ(device.badSamples(), 0) << "samples not finite or past the limiter's ceiling";
    EXPECT_GT(device.peak(), 0.1f) << "nothing played";
    EXPECT_EQ(gCallbackAllocations.load(), 0) << "the callback allocated";
#ifdef COOPDASH_COUNT_LOCKS
    EXPECT_EQ(gCallbackLocks.load(), 0) << "the callback took a lock";
#endif
}

}  // namespace
