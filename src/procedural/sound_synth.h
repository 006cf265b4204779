#pragma once
// The tools the game's sounds are made with: oscillators, filters, envelopes, a formant voice,
// stereo loops with their effects, drums and the voices the loops share; and the pieces made
// with them, the cues in sound_cues.cpp and each loop in a music_*.cpp of its own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/audio.h"

namespace scenes::synth {

// Bump whenever any sound comes out different: copies kept by an older version are then made
// again instead of played.
constexpr int kSynthVersion = 1;

constexpr int kRate = rt::AudioMixer::kSampleRate;
constexpr float kDt = 1.0f / kRate;
constexpr float kPi = 3.14159265358979f;

using Mono = std::vector<float>;

// ---- building blocks ----

struct SineTable {
    static constexpr int kSize = 4096;
    float v[kSize + 1];
    SineTable() {
        for (int i = 0; i <= kSize; ++i) v[i] = float(std::sin(2.0 * std::numbers::pi * i / kSize));
    }
};

// One table for every sound, made on first use.
const SineTable& Table();

inline float Wrap(float p) {
    return p - std::floor(p);
}

// Sine of a phase in turns, [0, 1).
inline float Sin01(const SineTable& t, float ph) {
    float x = ph * SineTable::kSize;
    int i = int(x);
    float f = x - float(i);
    i &= SineTable::kSize - 1;
    return t.v[i] + (t.v[i + 1] - t.v[i]) * f;
}

inline float MidiHz(float m) {
    return 440.0f * std::pow(2.0f, (m - 69.0f) / 12.0f);
}

struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 1u) {}
    uint32_t U() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float Noise() { return float(U() >> 8) * (2.0f / 16777216.0f) - 1.0f; }  // [-1, 1)
    float Uni() { return float(U() >> 8) * (1.0f / 16777216.0f); }           // [0, 1)
};

// Band-limited step correction for the saw and pulse oscillators.
inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Saw {
    float ph = 0.0f;
    float Tick(float hz) {
        float dt = hz * kDt;
        float y = 2.0f * ph - 1.0f - PolyBlep(ph, dt);
        ph += dt;
        if (ph >= 1.0f) ph -= 1.0f;
        return y;
    }
};

struct Pulse {
    float ph = 0.0f;
    float Tick(float hz, float width) {
        float dt = hz * kDt;
        // Less the mean, so narrow pulses carry no offset.
        float y = (ph < width ? 1.0f : -1.0f) + PolyBlep(ph, dt) - PolyBlep(Wrap(ph - width), dt) -
                  (2.0f * width - 1.0f);
        ph += dt;
        if (ph >= 1.0f) ph -= 1.0f;
        return y;
    }
};

struct Sine {
    float ph = 0.0f;
    float Tick(const SineTable& t, float hz) {
        float y = Sin01(t, ph);
        ph += hz * kDt;
        if (ph >= 1.0f) ph -= std::floor(ph);
        return y;
    }
};

