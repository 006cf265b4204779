// Every sound of the game is made here from oscillators, noise and filters: no sound files.
#include "procedural/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace scenes {

namespace {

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

const SineTable& Table() {
    static const SineTable t;
    return t;
}

float Wrap(float p) {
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

float MidiHz(float m) {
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

int Frames(float seconds) {
    return int(seconds * kRate);
}

// Scales to the given peak; fades the first half millisecond and the last five so neither
// end clicks.
rt::AudioClipPtr Finish(const char* name, Mono s, float peak, int channels = 1) {
    float m = 0.0f;
    for (float x : s) m = std::max(m, std::fabs(x));
    float g = m > 0.0f ? peak / m : 0.0f;
    for (float& x : s) x *= g;
    int frames = int(s.size()) / channels;
    int fadeIn = std::min(frames, kRate / 2000);
    for (int i = 0; i < fadeIn; ++i)
        for (int c = 0; c < channels; ++c) s[size_t(i * channels + c)] *= float(i) / float(fadeIn);
    int fade = std::min(frames, kRate / 200);
    for (int i = 0; i < fade; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t((frames - 1 - i) * channels + c)] *= float(i) / float(fade);
    auto clip = std::make_shared<rt::AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    clip->channels = channels;
    clip->samples = std::move(s);
    return clip;
}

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

Mono Vocal(float seconds, uint32_t seed, const std::function<VocalFrame(float t)>& at) {
    const SineTable& tab = Table();
    int n = Frames(seconds);
    Mono out(size_t(n), 0.0f);
    Saw saw;
    Pulse pulse;
    Svf f1, f2, f3;
    Rng rng(seed);
    Sine wob;
    float jitter = 0.0f;
    // Pitch and levels glide between control points; the filters step at each.
    VocalFrame c = at(0.0f), next = c;
    for (int i = 0; i < n; ++i) {
        int phase = i % kControl;
        if (phase == 0) {
            c = next;
            next = at(float(i + kControl) * kDt);
            f1.Set(c.f1, c.f1 / 90.0f);
            f2.Set(c.f2, c.f2 / 110.0f);
            f3.Set(c.f3, c.f3 / 170.0f);
        }
        float u = float(phase) / kControl;
        float amp = c.amp + (next.amp - c.amp) * u;
        float breath = c.breath + (next.breath - c.breath) * u;
        float f0 = c.f0 + (next.f0 - c.f0) * u;
        jitter += 0.002f * (rng.Noise() - jitter);
        float wobble = 1.0f - c.growl * 0.5f * (0.5f + 0.5f * wob.Tick(tab, 31.0f));
        float hz = f0 * (1.0f + c.growl * 12.0f * jitter);
        float src = (0.7f * saw.Tick(hz) + 0.3f * pulse.Tick(hz, 0.3f)) * amp * wobble +
                    rng.Noise() * breath;
        out[size_t(i)] = f1.Band(src) + 0.6f * f2.Band(src) + 0.3f * f3.Band(src);
    }
    return out;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// ---- the cues ----

// Two quick bell notes, the second ringing on.
rt::AudioClipPtr MakeCoin() {
    const SineTable& t = Table();
    Mono s(size_t(Frames(0.5f)), 0.0f);
    struct Note {
        float start, hz, tau, gate;
    } notes[] = {{0.0f, 987.77f, 0.06f, 0.075f}, {0.075f, 1318.51f, 0.16f, 1.0f}};
    for (const Note& nt : notes) {
        Sine a, b, c;
        Env env(0.002f, nt.tau);
        float bright = 1.0f;
        const float brightMul = std::exp(-kDt / 0.04f);
        int start = Frames(nt.start), gate = Frames(nt.gate);
        for (int i = start; i < int(s.size()); ++i) {
            int k = i - start;
            float g = env.Tick();
            if (k > gate) g *= std::max(0.0f, 1.0f - float(k - gate) / 240.0f);
            bright *= brightMul;
            float y = a.Tick(t, nt.hz) + 0.35f * bright * b.Tick(t, nt.hz * 2.0f) +
                      0.15f * c.Tick(t, nt.hz * 3.0f);
            s[size_t(i)] += y * g;
        }
    }
    return Finish("coin_and_item", std::move(s), 0.7f);
}

// A falling low thump under a short crunch of noise.
rt::AudioClipPtr MakeHit() {
    const SineTable& t = Table();
    Mono s(size_t(Frames(0.45f)), 0.0f);
    Rng rng(7);
    Sine thump;
    Svf lp, crunchF;
    float held = 0.0f;
    for (int i = 0; i < int(s.size()); ++i) {
        float tt = float(i) * kDt;
        if (i % kControl == 0) {
            lp.Set(600.0f + 2400.0f * std::exp(-tt / 0.04f), 0.8f);
            crunchF.Set(1200.0f, 0.9f);
        }
        float hz = 45.0f + 120.0f * std::exp(-tt / 0.03f);
        float body = thump.Tick(t, hz) * std::exp(-tt / 0.14f) * std::min(1.0f, tt / 0.002f);
        float noise = lp.Low(rng.Noise()) * std::exp(-tt / 0.05f);
        if (i % 11 == 0) held = rng.Noise();  // sample-and-hold grit
        float crunch = crunchF.Band(held) * std::exp(-tt / 0.08f);
        s[size_t(i)] = std::tanh(1.6f * (1.0f * body + 0.9f * noise + 0.8f * crunch));
    }
    return Finish("hit_obstacle", std::move(s), 0.8f);
}

// A springy tone gliding up two octaves with a puff of air.
rt::AudioClipPtr MakeJump() {
    const SineTable& t = Table();
    Mono s(size_t(Frames(0.32f)), 0.0f);
    Rng rng(11);
    Pulse sq;
    Sine sn;
    Svf lp, air;
    for (int i = 0; i < int(s.size()); ++i) {
        float tt = float(i) * kDt;
        if (i % kControl == 0) {
            lp.Set(2500.0f, 0.7f);
            air.Set(1000.0f + 6000.0f * tt, 1.2f);
        }
        float hz = 190.0f * std::pow(2.0f, std::min(tt, 0.22f) / 0.11f) *
                   (1.0f + 0.035f * Sin01(t, Wrap(tt * 28.0f)));
        float amp =
            std::min(1.0f, tt / 0.004f) * (tt < 0.07f ? 1.0f : std::exp(-(tt - 0.07f) / 0.07f));
        float tone = 0.45f * lp.Low(sq.Tick(hz, 0.5f)) + 0.6f * sn.Tick(t, hz);
        float puff = air.Band(rng.Noise()) * std::exp(-tt / 0.06f);
        s[size_t(i)] = amp * tone + 0.25f * puff;
    }
    return Finish("jump", std::move(s), 0.7f);
}

// Band-passed noise swept downwards.
rt::AudioClipPtr MakeSlide() {
    Mono s(size_t(Frames(0.45f)), 0.0f);
    Rng rng(13);
    Svf bp, body;
    for (int i = 0; i < int(s.size()); ++i) {
        float tt = float(i) * kDt;
        if (i % kControl == 0) {
            bp.Set(400.0f + 3200.0f * std::exp(-tt / 0.18f), 1.6f);
            body.Set(500.0f, 0.7f);
        }
        float amp = tt < 0.03f ? tt / 0.03f : std::exp(-(tt - 0.03f) / 0.13f);
        float n = rng.Noise();
        s[size_t(i)] = amp * (bp.Band(n) + 0.3f * body.Low(n));
    }
    return Finish("slide", std::move(s), 0.65f);
}

// An ignition pop, then a roaring flame that swells and fades.
rt::AudioClipPtr MakeRockets() {
    const SineTable& t = Table();
    const float len = 1.6f;
    Mono s(size_t(Frames(len)), 0.0f);
    Rng rng(17);
    Svf rush, rumble, pop;
    Sine boom, hum;
    float crackle = 0.0f;
    const float crackleMul = std::exp(-kDt / 0.004f);
    for (int i = 0; i < int(s.size()); ++i) {
        float tt = float(i) * kDt;
        if (i % kControl == 0) {
            rush.Set(tt < 0.5f ? 500.0f + 7000.0f * tt : 4000.0f - 800.0f * (tt - 0.5f), 0.9f);
            rumble.Set(160.0f, 0.8f);
            pop.Set(1800.0f, 1.0f);
        }
        float n = rng.Noise();
        // Ignition: a low boom and a bright pop in the first tenth of a second, faded in over
        // 20 ms so the cue does not start with a click.
        float ign = (boom.Tick(t, 40.0f + 60.0f * std::exp(-tt / 0.05f)) * std::exp(-tt / 0.12f) +
                     0.8f * pop.Band(n) * std::exp(-tt / 0.025f)) *
                    Smooth(tt / 0.02f);
        float swell = Smooth(tt / 0.3f) * (tt < 1.15f ? 1.0f : Smooth((len - tt) / (len - 1.15f)));
        float flame = 0.8f * rush.Low(n) + 1.4f * rumble.Low(n) +
                      0.25f * hum.Tick(t, 55.0f) * (0.6f + 0.4f * Sin01(t, Wrap(tt * 9.0f)));
        if (rng.Uni() < 0.0015f) crackle = rng.Noise();
        crackle *= crackleMul;
        s[size_t(i)] = ign + swell * (flame + 0.5f * crackle);
    }
    return Finish("rockets", std::move(s), 0.75f);
}

// Short noise swept upwards.
rt::AudioClipPtr MakeRightLeft() {
    const float len = 0.2f;
    Mono s(size_t(Frames(len)), 0.0f);
    Rng rng(19);
    Svf bp;
    for (int i = 0; i < int(s.size()); ++i) {
        float tt = float(i) * kDt;
        if (i % kControl == 0) bp.Set(600.0f * std::pow(5.0f, tt / len), 2.0f);
        float w = std::sin(kPi * tt / len);
        s[size_t(i)] = w * w * bp.Band(rng.Noise());
    }
    return Finish("right_left", std::move(s), 0.55f);
}

// "Ow!": a high cartoon voice falling from an open vowel to a rounded one, then a hiss.
rt::AudioClipPtr MakeAuch() {
    Mono s = Vocal(0.58f, 23, [](float tt) {
        VocalFrame f;
        float up = Smooth(tt / 0.05f);
        f.f0 =
            Lerp(560.0f, 680.0f, up) * (tt < 0.05f ? 1.0f : std::pow(0.45f, (tt - 0.05f) / 0.4f));
        f.f0 *= 1.0f + 0.025f * std::sin(2.0f * kPi * 7.0f * tt);
        float v = Smooth((tt - 0.06f) / 0.3f);
        f.f1 = Lerp(880.0f, 380.0f, v);
        f.f2 = Lerp(1350.0f, 800.0f, v);
        f.f3 = Lerp(2900.0f, 2400.0f, v);
        f.amp = Smooth(tt / 0.015f) * (tt < 0.3f ? 1.0f : Smooth((0.45f - tt) / 0.15f));
        f.breath = 0.04f * f.amp;
        return f;
    });
    // The closing "ch".
    Rng rng(29);
    Svf hiss;
    hiss.Set(3500.0f, 2.0f);
    int a = Frames(0.42f), b = int(s.size());
    for (int i = a; i < b; ++i) {
        float k = float(i - a) / float(b - a);
        s[size_t(i)] += 0.06f * std::sin(kPi * k) * hiss.Band(rng.Noise());
    }
    return Finish("auch", std::move(s), 0.75f);
}

// A deep, jolly "ho ho ho ho", each burst a little lower.
rt::AudioClipPtr MakeLaugh() {
    struct Burst {
        float start, len, f0;
    };
    static constexpr Burst kBursts[] = {
        {0.0f, 0.17f, 118.0f}, {0.25f, 0.17f, 110.0f}, {0.5f, 0.17f, 104.0f}, {0.75f, 0.4f, 96.0f}};
    Mono s = Vocal(1.25f, 31, [](float tt) {
        VocalFrame f;
        f.amp = 0.0f;
        f.breath = 0.0f;
        f.f1 = 480.0f;
        f.f2 = 820.0f;
        f.f3 = 2450.0f;
        for (const Burst& b : kBursts) {
            float k = tt - b.start;
            if (k < 0.0f || k > b.len) continue;
            float u = k / b.len;
            f.f0 = b.f0 * (1.08f - 0.15f * u) * (1.0f + 0.02f * std::sin(2.0f * kPi * 6.0f * k));
            // "h": breath first, then the voiced "o".
            f.breath = 0.5f * (1.0f - Smooth(k / 0.04f)) * Smooth(k / 0.01f);
            f.amp = Smooth((k - 0.02f) / 0.03f) * Smooth((b.len - k) / 0.07f);
            f.f1 = Lerp(560.0f, 450.0f, u);
            f.f2 = Lerp(950.0f, 800.0f, u);
        }
        return f;
    });
    return Finish("chef_laugh", std::move(s), 0.75f);
}

// A growl of a big chef: low buzzy voice with a rough wobble, rising then falling.
rt::AudioClipPtr MakeRoar(int which) {
    struct Shape {
        float len, f0, rise, fall, f1, f2;
        uint32_t seed;
    };
    static constexpr Shape kShapes[4] = {{0.7f, 95.0f, 1.3f, 0.7f, 720.0f, 1150.0f, 41},
                                         {0.6f, 125.0f, 1.2f, 0.75f, 800.0f, 1250.0f, 43},
                                         {0.8f, 78.0f, 1.35f, 0.65f, 650.0f, 1050.0f, 47},
                                         {0.65f, 150.0f, 1.15f, 0.7f, 850.0f, 1350.0f, 53}};
    const Shape sh = kShapes[which];
    Mono s = Vocal(sh.len, sh.seed, [sh](float tt) {
        VocalFrame f;
        float u = tt / sh.len;
        f.f0 = sh.f0 * (u < 0.25f ? Lerp(1.0f, sh.rise, u / 0.25f)
                                  : Lerp(sh.rise, sh.fall, (u - 0.25f) / 0.75f));
        f.growl = 0.8f;
        f.amp = Smooth(tt / 0.04f) * Smooth((sh.len - tt) / (0.35f * sh.len));
        f.breath = 0.35f * f.amp;
        f.f1 = Lerp(sh.f1, sh.f1 * 0.75f, u);
        f.f2 = Lerp(sh.f2, sh.f2 * 0.8f, u);
        f.f3 = 2500.0f;
        return f;
    });
    for (float& x : s) x = std::tanh(3.0f * x);  // grit
    static const char* kNames[4] = {"roar_1", "roar_2", "roar_3", "roar_4"};
    return Finish(kNames[which], std::move(s), 0.75f);
}

// Four quick square blips climbing a major chord.
rt::AudioClipPtr MakeScore() {
    Mono s(size_t(Frames(0.42f)), 0.0f);
    const float notes[] = {84, 88, 91, 96};
    for (int k = 0; k < 4; ++k) {
        Pulse p;
        Svf lp;
        lp.Set(6000.0f, 0.7f);
        Env env(0.002f, k == 3 ? 0.09f : 0.035f);
        int start = Frames(0.06f * float(k));
        float hz = MidiHz(notes[k]);
        for (int i = start; i < int(s.size()); ++i)
            s[size_t(i)] += lp.Low(p.Tick(hz, 0.5f)) * env.Tick();
    }
    return Finish("score", std::move(s), 0.5f);
}

// Brass: two detuned saws with a brightness swell, vibrato once it settles.
void Brass(Mono& s, float start, float len, float midi, float level) {
    const SineTable& t = Table();
    Saw a, b;
    Svf lp;
    float hz = MidiHz(midi);
    int i0 = Frames(start), n = Frames(len), rel = Frames(0.08f);
    for (int k = 0; k < n + rel && i0 + k < int(s.size()); ++k) {
        float tt = float(k) * kDt;
        if (k % kControl == 0)
            lp.Set(500.0f + 3000.0f * Smooth(tt / 0.06f) - 1200.0f * Smooth((tt - 0.06f) / 0.3f),
                   0.8f);
        float vib = 1.0f + 0.006f * Smooth((tt - 0.25f) / 0.2f) * Sin01(t, Wrap(tt * 5.5f));
        float amp = Smooth(tt / 0.02f) * (k < n ? 1.0f : 1.0f - float(k - n) / float(rel));
        float y = a.Tick(hz * vib * 1.003f) + b.Tick(hz * vib * 0.997f);
        s[size_t(i0 + k)] += level * amp * lp.Low(y);
    }
}

// Ta-ta-ta-taaa over a held major chord, with a splash on the big note.
rt::AudioClipPtr MakeNewRecord() {
    Mono s(size_t(Frames(1.6f)), 0.0f);
    Brass(s, 0.0f, 0.1f, 67, 1.0f);
    Brass(s, 0.13f, 0.1f, 72, 1.0f);
    Brass(s, 0.26f, 0.1f, 76, 1.0f);
    Brass(s, 0.39f, 1.05f, 79, 1.0f);
    const float chord[] = {60, 64, 67, 72};
    for (float m : chord) Brass(s, 0.39f, 1.05f, m, 0.45f);
    Rng rng(59);
    Svf hp;
    hp.Set(6000.0f, 0.7f);
    Env env(0.002f, 0.25f);
    for (int i = Frames(0.39f); i < int(s.size()); ++i)
        s[size_t(i)] += 0.12f * hp.High(rng.Noise()) * env.Tick();
    return Finish("new_record", std::move(s), 0.75f);
}

// A little bell: a tone with an inharmonic upper partial.
void Ping(const SineTable& t, Mono& s, int start, float hz, float level, float tau) {
    Sine a, b;
    Env env(0.001f, tau);
    Env hi(0.001f, tau * 0.4f);
    int n = std::min(int(s.size()) - start, Frames(tau * 6.0f));
    for (int k = 0; k < n; ++k)
        s[size_t(start + k)] +=
            level * (a.Tick(t, hz) * env.Tick() + 0.4f * b.Tick(t, hz * 2.76f) * hi.Tick());
}

// A shower of coin pings thinning out.
rt::AudioClipPtr MakeRewardX2() {
    const SineTable& t = Table();
    Mono s(size_t(Frames(1.4f)), 0.0f);
    Rng rng(61);
    const float scale[] = {84, 86, 88, 91, 93, 96, 98, 100};
    float when = 0.0f;
    while (when < 0.95f) {
        float hz = MidiHz(scale[rng.U() % 8]);
        Ping(t, s, Frames(when), hz, 0.5f + 0.5f * rng.Uni(), 0.09f + 0.06f * rng.Uni());
        when += 0.02f + 0.06f * when + 0.03f * rng.Uni();
    }
    return Finish("reward_x2", std::move(s), 0.7f);
}

// "Ka": the drawer's clunk and click. "Ching": a bright bell, then a few coins.
rt::AudioClipPtr MakePurchase() {
    const SineTable& t = Table();
    Mono s(size_t(Frames(1.0f)), 0.0f);
    Rng rng(67);
    Svf click, clunkF;
    click.Set(1800.0f, 3.0f);
    clunkF.Set(350.0f, 1.2f);
    Sine clunk;
    for (int i = 0; i < Frames(0.12f); ++i) {
        float tt = float(i) * kDt;
        float n = rng.Noise();
        float c1 = std::exp(-tt / 0.012f);
        float c2 = tt > 0.04f ? std::exp(-(tt - 0.04f) / 0.01f) : 0.0f;
        s[size_t(i)] +=
            0.9f * click.Band(n) * (c1 + c2) +
            (0.6f * clunk.Tick(t, 150.0f) + 0.5f * clunkF.Band(n)) * std::exp(-tt / 0.035f);
    }
    struct Partial {
        float ratio, level, tau;
    } bell[] = {
        {1.0f, 1.0f, 0.45f}, {2.32f, 0.6f, 0.3f}, {3.1f, 0.4f, 0.2f}, {4.53f, 0.25f, 0.12f}};
    struct Strike {
        float delay, base, level;
    } strikes[] = {{0.09f, 2100.0f, 1.0f}, {0.11f, 2790.0f, 0.5f}};
    for (auto [delay, base, level] : strikes) {
        for (const Partial& p : bell) {
            Sine o;
            Env env(0.001f, p.tau);
            for (int i = Frames(delay); i < int(s.size()); ++i)
                s[size_t(i)] += level * p.level * o.Tick(t, base * p.ratio) * env.Tick();
        }
    }
    for (int k = 0; k < 5; ++k)
        Ping(t, s, Frames(0.2f + 0.05f * float(k) + 0.02f * rng.Uni()),
             3000.0f + 1500.0f * rng.Uni(), 0.2f, 0.05f);
    return Finish("purchase", std::move(s), 0.75f);
}

// A short soft pop.
rt::AudioClipPtr MakeClick() {
    const SineTable& t = Table();
    Mono s(size_t(Frames(0.05f)), 0.0f);
    Rng rng(71);
    Svf hp;
    hp.Set(5000.0f, 0.7f);
    Sine o;
    for (int i = 0; i < int(s.size()); ++i) {
        float tt = float(i) * kDt;
        float hz = 900.0f + 900.0f * std::exp(-tt / 0.006f);
        s[size_t(i)] = o.Tick(t, hz) * std::exp(-tt / 0.009f) * std::min(1.0f, tt / 0.0005f) +
                       0.4f * hp.High(rng.Noise()) * std::exp(-tt / 0.0015f);
    }
    return Finish("click", std::move(s), 0.5f);
}

// ---- music ----

// A stereo loop: whatever is placed past the end continues at the start.
struct Loop {
    int len;
    Mono s;  // interleaved stereo
    explicit Loop(int frames) : len(frames), s(size_t(frames) * 2, 0.0f) {}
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
void PlacePan(Loop& loop, const Mono& src, int start, float level, float pan) {
    float a = (pan + 1.0f) * 0.25f * kPi;
    loop.Place(src, start, level * std::cos(a) * 1.4142f, level * std::sin(a) * 1.4142f);
}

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

int64_t Key(float a, int b = 0) {
    return int64_t(std::lround(a * 16.0f)) * 1000003 + b;
}

// Adds src to a mono send bus, wrapping at its end.
void AddWrapped(Mono& bus, const Mono& src, int start, float level) {
    int len = int(bus.size());
    int at = start % len;
    for (int k = 0; k < int(src.size()); ++k) {
        bus[size_t(at)] += level * src[size_t(k)];
        if (++at == len) at = 0;
    }
}

// Effects see the loop's last few seconds first, so their tails wrap into the start.
constexpr int kPrime = 4 * kRate;

// Feedback echo of a mono send; the right side hears it `spread` of a delay later.
void Echo(Loop& loop, const Mono& send, int delay, float feedback, float wet, float spread) {
    Mono line(size_t(delay), 0.0f);
    const int off = int(spread * float(delay));
    int w = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = pass == 0 ? std::max(0, loop.len - kPrime) : 0; i < loop.len; ++i) {
            float d = line[size_t(w)];
            line[size_t(w)] = send[size_t(i)] + d * feedback;
            if (++w == delay) w = 0;
            if (pass == 1) {
                loop.l(i) += wet * d;
                int j = i + off;
                loop.r(j < loop.len ? j : j - loop.len) += wet * d;
            }
        }
    }
}

// A small room: parallel combs into allpasses, per side.
void Room(Loop& loop, const Mono& send, float wet) {
    static constexpr int kCombs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    static constexpr int kAll[2][2] = {{556, 441}, {579, 464}};
    for (int side = 0; side < 2; ++side) {
        Mono comb[4], ap[2];
        int ci[4] = {0, 0, 0, 0}, ai[2] = {0, 0};
        float damp[4] = {0, 0, 0, 0};
        for (int c = 0; c < 4; ++c) comb[c].assign(size_t(kCombs[side][c]), 0.0f);
        for (int a = 0; a < 2; ++a) ap[a].assign(size_t(kAll[side][a]), 0.0f);
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = pass == 0 ? std::max(0, loop.len - kPrime) : 0; i < loop.len; ++i) {
                float x = send[size_t(i)] * 0.25f, y = 0.0f;
                for (int c = 0; c < 4; ++c) {
                    float d = comb[c][size_t(ci[c])];
                    damp[c] = d * 0.7f + damp[c] * 0.3f;
                    comb[c][size_t(ci[c])] = x + damp[c] * 0.8f;
                    if (++ci[c] == kCombs[side][c]) ci[c] = 0;
                    y += d;
                }
                for (int a = 0; a < 2; ++a) {
                    float d = ap[a][size_t(ai[a])];
                    ap[a][size_t(ai[a])] = y + d * 0.5f;
                    if (++ai[a] == kAll[side][a]) ai[a] = 0;
                    y = d - y * 0.5f;
                }
                if (pass == 1) loop.s[size_t(2 * i + side)] += wet * y;
            }
        }
    }
}

rt::AudioClipPtr FinishLoop(const char* name, Loop& loop, float peak) {
    Mono s = std::move(loop.s);
    float m = 0.0f;
    for (float x : s) m = std::max(m, std::fabs(x));
    float g = m > 0.0f ? peak / m : 0.0f;
    for (float& x : s) x *= g;
    auto clip = std::make_shared<rt::AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    clip->channels = 2;
    clip->samples = std::move(s);
    return clip;
}

// Drum hits, made once per track and placed many times.
Mono Kick(float level, float tau) {
    const SineTable& t = Table();
    Mono s(size_t(Frames(tau * 3.0f)));
    Sine o;
    for (int i = 0; i < int(s.size()); ++i) {
        float tt = float(i) * kDt;
        float hz = 48.0f + 110.0f * std::exp(-tt / 0.025f);
        s[size_t(i)] = level * o.Tick(t, hz) * std::exp(-tt / tau) * std::min(1.0f, tt / 0.001f);
    }
    return s;
}

Mono Snare(uint32_t seed) {
    const SineTable& t = Table();
    Mono s(size_t(Frames(0.25f)));
    Rng rng(seed);
    Svf bp;
    bp.Set(3000.0f, 0.6f);
    Sine o;
    for (int i = 0; i < int(s.size()); ++i) {
        float tt = float(i) * kDt;
        s[size_t(i)] = bp.Band(rng.Noise()) * std::exp(-tt / 0.07f) +
                       0.6f * o.Tick(t, 190.0f) * std::exp(-tt / 0.04f);
    }
    return s;
}

Mono Hat(uint32_t seed, float tau, float cutoff) {
    Mono s(size_t(Frames(tau * 5.0f)));
    Rng rng(seed);
    Svf hp;
    hp.Set(cutoff, 0.7f);
    for (int i = 0; i < int(s.size()); ++i)
        s[size_t(i)] = hp.High(rng.Noise()) * std::exp(-float(i) * kDt / tau);
    return s;
}

// Metallic wash: a few inharmonic square tones plus noise, high-passed.
Mono Crash(uint32_t seed) {
    Mono s(size_t(Frames(1.6f)));
    Rng rng(seed);
    Svf hp;
    hp.Set(5000.0f, 0.7f);
    Pulse o[6];
    const float hz[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
    for (int i = 0; i < int(s.size()); ++i) {
        float m = 0.0f;
        for (int k = 0; k < 6; ++k) m += o[k].Tick(hz[k] * 2.0f, 0.5f);
        s[size_t(i)] = hp.High(0.15f * m + rng.Noise()) * std::exp(-float(i) * kDt / 0.45f);
    }
    return s;
}

struct Note {
    float midi;
    int eighths;  // length; midi 0 is a rest
};

// 16 bars of lead melody in C major, eighth notes.
constexpr Note kGameMelody[] = {
    {67, 1}, {72, 1}, {76, 1}, {79, 1}, {76, 2}, {72, 2},           // C
    {74, 2}, {71, 1}, {74, 1}, {79, 2}, {77, 1}, {76, 1},           // G
    {76, 1}, {81, 1}, {79, 1}, {76, 1}, {72, 2}, {76, 2},           // Am
    {77, 2}, {76, 1}, {74, 1}, {72, 2}, {0, 1},  {67, 1},           // F
    {72, 1}, {76, 1}, {79, 1}, {84, 1}, {83, 1}, {84, 1}, {79, 2},  // C
    {83, 2}, {81, 1}, {79, 1}, {74, 2}, {79, 2},                    // G
    {81, 1}, {79, 1}, {76, 1}, {72, 1}, {74, 2}, {76, 2},           // Am
    {77, 1}, {76, 1}, {74, 1}, {72, 1}, {74, 4},                    // F
    {81, 2}, {81, 1}, {79, 1}, {77, 2}, {81, 2},                    // F
    {79, 2}, {79, 1}, {77, 1}, {74, 2}, {71, 2},                    // G
    {79, 1}, {83, 1}, {79, 1}, {76, 1}, {71, 2}, {76, 2},           // Em
    {81, 3}, {79, 1}, {76, 2}, {72, 2},                             // Am
    {84, 2}, {81, 1}, {77, 1}, {81, 2}, {84, 2},                    // F
    {86, 2}, {83, 1}, {79, 1}, {83, 1}, {81, 1}, {79, 1}, {77, 1},  // G
    {76, 1}, {79, 1}, {84, 2}, {79, 1}, {76, 1}, {79, 2},           // C
    {84, 3}, {0, 1},  {79, 1}, {76, 1}, {74, 1}, {71, 1},           // C
};

struct Chord {
    float bass;
    float tones[3];
};

constexpr Chord kC{36, {60, 64, 67}}, kG{43, {59, 62, 67}}, kAm{45, {57, 60, 64}},
    kF{41, {57, 60, 65}}, kEm{40, {55, 59, 64}};
constexpr Chord kGameChords[16] = {kC, kG, kAm, kF,  kC, kG, kAm, kF,
                                   kF, kG, kEm, kAm, kF, kG, kC,  kC};

// Plucky bass: saw and pulse through a closing low-pass.
void BassNote(Mono& out, float midi, int frames) {
    Saw saw;
    Pulse sq;
    Svf lp;
    float hz = MidiHz(midi);
    out.assign(size_t(frames + Frames(0.01f)), 0.0f);
    for (int i = 0; i < int(out.size()); ++i) {
        float tt = float(i) * kDt;
        if (i % kControl == 0) lp.Set(300.0f + 1600.0f * std::exp(-tt / 0.05f), 1.1f);
        float amp = std::min(1.0f, tt / 0.003f) * (0.6f + 0.4f * std::exp(-tt / 0.06f));
        if (i >= frames) amp *= 1.0f - float(i - frames) / float(Frames(0.01f));
        out[size_t(i)] = amp * lp.Low(0.6f * saw.Tick(hz) + 0.4f * sq.Tick(hz, 0.5f));
    }
}

// Short off-beat chord stab: detuned saws, quickly decaying brightness.
void StabNote(Mono& out, const float* tones, int count) {
    int n = Frames(0.16f);
    out.assign(size_t(n), 0.0f);
    for (int c = 0; c < count; ++c) {
        Saw a, b;
        Svf lp;
        float hz = MidiHz(tones[c]);
        for (int i = 0; i < n; ++i) {
            float tt = float(i) * kDt;
            if (i % kControl == 0) lp.Set(900.0f + 2600.0f * std::exp(-tt / 0.04f), 0.9f);
            float amp = std::min(1.0f, tt / 0.002f) * std::exp(-tt / 0.05f);
            out[size_t(i)] += amp * lp.Low(a.Tick(hz * 1.004f) + b.Tick(hz * 0.996f));
        }
    }
}

// Soft held chord: triangles, slow in and out.
void PadNote(Mono& out, const float* tones, int count, int frames, float detune) {
    out.assign(size_t(frames), 0.0f);
    const int fade = std::min(Frames(0.15f), frames / 2);
    for (int c = 0; c < count; ++c) {
        float ph = 0.0f, inc = MidiHz(tones[c]) * detune * kDt;
        for (int i = 0; i < frames; ++i) {
            float tri = 4.0f * std::fabs(ph - 0.5f) - 1.0f;
            ph += inc;
            if (ph >= 1.0f) ph -= 1.0f;
            out[size_t(i)] += tri;
        }
    }
    for (int i = 0; i < fade; ++i) {
        float g = float(i) / float(fade);
        out[size_t(i)] *= g;
        out[size_t(frames - 1 - i)] *= g;
    }
}

// Lead: a pulse with a touch of sine an octave up, vibrato after the onset.
void LeadNote(Mono& out, float midi, int frames) {
    const SineTable& t = Table();
    Pulse p;
    Sine s;
    Svf lp;
    lp.Set(4500.0f, 0.7f);
    float hz = MidiHz(midi);
    int rel = Frames(0.04f);
    out.assign(size_t(frames + rel), 0.0f);
    for (int i = 0; i < int(out.size()); ++i) {
        float tt = float(i) * kDt;
        float vib = 1.0f + 0.005f * Smooth((tt - 0.12f) / 0.1f) * Sin01(t, Wrap(tt * 6.0f));
        float amp = std::min(1.0f, tt / 0.005f) * (0.75f + 0.25f * std::exp(-tt / 0.08f));
        if (i >= frames) amp *= 1.0f - float(i - frames) / float(rel);
        out[size_t(i)] =
            amp * (lp.Low(p.Tick(hz * vib, 0.3f)) + 0.25f * s.Tick(t, 2.0f * hz * vib));
    }
}

// Cheerful running track: 16 bars at 128 bpm, drums, bass, stabs, pad and lead.
rt::AudioClipPtr MakeGameMusic() {
    const int beat = kRate * 60 / 128;  // 22500 frames
    const int eighth = beat / 2;
    const int bar = beat * 4;
    Loop loop(bar * 16);
    Mono kick = Kick(1.0f, 0.12f), snare = Snare(101), hat = Hat(103, 0.012f, 8000.0f),
         open = Hat(107, 0.09f, 7000.0f), crash = Crash(109);
    NoteCache bass, stabs, pads, lead;
    for (int b = 0; b < 16; ++b) {
        const int b0 = b * bar;
        const Chord& ch = kGameChords[b];
        for (int e = 0; e < 8; ++e) {
            int at = b0 + e * eighth;
            if (e % 2 == 0) loop.Place(kick, at, 0.9f, 0.9f);
            if (e == 2 || e == 6) PlacePan(loop, snare, at, 0.45f, 0.05f);
            PlacePan(loop, hat, at, e % 2 ? 0.22f : 0.12f, 0.3f);
            if (e == 7 && b % 2 == 1) PlacePan(loop, open, at, 0.15f, 0.3f);
            // Octave-bouncing bass, the last eighth on the fifth.
            float m = ch.bass + (e % 2 ? (e == 7 ? 7.0f : 12.0f) : 0.0f);
            loop.Place(bass.Get(Key(m), [&](Mono& o) { BassNote(o, m, eighth * 8 / 10); }), at,
                       0.42f, 0.42f);
            if (e % 2 == 1)
                PlacePan(loop, stabs.Get(Key(ch.bass), [&](Mono& o) { StabNote(o, ch.tones, 3); }),
                         at, 0.1f, e % 4 == 1 ? -0.35f : 0.35f);
        }
        loop.Place(
            pads.Get(Key(ch.bass, 0), [&](Mono& o) { PadNote(o, ch.tones, 3, bar, 1.003f); }), b0,
            0.035f, 0.0f);
        loop.Place(
            pads.Get(Key(ch.bass, 1), [&](Mono& o) { PadNote(o, ch.tones, 3, bar, 0.997f); }), b0,
            0.0f, 0.035f);
        if (b == 15)  // a snare roll into the top
            for (int k = 12; k < 16; ++k)
                PlacePan(loop, snare, b0 + k * eighth / 2, 0.25f + 0.05f * float(k - 12), 0.05f);
    }
    PlacePan(loop, crash, 0, 0.12f, -0.2f);
    PlacePan(loop, crash, 8 * bar, 0.1f, 0.2f);
    Mono send(size_t(loop.len), 0.0f);
    int at = 0;
    for (const Note& n : kGameMelody) {
        int frames = n.eighths * eighth;
        if (n.midi > 0) {
            const Mono& m = lead.Get(Key(n.midi, frames),
                                     [&](Mono& o) { LeadNote(o, n.midi, frames * 85 / 100); });
            loop.Place(m, at, 0.24f, 0.24f);
            AddWrapped(send, m, at, 1.0f);
        }
        at += frames;
    }
    Echo(loop, send, eighth * 3 / 2, 0.3f, 0.07f, 0.5f);
    return FinishLoop("game_music", loop, 0.7f);
}

// Electric piano: two-operator FM whose brightness fades with the note.
void KeysNote(Mono& out, float midi, float seconds) {
    const SineTable& t = Table();
    float hz = MidiHz(midi);
    out.assign(size_t(Frames(seconds)), 0.0f);
    float pc = 0.0f, pm = 0.0f, index = 1.8f, amp = 0.0f;
    const float indexMul = std::exp(-kDt / 0.25f), ampMul = std::exp(-kDt / 0.5f);
    for (int i = 0; i < int(out.size()); ++i) {
        float m = Sin01(t, pm);
        out[size_t(i)] = amp * Sin01(t, Wrap(pc + index * m * 0.159f));
        pc += hz * kDt;
        if (pc >= 1.0f) pc -= 1.0f;
        pm += hz * kDt;
        if (pm >= 1.0f) pm -= 1.0f;
        index *= indexMul;
        amp = i < 96 ? float(i) / 96.0f : amp * ampMul;
    }
}

// Soft flute-like melody voice: sine and triangle, slow vibrato.
void FluteNote(Mono& out, float midi, int frames) {
    const SineTable& t = Table();
    float hz = MidiHz(midi);
    int rel = Frames(0.12f);
    out.assign(size_t(frames + rel), 0.0f);
    Sine s;
    Rng rng(uint32_t(midi * 97.0f));
    Svf bp;
    bp.Set(hz * 2.0f, 1.0f);
    float tri = 0.0f;
    for (int i = 0; i < int(out.size()); ++i) {
        float tt = float(i) * kDt;
        float vib = 1.0f + 0.006f * Smooth((tt - 0.2f) / 0.2f) * Sin01(t, Wrap(tt * 5.0f));
        float amp = Smooth(tt / 0.06f);
        if (i >= frames) amp *= 1.0f - float(i - frames) / float(rel);
        tri += hz * vib * kDt;
        if (tri >= 1.0f) tri -= 1.0f;
        float y = s.Tick(t, hz * vib) + 0.2f * (4.0f * std::fabs(tri - 0.5f) - 1.0f) +
                  0.05f * bp.Band(rng.Noise());
        out[size_t(i)] = amp * y;
    }
}

// Round sub bass: a sine with a little second harmonic.
void SubBassNote(Mono& out, float midi, int n) {
    const SineTable& t = Table();
    float hz = MidiHz(midi);
    out.assign(size_t(n), 0.0f);
    Sine o;
    const int tail = Frames(0.05f);
    for (int i = 0; i < n; ++i) {
        float tt = float(i) * kDt;
        float amp = Smooth(tt / 0.02f) * std::min(1.0f, float(n - i) / float(tail)) *
                    (0.7f + 0.3f * std::exp(-tt / 0.2f));
        float y = o.Tick(t, hz);
        out[size_t(i)] = amp * (y + 0.2f * (y * y - 0.5f));
    }
}

struct Chord4 {
    float bass;
    float tones[4];
};

struct BeatNote {
    float midi;
    float beats;
};

// Calm menu loop: 8 bars at 96 bpm, pads, electric piano arpeggios, a soft melody.
rt::AudioClipPtr MakeMenuMusic() {
    const int beat = kRate * 60 / 96;  // 30000 frames
    const int eighth = beat / 2;
    const int bar = beat * 4;
    Loop loop(bar * 8);
    static constexpr Chord4 kChords[4] = {{36, {60, 64, 67, 71}},
                                          {45, {57, 60, 64, 67}},
                                          {41, {53, 57, 60, 64}},
                                          {43, {55, 59, 62, 64}}};
    static constexpr int kArp[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    static constexpr BeatNote kMelody[] = {{79, 1.5f}, {76, 0.5f}, {74, 1}, {72, 1},  // C
                                           {76, 2},    {69, 1},    {72, 1},           // Am
                                           {77, 1.5f}, {76, 0.5f}, {72, 1}, {69, 1},  // F
                                           {74, 1.5f}, {76, 0.5f}, {74, 2}};          // G
    Mono kick = Kick(0.7f, 0.09f), shaker = Hat(211, 0.02f, 6000.0f), rim = Snare(223);
    Mono send(size_t(loop.len), 0.0f);
    NoteCache pads, bass, keys, flute;
    for (int b = 0; b < 8; ++b) {
        const int b0 = b * bar;
        const int c = b % 4;
        const Chord4& ch = kChords[c];
        const Mono& padL = pads.Get(Key(float(c), 0), [&](Mono& o) {
            PadNote(o, ch.tones, 4, bar + Frames(0.1f), 1.002f);
        });
        loop.Place(padL, b0, 0.05f, 0.0f);
        AddWrapped(send, padL, b0, 0.03f);
        loop.Place(pads.Get(Key(float(c), 1),
                            [&](Mono& o) { PadNote(o, ch.tones, 4, bar + Frames(0.1f), 0.998f); }),
                   b0, 0.0f, 0.05f);
        // Round sub bass: root on 1, fifth on 3.
        for (int h = 0; h < 2; ++h) {
            float m = ch.bass + (h == 1 ? 7.0f : 0.0f);
            loop.Place(
                bass.Get(Key(m), [&](Mono& o) { SubBassNote(o, m, beat * 2 - Frames(0.05f)); }),
                b0 + h * 2 * beat, 0.5f, 0.5f);
        }
        for (int e = 0; e < 8; ++e) {
            int at = b0 + e * eighth;
            float note = ch.tones[kArp[e]] + 12.0f;
            if (b >= 4 && e == 7) note += 2.0f;  // a passing tone in the second half
            const Mono& k = keys.Get(Key(note), [&](Mono& o) { KeysNote(o, note, 0.9f); });
            PlacePan(loop, k, at, 0.13f, e % 2 ? 0.4f : -0.4f);
            AddWrapped(send, k, at, 0.1f);
            PlacePan(loop, shaker, at, e % 2 ? 0.05f : 0.025f, 0.5f);
        }
        loop.Place(kick, b0, 0.35f, 0.35f);
        loop.Place(kick, b0 + 2 * beat, 0.25f, 0.25f);
        PlacePan(loop, rim, b0 + 3 * beat, 0.06f, -0.3f);
    }
    Mono echoSend(size_t(loop.len), 0.0f);
    int at = 4 * bar;
    for (const BeatNote& n : kMelody) {
        int frames = int(n.beats * float(beat));
        const Mono& m =
            flute.Get(Key(n.midi, frames), [&](Mono& o) { FluteNote(o, n.midi, frames * 9 / 10); });
        loop.Place(m, at, 0.2f, 0.2f);
        AddWrapped(echoSend, m, at, 1.0f);
        AddWrapped(send, m, at, 0.15f);
        at += frames;
    }
    Echo(loop, echoSend, eighth * 3 / 2, 0.35f, 0.08f, 0.5f);
    Room(loop, send, 0.5f);
    return FinishLoop("menu_music", loop, 0.65f);
}

// The results screen's quiet loop: 8 bars at 80 bpm, a soft pad, slow bell-like electric
// piano notes and a round bass, nothing percussive, so a player reading the panel is not
// left in silence nor pushed along.
rt::AudioClipPtr MakeResultsMusic() {
    const int beat = kRate * 60 / 80;  // 36000 frames
    const int bar = beat * 4;
    Loop loop(bar * 8);
    static constexpr Chord4 kChords[4] = {{41, {57, 60, 64, 65}},
                                          {43, {55, 59, 62, 67}},
                                          {45, {57, 60, 64, 69}},
                                          {40, {55, 59, 64, 67}}};
    static constexpr int kBells[4] = {2, 0, 3, 1};  // chord tones, one per beat
    Mono send(size_t(loop.len), 0.0f);
    NoteCache pads, bass, keys;
    for (int b = 0; b < 8; ++b) {
        const int b0 = b * bar;
        const int c = b % 4;
        const Chord4& ch = kChords[c];
        for (int side = 0; side < 2; ++side) {
            const Mono& pad = pads.Get(Key(float(c), side), [&](Mono& o) {
                PadNote(o, ch.tones, 4, bar + Frames(0.3f), side == 0 ? 1.003f : 0.997f);
            });
            loop.Place(pad, b0, side == 0 ? 0.035f : 0.0f, side == 0 ? 0.0f : 0.035f);
            AddWrapped(send, pad, b0, 0.03f);
        }
        loop.Place(
            bass.Get(Key(ch.bass), [&](Mono& o) { SubBassNote(o, ch.bass, bar - Frames(0.1f)); }),
            b0, 0.12f, 0.12f);
        for (int k = 0; k < 4; ++k) {
            // The second half of the loop answers an octave up, every other beat.
            if (b >= 4 && k % 2 == 1) continue;
            const float note = ch.tones[kBells[k]] + (b >= 4 ? 24.0f : 12.0f);
            const Mono& m = keys.Get(Key(note), [&](Mono& o) { KeysNote(o, note, 1.6f); });
            PlacePan(loop, m, b0 + k * beat, 0.1f, k % 2 ? 0.35f : -0.35f);
            AddWrapped(send, m, b0 + k * beat, 0.2f);
        }
    }
    Echo(loop, send, beat * 3 / 4, 0.35f, 0.06f, 0.5f);
    Room(loop, send, 0.6f);
    return FinishLoop("results_music", loop, 0.32f);
}

}  // namespace

GameSounds SynthesizeGameSounds() {
    GameSounds s;
    s.coinAndItem = MakeCoin();
    s.hitObs = MakeHit();
    s.jump = MakeJump();
    s.slide = MakeSlide();
    s.rockets = MakeRockets();
    s.rightLeft = MakeRightLeft();
    s.auch = MakeAuch();
    s.chefLaugh = MakeLaugh();
    for (int i = 0; i < 4; ++i) s.roar[i] = MakeRoar(i);
    s.score = MakeScore();
    s.newRecord = MakeNewRecord();
    s.rewardX2 = MakeRewardX2();
    s.purchase = MakePurchase();
    s.click = MakeClick();
    s.gameMusic = MakeGameMusic();
    s.menuMusic = MakeMenuMusic();
    s.resultsMusic = MakeResultsMusic();
    return s;
}

const GameSounds& GetGameSounds() {
    static std::once_flag once;
    static GameSounds sounds;
    std::call_once(once, [] { sounds = SynthesizeGameSounds(); });
    return sounds;
}

void SetUpGameMixer(rt::AudioMixer& mixer) {
    int menu = mixer.AddGroup(kGroupMenu);
    int game = mixer.AddGroup(kGroupGame);
    // Room for a cue over the music at the switch's +2 dB without leaning on the limiter.
    mixer.SetGroupVolume(mixer.AddGroup(kGroupMenuMusic, kGroupMenu), -8.0f);
    mixer.SetGroupVolume(mixer.AddGroup(kGroupMenuEffects, kGroupMenu), -4.0f);
    mixer.SetGroupVolume(mixer.AddGroup(kGroupGameMusic, kGroupGame), -8.0f);
    mixer.SetGroupVolume(mixer.AddGroup(kGroupGameEffects, kGroupGame), -4.0f);
    mixer.ExposeParameter(kMenuVolumeParam, menu);
    mixer.ExposeParameter(kGameVolumeParam, game);
}

}  // namespace scenes
