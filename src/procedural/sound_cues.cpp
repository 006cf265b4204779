// The game's cues: coins, bumps, jumps, slides, the rocket pack, voices, the results' blips and
// fanfare, the shop's till and the button click.
#include <algorithm>
#include <cmath>

#include "procedural/sound_synth.h"

namespace scenes::synth {

namespace {

// Brass: two detuned saws with a brightness swell, vibrato once it settles.
void Brass(Mono& s, float start, float len, float midi, float level) {
    const SineTable& t = Table();
    Saw a, b;
    Svf lp;
    float hz = MidiHz(midi);
    // The release runs for 80 ms after len, so a note takes up len + 0.08 s of the buffer. The
    // loop also stops at the buffer's end, which cuts a late note short instead of writing past
    // it.
    int i0 = Frames(start), n = Frames(len), rel = Frames(0.08f);
    for (int k = 0; k < n + rel && i0 + k < int(s.size()); ++k) {
        float tt = float(k) * kDt;
        // The cutoff changes once every kControl samples, and k = 0 passes the test, so the filter
        // is set before its first use. It opens from 500 to 3500 Hz in 60 ms, then settles to 2300
        // Hz over the next 300 ms.
        if (k % kControl == 0)
            lp.Set(500.0f + 3000.0f * Smooth(tt / 0.06f) - 1200.0f * Smooth((tt - 0.06f) / 0.3f),
                   0.8f);
        float vib = 1.0f + 0.006f * Smooth((tt - 0.25f) / 0.2f) * Sin01(t, Wrap(tt * 5.5f));
        // At k = n the release factor is still 1, so it joins the held part without a step, then
        // falls in a straight line towards 0 at k = n + rel.
        float amp = Smooth(tt / 0.02f) * (k < n ? 1.0f : 1.0f - float(k - n) / float(rel));
        float y = a.Tick(hz * vib * 1.003f) + b.Tick(hz * vib * 0.997f);
        // Adding rather than assigning lets notes overlap, which the fanfare's chord relies on.
        s[size_t(i0 + k)] += level * amp * lp.Low(y);
    }
}

// A little bell: a tone with an inharmonic upper partial.
void Ping(const SineTable& t, Mono& s, int start, float hz, float level, float tau) {
    Sine a, b;
    Env env(0.001f, tau);
    Env hi(0.001f, tau * 0.4f);
    // The bell lasts six times tau unless the buffer ends first. A start beyond the end makes n
    // negative, and the loop then adds nothing.
    int n = std::min(int(s.size()) - start, Frames(tau * 6.0f));
    for (int k = 0; k < n; ++k)
        s[size_t(start + k)] +=
            level * (a.Tick(t, hz) * env.Tick() + 0.4f * b.Tick(t, hz * 2.76f) * hi.Tick());
}

}  // namespace

// Two quick bell notes, the second ringing on.
rt::AudioClipPtr MakeCoin() {
    const SineTable& t = Table();
    Mono s(size_t(Frames(0.5f)), 0.0f);
    // gate is the time after a note's own start when its cut-off begins. The first note's 0.075 s
    // is also the second's start, so one gives way to the other; the second's 1 s lies beyond the
    // 0.5 s clip, so that note is never cut.
    struct Note {
        float start, hz, tau, gate;
    } notes[] = {{0.0f, 987.77f, 0.06f, 0.075f}, {0.075f, 1318.51f, 0.16f, 1.0f}};
    for (const Note& nt : notes) {
        Sine a, b, c;
        Env env(0.002f, nt.tau);
        float bright = 1.0f;
        // Multiplying by this once a sample follows exp(-t / 0.04) without calling exp in the
        // loop.
        const float brightMul = std::exp(-kDt / 0.04f);
        int start = Frames(nt.start), gate = Frames(nt.gate);
        for (int i = start; i < int(s.size()); ++i) {
            int k = i - start;
            float g = env.Tick();
            // Past the gate the note fades in a straight line over 240 samples, so it is at half
            // by gate + 120. Without the clamp at 0 the gain would turn negative and grow again.
            if (k > gate) g *= std::max(0.0f, 1.0f - float(k - gate) / 240.0f);
            bright *= brightMul;
            float y = a.Tick(t, nt.hz) + 0.35f * bright * b.Tick(t, nt.hz * 2.0f) +
                      0.15f * c.Tick(t, nt.hz * 3.0f);
            s[size_t(i)] += y * g;
        }
    }
    // Finish scales the loudest sample to 0.7, so the levels above matter only relative to one
    // another.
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
        // The pitch drops from 165 Hz towards 45 Hz; after 30 ms it is near 89 Hz.
        float hz = 45.0f + 120.0f * std::exp(-tt / 0.03f);
        float body = thump.Tick(t, hz) * std::exp(-tt / 0.14f) * std::min(1.0f, tt / 0.002f);
        float noise = lp.Low(rng.Noise()) * std::exp(-tt / 0.05f);
        // A new value is drawn at i = 0 and every 11 samples after that. The draw shares rng with
        // the noise above, so moving either one changes the random sequence both receive.
        if (i % 11 == 0) held = rng.Noise();  // sample-and-hold grit
        float crunch = crunchF.Band(held) * std::exp(-tt / 0.08f);
        // tanh holds the sum between -1 and 1, rounding off the loud start where the three layers
        // pile up.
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
        // The exponent runs from 0 to 2 over 0.22 s and then stays there: 190 Hz at the start, 380
        // Hz at 0.11 s, 760 Hz from 0.22 s on. The last factor wobbles this by 3.5% at 28 Hz.
        float hz = 190.0f * std::pow(2.0f, std::min(tt, 0.22f) / 0.11f) *
                   (1.0f + 0.035f * Sin01(t, Wrap(tt * 28.0f)));
        // A 4 ms ramp avoids a click. The decay starts from 1 at 70 ms, so it meets the held part
        // without a jump.
        float amp =
            std::min(1.0f, tt / 0.004f) * (tt < 0.07f ? 1.0f : std::exp(-(tt - 0.07f) / 0.07f));
        float tone = 0.45f * lp.Low(sq.Tick(hz, 0.5f)) + 0.6f * sn.Tick(t, hz);
        float puff = air.Band(rng.Noise()) * std::exp(-tt / 0.06f);
        // The puff stays outside amp because it has its own, faster-starting decay.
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
            // The centre falls from 3600 Hz towards 400 Hz, which gives the downward sweep.
            bp.Set(400.0f + 3200.0f * std::exp(-tt / 0.18f), 1.6f);
            body.Set(500.0f, 0.7f);
        }
        float amp = tt < 0.03f ? tt / 0.03f : std::exp(-(tt - 0.03f) / 0.13f);
        // One draw feeds both filters, so the sweep and the steady low body are shaped from the
        // same noise.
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
            // The two branches meet at 4000 Hz at half a second. From there the cutoff sinks
            // slowly, reaching 3120 Hz at the end of the 1.6 s clip.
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
        // The fade out begins at 1.15 s, where (1.6 - 1.15) / 0.45 = 1, so it takes over at full
        // level and reaches its end together with the clip.
        float swell = Smooth(tt / 0.3f) * (tt < 1.15f ? 1.0f : Smooth((len - tt) / (len - 1.15f)));
        float flame = 0.8f * rush.Low(n) + 1.4f * rumble.Low(n) +
                      0.25f * hum.Tick(t, 55.0f) * (0.6f + 0.4f * Sin01(t, Wrap(tt * 9.0f)));
        // Crackles come at random moments: a rare draw replaces the value, and the line below lets
        // it die away with a 4 ms time constant. The second draw happens only on a hit.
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
        // The centre rises by equal ratios, from 600 Hz through about 1342 Hz halfway to 3000 Hz
        // at the end.
        if (i % kControl == 0) bp.Set(600.0f * std::pow(5.0f, tt / len), 2.0f);
        // The squared half sine is 0 at both ends and 1 in the middle, so the whoosh needs no
        // separate ramps.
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
        // The pitch climbs from 560 to 680 Hz in 50 ms, then shrinks by a factor of 0.45 every 0.4
        // s, which gives about 306 Hz at 0.45 s, when the voice has faded out.
        f.f0 =
            Lerp(560.0f, 680.0f, up) * (tt < 0.05f ? 1.0f : std::pow(0.45f, (tt - 0.05f) / 0.4f));
        f.f0 *= 1.0f + 0.025f * std::sin(2.0f * kPi * 7.0f * tt);
        float v = Smooth((tt - 0.06f) / 0.3f);
        f.f1 = Lerp(880.0f, 380.0f, v);
        f.f2 = Lerp(1350.0f, 800.0f, v);
        f.f3 = Lerp(2900.0f, 2400.0f, v);
        // The fade starts at 0.3 s from full level and is over at 0.45 s, leaving the rest of the
        // 0.58 s buffer to the hiss.
        f.amp = Smooth(tt / 0.015f) * (tt < 0.3f ? 1.0f : Smooth((0.45f - tt) / 0.15f));
        f.breath = 0.04f * f.amp;
        return f;
    });
    // The closing "ch".
    Rng rng(29);
    Svf hiss;
    hiss.Set(3500.0f, 2.0f);
    // The hiss starts 30 ms before the voice is gone, so the two overlap and no gap opens between
    // vowel and ending.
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
        // These values hold in the gaps between bursts: no voice and no breath, but still usable
        // formants, since Vocal sets its filters from them even in silence.
        f.amp = 0.0f;
        f.breath = 0.0f;
        f.f1 = 480.0f;
        f.f2 = 820.0f;
        f.f3 = 2450.0f;
        for (const Burst& b : kBursts) {
            float k = tt - b.start;
            // The bursts do not overlap in time, so at most one of them fills the frame. The last
            // ends at 1.15 s, inside the 1.25 s clip.
            if (k < 0.0f || k > b.len) continue;
            float u = k / b.len;
            f.f0 = b.f0 * (1.08f - 0.15f * u) * (1.0f + 0.02f * std::sin(2.0f * kPi * 6.0f * k));
            // "h": breath first, then the voiced "o".
            f.breath = 0.5f * (1.0f - Smooth(k / 0.04f)) * Smooth(k / 0.01f);
            // The voice enters 20 ms into the burst, while the breath is fading, and closes over
            // the last 70 ms.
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
    // rise and fall multiply f0. The first shape goes from 95 Hz to 123.5 Hz a quarter of the way
    // in, then down to 66.5 Hz at its end.
    struct Shape {
        float len, f0, rise, fall, f1, f2;
        uint32_t seed;
    };
    static constexpr Shape kShapes[4] = {{0.7f, 95.0f, 1.3f, 0.7f, 720.0f, 1150.0f, 41},
                                         {0.6f, 125.0f, 1.2f, 0.75f, 800.0f, 1250.0f, 43},
                                         {0.8f, 78.0f, 1.35f, 0.65f, 650.0f, 1050.0f, 47},
                                         {0.65f, 150.0f, 1.15f, 0.7f, 850.0f, 1350.0f, 53}};
    // which also picks the clip's name below, so it must be from 0 to 3.
    const Shape sh = kShapes[which];
    Mono s = Vocal(sh.len, sh.seed, [sh](float tt) {
        VocalFrame f;
        float u = tt / sh.len;
        f.f0 = sh.f0 * (u < 0.25f ? Lerp(1.0f, sh.rise, u / 0.25f)
                                  : Lerp(sh.rise, sh.fall, (u - 0.25f) / 0.75f));
        f.growl = 0.8f;
        // The fade out takes the last 35% of the roar, whatever its length: 0.245 s of the 0.7 s
        // one.
        f.amp = Smooth(tt / 0.04f) * Smooth((sh.len - tt) / (0.35f * sh.len));
        f.breath = 0.35f * f.amp;
        f.f1 = Lerp(sh.f1, sh.f1 * 0.75f, u);
        f.f2 = Lerp(sh.f2, sh.f2 * 0.8f, u);
        f.f3 = 2500.0f;
        return f;
    });
    // Driving tanh this hard flattens the peaks: 0.5 becomes about 0.91. It has to come before
    // Finish, which then sets the final peak.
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
        // The last blip decays more slowly so that the run comes to rest on its top note.
        Env env(0.002f, k == 3 ? 0.09f : 0.035f);
        int start = Frames(0.06f * float(k));
        float hz = MidiHz(notes[k]);
        for (int i = start; i < int(s.size()); ++i)
            s[size_t(i)] += lp.Low(p.Tick(hz, 0.5f)) * env.Tick();
    }
    return Finish("score", std::move(s), 0.5f);
}

