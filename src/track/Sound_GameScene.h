/*
 * Holds the clips and the single source they share, and gives callers a method per cue so that
 * they need not know about either. A missing clip or source leaves a cue silent but still logged.
 */
#pragma once
// Plays every sound effect of the game scene, one method per cue, as overlapping one-shots.
#include "platform/audio.h"
#include "platform/object.h"

class Sound_GameScene : public rt::Component {
public:
    // Must be assigned from outside; this class does not look for one itself.
    rt::AudioSource* audioSource = nullptr;
    rt::AudioClipPtr sound_CoinAndItem;
    rt::AudioClipPtr sound_HitObs;
    rt::AudioClipPtr sound_Jump;
    rt::AudioClipPtr sound_Slide;
    rt::AudioClipPtr sound_Rockets;
    rt::AudioClipPtr sound_RightLeft;
    rt::AudioClipPtr sound_Auch;
    rt::AudioClipPtr sound_ChefLaugh;
    // Four takes of one cue: PlaySound_ShortRoarChef picks among them at random.
    rt::AudioClipPtr sound_1_ShortRoarChef;
    rt::AudioClipPtr sound_2_ShortRoarChef;
    rt::AudioClipPtr sound_3_ShortRoarChef;
    rt::AudioClipPtr sound_4_ShortRoarChef;
    rt::AudioClipPtr sound_Score;
    rt::AudioClipPtr sound_NewRecord;
    rt::AudioClipPtr sound_Reward_X2Coins;

    void PlaySound_CoinAndItem();
    void PlaySound_ChefLaugh();
    void PlaySound_HitObs();
    void PlaySound_Jump();
    void PlaySound_Slide();
    void PlaySound_Rockets();
    void PlaySound_RightLeft();
    void PlaySound_Auch();
    void PlaySound_ShortRoarChef();
    void PlaySound_Score();
    void PlaySound_NewRecord();
    void PlaySound_RewardAD();

private:
    // cue is the name written to the event log.
    void Play(const rt::AudioClipPtr& clip, const char* cue);
};
