// The synthesis tools' bodies: the shared sine table, finishing a clip, the formant voice,
// the loop effects, the drums and the shared voices.
#include "procedural/sound_synth.h"

#include <memory>

namespace scenes::synth {

namespace {

// Effects see the loop's last few seconds first, so their tails wrap into the start.
constexpr int kPrime = 4 * kRate;

// Frames of a loop, or samples, one step of each pass works through: about a millisecond
// each on a desktop core (a step of weight 1).
constexpr int kEchoFrames = 1 << 19;
// The room gets smaller slices than the echo because it runs four combs and two all-passes per
// frame, for one side at a time.
constexpr int kRoomFrames = 3 << 16;
constexpr size_t kScaleSamples = size_t(1) << 22;

// Ends a slice of an effect that runs over the loop twice (the first pass only fills its
// state, so the loop's start hears its own end): true once the second pass is through.
bool EndSlice(int& pass, int& i, int end, int len) {
    // The first pass may begin partway through the loop, but the second restarts at 0 to cover the
    // whole of it. Buffers and write positions are left alone here, so the tail carries over.
    i = end;
    if (i < len) return false;
    if (pass == 1) return true;
    pass = 1;
    i = 0;
    return false;
}

}  // namespace

// The table is built on the first call and shared from then on; C++ makes that first construction
// happen once even when threads race for it.
const SineTable& Table() {
    static const SineTable t;
    return t;
}

// Takes the samples by value so callers can move them in. They are interleaved, so a frame is one
// sample from each channel, and the fades give both channels of a frame the same gain.
rt::AudioClipPtr Finish(const char* name, Mono s, float peak, int channels) {
    float m = 0.0f;
    for (float x : s) m = std::max(m, std::fabs(x));
    // A silent or empty buffer gets a gain of 0, avoiding a division by zero.
    float g = m > 0.0f ? peak / m : 0.0f;
    for (float& x : s) x *= g;
    int frames = int(s.size()) / channels;
    // The clip fades in over 0.5 ms and out over 5 ms. The factor is 0 at i = 0, so the first and
    // last frames are exactly silent, and short clips limit the fades to their own length.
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

// Sends a buzzy source through three parallel band-pass filters, one per formant. The callback is
// asked once every kControl samples, one period ahead, so it must also give sensible frames for
// times a little past the end.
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
            // Dividing the frequency by a constant keeps the resonance's width steady as the
            // formant moves: 720 Hz gives 720 / 90 = 8.
            f1.Set(c.f1, c.f1 / 90.0f);
            f2.Set(c.f2, c.f2 / 110.0f);
            f3.Set(c.f3, c.f3 / 170.0f);
        }
        float u = float(phase) / kControl;
        float amp = c.amp + (next.amp - c.amp) * u;
        float breath = c.breath + (next.breath - c.breath) * u;
        float f0 = c.f0 + (next.f0 - c.f0) * u;
        // Moving 0.2% of the way to fresh noise each sample leaves a slow random drift, which
        // bends the pitch only when growl is above 0.
        jitter += 0.002f * (rng.Noise() - jitter);
        // With a growl of 0.8 the level swings between 0.6 and 1 at 31 Hz; with 0 it stays at 1.
        float wobble = 1.0f - c.growl * 0.5f * (0.5f + 0.5f * wob.Tick(tab, 31.0f));
        float hz = f0 * (1.0f + c.growl * 12.0f * jitter);
        // Breath is added outside amp and wobble, so it sounds even when the voice is silent, as
        // at the start of each laugh burst.
        float src = (0.7f * saw.Tick(hz) + 0.3f * pulse.Tick(hz, 0.3f)) * amp * wobble +
                    rng.Noise() * breath;
        out[size_t(i)] = f1.Band(src) + 0.6f * f2.Band(src) + 0.3f * f3.Band(src);
    }
    return out;
}

// Equal-power panning: pan from -1 to 1 becomes an angle from 0 to a quarter turn. The factor
// 1.4142 makes the centre give 1 on both sides; hard left gives 1.4142 and 0.
void PlacePan(Loop& loop, const Mono& src, int start, float level, float pan) {
    float a = (pan + 1.0f) * 0.25f * kPi;
    loop.Place(src, start, level * std::cos(a) * 1.4142f, level * std::sin(a) * 1.4142f);
}

// Mixes src into a bus that repeats, so whatever runs past the end lands at the start. The bus
// must not be empty and start must not be negative, since % keeps the sign.
void AddWrapped(Mono& bus, const Mono& src, int start, float level) {
    int len = int(bus.size());
    int at = start % len;
    for (int k = 0; k < int(src.size()); ++k) {
        bus[size_t(at)] += level * src[size_t(k)];
        if (++at == len) at = 0;
    }
}

void Steps::Once(std::function<void()> body, int weight) {
    // Returning true at once marks the part as finished, so the body runs a single time.
    Then(
        [body = std::move(body)] {
            body();
            return true;
        },
        weight);
}