// Ta-ta-ta-taaa over a held major chord, with a splash on the big note.
rt::AudioClipPtr MakeNewRecord() {
    Mono s(size_t(Frames(1.6f)), 0.0f);
    Brass(s, 0.0f, 0.1f, 67, 1.0f);
    Brass(s, 0.13f, 0.1f, 72, 1.0f);
    Brass(s, 0.26f, 0.1f, 76, 1.0f);
    // The long note and the chord below share their start and length. With the release they end at
    // 1.52 s, just inside the 1.6 s buffer.
    Brass(s, 0.39f, 1.05f, 79, 1.0f);
    const float chord[] = {60, 64, 67, 72};
    for (float m : chord) Brass(s, 0.39f, 1.05f, m, 0.45f);
    Rng rng(59);
    Svf hp;
    hp.Set(6000.0f, 0.7f);
    // The envelope first ticks inside the loop, so its attack falls on the big note and not at the
    // start of the clip.
    Env env(0.002f, 0.25f);
    for (int i = Frames(0.39f); i < int(s.size()); ++i)
        s[size_t(i)] += 0.12f * hp.High(rng.Noise()) * env.Tick();
    return Finish("new_record", std::move(s), 0.75f);
}

// A shower of coin pings thinning out.
rt::AudioClipPtr MakeRewardX2() {
    const SineTable& t = Table();
    Mono s(size_t(Frames(1.4f)), 0.0f);
    Rng rng(61);
    const float scale[] = {84, 86, 88, 91, 93, 96, 98, 100};
    float when = 0.0f;
    while (when < 0.95f) {
        // The 8 must match the number of entries in scale.
        float hz = MidiHz(scale[rng.U() % 8]);
        Ping(t, s, Frames(when), hz, 0.5f + 0.5f * rng.Uni(), 0.09f + 0.06f * rng.Uni());
        // The gap grows with time, from 20 to 50 ms at the start to 74 to 104 ms around 0.9 s. It
        // is at least 20 ms, so the loop is sure to end.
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
        // The second click strikes 40 ms after the first, giving the drawer its double knock.
        float c2 = tt > 0.04f ? std::exp(-(tt - 0.04f) / 0.01f) : 0.0f;
        s[size_t(i)] +=
            0.9f * click.Band(n) * (c1 + c2) +
            (0.6f * clunk.Tick(t, 150.0f) + 0.5f * clunkF.Band(n)) * std::exp(-tt / 0.035f);
    }
    // The ratios are not whole numbers, which makes the tone metallic, and the higher partials die
    // sooner, as in a struck bell.
    struct Partial {
        float ratio, level, tau;
    } bell[] = {
        {1.0f, 1.0f, 0.45f}, {2.32f, 0.6f, 0.3f}, {3.1f, 0.4f, 0.2f}, {4.53f, 0.25f, 0.12f}};
    struct Strike {
        float delay, base, level;
    } strikes[] = {{0.09f, 2100.0f, 1.0f}, {0.11f, 2790.0f, 0.5f}};
    // Every partial of a strike gets a fresh oscillator and envelope, so the second strike adds to
    // the first, still ringing, without restarting it.
    for (auto [delay, base, level] : strikes) {
        for (const Partial& p : bell) {
            Sine o;
            Env env(0.001f, p.tau);
            for (int i = Frames(delay); i < int(s.size()); ++i)
                s[size_t(i)] += level * p.level * o.Tick(t, base * p.ratio) * env.Tick();
        }
    }
    // The coins start 50 ms apart from 0.2 s on, with up to 20 ms of random delay to keep them
    // from sounding mechanical.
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
        // The pitch falls from 1800 Hz towards 900 Hz within a few milliseconds, which is heard as
        // a pop more than as a note.
        float hz = 900.0f + 900.0f * std::exp(-tt / 0.006f);
        s[size_t(i)] = o.Tick(t, hz) * std::exp(-tt / 0.009f) * std::min(1.0f, tt / 0.0005f) +
                       0.4f * hp.High(rng.Noise()) * std::exp(-tt / 0.0015f);
    }
    return Finish("click", std::move(s), 0.5f);
}

}  // namespace scenes::synth
