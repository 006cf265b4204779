// The menu's loop.
#include <cmath>
#include <iterator>
#include <memory>

#include "procedural/sound_synth.h"

namespace scenes::synth {

namespace {

// Soft flute-like melody voice: sine and triangle, slow vibrato.
void FluteNote(Mono& out, float midi, int frames) {
    const SineTable& t = Table();
    float hz = MidiHz(midi);
    int rel = Frames(0.12f);
    out.assign(size_t(frames + rel), 0.0f);
    Sine s;
    // Seeded from the pitch, so a given note gets the same breath noise each time it is made.
    Rng rng(uint32_t(midi * 97.0f));
    Svf bp;
    // Centred an octave above the note, so the breath noise follows the pitch.
    bp.Set(hz * 2.0f, 1.0f);
    float tri = 0.0f;
    for (int i = 0; i < int(out.size()); ++i) {
        float tt = float(i) * kDt;
        float vib = 1.0f + 0.006f * Smooth((tt - 0.2f) / 0.2f) * Sin01(t, Wrap(tt * 5.0f));
        float amp = Smooth(tt / 0.06f);
        if (i >= frames) amp *= 1.0f - float(i - frames) / float(rel);
        tri += hz * vib * kDt;
        // One subtraction is enough, as the phase grows by far less than 1 a frame.
        if (tri >= 1.0f) tri -= 1.0f;
        // The triangle is 1 at phase 0, -1 at 0.5 and back to 1 at the end, so it has no jump
        // where the phase wraps.
        float y = s.Tick(t, hz * vib) + 0.2f * (4.0f * std::fabs(tri - 0.5f) - 1.0f) +
                  0.05f * bp.Band(rng.Noise());
        out[size_t(i)] = amp * y;
    }
}
struct BeatNote {
    float midi;
    float beats;
};

// One chord per bar; the four repeat in the second half of the loop.
constexpr Chord4 kMenuChords[4] = {
    {36, {60, 64, 67, 71}}, {45, {57, 60, 64, 67}}, {41, {53, 57, 60, 64}}, {43, {55, 59, 62, 64}}};
// Indices into a chord's four tones, one per eighth: up, down and up again.
constexpr int kArp[8] = {0, 1, 2, 3, 2, 1, 2, 3};
// The lengths add up to 16 beats, so a melody that starts at bar 4 ends exactly with the loop.
constexpr BeatNote kMenuMelody[] = {{79, 1.5f}, {76, 0.5f}, {74, 1}, {72, 1},  // C
                                    {76, 2},    {69, 1},    {72, 1},           // Am
                                    {77, 1.5f}, {76, 0.5f}, {72, 1}, {69, 1},  // F
                                    {74, 1.5f}, {76, 0.5f}, {74, 2}};          // G

// State shared by the maker's steps. Later lengths derive from earlier ones, so the declaration
// order matters: an eighth is 15000 frames, a bar 120000 and the loop 960000, or 20 seconds.
// `send` feeds the room and `echoSend` the echo.
struct MenuMusic {
    const int beat = kRate * 60 / 96;  // 30000 frames
    const int eighth = beat / 2;
    const int bar = beat * 4;
    Loop loop = Loop::Empty(bar * 8);
    Mono kick, shaker, rim;
    Mono send, echoSend;
    NoteCache pads, bass, keys, flute;
    int at = 4 * bar;  // where the melody's next note starts