// The counter lives inside the stored function and survives between steps. With count 10 and per 4
// the steps stop at 4, 8 and 10; a count of 0 takes one step that does nothing. per must be
// positive for it to finish.
void Steps::Each(int count, int per, std::function<void(int)> body, int weight) {
    Then(
        [count, per, body = std::move(body), i = 0]() mutable {
            for (int end = std::min(count, i + per); i < end; ++i) body(i);
            return i == count;
        },
        weight);
}

// Runs at most one slice of the current part and moves on when that part reports it is finished,
// so parts run strictly in the order they were added.
bool Steps::Step() {
    if (next_ < parts_.size() && parts_[next_].part()) ++next_;
    return done();
}

rt::AudioClipPtr ClipMaker::RunToEnd() {
    while (!steps.Step()) {
    }
    return clip;
}

// The step holds a plain pointer because it is stored inside the maker it fills. Moving the
// returned owner does not move the maker itself, so the pointer stays good.
ClipMakerPtr WholeClip(std::function<rt::AudioClipPtr()> make, int weight) {
    auto m = std::make_unique<ClipMaker>();
    ClipMaker* self = m.get();
    m->steps.Once([self, make = std::move(make)] { self->clip = make(); }, weight);
    return m;
}

// Grows the buffer by up to 524288 zeros a step, so 1200000 samples take three. Only appended
// samples are zeroed, so the buffer should start empty, and it must outlive the steps.
void ZeroSteps(Steps& steps, Mono& buffer, size_t size) {
    steps.Then([&buffer, size] {
        // Reserving the full size first keeps later steps from reallocating and copying what is
        // already there.
        if (buffer.capacity() < size) buffer.reserve(size);
        buffer.resize(std::min(size, buffer.size() + kScaleSamples / 8), 0.0f);
        return buffer.size() == size;
    });
}

void EchoSteps(Steps& steps, Loop& loop, const Mono& send, int delay, float feedback, float wet,
               float spread) {
    struct State {
        Mono line;
        int w = 0, pass = 0, i = 0;
    };
    // The delay line and positions belong to the stored function, but loop and send are held by
    // reference and must stay alive and in place until the steps are done.
    steps.Then([&loop, &send, delay, feedback, wet, spread, st = State()]() mutable {
        Mono& line = st.line;
        // An empty line marks the first step, so delay must be above 0. A loop shorter than kPrime
        // is primed from its start.
        if (line.empty()) {
            line.assign(size_t(delay), 0.0f);
            st.i = std::max(0, loop.len - kPrime);
        }
        const int off = int(spread * float(delay));
        int& w = st.w;
        const int end = std::min(loop.len, st.i + kEchoFrames);
        for (int i = st.i; i < end; ++i) {
            // The old value is read before its slot is overwritten, which makes the delay exactly
            // delay frames.
            float d = line[size_t(w)];
            line[size_t(w)] = send[size_t(i)] + d * feedback;
            if (++w == delay) w = 0;
            if (st.pass == 1) {
                loop.l(i) += wet * d;
                // The right channel hears the same echo off frames later, wrapping at the loop's
                // end. A single subtraction is enough as long as off is no longer than the loop.
                int j = i + off;
                loop.r(j < loop.len ? j : j - loop.len) += wet * d;
            }
        }
        return EndSlice(st.pass, st.i, end, loop.len);
    });
}

void RoomSteps(Steps& steps, Loop& loop, const Mono& send, float wet) {
    // Each right-hand length is 23 samples longer than its left partner, so the sides ring
    // differently and the room sounds wide.
    static constexpr int kCombs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
    static constexpr int kAll[2][2] = {{556, 441}, {579, 464}};
    struct Side {
        Mono comb[4], ap[2];
        int ci[4] = {0, 0, 0, 0}, ai[2] = {0, 0};
        float damp[4] = {0, 0, 0, 0};
        int pass = 0, i = -1;
    };
    // Each side is its own part with its own state. Both read send and write one channel, so the
    // left is finished before the right begins.
    for (int side = 0; side < 2; ++side) {
        steps.Then([&loop, &send, wet, side, st = Side()]() mutable {
            if (st.i < 0) {
                for (int c = 0; c < 4; ++c) st.comb[c].assign(size_t(kCombs[side][c]), 0.0f);
                for (int a = 0; a < 2; ++a) st.ap[a].assign(size_t(kAll[side][a]), 0.0f);
                st.i = std::max(0, loop.len - kPrime);
            }
            const int end = std::min(loop.len, st.i + kRoomFrames);
            for (int i = st.i; i < end; ++i) {
                float x = send[size_t(i)] * 0.25f, y = 0.0f;
                for (int c = 0; c < 4; ++c) {
                    float d = st.comb[c][size_t(st.ci[c])];
                    // This low-pass sits in the feedback path, so high tones die away faster than
                    // low ones.
                    st.damp[c] = d * 0.7f + st.damp[c] * 0.3f;
                    st.comb[c][size_t(st.ci[c])] = x + st.damp[c] * 0.8f;
                    if (++st.ci[c] == kCombs[side][c]) st.ci[c] = 0;
                    y += d;
                }
                for (int a = 0; a < 2; ++a) {
                    float d = st.ap[a][size_t(st.ai[a])];
                    st.ap[a][size_t(st.ai[a])] = y + d * 0.5f;
                    if (++st.ai[a] == kAll[side][a]) st.ai[a] = 0;
                    y = d - y * 0.5f;
                }
                if (st.pass == 1) loop.s[size_t(2 * i + side)] += wet * y;
            }
            return EndSlice(st.pass, st.i, end, loop.len);
        });
    }
}

