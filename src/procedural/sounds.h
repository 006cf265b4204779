#pragma once
// The game's sounds, synthesized at start-up, and the layout of its mixer.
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

// Made once, on first use from any thread; later calls return the same clips.
const GameSounds& GetGameSounds();
// A fresh set every call (tools and benchmarks).
GameSounds SynthesizeGameSounds();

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