    // Must run before Arpeggio, which places these three sounds.
    void Start() {
        kick = Kick(0.7f, 0.09f);
        shaker = Hat(211, 0.02f, 6000.0f);
        rim = Snare(223);
    }
    void Pads(int b);
    void Arpeggio(int b);
    void Melody(int k);
};

// Cached by the chord's place in the cycle, so bars 4 to 7 reuse the sounds of bars 0 to 3.
void MenuMusic::Pads(int b) {
    const int b0 = b * bar;
    const int c = b % 4;
    const Chord4& ch = kMenuChords[c];
    // The pad lasts 0.1 s longer than its bar and overlaps the next one, so no gap opens at the
    // chord change.
    const Mono& padL = pads.Get(
        Key(float(c), 0), [&](Mono& o) { PadNote(o, ch.tones, 4, bar + Frames(0.1f), 1.002f); });
    loop.Place(padL, b0, 0.05f, 0.0f);
    AddWrapped(send, padL, b0, 0.03f);
    // The copy for the other channel, tuned down instead of up; only the first copy feeds the
    // room.
    loop.Place(pads.Get(Key(float(c), 1),
                        [&](Mono& o) { PadNote(o, ch.tones, 4, bar + Frames(0.1f), 0.998f); }),
               b0, 0.0f, 0.05f);
    // Round sub bass: root on 1, fifth on 3.
    for (int h = 0; h < 2; ++h) {
        float m = ch.bass + (h == 1 ? 7.0f : 0.0f);
        // Stops 50 ms short of the half bar, so the next bass note has its own onset.
        loop.Place(bass.Get(Key(m), [&](Mono& o) { SubBassNote(o, m, beat * 2 - Frames(0.05f)); }),
                   b0 + h * 2 * beat, 0.5f, 0.5f);
    }
}

void MenuMusic::Arpeggio(int b) {
    const int b0 = b * bar;
    const Chord4& ch = kMenuChords[b % 4];
    for (int e = 0; e < 8; ++e) {
        int at = b0 + e * eighth;
        // Bar 0 plays 72, 76, 79, 83, 79, 76, 79, 83.
        float note = ch.tones[kArp[e]] + 12.0f;
        // Added before the cache lookup, so the raised note gets its own key: in bar 4 the last 83
        // becomes 85.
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

// Must be called in the order of the table, once per note, because `at` accumulates.
void MenuMusic::Melody(int k) {
    const BeatNote& n = kMenuMelody[k];
    int frames = int(n.beats * float(beat));
    // The key includes the length, since the same pitch occurs with different ones. A one-beat
    // note holds 27000 frames and fades for 5760, so it flows 2760 frames into the next.
    const Mono& m =
        flute.Get(Key(n.midi, frames), [&](Mono& o) { FluteNote(o, n.midi, frames * 9 / 10); });
    loop.Place(m, at, 0.2f, 0.2f);
    // The echo gets the melody at full level, the room only a little of it.
    AddWrapped(echoSend, m, at, 1.0f);
    AddWrapped(send, m, at, 0.15f);
    at += frames;
}

}  // namespace

// Calm menu loop: 8 bars at 96 bpm, pads, electric piano arpeggios, a soft melody.
ClipMakerPtr MenuMusicMaker() {
    auto maker = std::make_unique<ClipMaker>();
    auto music = std::make_shared<MenuMusic>();
    // Keeps the music alive for the steps, which capture it by reference.
    maker->state = music;
    MenuMusic& m = *music;
    ZeroSteps(maker->steps, m.loop.s, size_t(m.loop.len) * 2);
    ZeroSteps(maker->steps, m.send, size_t(m.loop.len));
    maker->steps.Once([&m] { m.Start(); }, 2);
    // Each bar in two steps, its pads and bass, then its arpeggio and drums.
    maker->steps.Each(
        16, 1, [&m](int k) { k % 2 == 0 ? m.Pads(k / 2) : m.Arpeggio(k / 2); }, 3);
    // Cleared before the first melody note is added.
    ZeroSteps(maker->steps, m.echoSend, size_t(m.loop.len));
    maker->steps.Each(
        int(std::size(kMenuMelody)), 2, [&m](int k) { m.Melody(k); }, 2);
    // Runs once the melody is complete; the delay is a dotted eighth, 22500 frames or about 0.47
    // s.
    EchoSteps(maker->steps, m.loop, m.echoSend, m.eighth * 3 / 2, 0.35f, 0.08f, 0.5f);
    // Needs the finished `send`, to which pads, arpeggio and melody have all contributed by now.
    RoomSteps(maker->steps, m.loop, m.send, 0.5f);
    FinishLoopSteps(*maker, "menu_music", m.loop, 0.65f);
    return maker;
}

rt::AudioClipPtr MakeMenuMusic() {
    return MenuMusicMaker()->RunToEnd();
}

}  // namespace scenes::synth