// Goes through the loop twice, first to find the peak and then to scale it; 10 million samples
// take three steps for each. It must be queued after everything that writes to the loop. Unlike
// Finish it adds no fades, which would leave a dip at the seam.
void FinishLoopSteps(ClipMaker& maker, const char* name, Loop& loop, float peak) {
    struct State {
        size_t at = 0;
        bool scaling = false;
        float m = 0.0f, g = 0.0f;
    };
    ClipMaker* self = &maker;
    maker.steps.Then([self, name, &loop, peak, st = State()]() mutable {
        Mono& s = loop.s;
        const size_t end = std::min(s.size(), st.at + kScaleSamples);
        if (!st.scaling) {
            for (size_t i = st.at; i < end; ++i) st.m = std::max(st.m, std::fabs(s[i]));
        } else {
            for (size_t i = st.at; i < end; ++i) s[i] *= st.g;
        }
        st.at = end;
        if (end < s.size()) return false;
        if (!st.scaling) {
            st.scaling = true;
            st.at = 0;
            st.g = st.m > 0.0f ? peak / st.m : 0.0f;
            return false;
        }
        auto clip = std::make_shared<rt::AudioClip>();
        clip->name = name;
        clip->sampleRate = kRate;
        clip->channels = 2;
        // The samples are moved out, so the loop's buffer must not be used after this step.
        clip->samples = std::move(s);
        self->clip = std::move(clip);
        return true;
    });
}

Mono Kick(float level, float tau) {
    const SineTable& t = Table();
    // Three time constants leave the drum at about 5% of its level when the buffer ends.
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
    // Doubled, the tones lie between about 411 and 1600 Hz, well under the 5000 Hz cutoff, so
    // mainly their upper harmonics come through.
    Pulse o[6];
    const float hz[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
    for (int i = 0; i < int(s.size()); ++i) {
        float m = 0.0f;
        for (int k = 0; k < 6; ++k) m += o[k].Tick(hz[k] * 2.0f, 0.5f);
        s[size_t(i)] = hp.High(0.15f * m + rng.Noise()) * std::exp(-float(i) * kDt / 0.45f);
    }
    return s;
}

void PadNote(Mono& out, const float* tones, int count, int frames, float detune) {
    out.assign(size_t(frames), 0.0f);
    // Limiting the fade to half the note keeps the two ends from overlapping. With 0 frames the
    // fade loop is skipped, so nothing is divided by 0.
    const int fade = std::min(Frames(0.15f), frames / 2);
    for (int c = 0; c < count; ++c) {
        float ph = 0.0f, inc = MidiHz(tones[c]) * detune * kDt;
        for (int i = 0; i < frames; ++i) {
            // The triangle goes from 1 at phase 0 to -1 at 0.5 and back.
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

void KeysNote(Mono& out, float midi, float seconds) {
    const SineTable& t = Table();
    float hz = MidiHz(midi);
    out.assign(size_t(Frames(seconds)), 0.0f);
    float pc = 0.0f, pm = 0.0f, index = 1.8f, amp = 0.0f;
    const float indexMul = std::exp(-kDt / 0.25f), ampMul = std::exp(-kDt / 0.5f);
    for (int i = 0; i < int(out.size()); ++i) {
        float m = Sin01(t, pm);
        // A sine at the note's own pitch modulates the phase; 0.159 is about 1 / (2 pi) and turns
        // radians into cycles. As index decays, the tone grows duller.
        out[size_t(i)] = amp * Sin01(t, Wrap(pc + index * m * 0.159f));
        pc += hz * kDt;
        if (pc >= 1.0f) pc -= 1.0f;
        pm += hz * kDt;
        if (pm >= 1.0f) pm -= 1.0f;
        index *= indexMul;
        // amp is updated after the sample is written, so the note starts at exactly 0 and ramps up
        // over 96 samples before decaying.
        amp = i < 96 ? float(i) / 96.0f : amp * ampMul;
    }
}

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
        // The square of a sine is a constant 0.5 plus a tone an octave up; taking away 0.5 leaves
        // the octave without shifting the wave off centre.
        out[size_t(i)] = amp * (y + 0.2f * (y * y - 0.5f));
    }
}

}  // namespace scenes::synth
