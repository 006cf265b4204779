// The results screen's loop.
#include <memory>

#include "procedural/sound_synth.h"

namespace scenes::synth {

namespace {

constexpr Chord4 kResultsChords[4] = {
    {41, {57, 60, 64, 65}}, {43, {55, 59, 62, 67}}, {45, {57, 60, 64, 69}}, {40, {55, 59, 64, 67}}};
constexpr int kBells[4] = {2, 0, 3, 1};  // chord tones, one per beat

struct ResultsMusic {
    const int beat = kRate * 60 / 80;  // 36000 frames
    const int bar = beat * 4;
    Loop loop = Loop::Empty(bar * 8);
    Mono send;
    NoteCache pads, bass, keys;

    void Pads(int b);
    void Bells(int b);
};

void ResultsMusic::Pads(int b) {
    const int b0 = b * bar;
    const int c = b % 4;
    const Chord4& ch = kResultsChords[c];
    for (int side = 0; side < 2; ++side) {
        const Mono& pad = pads.Get(Key(float(c), side), [&](Mono& o) {
            PadNote(o, ch.tones, 4, bar + Frames(0.3f), side == 0 ? 1.003f : 0.997f);
        });
        loop.Place(pad, b0, side == 0 ? 0.035f : 0.0f, side == 0 ? 0.0f : 0.035f);
        AddWrapped(send, pad, b0, 0.03f);
    }
    loop.Place(
        bass.Get(Key(ch.bass), [&](Mono& o) { SubBassNote(o, ch.bass, bar - Frames(0.1f)); }), b0,
        0.12f, 0.12f);
}

void ResultsMusic::Bells(int b) {
    const int b0 = b * bar;
    const Chord4& ch = kResultsChords[b % 4];
    for (int k = 0; k < 4; ++k) {
        // The second half of the loop answers an octave up, every other beat.
        if (b >= 4 && k % 2 == 1) continue;
        const float note = ch.tones[kBells[k]] + (b >= 4 ? 24.0f : 12.0f);
        const Mono& m = keys.Get(Key(note), [&](Mono& o) { KeysNote(o, note, 1.6f); });
        PlacePan(loop, m, b0 + k * beat, 0.1f, k % 2 ? 0.35f : -0.35f);
        AddWrapped(send, m, b0 + k * beat, 0.2f);
    }
}

}  // namespace

// The results screen's quiet loop: 8 bars at 80 bpm, a soft pad, slow bell-like electric
// piano notes and a round bass, nothing percussive, so a player reading the panel is not
// left in silence nor pushed along.
ClipMakerPtr ResultsMusicMaker() {
    auto maker = std::make_unique<ClipMaker>();
    auto music = std::make_shared<ResultsMusic>();
    maker->state = music;
    ResultsMusic& r = *music;
    ZeroSteps(maker->steps, r.loop.s, size_t(r.loop.len) * 2);
    ZeroSteps(maker->steps, r.send, size_t(r.loop.len));
    // Each bar in two steps, its pads and bass, then its bells.
    maker->steps.Each(
        16, 1, [&r](int k) { k % 2 == 0 ? r.Pads(k / 2) : r.Bells(k / 2); }, 3);
    EchoSteps(maker->steps, r.loop, r.send, r.beat * 3 / 4, 0.35f, 0.06f, 0.5f);
    RoomSteps(maker->steps, r.loop, r.send, 0.6f);
    FinishLoopSteps(*maker, "results_music", r.loop, 0.32f);
    return maker;
}

rt::AudioClipPtr MakeResultsMusic() {
    return ResultsMusicMaker()->RunToEnd();
}

}  // namespace scenes::synth
