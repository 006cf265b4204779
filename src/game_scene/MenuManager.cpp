#include "game_scene/MenuManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "ads/AdMobScript_GameScene.h"
#include "common/check.h"
#include "common/event_log.h"
#include "common/format.h"
#include "game_scene/BestRuns.h"
#include "game_scene/DailyGhost.h"
#include "game_scene/DailyRun.h"
#include "game_scene/PlayerSettings.h"
#include "game_scene/UI_Camera.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "run/GhostRecorder.h"
#include "run/PlayerMovement.h"
#include "scenes/scenes.h"
#include "track/Sound_GameScene.h"

void MenuManager::Start() {
    anim = GetComponent<rt::Animator>();
    player = GetComponentInParent<PlayerMovement>();
    runtime().time.setTargetFrameRate(300);
    runtime().time.setTimeScale(timeSpeed);
    StartSequence("TimeSpeed", TimeSpeed());
    if (rt::GameObject* c = gameObject().child(1))
        music_source = c->GetComponent<rt::AudioSource>();
    COOPDASH_CHECK(music_source != nullptr, "the manager has no music (child 1)");
    runtime().store().SetInt("CheckRockets", 0);
    // The player's settings for the run: volumes, swipe length, reduced motion.
    settings::Apply(runtime(), settings::Read(runtime().store()));
    if (auto* ui = gameObject().scene().findSystem<rt::UiSystem>()) ui->navigation = false;
    ChooseRoad();
}

// Before the spawners' starts (the manager is made before the track): they seed from it.
void MenuManager::ChooseRoad() {
    rt::Store& store = runtime().store();
    dailyRun = store.GetInt(daily::kDailyRunKey) == 1;
    if (store.HasKey(daily::kDailyRunKey)) store.SetInt(daily::kDailyRunKey, 0);
    const daily::Date today = daily::Today();
    runDate = daily::FormatDate(today);
    runtime().services.roadSeed =
        dailyRun ? std::optional<uint64_t>(daily::DailySeed(today)) : std::nullopt;
    if (dailyRun) events::Emitf("daily run %s", runDate.c_str());
}

// Each pass waits, adds 0.025 and starts its own successor, so four passes add 0.1. The chain ends
// when a new pass finds the player smashed.
rt::Seq MenuManager::TimeSpeed() {
    if (player->isSmash) co_return;
    co_await rt::WaitSeconds(15.0);
    timeSpeed = timeSpeed + 0.025f;
    runtime().time.setTimeScale(timeSpeed);
    if (events::Enabled()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "time scale %.3f", timeSpeed);
        events::Emit(buf);
    }
    StartSequence("TimeSpeed", TimeSpeed());
}

void MenuManager::PauseOn() {
    // Also stops a PauseOff still running from an earlier Continue, which would otherwise raise
    // the time scale again during the pause.
    pauseOn = true;
    if (music_source) music_source->Pause();
    runtime().time.setTimeScale(0.0f);
    player->setEnabled(false);
    PlayUIoff();
    PausePanel->SetActive(true);
    if (events::Enabled()) events::Emit("pause");
}

void MenuManager::Continue() {
    pauseOn = false;
    if (music_source) music_source->Play();
    player->setEnabled(true);
    PausePanel->SetActive(false);
    PlayUIon();
    StartSequence("PauseOff", PauseOff(0.0f, timeSpeed, 5.0f));
    if (events::Enabled()) events::Emit("continue");
}

// Ramps the time scale in a straight line from v_start to v_end, and gives up if the game is
// paused again.
rt::Seq MenuManager::PauseOff(float v_start, float v_end, float duration) {
    // Starting at 1.5 skips the slowest part: with a duration of 5 the first value is already 30%
    // of the way, so a timeSpeed of 1 resumes at 0.3.
    float elapsed = 1.5f;
    while (elapsed < duration) {
        const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
        runtime().time.setTimeScale(v_start + (v_end - v_start) * t);
        elapsed = elapsed + runtime().time.deltaTime();
        co_await rt::NextFrame();
        if (pauseOn) co_return;
    }
    // The last step of the loop falls short of v_end, so the exact value is set here.
    runtime().time.setTimeScale(v_end);
}

