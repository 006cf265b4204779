// The synthesized game sounds: shape, levels, seamless music loops and a full mix.
#include "procedural/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"

namespace {

using rt::AudioClipPtr;
using rt::AudioMixer;

// One row per clip: a label for failure traces, the clip, and the channel count and length it must
// have. The shape test checks each row against its clip, while other tests read channels to tell
// effects (1) from music (2), so a wrong count here also moves a clip in or out of the effect
// tests.
struct Expect {
    const char* what;
    AudioClipPtr clip;
    int channels;
    double minSeconds, maxSeconds;
};

// A clip is only covered by the table-driven tests if it has a row here; a sound added to
// GameSounds is not picked up by itself. Both length bounds are in seconds and inclusive.
std::vector<Expect> AllClips(const scenes::GameSounds& s) {
    return {{"coinAndItem", s.coinAndItem, 1, 0.15, 0.8},
            {"hitObs", s.hitObs, 1, 0.15, 0.8},
            {"jump", s.jump, 1, 0.15, 0.6},
            {"slide", s.slide, 1, 0.2, 0.8},
            {"rockets", s.rockets, 1, 1.2, 2.0},
            {"rightLeft", s.rightLeft, 1, 0.08, 0.35},
            {"auch", s.auch, 1, 0.3, 1.0},
            {"chefLaugh", s.chefLaugh, 1, 0.6, 2.0},
            {"roar1", s.roar[0], 1, 0.3, 1.2},
            {"roar2", s.roar[1], 1, 0.3, 1.2},
            {"roar3", s.roar[2], 1, 0.3, 1.2},
            {"roar4", s.roar[3], 1, 0.3, 1.2},
            {"score", s.score, 1, 0.2, 0.8},
            {"newRecord", s.newRecord, 1, 0.8, 2.5},
            {"rewardX2", s.rewardX2, 1, 0.6, 2.0},
            {"purchase", s.purchase, 1, 0.3, 1.5},
            {"click", s.click, 1, 0.01, 0.15},
            {"gameMusic", s.gameMusic, 2, 16.0, 32.0},
            {"menuMusic", s.menuMusic, 2, 16.0, 32.0},
            {"resultsMusic", s.resultsMusic, 2, 16.0, 32.0}};
}

// Keeps the largest absolute sample, and gives 0 for an empty vector. A NaN compares false inside
// std::max and is passed over, so this alone cannot show that a clip is well formed.
float Peak(const std::vector<float>& v) {
    float m = 0.0f;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
}

TEST(GameSounds, EveryClipIsThereWithSaneShapeAndLevel) {
    const auto& s = scenes::GetGameSounds();
    for (const Expect& e : AllClips(s)) {
        SCOPED_TRACE(e.what);
        // The fatal form leaves the test on an empty pointer, because the lines below dereference
        // it.
        ASSERT_TRUE(e.clip);
        EXPECT_FALSE(e.clip->name.empty());
        EXPECT_EQ(e.clip->sampleRate, AudioMixer::kSampleRate);
        EXPECT_EQ(e.clip->channels, e.channels);
        EXPECT_GE(e.clip->length(), e.minSeconds);
        EXPECT_LE(e.clip->length(), e.maxSeconds);
        // Needed beside the level checks, since Peak skips NaN samples.
        bool finite = std::all_of(e.clip->samples.begin(), e.clip->samples.end(),
                                  [](float x) { return std::isfinite(x); });
        EXPECT_TRUE(finite);
        float peak = Peak(e.clip->samples);
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 0.85f);  // headroom for the mix
        // Summed in double so that small terms are not lost over a long clip. A stereo clip gets
        // one mean over both channels.
        double mean = 0.0;
        for (float x : e.clip->samples) mean += x;
        EXPECT_LT(std::fabs(mean / double(e.clip->samples.size())), 0.01) << "no offset";
    }
}

TEST(GameSounds, EffectsStartAndEndQuietly) {
    const auto& s = scenes::GetGameSounds();
    for (const Expect& e : AllClips(s)) {
        // Music is left out: its loop has to sound right from the top, which
        // MusicLoopsWithoutASeam checks.
        if (e.channels != 1) continue;
        SCOPED_TRACE(e.what);
        const auto& v = e.clip->samples;
        EXPECT_LT(std::fabs(v.front()), 0.05f);
        // The end has the tighter limit: a voice that stops on a sample away from zero drops to
        // silence in one step, which is heard as a click.
        EXPECT_LT(std::fabs(v.back()), 0.01f);
    }
}

