// Every sound of the game is made from oscillators, noise and filters: no sound files. Where
// each piece is made: sound_synth.h.
#include "procedural/sounds.h"

#include <mutex>

#include "procedural/sound_synth.h"

namespace scenes {

GameSounds SynthesizeGameSounds() {
    GameSounds s;
    s.coinAndItem = synth::MakeCoin();
    s.hitObs = synth::MakeHit();
    s.jump = synth::MakeJump();
    s.slide = synth::MakeSlide();
    s.rockets = synth::MakeRockets();
    s.rightLeft = synth::MakeRightLeft();
    s.auch = synth::MakeAuch();
    s.chefLaugh = synth::MakeLaugh();
    for (int i = 0; i < 4; ++i) s.roar[i] = synth::MakeRoar(i);
    s.score = synth::MakeScore();
    s.newRecord = synth::MakeNewRecord();
    s.rewardX2 = synth::MakeRewardX2();
    s.purchase = synth::MakePurchase();
    s.click = synth::MakeClick();
    s.gameMusic = synth::MakeGameMusic();
    s.menuMusic = synth::MakeMenuMusic();
    s.resultsMusic = synth::MakeResultsMusic();
    return s;
}

const GameSounds& GetGameSounds() {
    static std::once_flag once;
    static GameSounds sounds;
    std::call_once(once, [] { sounds = SynthesizeGameSounds(); });
    return sounds;
}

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