void MenuManager::Leave(const char* sceneName, bool* flag) {
    // Once the run is saved, further presses would save it again.
    if (leaving) return;
    rt::Store& store = runtime().store();
    if (store.GetInt("NumberForADS") < adMobScript_GameScene->whenShowInterstitialAD) {
        leaving = true;
        SaveScoreAndCoins();
        runtime().time.setTimeScale(1.0f);
        // The run is saved: the runner stands still while the next scene loads, so that it
        // collects nothing and cannot crash.
        player->setEnabled(false);
        // The scene holds the rewarded ad: its reward still on the way would be lost with it.
        if (adMobScript_GameScene->RewardPending()) {
            LockPanels();
            StartSequence("LoadOnceRewardSettles", LoadOnceRewardSettles(sceneName));
        } else {
            LoadNext(sceneName);
        }
    } else {
        // The leave completes when the interstitial closes; until then the panels take no input.
        LockPanels();
        *flag = true;
        runtime().time.setTimeScale(0.0f);
        player->setEnabled(false);
        adMobScript_GameScene->ShowInterstitialAd();
    }
}

rt::Seq MenuManager::LoadOnceRewardSettles(const char* sceneName) {
    while (adMobScript_GameScene->RewardPending()) co_await rt::NextFrame();
    LoadNext(sceneName);
}

void MenuManager::LoadNext(const char* sceneName) {
    // Playing a daily run again is another try at the day's road.
    if (dailyRun && std::string_view(sceneName) == scenes::kGame)
        runtime().store().SetInt(daily::kDailyRunKey, 1);
    runtime().scenes.LoadSceneAsync(sceneName);
    if (events::Enabled()) events::Emit(std::string("load ") + sceneName);
}

void MenuManager::LockPanels() {
    for (rt::GameObject* panel : {LosePanel, PausePanel}) {
        if (panel == nullptr) continue;
        rt::UiGroup* group = panel->GetComponent<rt::UiGroup>();
        if (group == nullptr) group = &panel->AddComponent<rt::UiGroup>();
        group->interactable = false;
    }
}

void MenuManager::ReloadLevel() {
    Leave(scenes::kGame, &canReload);
}
void MenuManager::GoToMM() {
    Leave(scenes::kMainMenu, &canGoToMM);
}

void MenuManager::OnApplicationPause(bool paused) {
    // Away in the middle of a run: pause as the pause button does, and stay paused.
    if (!paused || pauseOn || leaving || player == nullptr || player->isSmash) return;
    // A disabled player means the run is already halted, for example by the results panel or an
    // ad.
    if (!player->enabled()) return;
    PauseOn();
}

void MenuManager::ShakeCamera() {
    // With reduced motion the crash shows without the shake.
    if (anim && !settings::ReducedMotion(runtime().store())) anim->SetTrigger("isShake");
}

void MenuManager::PlayUIoff() {
    GameInform->SetActive(false);
    pauseButton->SetActive(false);
    // Off the run (paused, crashed) the keys and the pad move through the panels' controls.
    if (auto* ui = gameObject().scene().findSystem<rt::UiSystem>()) ui->navigation = true;
}

void MenuManager::PlayUIon() {
    GameInform->SetActive(true);
    pauseButton->SetActive(true);
    // In the run they steer.
    if (auto* ui = gameObject().scene().findSystem<rt::UiSystem>()) ui->navigation = false;
}

// ---- results panel ----

void MenuManager::LosePanelOn() {
    player->setEnabled(false);
    PlayUIoff();
    LosePanel->SetActive(true);
    if (RewardedButton) RewardedButton->setInteractable(adMobScript_GameScene->IsRewardedLoaded());
    StartSequence("CountScore", CountScore());
    // The handle is kept so that RewardedX2Coins can stop this count.
    countCoinsHandle = StartSequence("CountCoins", CountCoins());
    if (events::Enabled()) events::Emit("results panel");
}

rt::Seq MenuManager::CountScore() {
    if (player->NewRecord) {
        newRecord->SetActive(true);
        if (UIcameraScript) UIcameraScript->ActiveUICamera();
    }
    co_await rt::WaitSeconds(0.3);
    sounds_afterGame->PlaySound_Score();
    if (player->NewRecord) sounds_afterGame->PlaySound_NewRecord();
    // Only about the last 200 points are counted, one per frame, so a big score does not take
    // long: 1000 starts at 800, 211 at 11, and 210 at 0.
    countScoreResult = player->numberOfPlayScore <= 210 ? 0 : player->numberOfPlayScore - 200;
    while (countScoreResult < player->numberOfPlayScore) {
        countScoreResult = countScoreResult + 1;
        scoreGameResultText->setText(fmt_label::Plain(countScoreResult));
        co_await rt::NextFrame();
    }
}

