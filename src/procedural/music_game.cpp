// The running track.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "procedural/sound_synth.h"

namespace scenes::synth {

namespace {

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

// Pitches are MIDI numbers. Bar uses `bass` as the cache key for the whole chord, so two different
// chords must not share a bass note.
struct Chord {
    float bass;
    float tones[3];
};

// The upper tones are inverted to stay between 55 and 67, so that the chords change by small steps
// instead of jumping.
constexpr Chord kC{36, {60, 64, 67}}, kG{43, {59, 62, 67}}, kAm{45, {57, 60, 64}},
    kF{41, {57, 60, 65}}, kEm{40, {55, 59, 64}};
// One chord per bar, indexed by Bar; it must stay in step with the 16 bars of melody.
constexpr Chord kGameChords[16] = {kC, kG, kAm, kF,  kC, kG, kAm, kF,
                                   kF, kG, kEm, kAm, kF, kG, kC,  kC};

// Plucky bass: saw and pulse through a closing low-pass.
void BassNote(Mono& out, float midi, int frames) {
    Saw saw;
    Pulse sq;
    Svf lp;
    float hz = MidiHz(midi);
    // The extra 10 ms hold the release after the note's nominal end.
    out.assign(size_t(frames + Frames(0.01f)), 0.0f);
    for (int i = 0; i < int(out.size()); ++i) {
        float tt = float(i) * kDt;
        // The cutoff falls from 1900 Hz towards 300 Hz, and is recomputed only every kControl
        // frames.
        if (i % kControl == 0) lp.Set(300.0f + 1600.0f * std::exp(-tt / 0.05f), 1.1f);
        // A 3 ms ramp avoids a click at the start; the level then settles from 1 towards 0.6.
        float amp = std::min(1.0f, tt / 0.003f) * (0.6f + 0.4f * std::exp(-tt / 0.06f));
        // A straight fade to zero, so that the note does not end in a click.
        if (i >= frames) amp *= 1.0f - float(i - frames) / float(Frames(0.01f));
        out[size_t(i)] = amp * lp.Low(0.6f * saw.Tick(hz) + 0.4f * sq.Tick(hz, 0.5f));
    }
}

// Short off-beat chord stab: detuned saws, quickly decaying brightness.
void StabNote(Mono& out, const float* tones, int count) {
    int n = Frames(0.16f);
    // Must start from silence, because the tones are added on top of each other.
    out.assign(size_t(n), 0.0f);
    for (int c = 0; c < count; ++c) {
        // Fresh oscillators and filter for each tone, so no tone inherits the state of the one
        // before.
        Saw a, b;
        Svf lp;
        float hz = MidiHz(tones[c]);
        for (int i = 0; i < n; ++i) {
            float tt = float(i) * kDt;
            if (i % kControl == 0) lp.Set(900.0f + 2600.0f * std::exp(-tt / 0.04f), 0.9f);
            float amp = std::min(1.0f, tt / 0.002f) * std::exp(-tt / 0.05f);
            // The two saws sit 0.4 percent above and below the pitch and beat slowly against each
            // other: 440 Hz becomes about 441.8 and 438.2.
            out[size_t(i)] += amp * lp.Low(a.Tick(hz * 1.004f) + b.Tick(hz * 0.996f));
        }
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
    // The release lengthens the buffer beyond `frames`, so a note can ring a little into the next
    // one.
    int rel = Frames(0.04f);
    out.assign(size_t(frames + rel), 0.0f);
    for (int i = 0; i < int(out.size()); ++i) {
        float tt = float(i) * kDt;
        // Six cycles a second, at most 0.5 percent up or down; the delay of 0.12 s leaves short
        // notes nearly straight.
        float vib = 1.0f + 0.005f * Smooth((tt - 0.12f) / 0.1f) * Sin01(t, Wrap(tt * 6.0f));
        float amp = std::min(1.0f, tt / 0.005f) * (0.75f + 0.25f * std::exp(-tt / 0.08f));
        if (i >= frames) amp *= 1.0f - float(i - frames) / float(rel);
        out[size_t(i)] =
            amp * (lp.Low(p.Tick(hz * vib, 0.3f)) + 0.25f * s.Tick(t, 2.0f * hz * vib));
    }
}

// State shared by the maker's steps, which mix into `loop` one after another. The lengths are
// computed from each other in declaration order, so that order matters: 22500 frames a beat, 11250
// an eighth, 90000 a bar, and 1440000 for the loop, which is 30 seconds.
struct GameMusic {
    const int beat = kRate * 60 / 128;  // 22500 frames
    const int eighth = beat / 2;
    const int bar = beat * 4;
    Loop loop = Loop::Empty(bar * 16);
    Mono kick, snare, hat, open, crash;
    NoteCache bass, stabs, pads, lead;
    // The melody alone, mono, as input for the echo.
    Mono send;
    int at = 0;  // where the melody's next note starts

    // Must run before Bar and Crashes, which place these sounds.
    void Drums() {
        kick = Kick(1.0f, 0.12f);
        snare = Snare(101);
        hat = Hat(103, 0.012f, 8000.0f);
        open = Hat(107, 0.09f, 7000.0f);
        crash = Crash(109);
    }
    void Bar(int b);
    // One crash at the start of each half of the loop.
    void Crashes() {
        PlacePan(loop, crash, 0, 0.12f, -0.2f);
        PlacePan(loop, crash, 8 * bar, 0.1f, 0.2f);
    }
    void Melody(int k);
};

// Mixes everything but crashes and melody for one bar, 0 to 15. Pitched sounds come from the
// caches, so a repeated chord reuses its notes; whatever changes a sound must therefore be part of
// its key.
void GameMusic::Bar(int b) {
    const int b0 = b * bar;
    const Chord& ch = kGameChords[b];
    for (int e = 0; e < 8; ++e) {
        int at = b0 + e * eighth;
        if (e % 2 == 0) loop.Place(kick, at, 0.9f, 0.9f);
        // Eighths 2 and 6 are the second and fourth beats.
        if (e == 2 || e == 6) PlacePan(loop, snare, at, 0.45f, 0.05f);
        PlacePan(loop, hat, at, e % 2 ? 0.22f : 0.12f, 0.3f);
        if (e == 7 && b % 2 == 1) PlacePan(loop, open, at, 0.15f, 0.3f);
        // Octave-bouncing bass, the last eighth on the fifth.
        float m = ch.bass + (e % 2 ? (e == 7 ? 7.0f : 12.0f) : 0.0f);
        // For a bass of 36 the bar plays 36, 48, 36, 48, 36, 48, 36, 43. Each note holds 9000 of
        // its 11250 frames, and even with the release a short gap remains before the next.
        loop.Place(bass.Get(Key(m), [&](Mono& o) { BassNote(o, m, eighth * 8 / 10); }), at, 0.42f,
                   0.42f);
        if (e % 2 == 1)
            PlacePan(loop, stabs.Get(Key(ch.bass), [&](Mono& o) { StabNote(o, ch.tones, 3); }), at,
                     0.1f, e % 4 == 1 ? -0.35f : 0.35f);
    }
    // Two copies of the pad, tuned 0.3 percent up and down, go to one channel each for width. The
    // second part of the key keeps them apart in the cache.
    loop.Place(pads.Get(Key(ch.bass, 0), [&](Mono& o) { PadNote(o, ch.tones, 3, bar, 1.003f); }),
               b0, 0.035f, 0.0f);
    loop.Place(pads.Get(Key(ch.bass, 1), [&](Mono& o) { PadNote(o, ch.tones, 3, bar, 0.997f); }),
               b0, 0.0f, 0.035f);
    // Four sixteenths from the last beat on, 67500 frames into the bar, with gains rising from
    // 0.25 to 0.4.
    if (b == 15)  // a snare roll into the top
        for (int k = 12; k < 16; ++k)
            PlacePan(loop, snare, b0 + k * eighth / 2, 0.25f + 0.05f * float(k - 12), 0.05f);
}

// Notes must be played in order, once each, because `at` carries the position from call to call.
// The lengths add up to 128 eighths, exactly the 16 bars.
void GameMusic::Melody(int k) {
    const Note& n = kGameMelody[k];
    int frames = n.eighths * eighth;
    // A rest places nothing but still moves `at` on.
    if (n.midi > 0) {
        const Mono& m =
            lead.Get(Key(n.midi, frames), [&](Mono& o) { LeadNote(o, n.midi, frames * 85 / 100); });
        // A quarter note holds 19125 frames and fades for 1920, ending before the next at 22500;
        // an eighth runs 232 frames into its successor.
        loop.Place(m, at, 0.24f, 0.24f);
        AddWrapped(send, m, at, 1.0f);
    }
    at += frames;
}

}  // namespace

// Cheerful running track: 16 bars at 128 bpm, drums, bass, stabs, pad and lead.
ClipMakerPtr GameMusicMaker() {
    auto maker = std::make_unique<ClipMaker>();
    auto music = std::make_shared<GameMusic>();
    // The steps hold only a plain reference to the music; this shared pointer keeps it alive as
    // long as the maker.
    maker->state = music;
    GameMusic& g = *music;
    // The loop has two channels, hence twice its length; `send` below is mono. Both are cleared
    // before anything is added to them.
    ZeroSteps(maker->steps, g.loop.s, size_t(g.loop.len) * 2);
    maker->steps.Once([&g] { g.Drums(); }, 3);
    maker->steps.Each(
        16, 1, [&g](int b) { g.Bar(b); }, 2);
    maker->steps.Once([&g] { g.Crashes(); });
    ZeroSteps(maker->steps, g.send, size_t(g.loop.len));
    maker->steps.Each(
        int(std::size(kGameMelody)), 8, [&g](int k) { g.Melody(k); }, 2);
    // Must follow the whole melody, since it reads `send`. The delay is a dotted eighth, 16875
    // frames or about 0.35 s, so the repeats fall between the beats.
    EchoSteps(maker->steps, g.loop, g.send, g.eighth * 3 / 2, 0.3f, 0.07f, 0.5f);
    FinishLoopSteps(*maker, "game_music", g.loop, 0.7f);
    return maker;
}

// Runs all steps at once, for callers that need the finished clip immediately.
rt::AudioClipPtr MakeGameMusic() {
    return GameMusicMaker()->RunToEnd();
}

}  // namespace scenes::synth
