// Every sound of the game is made from oscillators, noise and filters: no sound files ship.
// Where each piece is made: sound_synth.h; how made ones are kept: sound_cache.h.
#include "procedural/sounds.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/text_file.h"
#include "platform/runtime.h"
#include "procedural/sound_cache.h"
#include "procedural/sound_synth.h"

namespace scenes {

namespace {

// Turns each sound into a clip in small slices, reading a kept copy where one is usable and
// synthesizing it otherwise. The table ties a sound to its name, channel count and maker, and the
// bank holds one slot per sound that its steps carry from reading or making to published and, if
// newly made, to saved. Steps run one at a time under a mutex, while other threads see a finished
// clip through the slot's atomic flag without taking the lock. A scene's loader drives the bank
// where no worker does, and passes late clips to the sources waiting for them.
struct Piece {
    // Also names the kept file, so a copy saved under an old name is no longer found once this
    // changes.
    const char* name;
    int channels;
    synth::ClipMakerPtr (*maker)();
};

// In the order of Sound; a cue's maker has one step, weighed by what it costs (Steps).
const Piece kPieces[kSoundCount] = {
    {"coin_and_item", 1, [] { return synth::WholeClip(synth::MakeCoin); }},
    {"hit_obstacle", 1, [] { return synth::WholeClip(synth::MakeHit); }},
    {"jump", 1, [] { return synth::WholeClip(synth::MakeJump); }},
    {"slide", 1, [] { return synth::WholeClip(synth::MakeSlide); }},
    {"rockets", 1, [] { return synth::WholeClip(synth::MakeRockets, 2); }},
    {"right_left", 1, [] { return synth::WholeClip(synth::MakeRightLeft); }},
    {"auch", 1, [] { return synth::WholeClip(synth::MakeAuch); }},
    {"chef_laugh", 1, [] { return synth::WholeClip(synth::MakeLaugh); }},
    {"roar_1", 1, [] { return synth::WholeClip([] { return synth::MakeRoar(0); }); }},
    {"roar_2", 1, [] { return synth::WholeClip([] { return synth::MakeRoar(1); }); }},
    {"roar_3", 1, [] { return synth::WholeClip([] { return synth::MakeRoar(2); }); }},
    {"roar_4", 1, [] { return synth::WholeClip([] { return synth::MakeRoar(3); }); }},
    {"score", 1, [] { return synth::WholeClip(synth::MakeScore); }},
    {"new_record", 1, [] { return synth::WholeClip(synth::MakeNewRecord, 4); }},
    {"reward_x2", 1, [] { return synth::WholeClip(synth::MakeRewardX2, 2); }},
    {"purchase", 1, [] { return synth::WholeClip(synth::MakePurchase); }},
    {"click", 1, [] { return synth::WholeClip(synth::MakeClick); }},
    {"game_music", 2, synth::GameMusicMaker},
    {"menu_music", 2, synth::MenuMusicMaker},
    {"results_music", 2, synth::ResultsMusicMaker},
};

// The switch has no default and the last case breaks to the final return, so every path returns a
// reference and a compiler can still warn when a new Sound has no case.
rt::AudioClipPtr& Field(GameSounds& s, Sound sound) {
    switch (sound) {
        case Sound::CoinAndItem:
            return s.coinAndItem;
        case Sound::HitObs:
            return s.hitObs;
        case Sound::Jump:
            return s.jump;
        case Sound::Slide:
            return s.slide;
        case Sound::Rockets:
            return s.rockets;
        case Sound::RightLeft:
            return s.rightLeft;
        case Sound::Auch:
            return s.auch;
        case Sound::ChefLaugh:
            return s.chefLaugh;
        case Sound::Roar1:
            return s.roar[0];
        case Sound::Roar2:
            return s.roar[1];
        case Sound::Roar3:
            return s.roar[2];
        case Sound::Roar4:
            return s.roar[3];
        case Sound::Score:
            return s.score;
        case Sound::NewRecord:
            return s.newRecord;
        case Sound::RewardX2:
            return s.rewardX2;
        case Sound::Purchase:
            return s.purchase;
        case Sound::Click:
            return s.click;
        case Sound::GameMusic:
            return s.gameMusic;
        case Sound::MenuMusic:
            return s.menuMusic;
        case Sound::ResultsMusic:
            break;
    }
    return s.resultsMusic;
}

// Between them these three sets cover all the sounds, so Step finds any missing clip whatever set
// is preferred.
constexpr SoundSet kOrder[] = {SoundSet::Menu, SoundSet::Run, SoundSet::Results};

// Work of one Step, in the steps' weights (about milliseconds of a desktop core): a slice of
// a frame that leaves room for the frame's own work.
constexpr int kSliceWeight = 4;

}  // namespace

// Run takes its cues by enum order, everything from CoinAndItem to RewardX2, so a cue inserted
// before RewardX2 joins the run by itself and one added after it must be named here.
bool InSet(Sound sound, SoundSet set) {
    switch (set) {
        case SoundSet::Menu:
            return sound == Sound::Purchase || sound == Sound::Click || sound == Sound::MenuMusic;
        case SoundSet::Run:
            return sound <= Sound::RewardX2 || sound == Sound::GameMusic;
        case SoundSet::Results:
            return sound == Sound::ResultsMusic;
        case SoundSet::Everything:
            break;
    }
    return true;
}

const char* SoundName(Sound sound) {
    return kPieces[int(sound)].name;
}

// Bypasses the bank and its cache: every call builds a new maker and runs all its steps on the
// calling thread.
rt::AudioClipPtr SynthesizeSound(Sound sound) {
    return kPieces[int(sound)].maker()->RunToEnd();
}

GameSounds SynthesizeGameSounds() {
    GameSounds s;
    for (int i = 0; i < kSoundCount; ++i) Field(s, Sound(i)) = SynthesizeSound(Sound(i));
    return s;
}

// Between steps a slot holds at most one of reader, maker and writer, in that order of life.
// Everything but `ready` and a published `clip` belongs to the thread holding work_.
struct SoundBank::Slot {
    std::atomic<bool> ready{false};
    rt::AudioClipPtr clip;  // set once, before `ready`
    bool begun = false;
    std::unique_ptr<sound_cache::Reader> reader;
    synth::ClipMakerPtr maker;
    std::unique_ptr<sound_cache::Writer> writer;
};

SoundBank::SoundBank(std::string cacheFolder) : slots_(new Slot[kSoundCount]) {
    SetCache(std::move(cacheFolder));
}

// Defined here because Slot is incomplete in the header, and destroying the array needs the whole
// type.
SoundBank::~SoundBank() = default;

// Clearing checked_ makes the next Step examine the new folder before it touches a clip. Clips
// already published are not written to it, since a writer is created only at the moment a clip is
// synthesized.
void SoundBank::SetCache(std::string folder, std::function<void()> afterWrite) {
    std::lock_guard lock(work_);
    folder_ = folder.empty() ? std::string() : sound_cache::VersionFolder(folder);
    afterWrite_ = std::move(afterWrite);
    checked_ = false;
}

// The acquire load pairs with the release store in Publish: whoever sees `ready` also sees the
// clip set before it, so no lock is needed.
rt::AudioClipPtr SoundBank::Clip(Sound sound) const {
    const Slot& slot = slots_[int(sound)];
    return slot.ready.load(std::memory_order_acquire) ? slot.clip : nullptr;
}

bool SoundBank::Ready(SoundSet set) const {
    for (int i = 0; i < kSoundCount; ++i)
        if (InSet(Sound(i), set) && !slots_[i].ready.load(std::memory_order_acquire)) return false;
    return true;
}

// Takes no lock, so clips finished by another thread during the loop may or may not be included.
GameSounds SoundBank::Made() const {
    GameSounds s;
    for (int i = 0; i < kSoundCount; ++i) Field(s, Sound(i)) = Clip(Sound(i));
    return s;
}

// Takes turns with a worker on the bank's mutex and stops as soon as the set is ready, whoever
// made the last clip. Saving may still be unfinished then.
void SoundBank::Need(SoundSet set) {
    while (!Ready(set) && Step(set)) {
    }
}

// Step reads this afresh for each pick, so a change counts even within a slice under way, and the
// scene never waits for the lock.
void SoundBank::Prefer(SoundSet set) {
    preferred_.store(set);
}

int SoundBank::Pick(SoundSet set) const {
    for (int i = 0; i < kSoundCount; ++i)
        if (InSet(Sound(i), set) && !slots_[i].ready.load()) return i;
    return -1;
}

// Weights are added before the clock could matter: with 3 spent, a step of weight 2 would reach 5,
// over the slice of 4, so it waits for the next call, its slot already begun.
bool SoundBank::Step(SoundSet first) {
    std::lock_guard lock(work_);
    if (!checked_) CheckFolder();
    // Remembers whether `first` lacked anything at the start. If so, the slice ends once the set
    // is complete; if not, the call goes on to the other work.
    const bool forFirst = first != SoundSet::Everything && Pick(first) >= 0;
    int spent = 0;
    while (spent < kSliceWeight) {
        // What the caller waits for comes first; then saving, so that a clip is kept soon
        // after it is made; then the rest.
        int i = first == SoundSet::Everything ? -1 : Pick(first);
        if (forFirst && i < 0) break;
        // A missing clip of `first` holds back all writes, so a caller waiting in Need does not
        // pay for saving.
        const bool write = i < 0 && Writing();
        for (SoundSet set : {preferred_.load(), kOrder[0], kOrder[1], kOrder[2]})
            if (i < 0 && !write) i = Pick(set);
        if (i < 0 && !write) break;
        // Must come before the weight is asked for: without a folder this creates the maker whose
        // next step is weighed.
        if (i >= 0) Begin(slots_[i], i);
        const int weight = write ? 1 : NextWeight(slots_[i]);
        // The test on `spent` lets a step heavier than the whole slice run alone; without it such
        // a step would never run and the bank would stall.
        if (spent > 0 && spent + weight > kSliceWeight) break;
        if (write)
            WriteNext();
        else
            Advance(i);
        spent += weight;
    }
    // Pending writes count as work, so whoever steps until done() also gets the new clips saved.
    bool finished = !Writing();
    for (int k = 0; k < kSoundCount; ++k) finished = finished && slots_[k].ready.load();
    done_.store(finished);
    return spent > 0;
}

bool SoundBank::Writing() const {
    for (int i = 0; i < kSoundCount; ++i)
        if (slots_[i].writer) return true;
    return false;
}

// A step of a reader counts as 1. The floor of 1 keeps a weightless step from leaving `spent`
// unchanged, which would let the slice run on past its bound.
int SoundBank::NextWeight(const Slot& slot) const {
    return slot.maker ? std::max(1, slot.maker->steps.nextWeight()) : 1;
}

// Has three outcomes: no folder, where clips are made without looking for copies; a folder that
// can only be read, where kept copies are used but none added; and a writable one. checked_ is set
// first, so a failure is reported once per SetCache.
void SoundBank::CheckFolder() {
    checked_ = true;
    writable_ = false;
    if (folder_.empty()) return;
    std::string why;
    if (!sound_cache::MakeFolders(folder_, &why)) {
        std::fprintf(stderr, "sounds: cannot keep sounds in %s (%s); making them at each launch\n",
                     text_file::QuotePath(folder_).c_str(), why.c_str());
        folder_.clear();
        return;
    }
    if (access(folder_.c_str(), W_OK) != 0) {
        std::fprintf(stderr, "sounds: cannot keep new sounds in %s (%s); using those kept there\n",
                     text_file::QuotePath(folder_).c_str(), std::strerror(errno));
        return;
    }
    writable_ = true;
}

void SoundBank::StartMaking(Slot& slot, int index) {
    slot.maker = kPieces[index].maker();
}

// Step picks the same slot again until its clip is ready, so `begun` keeps a repeated call from
// restarting the reader or maker.
void SoundBank::Begin(Slot& slot, int index) {
    if (slot.begun) return;
    slot.begun = true;
    const Piece& piece = kPieces[index];
    if (!folder_.empty())
        slot.reader = std::make_unique<sound_cache::Reader>(
            sound_cache::ClipPath(folder_, piece.name), piece.name, piece.channels);
    else
        StartMaking(slot, index);
}

// Runs one step of the slot's reader or maker. When the reader finds no usable copy, this step
// only creates the maker; synthesis begins with a later step, weighed by its own cost.
void SoundBank::Advance(int index) {
    Slot& slot = slots_[index];
    const Piece& piece = kPieces[index];
    if (slot.reader) {
        const auto result = slot.reader->Step();
        if (result == sound_cache::Reader::Result::More) return;
        if (result == sound_cache::Reader::Result::Done) {
            Publish(slot, slot.reader->clip(), true);
            slot.reader.reset();
            return;
        }
        const std::string path = sound_cache::ClipPath(folder_, piece.name);
        // A copy not kept yet (a first launch) is made without a word.
        if (result == sound_cache::Reader::Result::Damaged && !toldDamaged_) {
            toldDamaged_ = true;
            std::fprintf(stderr,
                         "sounds: the kept %s is unusable (%s); making it again, and any "
                         "other such\n",
                         text_file::QuotePath(path).c_str(), slot.reader->why().c_str());
        }
        slot.reader.reset();
        StartMaking(slot, index);
        return;
    }
    if (slot.maker && slot.maker->steps.Step()) {
        // Published before the writer exists, so the clip can be played without waiting for the
        // disk.
        Publish(slot, slot.maker->clip, false);
        slot.maker.reset();
        if (writable_)
            slot.writer = std::make_unique<sound_cache::Writer>(
                sound_cache::ClipPath(folder_, piece.name), slot.clip);
    }
}

// The clip must be stored before the flag, or another thread could see `ready` and read a half-set
// pointer.
void SoundBank::Publish(Slot& slot, rt::AudioClipPtr clip, bool fromCache) {
    slot.clip = std::move(clip);
    slot.ready.store(true, std::memory_order_release);
    ++(fromCache ? loaded_ : made_);
}

// Keeps to the first slot with a writer until that file is finished, so files are written one
// after another in the order of Sound.
bool SoundBank::WriteNext() {
    for (int i = 0; i < kSoundCount; ++i) {
        Slot& slot = slots_[i];
        if (!slot.writer) continue;
        switch (slot.writer->Step()) {
            case sound_cache::Writer::Result::More:
                break;
            case sound_cache::Writer::Result::Done:
                slot.writer.reset();
                // Runs with work_ held by Step, so the callback must not call Step or SetCache on
                // this bank: the mutex is not recursive.
                if (afterWrite_) afterWrite_();
                break;
            case sound_cache::Writer::Result::Failed:
                StopWriting(slot.writer->why());
                break;
        }
        return true;
    }
    return false;
}

// Drops all pending writes and prevents new ones, but leaves folder_ set so copies already kept
// are still read. `why` comes from a writer, so it is printed before the writers are destroyed.
void SoundBank::StopWriting(const std::string& why) {
    std::fprintf(stderr, "sounds: cannot keep sounds in %s (%s); making them at each launch\n",
                 text_file::QuotePath(folder_).c_str(), why.c_str());
    writable_ = false;
    for (int i = 0; i < kSoundCount; ++i) slots_[i].writer.reset();
}

SoundBank& GameSoundBank() {
    static SoundBank bank;
    return bank;
}

// The first call blocks until every clip is made, and threads arriving meanwhile wait in call_once
// for the same set.
const GameSounds& GetGameSounds() {
    static std::once_flag once;
    static GameSounds sounds;
    std::call_once(once, [] {
        SoundBank& bank = GameSoundBank();
        bank.Need(SoundSet::Everything);
        sounds = bank.Made();
    });
    return sounds;
}

// A waiting source is held by plain pointer, so it must live until Update has given it its clip.
void SoundLoader::HandOver(Sound sound, rt::AudioSource& source) {
    if (rt::AudioClipPtr clip = Bank().Clip(sound))
        source.clip = std::move(clip);
    else
        waiting_.push_back({sound, &source});
}

// Prefer passes the choice to the bank, so a worker calling Step without a set also makes this
// scene's clips early.
void SoundLoader::Start() {
    if (chooseFirst) first = chooseFirst(runtime());
    Bank().Prefer(first);
}

void SoundLoader::Update() {
    SoundBank& bank = Bank();
    // Loads on a loader thread come with the warm-up's thread, even before it starts.
    const bool synchronous = runtime().scenes.synchronous || !rt::kWorkerThreads;
    if (synchronous && !bank.hasWorker() && !bank.done()) bank.Step(first);
    // Comes after the step above, so a clip finished in this frame reaches its source in the same
    // frame.
    std::erase_if(waiting_, [&bank](const Waiting& w) {
        rt::AudioClipPtr clip = bank.Clip(w.sound);
        if (!clip) return false;
        rt::AudioSource& source = *w.source;
        source.clip = std::move(clip);
        if (source.playOnAwake && source.isActiveAndEnabled() && !source.isPlaying() &&
            !source.isPaused())
            source.Play();
        return true;
    });
    // Once the bank is done every clip is ready for good, so a later HandOver succeeds at once and
    // needs no Update.
    if (waiting_.empty() && bank.done()) setEnabled(false);
}

// Music sits 4 dB under the effects in both halves: with a master at +2 dB, music comes to -6 dB
// and effects to -2 dB.
void SetUpGameMixer(rt::AudioMixer& mixer) {
    int menu = mixer.AddGroup(kGroupMenu);
    int game = mixer.AddGroup(kGroupGame);
    // Room for a cue over the music at the switch's +2 dB without leaning on the limiter.
    mixer.SetGroupVolume(mixer.AddGroup(kGroupMenuMusic, kGroupMenu), -8.0f);
    mixer.SetGroupVolume(mixer.AddGroup(kGroupMenuEffects, kGroupMenu), -4.0f);
    mixer.SetGroupVolume(mixer.AddGroup(kGroupGameMusic, kGroupGame), -8.0f);
    mixer.SetGroupVolume(mixer.AddGroup(kGroupGameEffects, kGroupGame), -4.0f);
    mixer.ExposeParameter(kMenuVolumeParam, menu);
    mixer.ExposeParameter(kGameVolumeParam, game);
}

}  // namespace scenes
