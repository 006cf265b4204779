// The mixer and the audio source, rendered offline: gains, voices, pause, loops, groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/runtime.h"

namespace {

using rt::AudioClip;
using rt::AudioClipPtr;
using rt::AudioMixer;
using rt::AudioSource;

// Plays clips of known shape through the mixer and compares the rendered samples with values
// worked out by hand. The fixture's tests start sounds on a scene object's source and pull frames
// from an offline mixer, so positions move by the frames rendered and not by the clock. Successive
// renders carry on from one another, which is why the frame counts within a test add up. The
// limiter test feeds a mixer directly. The device tests pick an SDL driver through the environment
// before they build a mixer, and some of them wait on real time.
constexpr int kRate = AudioMixer::kSampleRate;

// A flat clip makes the output a plain sum of value times gain over the voices, wherever each
// voice stands. Use it to test levels, and Ramp to test positions.
AudioClipPtr Constant(float value, int frames, int rate = kRate) {
    auto c = std::make_shared<AudioClip>();
    c->name = "constant";
    c->sampleRate = rate;
    c->samples.assign(size_t(frames), value);
    return c;
}

// Sample i is i / frames * 0.5: every position has its own value.
AudioClipPtr Ramp(int frames, int rate = kRate) {
    auto c = std::make_shared<AudioClip>();
    c->name = "ramp";
    c->sampleRate = rate;
    // Dividing by frames, not frames - 1, keeps the last sample just under 0.5, so a single ramp
    // stays well below the level where the limiter acts.
    for (int i = 0; i < frames; ++i) c->samples.push_back(0.5f * float(i) / float(frames));
    return c;
}

// Must stay the same expression as in Ramp, since the tests compare to within float rounding. It
// does not wrap, so looping tests pass i % frames themselves.
float RampAt(int i, int frames) {
    return 0.5f * float(i) / float(frames);
}

// The floor is sharp: -80 dB and below must give exactly 0 (tolerance 0), while -79.9 dB still
// gives 10^(-79.9 / 20), about 1.0116e-4. NaN counts as silence, so a bad setting cannot spread
// through the mix.
TEST(AudioGain, DecibelsToGain) {
    struct Case {
        float dB, gain, tolerance;
    } cases[] = {{0.0f, 1.0f, 1e-6f},         {-6.0206f, 0.5f, 1e-4f}, {-80.0f, 0.0f, 0.0f},
                 {-100.0f, 0.0f, 0.0f},       {6.0f, 1.9953f, 1e-3f},  {-20.0f, 0.1f, 1e-6f},
                 {-79.9f, 1.0116e-4f, 1e-6f}, {NAN, 0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(AudioMixer::DecibelsToGain(c.dB), c.gain, c.tolerance) << "dB " << c.dB;
}

// An offline mixer as the runtime's service and one scene object with a source.
class AudioTest : public ::testing::Test {
protected:
    // The mixer is registered before the source exists and starts to play. The runtime member is
    // what holds the objects; the three pointers only refer into it and are valid as long as it
    // lives.
    AudioTest() : runtime(Options()) {
        mixer = &runtime.SetService(std::make_unique<AudioMixer>(AudioMixer::Mode::Offline));
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Test"));
        object = &runtime.scene().CreateObject("Speaker");
        source = &object->AddComponent<AudioSource>();
    }
    // Static because the constructor calls it to initialise runtime, before the rest of the
    // fixture has been set up.
    static rt::RuntimeOptions Options() {
        rt::RuntimeOptions o;
        o.inMemoryStore = true;
        o.synchronousLoads = true;
        return o;
    }
    // Renders and returns the left channel (tests use mono clips: both sides equal).
    std::vector<float> Render(int frames) {
        // The output is interleaved stereo, two floats a frame: frame i has its left sample at 2 *
        // i and its right one at 2 * i + 1.
        std::vector<float> out(size_t(frames) * 2);
        mixer->Render(out.data(), frames);
        std::vector<float> left(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(out[size_t(2 * i)], out[size_t(2 * i + 1)]);
            left[size_t(i)] = out[size_t(2 * i)];
        }
        return left;
    }

    rt::Runtime runtime;
    AudioMixer* mixer = nullptr;
    rt::GameObject* object = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioTest, OneShotsOverlapAndEachEndsOnItsOwn) {
    auto shot = Constant(0.2f, 1000);
    source->PlayOneShot(shot);
    source->PlayOneShot(shot);
    auto both = Render(500);
    EXPECT_NEAR(both[0], 0.4f, 1e-5f);
    EXPECT_NEAR(both[499], 0.4f, 1e-5f);

    // A third one started later does not cut the first two; they end first.
    source->PlayOneShot(shot);
    // The first two shots have 500 of their 1000 frames left, so three voices sum to 0.6 up to
    // frame 499 and the third alone gives 0.2 from frame 500.
    auto later = Render(1000);
    EXPECT_NEAR(later[0], 0.6f, 1e-5f);
    EXPECT_NEAR(later[499], 0.6f, 1e-5f);
    EXPECT_NEAR(later[500], 0.2f, 1e-5f);
    EXPECT_NEAR(later[999], 0.2f, 1e-5f);
    // The third shot has just given its last sample but still counts as playing. It takes a
    // further render to find it finished and free the voice.
    EXPECT_TRUE(source->isPlaying());
    Render(10);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(mixer->ActiveVoices(), 0);
}

TEST_F(AudioTest, OneShotTakesSourceVolumeTimesScale) {
    source->setVolume(0.5f);
    source->PlayOneShot(Constant(0.4f, 4000), 0.5f);
    // 0.4 from the clip, times 0.5 source volume, times 0.5 scale is 0.1. At full source volume
    // the scale remains, which gives the 0.2 expected below.
    EXPECT_NEAR(Render(1)[0], 0.1f, 1e-6f);
    // A volume change reaches a playing one-shot too (smoothly, within 256 frames).
    source->setVolume(1.0f);
    EXPECT_NEAR(Render(300)[299], 0.2f, 1e-6f);
}

TEST_F(AudioTest, VolumeIsClampedAndTakesTheFadeSteps) {
    struct Case {
        float set, expect;
    } cases[] = {{0.3f, 0.3f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        source->setVolume(c.set);
        // Compared exactly: a value in range is stored as given, and one outside lands on the
        // limit itself. NaN goes to 0.
        EXPECT_EQ(source->volume(), c.expect) << c.set;
    }
    // The giant chef's fade: 0.01 steps from 1 down to 0.5 land on 0.5 within 51 steps.
    int steps = 0;
    // The step count is capped so that a volume that stopped falling fails the test instead of
    // hanging it. One step beyond 50 is allowed because 0.01 is not exact in a float and the sum
    // may stop just above 0.5.
    while (source->volume() > 0.5f && steps < 100) {
        source->setVolume(source->volume() - 0.01f);
        ++steps;
    }
    EXPECT_LE(steps, 51);
}

TEST_F(AudioTest, PauseKeepsThePositionAndPlayContinuesFromIt) {
    // Neighbouring samples differ by 0.5 / 48000, about 0.00001, which is more than
    // EXPECT_FLOAT_EQ forgives, so a position wrong by one frame shows.
    const int len = 48000;
    source->clip = Ramp(len);
    source->setLoop(true);
    source->Play();
    auto first = Render(1200);
    EXPECT_FLOAT_EQ(first[1199], RampAt(1199, len));
    EXPECT_NEAR(source->time(), 1200.0 / kRate, 1e-9);

    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    auto paused = Render(4800);
    // Silence is required from the first paused frame, so a pause has no fade-out, and the resumed
    // sound is back at its full level in its first frame.
    for (float x : paused) ASSERT_EQ(x, 0.0f);
    EXPECT_NEAR(source->time(), 1200.0 / kRate, 1e-9);

    // Play depends on the state it finds: after Pause it resumes, while playing it starts over,
    // and after Stop it begins at 0. The next test covers the last two.
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    auto resumed = Render(10);
    EXPECT_FLOAT_EQ(resumed[0], RampAt(1200, len));
    EXPECT_FLOAT_EQ(resumed[9], RampAt(1209, len));
    EXPECT_NEAR(source->time(), 1210.0 / kRate, 1e-9);
}

TEST_F(AudioTest, PlayWhilePlayingRestartsAndStopResets) {
    const int len = 10000;
    source->clip = Ramp(len);
    source->Play();
    Render(3000);
    source->Play();
    EXPECT_FLOAT_EQ(Render(1)[0], RampAt(0, len));

    Render(2000);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0);
    EXPECT_EQ(Render(100)[50], 0.0f);
    source->Play();
    EXPECT_FLOAT_EQ(Render(1)[0], RampAt(0, len));

    // Stop after Pause leaves nothing to resume.
    Render(500);
    source->Pause();
    source->Stop();
    source->Play();
    EXPECT_FLOAT_EQ(Render(1)[0], RampAt(0, len));
}

TEST_F(AudioTest, LoopWrapsAndNonLoopEnds) {
    const int len = 1000;
    source->clip = Ramp(len);
    source->setLoop(true);
    source->Play();
    auto out = Render(2500);
    // 2500 frames are two whole passes and half of a third. The wrap must not drop or repeat a
    // sample: frame 999 is followed by sample 0.
    for (int i = 0; i < 2500; ++i) ASSERT_FLOAT_EQ(out[size_t(i)], RampAt(i % len, len)) << i;
    // The time is the position within the clip, 500 frames, not the 2500 frames played in total.
    EXPECT_NEAR(source->time(), 500.0 / kRate, 1e-9);

    // Turning looping off lets the current pass finish and end.
    source->setLoop(false);
    // The loop stood at frame 500, so 500 samples are left: the last one comes out at index 499
    // and silence follows. After the natural end the time reads 0, not the clip's length.
    out = Render(600);
    EXPECT_FLOAT_EQ(out[499], RampAt(999, len));
    EXPECT_EQ(out[500], 0.0f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0);
}

TEST_F(AudioTest, OtherSampleRatesAreResampled) {
    // 2400 samples at 24000 Hz fill 4800 output frames, so the clip moves on half a sample for
    // each frame.
    source->clip = Ramp(2400, 24000);  // 0.1 s
    source->Play();
    auto out = Render(4);
    // Half speed: every other output frame lies between two samples.
    EXPECT_FLOAT_EQ(out[1], 0.5f * (RampAt(0, 2400) + RampAt(1, 2400)));
    EXPECT_FLOAT_EQ(out[2], RampAt(1, 2400));
    // With the 4 frames above this makes 4799, one short of the end. The two frames after it cross
    // the end, which pins the resampled length to the frame.
    Render(4800 - 4 - 1);
    EXPECT_TRUE(source->isPlaying());
    Render(2);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, GroupsAndExposedParameters) {
    // AddGroup gives back a positive id, the same id when the group already exists, and -1 when
    // the named parent does not.
    int game = mixer->AddGroup("Game");
    int effects = mixer->AddGroup("Effects", "Game");
    ASSERT_GT(game, 0);
    ASSERT_GT(effects, game);
    EXPECT_EQ(mixer->AddGroup("Effects", "Game"), effects);  // already there
    EXPECT_EQ(mixer->AddGroup("Orphan", "NoSuchGroup"), -1);
    ASSERT_TRUE(mixer->ExposeParameter("GameAudioMaster", game));

    source->output = "Effects";
    source->clip = Constant(0.25f, 48000);
    source->setLoop(true);
    source->Play();
    EXPECT_NEAR(Render(1)[0], 0.25f, 1e-6f);

    // Expected values are 0.25 times the gain: 6.0206 dB doubles it to 0.5, -6.0206 dB halves it
    // to 0.125, and 2 dB is a gain of 1.2589, giving 0.3147.
    struct Case {
        float dB, expect;
    } cases[] = {
        {-80.0f, 0.0f}, {6.0206f, 0.5f}, {-6.0206f, 0.125f}, {-100.0f, 0.0f}, {2.0f, 0.3147f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(mixer->SetFloat("GameAudioMaster", c.dB));
        float back = 0.0f;
        ASSERT_TRUE(mixer->GetFloat("GameAudioMaster", &back));
        // The parameter reads back as it was set, even at -100 dB, where the gain is already 0.
        // The floor belongs to the conversion, not to the stored value.
        EXPECT_EQ(back, c.dB);
        // Gain changes glide over at most 256 frames, then hold.
        auto out = Render(600);
        EXPECT_NEAR(out[599], c.expect, 1e-4f) << c.dB;
    }
    // The chain multiplies: the child's own volume on top of its parent's.
    mixer->SetFloat("GameAudioMaster", 0.0f);
    // Halving both the group and the master gives 0.5 * 0.5 = 0.25, with the parent between them
    // at 0 dB. The 0.25 clip then comes out at 0.0625.
    mixer->SetGroupVolume(effects, -6.0206f);
    mixer->SetGroupVolume(AudioMixer::kMasterGroup, -6.0206f);
    EXPECT_NEAR(mixer->GroupGain(effects), 0.25f, 1e-4f);
    EXPECT_NEAR(Render(600)[599], 0.0625f, 1e-4f);

    EXPECT_FALSE(mixer->SetFloat("NoSuchParam", 0.0f));
    float untouched = 42.0f;
    EXPECT_FALSE(mixer->GetFloat("NoSuchParam", &untouched));
    EXPECT_EQ(untouched, 42.0f);
}

TEST_F(AudioTest, SilencedGroupStillAdvances) {
    int music = mixer->AddGroup("Music");
    mixer->ExposeParameter("MusicVolume", music);
    // Set before Play, so the voice starts at zero gain and even its first frames are silent, with
    // no glide down from full level.
    mixer->SetFloat("MusicVolume", -80.0f);
    source->output = "Music";
    source->clip = Ramp(48000);
    source->setLoop(true);
    source->Play();
    auto out = Render(4800);
    for (float x : out) ASSERT_EQ(x, 0.0f);
    // Muted voices must not be skipped in the mix: 4800 frames move the position by 0.1 s, so
    // music is in the right place when its volume comes back.
    EXPECT_NEAR(source->time(), 0.1, 1e-9);
}

TEST_F(AudioTest, UnknownOutputPlaysThroughMaster) {
    source->output = "NoSuchGroup";
    source->clip = Constant(0.3f, 1000);
    testing::internal::CaptureStdout();
    // Played twice to show that the unknown name is reported once and not at each Play. The second
    // call restarts the same voice, so the level below is 0.3 and not 0.6.
    source->Play();
    source->Play();
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("NoSuchGroup"), std::string::npos);
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line only";
    EXPECT_NEAR(Render(1)[0], 0.3f, 1e-6f);
}

TEST_F(AudioTest, DeactivatingStopsAndReactivatingPlaysOnAwake) {
    source->clip = Ramp(10000);
    source->playOnAwake = true;
    source->setLoop(true);
    // The source was added to an active object before its clip and flag were set, so the object is
    // switched off and on to give it an activation that sees both.
    object->SetActive(false);
    object->SetActive(true);  // activation plays
    EXPECT_TRUE(source->isPlaying());
    Render(2000);
    source->PlayOneShot(Constant(0.1f, 5000));
    object->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    // Both the looping clip and the one-shot are gone. On reactivation the clip alone returns; a
    // surviving one-shot would add 0.1 to the first sample.
    EXPECT_EQ(mixer->ActiveVoices(), 0);
    EXPECT_EQ(Render(10)[5], 0.0f);
    object->SetActive(true);
    EXPECT_FLOAT_EQ(Render(1)[0], RampAt(0, 10000));  // from the start again
}

TEST_F(AudioTest, DestroyingTheObjectEndsItsVoices) {
    source->clip = Constant(0.2f, 48000);
    source->setLoop(true);
    source->Play();
    source->PlayOneShot(source->clip);
    EXPECT_EQ(mixer->ActiveVoices(), 2);
    runtime.scene().Destroy(*object);
    // The check comes after a whole frame, so it asks that the voices are gone by the end of that
    // frame, not at the moment of the Destroy call.
    runtime.Frame(1.0 / 60, {});
    EXPECT_EQ(mixer->ActiveVoices(), 0);
    EXPECT_EQ(Render(10)[5], 0.0f);
}

TEST_F(AudioTest, FullVoiceTableTakesOverTheOldestOneShot) {
    // The filler is very quiet so that a full table stays clear of the limiter, which would
    // otherwise hide the sum.
    auto a = Constant(0.005f, 48000), b = Constant(0.25f, 48000);
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) source->PlayOneShot(a);
    EXPECT_EQ(mixer->ActiveVoices(), AudioMixer::kMaxVoices);
    source->PlayOneShot(b);
    EXPECT_EQ(mixer->ActiveVoices(), AudioMixer::kMaxVoices);
    // One filler made room: 63 * 0.005 + 0.25 = 0.565. Had the new shot been refused, the sum
    // would be 0.32. The 63 is kMaxVoices - 1 written out, so it has to change with that constant.
    EXPECT_NEAR(Render(1)[0], 0.005f * 63 + 0.25f, 1e-4f);
}

TEST_F(AudioTest, NothingToPlayIsHarmless) {
    source->Play();  // no clip
    EXPECT_FALSE(source->isPlaying());
    source->clip = std::make_shared<AudioClip>();  // empty
    source->Play();
    source->PlayOneShot(nullptr);
    source->PlayOneShot(source->clip);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(mixer->ActiveVoices(), 0);
    source->Pause();
    // With no voice there is nothing to seek in, so the time stays 0 and the request is not kept
    // for later.
    source->setTime(3.0);
    EXPECT_EQ(source->time(), 0.0);
}

TEST_F(AudioTest, LimiterStacksOfLoudVoicesStayAtTheCeiling) {
    // The raw sum is 5 * 0.9 = 4.5, and the limiter must hold the very first frame at the ceiling,
    // with no overshoot while it reacts.
    for (int i = 0; i < 5; ++i) source->PlayOneShot(Constant(0.9f, 100));
    auto loud = Render(10);
    EXPECT_FLOAT_EQ(loud[0], AudioMixer::kLimiterCeiling);
    source->Stop();
    // The limiter keeps its lowered gain for a while after a loud passage. Without these two
    // silent seconds the exact comparison with 0.7 could still meet a reduced gain.
    Render(2 * kRate);  // the limiter lets go
    source->PlayOneShot(Constant(0.7f, 100));
    EXPECT_EQ(Render(1)[0], 0.7f) << "below the ceiling nothing changes";
}

// A quiet tone, a loud burst of it, silence, and the quiet tone again, through the master
// limiter: never past the ceiling, untouched where quiet, no steps on the way back up.
TEST(MasterLimiter, LoudBurstBetweenQuietPassages) {
    // At 440 Hz these lengths hold whole numbers of cycles (0.2 s is 88, 0.5 s is 220), so the
    // sections join at zero crossings and a jump in the output cannot come from the input.
    constexpr int kQuiet = kRate / 5, kBurst = kRate / 2, kGap = kRate / 5, kTail = 2 * kRate;
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = kRate;
    auto tone = [](int i, float level) {
        return level * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / float(kRate));
    };
    for (int i = 0; i < kQuiet; ++i) clip->samples.push_back(tone(i, 0.4f));
    for (int i = 0; i < kBurst; ++i) clip->samples.push_back(tone(i, 3.0f));
    for (int i = 0; i < kGap; ++i) clip->samples.push_back(0.0f);
    for (int i = 0; i < kTail; ++i) clip->samples.push_back(tone(i, 0.4f));
    AudioMixer mixer(AudioMixer::Mode::Offline);
    mixer.Start(clip, {});
    std::vector<float> out(clip->samples.size() * 2);
    // Rendered in blocks of 512 frames, so the limiter has to carry its state from one call to the
    // next. The last block is shorter: 139200 frames leave 448.
    for (size_t at = 0; at < clip->samples.size(); at += 512) {
        const int n = int(std::min<size_t>(512, clip->samples.size() - at));
        mixer.Render(out.data() + 2 * at, n);
    }
    float burstPeak = 0.0f, worstStep = 0.0f, lastGain = 0.0f;
    int changed = 0;
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        const float in = clip->samples[i], l = out[2 * i];
        ASSERT_EQ(l, out[2 * i + 1]);
        ASSERT_LE(std::fabs(l), AudioMixer::kLimiterCeiling) << "frame " << i;
        const int at = int(i);
        if (at < kQuiet) {
            // Exact equality also rules out a delayed output and a gain that starts to fall before
            // the burst arrives.
            ASSERT_EQ(l, in) << "before the burst, frame " << i;
        } else if (at < kQuiet + kBurst) {
            burstPeak = std::max(burstPeak, std::fabs(l));
        } else if (at >= kQuiet + kBurst + kGap && std::fabs(in) > 0.1f) {
            // The gain is taken as output over input, only where the input is above 0.1: near a
            // zero crossing the division would magnify rounding or divide by zero.
            const float gain = l / in;
            // A lastGain of 0 means nothing has been measured yet, so the first reading is not
            // counted as a step.
            if (lastGain > 0.0f) worstStep = std::max(worstStep, std::fabs(gain - lastGain));
            lastGain = gain;
            // The tail lasts two seconds, and this counts changed samples in its second half only.
            // The first half is left for the gain to recover.
            if (at > kQuiet + kBurst + kGap + kRate) changed += l != in ? 1 : 0;
        }
    }
    // A limiter that simply turned the burst far down would pass the ceiling check, so the peak
    // must also come within 1% of the ceiling.
    EXPECT_GT(burstPeak, 0.99f * AudioMixer::kLimiterCeiling) << "the burst is not crushed";
    EXPECT_LT(worstStep, 0.01f) << "the gain climbs back without steps";
    EXPECT_EQ(changed, 0) << "a second after the burst the quiet tone passes unchanged";
    EXPECT_FLOAT_EQ(lastGain, 1.0f);
}