// State-variable filter (trapezoidal); stable for any cutoff below Nyquist.
struct Svf {
    float ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
    void Set(float hz, float q) {
        hz = std::clamp(hz, 20.0f, 0.45f * kRate);
        float g = std::tan(kPi * hz / kRate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Low, band (unit gain at the centre) and high outputs.
    void Tick(float x, float& lo, float& bp, float& hp) {
        float v3 = x - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        lo = v2;
        bp = k * v1;
        hp = x - k * v1 - v2;
    }
    float Low(float x) {
        float l, b, h;
        Tick(x, l, b, h);
        return l;
    }
    float Band(float x) {
        float l, b, h;
        Tick(x, l, b, h);
        return b;
    }
    float High(float x) {
        float l, b, h;
        Tick(x, l, b, h);
        return h;
    }
};

// Filter coefficients are refreshed at this many frames (sweeps stay smooth).
constexpr int kControl = 32;

inline int Frames(float seconds) {
    return int(seconds * kRate);
}

// Scales to the given peak; fades the first half millisecond and the last five so neither
// end clicks.
rt::AudioClipPtr Finish(const char* name, Mono s, float peak, int channels = 1);

// Attack then exponential decay, per frame: multiply-only after the attack.
struct Env {
    float attack, tau, level = 0.0f, mul = 1.0f;
    int n = 0, na;
    Env(float attackSec, float decaySec)
        : attack(attackSec),
          tau(decaySec),
          mul(std::exp(-kDt / decaySec)),
          na(std::max(1, Frames(attackSec))) {}
    float Tick() {
        if (n < na) {
            ++n;
            level = float(n) / float(na);
        } else {
            level *= mul;
        }
        return level;
    }
};

// ---- voice-like sounds: a buzzy source through three formant filters ----

struct VocalFrame {
    float f0 = 120.0f;    // pitch in Hz
    float amp = 1.0f;     // of the voiced part
    float breath = 0.0f;  // of the noise part
    float f1 = 700.0f, f2 = 1200.0f, f3 = 2600.0f;
    float growl = 0.0f;  // 0..1: rough amplitude wobble and pitch jitter
};

// `seconds` of voice, its pitch, levels and formants taken from `at` every kControl frames.
Mono Vocal(float seconds, uint32_t seed, const std::function<VocalFrame(float t)>& at);

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
inline float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// ---- music ----

// A stereo loop: whatever is placed past the end continues at the start.
struct Loop {
    int len;
    Mono s;  // interleaved stereo
    explicit Loop(int frames) : len(frames), s(size_t(frames) * 2, 0.0f) {}
    // `frames` long once ZeroSteps have made `s` 2 * frames zeros.
    static Loop Empty(int frames) {
        Loop loop(0);
        loop.len = frames;
        return loop;
    }
    float& l(int i) { return s[size_t(2 * i)]; }
    float& r(int i) { return s[size_t(2 * i + 1)]; }
    void Place(const Mono& src, int start, float gl, float gr) {
        int n = int(src.size());
        int at = ((start % len) + len) % len;
        for (int k = 0; k < n;) {
            int seg = std::min(n - k, len - at);
            float* o = s.data() + 2 * at;
            const float* x = src.data() + k;
            for (int j = 0; j < seg; ++j) {
                o[2 * j] += x[j] * gl;
                o[2 * j + 1] += x[j] * gr;
            }
            k += seg;
            at = 0;
        }
    }
};
// Equal-power pan, -1 left .. 1 right.
void PlacePan(Loop& loop, const Mono& src, int start, float level, float pan);

// Renders of a note kept by key: a loop repeats the same few notes many times.
class NoteCache {
public:
    template <class F>
    const Mono& Get(int64_t key, F&& make) {
        auto it = notes_.find(key);
        if (it == notes_.end()) {
            Mono m;
            make(m);
            it = notes_.emplace(key, std::move(m)).first;
        }
        return it->second;
    }

private:
    std::map<int64_t, Mono> notes_;
};
inline int64_t Key(float a, int b = 0) {
    return int64_t(std::lround(a * 16.0f)) * 1000003 + b;
}

// Adds src to a mono send bus, wrapping at its end.
void AddWrapped(Mono& bus, const Mono& src, int start, float level);

// ---- made a bounded step at a time ----

// Work too long for one frame: parts run in order, each called until it says it is finished.
// A part's weight is what one of its steps costs at most, in about milliseconds of a desktop
// core (measured with bench_sounds): a slice of a frame adds up weights, never the clock, so
// that a synchronous run is the same run every time.
class Steps {
public:
    using Part = std::function<bool()>;  // one bounded step; true once the part is finished
    void Then(Part part, int weight = 1) { parts_.push_back({std::move(part), weight}); }
    // `body` as one step.
    void Once(std::function<void()> body, int weight = 1);
    // body(i) for i from 0 to count - 1, `per` of them a step.
    void Each(int count, int per, std::function<void(int)> body, int weight = 1);
    // One step of the current part; true once every part is finished.
    bool Step();
    bool done() const { return next_ == parts_.size(); }
    // The weight of the next step (0 once done).
    int nextWeight() const { return done() ? 0 : parts_[next_].weight; }

private:
    struct Weighed {
        Part part;
        int weight;
    };
    std::vector<Weighed> parts_;
    size_t next_ = 0;
};

// A clip made a step at a time: its last step sets `clip`; `state` is what the steps work on.
struct ClipMaker {
    Steps steps;
    rt::AudioClipPtr clip;
    std::shared_ptr<void> state;
    // Runs the steps left; returns the clip.
    rt::AudioClipPtr RunToEnd();
};
using ClipMakerPtr = std::unique_ptr<ClipMaker>;

// A maker of one step of `weight`, for a clip short enough to make at once.
ClipMakerPtr WholeClip(std::function<rt::AudioClipPtr()> make, int weight = 1);

// Steps that make `buffer` `size` zeros long, a run a step: a fresh buffer's first touch
// costs about as much as filling it. `buffer` must outlive the steps.
void ZeroSteps(Steps& steps, Mono& buffer, size_t size);
// Steps of a feedback echo of a mono send; the right side hears it `spread` of a delay later.
// `loop` and `send` must outlive the steps.
void EchoSteps(Steps& steps, Loop& loop, const Mono& send, int delay, float feedback, float wet,
               float spread);
// Steps of a small room: parallel combs into allpasses, per side.
void RoomSteps(Steps& steps, Loop& loop, const Mono& send, float wet);
// Steps that scale the loop to the given peak and set the maker's stereo clip.
void FinishLoopSteps(ClipMaker& maker, const char* name, Loop& loop, float peak);

// Drum hits, made once per track and placed many times.
Mono Kick(float level, float tau);
Mono Snare(uint32_t seed);
Mono Hat(uint32_t seed, float tau, float cutoff);
// Metallic wash: a few inharmonic square tones plus noise, high-passed.
Mono Crash(uint32_t seed);

// ---- voices more than one loop plays ----

struct Chord4 {
    float bass;
    float tones[4];
};

// Soft held chord: triangles, slow in and out.
void PadNote(Mono& out, const float* tones, int count, int frames, float detune);
// Electric piano: two-operator FM whose brightness fades with the note.
void KeysNote(Mono& out, float midi, float seconds);
// Round sub bass: a sine with a little second harmonic.
void SubBassNote(Mono& out, float midi, int n);

// ---- the pieces ----

rt::AudioClipPtr MakeCoin();
rt::AudioClipPtr MakeHit();
rt::AudioClipPtr MakeJump();
rt::AudioClipPtr MakeSlide();
rt::AudioClipPtr MakeRockets();
rt::AudioClipPtr MakeRightLeft();
rt::AudioClipPtr MakeAuch();
rt::AudioClipPtr MakeLaugh();
rt::AudioClipPtr MakeRoar(int which);  // which: 0..3, each its own pitch
rt::AudioClipPtr MakeScore();
rt::AudioClipPtr MakeNewRecord();
rt::AudioClipPtr MakeRewardX2();
rt::AudioClipPtr MakePurchase();
rt::AudioClipPtr MakeClick();

// The loops, a step at a time (each step a bar, a run of notes or of frames of an effect).
ClipMakerPtr GameMusicMaker();
ClipMakerPtr MenuMusicMaker();
ClipMakerPtr ResultsMusicMaker();
rt::AudioClipPtr MakeGameMusic();
rt::AudioClipPtr MakeMenuMusic();
rt::AudioClipPtr MakeResultsMusic();

}  // namespace scenes::synth