// Cues that swell in (the rocket's ignition, swishes, voices, the fanfare) have no click at
// their start: their first 3 ms stay far below their peak.
TEST(GameSounds, SwellingCuesStartWithoutAClick) {
    const auto& s = scenes::GetGameSounds();
    // The first entry spells out std::pair so that the element type of the list can be deduced;
    // the bare braces after it convert to that type.
    for (const auto& [what, clip] : {std::pair{"rockets", s.rockets},
                                     {"slide", s.slide},
                                     {"rightLeft", s.rightLeft},
                                     {"auch", s.auch},
                                     {"chefLaugh", s.chefLaugh},
                                     {"newRecord", s.newRecord}}) {
        SCOPED_TRACE(what);
        const auto& v = clip->samples;
        // Multiplying before dividing matters in whole numbers, where 3 / 1000 alone is 0. At
        // 48000 samples a second this takes 144 samples; these clips are mono, so a sample is a
        // frame.
        const std::vector<float> head(v.begin(), v.begin() + AudioMixer::kSampleRate * 3 / 1000);
        // The limit follows the clip's own level: with a peak of 0.6 the head must stay below
        // 0.09.
        EXPECT_LT(Peak(head), 0.15f * Peak(v));
    }
}

// Root mean square, a measure of loudness over the whole clip instead of its one loudest sample:
// 0.3 and -0.4 give sqrt(0.25 / 2), about 0.35. The vector must not be empty, as the sum is
// divided by its size.
float Rms(const std::vector<float>& v) {
    double sum = 0.0;
    for (float x : v) sum += double(x) * x;
    return float(std::sqrt(sum / double(v.size())));
}

// The results screen's loop is there, and quieter than the music of a run.
TEST(GameSounds, ResultsLoopIsQuiet) {
    const auto& s = scenes::GetGameSounds();
    // Without this lower bound a silent loop would pass the comparison below.
    EXPECT_GT(Rms(s.resultsMusic->samples), 0.02f);
    EXPECT_LT(Rms(s.resultsMusic->samples), 0.6f * Rms(s.gameMusic->samples));
}

// The jump from the last frame to the first is no bigger than steps inside the loop.
TEST(GameSounds, MusicLoopsWithoutASeam) {
    const auto& s = scenes::GetGameSounds();
    for (const AudioClipPtr& m : {s.gameMusic, s.menuMusic, s.resultsMusic}) {
        SCOPED_TRACE(m->name);
        const auto& v = m->samples;
        // Samples are interleaved: frame i holds 2 * i for the first channel and 2 * i + 1 for the
        // second.
        const size_t frames = v.size() / 2;
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<float> steps;
            for (size_t i = 1; i < frames; ++i)
                steps.push_back(std::fabs(v[2 * i + ch] - v[2 * (i - 1) + ch]));
            // Puts the 99th percentile at its sorted place without sorting the rest: of 1000
            // steps, index 990 has at most 9 larger ones. Measuring against it instead of the
            // maximum keeps one sharp hit in the music from excusing an audible seam. The next
            // line must read the same index.
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
            float p99 = steps[steps.size() * 99 / 100];
            float seam = std::fabs(v[size_t(ch)] - v[2 * (frames - 1) + ch]);
            EXPECT_LE(seam, p99) << "channel " << ch;
        }
        // Something sounds right at the top of the loop (no gap before it comes back).
        float head = 0.0f;
        // Counts samples, not frames: 4800 of them are 2400 stereo frames, or 50 ms at 48000
        // frames a second.
        for (size_t i = 0; i < 4800; ++i) head = std::max(head, std::fabs(v[i]));
        EXPECT_GT(head, 0.05f);
    }
}

TEST(GameSounds, RoarsDiffer) {
    const auto& s = scenes::GetGameSounds();
    // Compares the six distinct pairs by sample content, so two separate clips with equal samples
    // fail.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(s.roar[a]->samples, s.roar[b]->samples) << a << " " << b;
}

// Zero crossings per second over a stretch: a rough pitch.
double CrossingRate(const std::vector<float>& v, double from, double to) {
    // The window should lie inside the clip: the loop stops at the last sample, but the count is
    // still divided by the full stretch.
    size_t a = size_t(from * AudioMixer::kSampleRate), b = size_t(to * AudioMixer::kSampleRate);
    int n = 0;
    // Zero counts as positive, so -0.1, 0, 0.1 is one crossing. A plain tone crosses twice a
    // cycle: 440 Hz gives about 880 a second.
    for (size_t i = a + 1; i < b && i < v.size(); ++i) n += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
    return n / (to - from);
}

TEST(GameSounds, JumpRisesAndAuchFalls) {
    const auto& s = scenes::GetGameSounds();
    EXPECT_GT(CrossingRate(s.jump->samples, 0.15, 0.2),
              1.5 * CrossingRate(s.jump->samples, 0.0, 0.05));
    EXPECT_LT(CrossingRate(s.auch->samples, 0.3, 0.4), CrossingRate(s.auch->samples, 0.03, 0.13));
}

TEST(GameSounds, MadeOnceForAllThreads) {
    // Each thread writes only its own slot and the slots are read after the joins, so no lock is
    // needed.
    const scenes::GameSounds* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &scenes::GetGameSounds(); });
    for (auto& t : threads) t.join();
    for (int i = 1; i < 4; ++i) EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(seen[0]->coinAndItem, scenes::GetGameSounds().coinAndItem);
}