// No mixer service is set here, so the source has nothing to play through. Its volume is its own
// state and is still stored.
TEST(AudioSourceWithoutMixer, CallsDoNothing) {
    rt::RuntimeOptions o;
    o.inMemoryStore = true;
    rt::Runtime runtime(o);
    auto& src = runtime.scene().CreateObject("Speaker").AddComponent<AudioSource>();
    src.clip = Constant(0.1f, 100);
    src.Play();
    src.PlayOneShot(src.clip);
    src.Pause();
    src.setVolume(0.5f);
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(src.time(), 0.0);
    EXPECT_EQ(src.volume(), 0.5f);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // had_ is kept apart from old_ so that a variable set to an empty string is put back as
        // empty and not removed. The old value is copied before setenv, which may invalidate the
        // pointer from getenv.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(AudioDevice, WithoutADeviceItRunsSilentAndKeepsTime) {
    // Declared before the mixer, so it is destroyed after it and the driver name stays in force
    // for the mixer's whole life.
    ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
    testing::internal::CaptureStdout();
    AudioMixer mixer(AudioMixer::Mode::Device);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mixer.mode(), AudioMixer::Mode::Silent);
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(said.rfind("audio: no sound device (", 0), 0u) << said;
    EXPECT_NE(said.find("running silent"), std::string::npos);
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line only";

    AudioMixer::VoiceParams p;
    p.loop = true;
    auto v = mixer.Start(Constant(0.1f, 48000), p);
    // In silent mode the caller supplies the time. The clip lasts 1 s: 0.25 s moves it, the paused
    // 0.5 s does not, and one more second wraps from 1.25 back to 0.25.
    mixer.Advance(0.25);
    EXPECT_NEAR(mixer.Position(v), 0.25, 1e-9);
    mixer.SetPaused(v, true);
    mixer.Advance(0.5);
    EXPECT_NEAR(mixer.Position(v), 0.25, 1e-9);
    mixer.SetPaused(v, false);
    mixer.Advance(1.0);  // wraps the 1 s loop
    EXPECT_NEAR(mixer.Position(v), 0.25, 1e-9);
    // The frame hook moves it on by the wall clock, a little at a time.
    mixer.EndFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mixer.EndFrame();
    EXPECT_GT(mixer.Position(v), 0.25);
    EXPECT_TRUE(mixer.IsActive(v));
}

