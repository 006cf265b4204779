#pragma once
// Runs the game scene around the runner: speed ramp, pause and resume, HUD switches,
// camera shake, the results panel, saving and leaving.
#include <cstdint>
#include <string>

#include "platform/object.h"

namespace rt {
class Animator;
class AudioSource;
class Text;
class Button;
}  // namespace rt

class PlayerMovement;
class UI_Camera;
class Sound_GameScene;
class AdMobScript_GameScene;

class MenuManager : public rt::Component {
public:
    void Start() override;
    // The app lost focus or went to the background: a run in progress pauses.
    void OnApplicationPause(bool paused) override;

    void PauseOn();
    void Continue();
    void ReloadLevel();
    void GoToMM();
    void ShakeCamera();
    void PlayUIoff();
    void PlayUIon();
    void SaveScoreAndCoins();
    void LosePanelOn();
    // The run's rewarded ad was earned: its coins double once, in the store too when the run
    // is already saved.
    void RewardedX2Coins();
    // A leave is under way: waiting on the interstitial, or the run saved and the next scene
    // on its way.
    bool LeavePending() const { return leaving || canReload || canGoToMM; }

private:
    rt::Animator* anim = nullptr;
    PlayerMovement* player = nullptr;
    float timeSpeed = 1.0f;

public:
    rt::GameObject* PausePanel = nullptr;

private:
    bool pauseOn = false;

public:
    rt::GameObject* pauseButton = nullptr;
    rt::GameObject* LosePanel = nullptr;
    rt::GameObject* GameInform = nullptr;
    rt::Text* scoreGameResultText = nullptr;
    rt::Text* coinGameResultText = nullptr;

private:
    int32_t countScoreResult = 0;
    int32_t countCoinsResult = 0;

public:
    rt::GameObject* newRecord = nullptr;
    UI_Camera* UIcameraScript = nullptr;
    Sound_GameScene* sounds_afterGame = nullptr;

private:
    rt::AudioSource* music_source = nullptr;

public:
    AdMobScript_GameScene* adMobScript_GameScene = nullptr;
    bool canReload = false;
    bool canGoToMM = false;
    rt::Button* RewardedButton = nullptr;
    rt::Text* RewardedText = nullptr;
    rt::GameObject* x2Text = nullptr;

private:
    rt::Seq TimeSpeed();
    rt::Seq PauseOff(float v_start, float v_end, float duration);
    rt::Seq CountScore();
    rt::Seq CountCoins();
    rt::Seq FirstStageRewardPlayer();
    rt::Seq SecondStageRewardPlayer();

    void Leave(const char* sceneName, bool* flag);
    rt::Seq LoadOnceRewardSettles(const char* sceneName);
    void LoadNext(const char* sceneName);
    void LockPanels();
    void ChooseRoad();
    void SaveGhost(int32_t score);
    bool leaving = false;   // the run is saved and the next scene is on its way
    bool saved = false;     // the run's coins are in the store
    bool doubled = false;   // the reward has doubled the run's coins
    bool dailyRun = false;  // the road is the day's ("Daily run" was set when the run began)
    std::string runDate;    // the day the run began, YYYY-MM-DD (UTC)
    rt::SeqHandle countCoinsHandle;

    friend struct MenuManagerProbe;  // tests read the manager's private state
};