TEST(GameMixer, LayoutAndParameters) {
    AudioMixer mixer(AudioMixer::Mode::Offline);
    scenes::SetUpGameMixer(mixer);
    for (const char* g : {scenes::kGroupMenu, scenes::kGroupMenuMusic, scenes::kGroupMenuEffects,
                          scenes::kGroupGame, scenes::kGroupGameMusic, scenes::kGroupGameEffects})
        EXPECT_GE(mixer.FindGroup(g), 0) << g;
    // The sound switch: off silences every group under the game's master, on restores it.
    ASSERT_TRUE(mixer.SetFloat(scenes::kGameVolumeParam, -80.0f));
    // Exactly zero is asked for: -80 dB as a plain gain would still be 0.0001, so the mixer has to
    // treat this setting as silence.
    EXPECT_EQ(mixer.GroupGain(mixer.FindGroup(scenes::kGroupGameEffects)), 0.0f);
    EXPECT_EQ(mixer.GroupGain(mixer.FindGroup(scenes::kGroupGameMusic)), 0.0f);
    // The menu's groups must not hang under the game's volume.
    EXPECT_GT(mixer.GroupGain(mixer.FindGroup(scenes::kGroupMenuMusic)), 0.0f);
    ASSERT_TRUE(mixer.SetFloat(scenes::kGameVolumeParam, 2.0f));
    ASSERT_TRUE(mixer.SetFloat(scenes::kMenuVolumeParam, -80.0f));
    EXPECT_GT(mixer.GroupGain(mixer.FindGroup(scenes::kGroupGameEffects)), 0.0f);
    EXPECT_EQ(mixer.GroupGain(mixer.FindGroup(scenes::kGroupMenuEffects)), 0.0f);
}

// Renders `seconds` through the mixer and returns the interleaved output.
std::vector<float> RenderAll(AudioMixer& mixer, double seconds) {
    std::vector<float> out(size_t(seconds * AudioMixer::kSampleRate) * 2);
    const int block = 512;
    for (size_t at = 0; at < out.size() / 2; at += block) {
        // The last block may be short: 1000 frames go out as 512 and then 488. Render counts
        // frames, while the buffer offset counts samples, hence the factor of two.
        int n = int(std::min<size_t>(block, out.size() / 2 - at));
        mixer.Render(out.data() + 2 * at, n);
    }
    return out;
}

// Music with one cue at a time, sound on (+2 dB): the limiter hardly ever has to bend it.
TEST(GameMixer, MusicWithAnyCueStaysBelowTheLimiter) {
    const auto& s = scenes::GetGameSounds();
    for (const Expect& e : AllClips(s)) {
        if (e.channels != 1) continue;
        SCOPED_TRACE(e.what);
        // A new mixer for each cue keeps voices of the previous one out of the measurement.
        AudioMixer mixer(AudioMixer::Mode::Offline);
        scenes::SetUpGameMixer(mixer);
        mixer.SetFloat(scenes::kGameVolumeParam, 2.0f);
        AudioMixer::VoiceParams music;
        music.loop = true;
        music.group = mixer.FindGroup(scenes::kGroupGameMusic);
        AudioMixer::VoiceParams cue;
        cue.group = mixer.FindGroup(scenes::kGroupGameEffects);
        mixer.Start(s.gameMusic, music);
        mixer.Start(e.clip, cue);
        std::vector<float> out = RenderAll(mixer, e.clip->length());
        // Allows one sample in a thousand above 0.8: a one-second cue at 48000 frames a second has
        // 96000 samples, of which 96 may be that loud.
        size_t bent =
            std::count_if(out.begin(), out.end(), [](float x) { return std::fabs(x) > 0.8f; });
        EXPECT_LE(bent, out.size() / 1000);
        EXPECT_LT(Peak(out), 0.95f);
    }
}

// Everything at once, twice over: loud, but never past full scale.
TEST(GameMixer, EverythingAtOnceIsLimited) {
    const auto& s = scenes::GetGameSounds();
    AudioMixer mixer(AudioMixer::Mode::Offline);
    scenes::SetUpGameMixer(mixer);
    mixer.SetFloat(scenes::kGameVolumeParam, 2.0f);
    AudioMixer::VoiceParams p;
    p.group = mixer.FindGroup(scenes::kGroupGameEffects);
    // Starts 40 voices, the music included, all through the effects group.
    for (int twice = 0; twice < 2; ++twice)
        for (const Expect& e : AllClips(s)) mixer.Start(e.clip, p);
    std::vector<float> out = RenderAll(mixer, 2.0);
    EXPECT_LE(Peak(out), 1.0f);
    // Shows that the mix really was loud; silence would pass the check above.
    EXPECT_GT(Peak(out), 0.8f);
}

}  // namespace
