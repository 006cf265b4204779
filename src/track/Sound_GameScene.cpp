/*
 * Each public method pairs a clip with a cue label and hands both to Play, which logs the cue and
 * plays the clip once. Logging does not depend on the clip or the source, so a cue appears in the
 * event log even when either is unset and nothing is heard.
 */
#include "track/Sound_GameScene.h"

#include "common/event_log.h"
#include "platform/runtime.h"

void Sound_GameScene::Play(const rt::AudioClipPtr& clip, const char* cue) {
    if (events::Enabled()) events::Emit(std::string("cue ") + cue);
    if (audioSource && clip) audioSource->PlayOneShot(clip);
}

void Sound_GameScene::PlaySound_CoinAndItem() {
    Play(sound_CoinAndItem, "CoinAndItem");
}
void Sound_GameScene::PlaySound_ChefLaugh() {
    Play(sound_ChefLaugh, "ChefLaugh");
}
void Sound_GameScene::PlaySound_HitObs() {
    Play(sound_HitObs, "HitObs");
}
void Sound_GameScene::PlaySound_Jump() {
    Play(sound_Jump, "Jump");
}
void Sound_GameScene::PlaySound_Slide() {
    Play(sound_Slide, "Slide");
}
void Sound_GameScene::PlaySound_Rockets() {
    Play(sound_Rockets, "Rockets");
}
void Sound_GameScene::PlaySound_RightLeft() {
    Play(sound_RightLeft, "RightLeft");
}
void Sound_GameScene::PlaySound_Auch() {
    Play(sound_Auch, "Auch");
}
void Sound_GameScene::PlaySound_Score() {
    Play(sound_Score, "Score");
}
void Sound_GameScene::PlaySound_NewRecord() {
    Play(sound_NewRecord, "NewRecord");
}
void Sound_GameScene::PlaySound_RewardAD() {
    Play(sound_Reward_X2Coins, "RewardAD");
}

void Sound_GameScene::PlaySound_ShortRoarChef() {
    const rt::AudioClipPtr* roars[] = {&sound_1_ShortRoarChef, &sound_2_ShortRoarChef,
                                       &sound_3_ShortRoarChef, &sound_4_ShortRoarChef};
    // The bounds are the first and last index of roars, so a longer or shorter list needs a new
    // upper bound here.
    const int r = runtime().services.random().Range(0, 3);
    Play(*roars[r], "ShortRoarChef");
}
