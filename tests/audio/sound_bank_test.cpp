// The sound bank: clips made a slice at a time and kept in the cache folder are the very clips
// synthesized in one go, as recorded; a damaged or missing copy is made again with one line;
// a scene gets its clips before the others' and a late clip still reaches its source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/runtime_support.h"
#include "platform/audio.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "procedural/sound_cache.h"
#include "procedural/sound_synth.h"
#include "procedural/sounds.h"

namespace {

using scenes::kSoundCount;
using scenes::Sound;
using scenes::SoundBank;
using scenes::SoundSet;
namespace fs = std::filesystem;

// FNV-1a over the bytes of the float samples.
uint64_t Fnv1a(const std::vector<float>& samples) {
    // This is the 64-bit FNV-1a starting value; the loop mixes each byte in before it multiplies,
    // and swapping the two steps would change every recorded checksum.
    uint64_t h = 0xcbf29ce484222325ull;
    for (float x : samples) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        // Bytes are taken lowest first by shifting, so the result does not depend on the machine's
        // byte order: 1.0f is 0x3f800000 and goes in as 00, 00, 80, 3f.
        for (int k = 0; k < 4; ++k) {
            h ^= (bits >> (8 * k)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// One row of the table below: the clip's name, the number of floats it holds and the Fnv1a of
// those floats.
struct Recorded {
    const char* name;
    size_t samples;
    uint64_t fnv;
};

// Every clip as the synthesizer of version 1 makes it, in the order of Sound.
constexpr Recorded kRecorded[kSoundCount] = {
    {"coin_and_item", 24000, 0xb8048d3c9622571d}, {"hit_obstacle", 21600, 0x8ac6275325723a97},
    {"jump", 15360, 0x3d8017978e99eeb7},          {"slide", 21600, 0x87670cf45c3cb1b1},
    {"rockets", 76800, 0xde8306d3d8fb7374},       {"right_left", 9600, 0xf8376c9be48b44c0},
    {"auch", 27840, 0x70fd0eb2588ca6a2},          {"chef_laugh", 60000, 0x59cfc84587efe0d1},
    {"roar_1", 33600, 0xef7b41c6c18551cf},        {"roar_2", 28800, 0x3fa96268d57a3837},
    {"roar_3", 38400, 0x7df700d265e61660},        {"roar_4", 31199, 0x78eefc0fd1562e60},
    {"score", 20160, 0xd80ba1e595b958ae},         {"new_record", 76800, 0xabc31fabfb19e25d},
    {"reward_x2", 67200, 0x9b323bf8d32053dc},     {"purchase", 48000, 0x658636acd382b031},
    {"click", 2400, 0xf85a9ff49e8febb4},          {"game_music", 2880000, 0xe3ff41185e4e0302},
    {"menu_music", 1920000, 0x4ca3fd11c4f50235},  {"results_music", 2304000, 0x657d54c29757f815},
};
static_assert(scenes::synth::kSynthVersion == 1,
              "a new synthesizer version records its clips' checksums here");

// The game's own clip, made a slice at a time by its bank.
rt::AudioClipPtr Sliced(Sound s) {
    // Called for its effect only: the next line reads the clip from the game's bank, and nothing
    // in this helper steps that bank.
    scenes::GetGameSounds();
    return scenes::GameSoundBank().Clip(s);
}

// The comparison is bit for bit, with no tolerance. A failed ASSERT leaves only this helper, not
// the calling test, so a loop over the clips goes on to the next one. The sizes are asserted first
// because memcmp would otherwise read past the end of a shorter clip.
void ExpectSameClip(const rt::AudioClipPtr& got, const rt::AudioClipPtr& want) {
    ASSERT_TRUE(got);
    ASSERT_TRUE(want);
    EXPECT_EQ(got->name, want->name);
    EXPECT_EQ(got->sampleRate, want->sampleRate);
    EXPECT_EQ(got->channels, want->channels);
    ASSERT_EQ(got->samples.size(), want->samples.size());
    EXPECT_EQ(std::memcmp(got->samples.data(), want->samples.data(),
                          want->samples.size() * sizeof(float)),
              0)
        << "not the same samples";
}

// Ties three things together for each sound: the recorded figures, the clip made in one go and the
// clip made in slices. The other tests can then compare with Sliced alone.
TEST(SoundBank, SlicedClipsAreTheOneGoClipsAsRecorded) {
    for (int i = 0; i < kSoundCount; ++i) {
        const Sound s = Sound(i);
        SCOPED_TRACE(kRecorded[i].name);
        EXPECT_STREQ(scenes::SoundName(s), kRecorded[i].name);
        const rt::AudioClipPtr oneGo = scenes::SynthesizeSound(s);
        ASSERT_TRUE(oneGo);
        EXPECT_EQ(oneGo->name, kRecorded[i].name);
        EXPECT_EQ(oneGo->samples.size(), kRecorded[i].samples);
        EXPECT_EQ(Fnv1a(oneGo->samples), kRecorded[i].fnv)
            << "this sound came out different: if that is meant, bump synth::kSynthVersion "
               "(sound_synth.h) so that kept copies are made again, and record the new figures";
        ExpectSameClip(Sliced(s), oneGo);
    }
}

// A cache folder of the test's own, removed at the end.
class CacheFolder : public ::testing::Test {
protected:
    // The process id and the test's name keep tests that run side by side out of each other's
    // folders. Clearing the folder here as well covers a run that was killed before its
    // destructor.
    CacheFolder()
        : base_(::testing::TempDir() + "coopdash_sounds_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        fs::remove_all(base_);
    }
    ~CacheFolder() override { fs::remove_all(base_); }

    std::string File(Sound s) const {
        return scenes::sound_cache::ClipPath(scenes::sound_cache::VersionFolder(base_),
                                             scenes::SoundName(s));
    }
    // A bank on the folder, stepped as a frame would until nothing is left; what it said.
    std::string RunBank(SoundBank& bank) {
        ::testing::internal::CaptureStderr();
        // Step returns true while work is left. The guard turns a bank that never finishes into
        // failed checks by the caller instead of a test that hangs.
        for (int guard = 0; guard < 10000 && bank.Step(SoundSet::Menu); ++guard) {
        }
        return ::testing::internal::GetCapturedStderr();
    }
    // Takes the game's own bank as the reference, so a clip read back from disk is compared with
    // one that did not come from this folder.
    void ExpectEveryClipAsMade(const SoundBank& bank) {
        for (int i = 0; i < kSoundCount; ++i) {
            SCOPED_TRACE(kRecorded[i].name);
            ExpectSameClip(bank.Clip(Sound(i)), Sliced(Sound(i)));
        }
    }
    // Fills the folder (the first launch); the second launch reads every clip back.
    void FillFolder() {
        // This bank is gone when the method returns, so a later bank can get these clips only from
        // the files or by making them.
        SoundBank first(base_);
        const std::string said = RunBank(first);
        ASSERT_TRUE(first.done());
        EXPECT_EQ(first.made(), kSoundCount);
        EXPECT_EQ(said, "") << "a first launch keeps its sounds without a word";
    }

    std::string base_;
};

int Lines(const std::string& s) {
    return int(std::count(s.begin(), s.end(), '\n'));
}

TEST_F(CacheFolder, ASecondLaunchReadsEveryClipBackUnchanged) {
    FillFolder();
    SoundBank second(base_);
    EXPECT_EQ(RunBank(second), "") << "a good cache says nothing";
    // The two counters tell the sources apart: made counts clips synthesized by this bank, loaded
    // those read from the folder.
    EXPECT_EQ(second.made(), 0);
    EXPECT_EQ(second.loaded(), kSoundCount);
    ExpectEveryClipAsMade(second);
    EXPECT_FALSE(fs::exists(base_ + "/sounds-v0"));
    // A file with another extension would be something the writing of a clip left behind.
    for (const auto& entry : fs::directory_iterator(scenes::sound_cache::VersionFolder(base_)))
        EXPECT_EQ(entry.path().extension(), ".clip") << "no part left behind: " << entry.path();
}

// Each way a kept copy goes bad, or is not there yet: the clip is made again, said once
// (nothing for a copy not kept yet), and written anew.
TEST_F(CacheFolder, AnUnusableCopyIsMadeAgainWithOneLine) {
    FillFolder();
    // The row's spoil gets the path of the copy to damage and that of a good copy of a different
    // clip, which only the last row uses. A null said means that the bank must stay silent.
    struct Case {
        const char* what;
        void (*spoil)(const std::string& path, const std::string& other);
        const char* said;
    };
    const Case cases[] = {
        {"missing", [](const std::string& p, const std::string&) { fs::remove(p); }, nullptr},
        {"empty",
         [](const std::string& p, const std::string&) { std::ofstream(p, std::ios::trunc); },
         "shorter than its header"},
        {"cut short",
         [](const std::string& p, const std::string&) { fs::resize_file(p, fs::file_size(p) - 6); },
         "size does not match"},
        {"a flipped bit",
         [](const std::string& p, const std::string&) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekg(-3, std::ios::end);
             const char c = char(f.get() ^ 0x10);
             // Reading the byte moved the position past it, so it is set back before writing. The
             // flip keeps the file's length, which leaves the checksum as the only thing to give
             // it away.
             f.seekp(-3, std::ios::end);
             f.put(c);
         },
         "checksum"},
        {"another program's file",
         [](const std::string& p, const std::string&) {
             // The file is long enough not to be refused as shorter than a header, so its content
             // has to be what gives it away.
             std::ofstream(p, std::ios::trunc) << std::string(4096, 'x');
         },
         "not a sound of the game"},
        {"another version's",
         [](const std::string& p, const std::string&) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // The low byte of the version is at offset 8; writing 7 there, where the
             // synthesizer's version is 1, makes the copy look like another version's.
             f.seekp(8);
             f.put(char(7));
         },
         "made by version 7"},
        {"another clip's",
         [](const std::string& p, const std::string& other) {
             // The copied file is intact in itself, so size and checksum cannot reveal it; only
             // the sound it says it holds is wrong for this path.
             fs::copy_file(other, p, fs::copy_options::overwrite_existing);
         },
         "another sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two copies are spoiled in the same way to show that one line covers both. Jump and Slide
        // serve as the good copies and are left alone, so exactly two clips are made again and the
        // rest, 18 of the table's 20, are loaded.
        c.spoil(File(Sound::Score), File(Sound::Jump));
        c.spoil(File(Sound::Click), File(Sound::Slide));
        SoundBank bank(base_);
        const std::string said = RunBank(bank);
        if (c.said == nullptr) {
            EXPECT_EQ(said, "") << "a copy not kept yet is no fault";
        } else {
            EXPECT_EQ(Lines(said), 1) << "one line for both: " << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        EXPECT_EQ(bank.made(), 2);
        EXPECT_EQ(bank.loaded(), kSoundCount - 2);
        ExpectEveryClipAsMade(bank);
        // A further bank proves that the repaired copies reached the disk. It also shows that the
        // folder is whole again, which the next case counts on.
        SoundBank after(base_);
        EXPECT_EQ(RunBank(after), "");
        EXPECT_EQ(after.loaded(), kSoundCount) << "written anew";
    }
}

TEST_F(CacheFolder, AFolderThatCannotBeMadeGetsOneLineAndTheClipsAnyway) {
    fs::create_directories(base_);
    std::ofstream(base_ + "/plain") << "a file where a folder should be";
    // A folder cannot be made below a regular file, so this fails whatever rights the user running
    // the tests has.
    SoundBank bank(base_ + "/plain/below");
    ::testing::internal::CaptureStderr();
    bank.Need(SoundSet::Menu);
    // The extra steps give the bank the chance to repeat its complaint; the count below still has
    // to be one.
    for (int k = 0; k < 3; ++k) bank.Step(SoundSet::Menu);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said), 1) << said;
    EXPECT_NE(said.find("cannot keep"), std::string::npos) << said;
    ExpectSameClip(bank.Clip(Sound::MenuMusic), Sliced(Sound::MenuMusic));
}

// What a scene waits for is made before anything else, in slices.
TEST(SoundBank, ASetIsMadeWithoutTheOthersFirst) {
    for (SoundSet want : {SoundSet::Run, SoundSet::Results}) {
        SoundBank bank;
        // Menu is preferred on purpose: the set handed to Step has to win over it.
        bank.Prefer(SoundSet::Menu);
        int slices = 0;
        while (!bank.Ready(want) && slices < 1000) {
            bank.Step(want);
            ++slices;
        }
        EXPECT_GT(slices, 4) << "made in slices, not at once";
        // The check goes both ways: each clip of the wanted set is there, and no clip outside it
        // was finished meanwhile.
        for (int i = 0; i < kSoundCount; ++i)
            EXPECT_EQ(bank.Clip(Sound(i)) != nullptr, scenes::InSet(Sound(i), want))
                << kRecorded[i].name;
        EXPECT_FALSE(bank.done());
    }
}

// The results loop made during a run reaches its source: one showing by then starts, one
// still hidden waits for its panel.
TEST(SoundLoader, AClipMadeLateReachesItsSource) {
    rt::Runtime runtime(testsupport::RunOptions());
    // An offline mixer takes the place of a sound device, so the test needs no audio hardware.
    runtime.SetService(std::make_unique<rt::AudioMixer>(rt::AudioMixer::Mode::Offline));
    runtime.scenes.Register("Sounds", [](rt::Scene&, const std::function<void(float)>&) {});
    rt::Scene& scene = runtime.scenes.LoadNow("Sounds");
    SoundBank bank;
    auto& shown = scene.CreateObject("Shown").AddComponent<rt::AudioSource>();
    auto& hidden = scene.CreateObject("Hidden").AddComponent<rt::AudioSource>();
    for (rt::AudioSource* s : {&shown, &hidden}) {
        s->playOnAwake = true;
        s->setLoop(true);
    }
    // Hidden before the clip is handed over, so the clip arrives while the source is inactive and
    // must not start it.
    hidden.gameObject().SetActive(false);
    auto& loader = scene.CreateObject("Loader").AddComponent<scenes::SoundLoader>();
    loader.bank = &bank;
    loader.first = SoundSet::Results;
    // Both sources wait for the same clip, which the bank has not made yet; the frames run below
    // are what brings it to them.
    loader.HandOver(Sound::ResultsMusic, shown);
    loader.HandOver(Sound::ResultsMusic, hidden);
    int frames = 0;
    while (!shown.clip && frames < 1000) {
        EXPECT_FALSE(shown.isPlaying());
        runtime.Frame(1.0 / 60, {});
        ++frames;
    }
    EXPECT_GT(frames, 4) << "a slice a frame";
    ASSERT_TRUE(shown.clip);
    // The source holds the bank's own clip, not a copy: the pointers are compared.
    EXPECT_EQ(shown.clip, bank.Clip(Sound::ResultsMusic));
    EXPECT_TRUE(shown.isPlaying());
    EXPECT_EQ(hidden.clip, shown.clip);
    EXPECT_FALSE(hidden.isPlaying());
    // No frame runs between this call and the check, so showing the object must start the sound by
    // itself.
    hidden.gameObject().SetActive(true);
    EXPECT_TRUE(hidden.isPlaying());
    // The loader was told to begin with the results set, so the menu's music must still be unmade
    // when the results loop arrives.
    EXPECT_EQ(bank.Clip(Sound::MenuMusic), nullptr) << "nothing else yet";
}

}  // namespace