rt::Seq MenuManager::CountCoins() {
    co_await rt::WaitSeconds(0.6);
    // The same shortcut for coins, with 150 steps: 500 starts at 350, 160 at 10, and 159 at 0.
    countCoinsResult = player->numberOfCoins < 160 ? 0 : player->numberOfCoins - 150;
    while (countCoinsResult < player->numberOfCoins) {
        countCoinsResult = countCoinsResult + 1;
        coinGameResultText->setText(fmt_label::Plus(countCoinsResult));
        co_await rt::NextFrame();
    }
}

void MenuManager::RewardedX2Coins() {
    if (doubled) return;
    doubled = true;
    const int32_t single = player->numberOfCoins;
    // Doubling wraps like the 32-bit integer it is, without undefined behaviour.
    player->numberOfCoins = static_cast<int32_t>(static_cast<uint32_t>(single) * 2u);
    if (saved) {
        // The leave saved the run before the reward came: the store takes the other half.
        runtime().store().AddInt("numberOfCoins", single);
        if (events::Enabled()) events::Emitf("reward paid %d", single);
    }
    StopSequence(countCoinsHandle);
    StartSequence("FirstStageRewardPlayer", FirstStageRewardPlayer());
}

rt::Seq MenuManager::FirstStageRewardPlayer() {
    co_await rt::WaitSeconds(0.04);
    x2Text->SetActive(true);
    co_await rt::WaitSeconds(0.02);
    RewardedText->setColor(glm::vec4(1.0f, 1.0f, 0.0f, 1.0f));
    co_await rt::WaitSeconds(0.02);
    RewardedButton->setInteractable(false);
    co_await rt::WaitSeconds(0.02);
    StartSequence("SecondStageRewardPlayer", SecondStageRewardPlayer());
}

rt::Seq MenuManager::SecondStageRewardPlayer() {
    co_await rt::WaitSeconds(0.02);
    // Counts again towards the doubled total: 100 coins became 200, so the label restarts from 50.
    countCoinsResult = player->numberOfCoins < 160 ? 0 : player->numberOfCoins - 150;
    for (;;) {
        // Tested before counting, so the reward sound plays once at the end, even when there is
        // nothing to count.
        if (countCoinsResult >= player->numberOfCoins) {
            sounds_afterGame->PlaySound_RewardAD();
            co_return;
        }
        countCoinsResult = countCoinsResult + 1;
        coinGameResultText->setText(fmt_label::Plus(countCoinsResult));
        co_await rt::NextFrame();
    }
}

// The try's path becomes the day's ghost.
void MenuManager::SaveGhost(int32_t score) {
    const GhostRecorder* recorder = player->GetComponent<GhostRecorder>();
    if (recorder == nullptr || !recorder->Recording() || recorder->Path().Day() != runDate) return;
    GhostPath path = recorder->Path();
    path.SetScore(score);
    daily::SaveGhost(runtime().store(), path);
    if (events::Enabled()) events::Emit("daily ghost saved");
}

void MenuManager::SaveScoreAndCoins() {
    rt::Store& store = runtime().store();
    // Each a read-modify-write in one transaction: another game on the same store cannot
    // slip its save in between.
    const int32_t score = player->numberOfPlayScore;
    store.Update("HighScore", [score](std::optional<int32_t> stored) {
        return !stored || *stored < score ? std::optional<int32_t>(score) : std::nullopt;
    });
    // A balance that would pass the largest 32-bit value stays at it.
    store.AddInt("numberOfCoins", player->numberOfCoins);
    if (!saved) {
        BestRuns best(store);
        const bool todaysBest = dailyRun && score > best.DailyBest(runDate);
        best.Record({score, player->numberOfCoins, runDate, dailyRun});
        if (todaysBest) SaveGhost(score);
    }
    saved = true;
    if (events::Enabled()) events::Emit("saved");
}
