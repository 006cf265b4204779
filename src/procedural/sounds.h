#pragma once
// The game's sounds, made from oscillators and filters (or read back from the cache folder)
// a bounded step at a time, what each scene wants of them, and the layout of its mixer.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace scenes {

struct GameSounds {
    rt::AudioClipPtr coinAndItem;   // bright two-note chime
    rt::AudioClipPtr hitObs;        // thud and crunch
    rt::AudioClipPtr jump;          // rising boing
    rt::AudioClipPtr slide;         // falling swish
    rt::AudioClipPtr rockets;       // ignition and rushing flame, about 1.6 s
    rt::AudioClipPtr rightLeft;     // short whoosh
    rt::AudioClipPtr auch;          // the runner's cry
    rt::AudioClipPtr chefLaugh;     // ho-ho-ho
    rt::AudioClipPtr roar[4];       // short chef roars, each its own pitch
    rt::AudioClipPtr score;         // blip arpeggio
    rt::AudioClipPtr newRecord;     // fanfare
    rt::AudioClipPtr rewardX2;      // shower of coins
    rt::AudioClipPtr purchase;      // cash register
    rt::AudioClipPtr click;         // button
    rt::AudioClipPtr gameMusic;     // stereo loop, 128 bpm, 30 s
    rt::AudioClipPtr menuMusic;     // stereo loop, 96 bpm, 20 s
    rt::AudioClipPtr resultsMusic;  // quiet stereo loop for the results screen, 80 bpm, 24 s
};

// Every clip of the game, in the order GameSounds lists them.
enum class Sound : uint8_t {
    CoinAndItem,
    HitObs,
    Jump,
    Slide,
    Rockets,
    RightLeft,
    Auch,
    ChefLaugh,
    Roar1,
    Roar2,
    Roar3,
    Roar4,
    Score,
    NewRecord,
    RewardX2,
    Purchase,
    Click,
    GameMusic,
    MenuMusic,
    ResultsMusic,
};
inline constexpr int kSoundCount = int(Sound::ResultsMusic) + 1;

// Who wants which clips: the menu (its music, the shop's till, the click), a run (its cues and
// music) and the results panel at a run's end (its loop).
enum class SoundSet : uint8_t { Menu, Run, Results, Everything };
bool InSet(Sound sound, SoundSet set);

// Makes the game's clips, each once, a bounded step at a time: each read from the cache
// folder when a good copy is there, else synthesized and then written there. Any thread; one
// step runs at a time.
class SoundBank {
public:
    // `cacheFolder`: where clips are kept between launches (a versioned folder inside it);
    // "" keeps none.
    explicit SoundBank(std::string cacheFolder = {});
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Sets the cache folder and what runs after each clip is written there (the browser
    // copies the folder to its storage); applies to clips not begun yet.
    void SetCache(std::string folder, std::function<void()> afterWrite = {});
    // The clip once it is made, else null.
    rt::AudioClipPtr Clip(Sound sound) const;
    bool Ready(SoundSet set) const;
    // Every clip made so far (null where one is not).
    GameSounds Made() const;
    // Every clip of the set, made now on the calling thread where still missing.
    void Need(SoundSet set);
    // What the running scene wants next: worked on ahead of the rest.
    void Prefer(SoundSet set);
    // A slice of the work of a few milliseconds: the clips of `first` still missing (and
    // then no more), else writing made clips, else the clips of the preferred set, the menu,
    // a run and the results, in that order. False when nothing was left to do.
    bool Step(SoundSet first = SoundSet::Everything);
    // Every clip made and every write finished.
    bool done() const { return done_.load(); }
    // Clips synthesized, and clips read from the cache, so far.
    int made() const { return made_.load(); }
    int loaded() const { return loaded_.load(); }

    // A thread that runs Step until done is there (the asset warm-up): scenes leave the work
    // to it instead of taking frame time.
    void WorkerJoins() { ++workers_; }
    void WorkerLeaves() { --workers_; }
    bool hasWorker() const { return workers_.load() > 0; }

private:
    struct Slot;
    // The first clip of the set still missing, or -1.
    int Pick(SoundSet set) const;
    // Makes the cache folder, or says in one line why sounds are not kept.
    void CheckFolder();
    void Advance(int index);
    // Opens the clip's kept copy, or starts making it.
    void Begin(Slot& slot, int index);
    void StartMaking(Slot& slot, int index);
    int NextWeight(const Slot& slot) const;
    bool Writing() const;
    void Publish(Slot& slot, rt::AudioClipPtr clip, bool fromCache);
    // One step of the first write under way; false with none.
    bool WriteNext();
    void StopWriting(const std::string& why);

    mutable std::mutex work_;  // one step at a time
    std::unique_ptr<Slot[]> slots_;
    std::string folder_;  // the versioned folder; "" keeps none
    std::function<void()> afterWrite_;
    bool checked_ = false;
    bool writable_ = false;
    bool toldDamaged_ = false;
    std::atomic<SoundSet> preferred_{SoundSet::Everything};
    std::atomic<bool> done_{false};
    std::atomic<int> made_{0}, loaded_{0}, workers_{0};
};

// The game's bank; the app sets its cache folder before the first scene.
SoundBank& GameSoundBank();

// Every clip, made on first use from any thread (the game's bank); later calls return the
// same clips.
const GameSounds& GetGameSounds();
// A fresh set every call, each clip synthesized in one go (tools, benchmarks, tests).
GameSounds SynthesizeGameSounds();
// One clip synthesized in one go.
rt::AudioClipPtr SynthesizeSound(Sound sound);
// The clip's name (its cache file's).
const char* SoundName(Sound sound);

// Makes the game's clips a slice a frame while its scene runs, where no worker thread does
// (synchronous loads, the browser): those of `first` before the rest. Hands a clip made late
// to the source waiting for it.
class SoundLoader : public rt::Component {
public:
    SoundSet first = SoundSet::Everything;
    // Decides `first` at the scene's start, when set (the loading scene asks the store).
    std::function<SoundSet(rt::Runtime&)> chooseFirst;
    // The bank it works on: the game's when null (tests give their own).
    SoundBank* bank = nullptr;

    // Gives `source` the clip now, or once it is made: then a source that should be sounding
    // by then (played on awake, active, neither playing nor paused) starts.
    void HandOver(Sound sound, rt::AudioSource& source);

    void Start() override;
    void Update() override;

private:
    struct Waiting {
        Sound sound;
        rt::AudioSource* source;
    };
    SoundBank& Bank() const { return bank != nullptr ? *bank : GameSoundBank(); }
    std::vector<Waiting> waiting_;
};

// Mixer groups of the game. The menu and the game each have a master group whose volume
// is exposed as kMenuVolumeParam / kGameVolumeParam, with music and effects under it.
inline constexpr const char* kGroupMenu = "Menu";
inline constexpr const char* kGroupMenuMusic = "MenuMusic";
inline constexpr const char* kGroupMenuEffects = "MenuEffects";
inline constexpr const char* kGroupGame = "Game";
inline constexpr const char* kGroupGameMusic = "GameMusic";
inline constexpr const char* kGroupGameEffects = "GameEffects";
inline constexpr const char* kMenuVolumeParam = "MMAudioMaster";
inline constexpr const char* kGameVolumeParam = "GameAudioMaster";

// Adds the groups and parameters above (music a little under the effects).
void SetUpGameMixer(rt::AudioMixer& mixer);

}  // namespace scenes
