// The results screen's loop.
#include "procedural/sound_synth.h"

namespace scenes::synth {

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

}  // namespace scenes::synth