// A mixer made to open later leaves its voices waiting until the card opens (once), and a
// missing card is then told in one line as it would be at once.
TEST(AudioDevice, OpenedLaterVoicesWaitForTheCard) {
    struct Case {
        const char* driver;
        AudioMixer::Mode opened;
    } cases[] = {{"dummy", AudioMixer::Mode::Device}, {"no-such-driver", AudioMixer::Mode::Silent}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        ScopedEnv env("SDL_AUDIODRIVER", c.driver);
        testing::internal::CaptureStdout();
        AudioMixer mixer(AudioMixer::Mode::Device, true);
        // Nothing is tried or printed yet, and the mode is still the one asked for. Whether there
        // is a card is learned in OpenDevice.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(mixer.mode(), AudioMixer::Mode::Device);
        AudioMixer::VoiceParams p;
        p.loop = true;
        auto v = mixer.Start(Ramp(48000), p);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        mixer.EndFrame();
        // EndFrame moves voices by the wall clock in silent mode, but before the device is opened
        // it must not, or the start of a sound would be lost.
        EXPECT_EQ(mixer.Position(v), 0.0);

        testing::internal::CaptureStdout();
        mixer.OpenDevice();
        // The second call must change nothing: trying again would print a second line for the
        // missing driver and fail the count below.
        mixer.OpenDevice();
        const std::string said = testing::internal::GetCapturedStdout();
        if (c.opened == AudioMixer::Mode::Device && mixer.mode() != c.opened) continue;  // no dummy
        EXPECT_EQ(mixer.mode(), c.opened);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'),
                  c.opened == AudioMixer::Mode::Silent ? 1 : 0)
            << said;
        // Polls for up to about 2 s, since the callback starts at a moment the test cannot know.
        // EndFrame is called for the silent case, where it is what moves the voice.
        for (int i = 0; i < 200 && mixer.Position(v) == 0.0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            mixer.EndFrame();
        }
        EXPECT_GT(mixer.Position(v), 0.0);
    }
}

TEST(AudioDevice, DummyDriverCallsBackOnItsThread) {
    ScopedEnv env("SDL_AUDIODRIVER", "dummy");
    testing::internal::CaptureStdout();
    AudioMixer mixer(AudioMixer::Mode::Device);
    testing::internal::GetCapturedStdout();
    if (mixer.mode() != AudioMixer::Mode::Device) GTEST_SKIP() << "no dummy audio driver here";
    AudioMixer::VoiceParams p;
    p.loop = true;
    auto v = mixer.Start(Ramp(48000), p);
    // EndFrame is left out of this wait on purpose of the check: progress here has to come from
    // the audio callback.
    for (int i = 0; i < 200 && mixer.Position(v) == 0.0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(mixer.Position(v), 0.0);
    // Frame-thread calls while the callback mixes.
    for (int i = 0; i < 200; ++i) {
        mixer.SetVolume(v, float(i % 10) / 10.0f);
        // A short voice is started and stopped on each pass while the callback may be mixing.
        // Stopping it must leave the looping voice alone, which the last check confirms.
        auto s = mixer.Start(Constant(0.1f, 480), {});
        mixer.Stop(s);
        mixer.EndFrame();
    }
    EXPECT_TRUE(mixer.IsActive(v));
}

}  // namespace
