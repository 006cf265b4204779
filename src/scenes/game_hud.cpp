// The game scene's canvases: in-run HUD, pause panel and results panel.
#include "ads/AdMobScript_GameScene.h"
#include "ads/BannerInset.h"
#include "ads/RewardedHint.h"
#include "common/types.h"
#include "game_scene/MenuManager.h"
#include "game_scene/UI_Camera.h"
#include "game_scene/UI_ScoreScale.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "procedural/sounds.h"
#include "run/GhostRunner.h"
#include "run/PlayerMovement.h"
#include "scenes/game_parts.h"

namespace scenes {

using rt::ui::Anchor;
using rt::ui::At;
using rt::ui::Fill;
namespace colors = rt::ui::colors;

namespace {

// A corner radius of half the side turns the square panel into a disc, and the letter scales with
// it, so one size value sets the whole badge.
void CoinBadge(rt::GameObject& parent, Vector2 pos, float size) {
    auto& icon = rt::ui::Panel(parent, "CoinIcon", At(Anchor::Left, pos, {size, size}),
                               colors::kYellow, size * 0.5f, false);
    rt::ui::Label(icon.gameObject(), "CoinMark", "C", Fill(), size * 0.6f, rt::ui::Hex(0xC07A00));
}

}  // namespace

// Gives each canvas made through it the same expand setting. The order places the lesson at -1,
// the HUD at 0 and the results at 1, so a new canvas needs a value that fits between or around
// these.
rt::Canvas& GameCanvas(rt::Scene& scene, const char* name, int sortOrder) {
    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, name, sortOrder);
    canvas.expand = true;
    return canvas;
}

namespace {

// Under the score panel in a daily run with a ghost: how far ahead of it or behind it.
void AddGhostLine(rt::GameObject& parent, GhostRunner* ghost) {
    auto& line = rt::ui::Panel(parent, "GhostLine", At(Anchor::TopLeft, {36, -244}, {560, 84}),
                               colors::kPanel, 42.0f);
    rt::ui::Label(line.gameObject(), "GhostCaption", "GHOST", At(Anchor::Left, {24, 0}, {150, 60}),
                  38.0f, rt::ui::Hex(0xA8D4FF), rt::TextAlign::Left);
    rt::Text& gap = rt::ui::Label(line.gameObject(), "GhostGap", "LEVEL",
                                  At(Anchor::Right, {-24, 0}, {350, 64}), 44.0f, colors::kWhite,
                                  rt::TextAlign::Right);
    gap.shrinkToFit = true;
    if (ghost) {
        ghost->gapPanel = &line.gameObject();
        ghost->gapText = &gap;
    }
    // Shown once the ghost knows it races (a daily run with a kept or shared try).
    line.gameObject().SetActive(false);
}

// The score panel, the coin pill and the pause button along the top.
void AddTopRow(rt::GameObject& hudRoot, MenuManager& m, PlayerMovement& runner,
               GhostRunner* ghost) {
    // The top row stays clear of the banner. Score panel at the top left, the coin pill
    // beside it, the pause button at the top right: side by side within the design's 1080
    // units, none covering another.
    rt::GameObject& belowBanner = rt::ui::Group(hudRoot, "BelowBanner", Fill());
    belowBanner.AddComponent<BannerInset>();
    rt::GameObject& inform = rt::ui::Group(belowBanner, "GameInform", Fill());
    auto& scorePanel = rt::ui::Panel(
        inform, "ScorePanel", At(Anchor::TopLeft, {36, -36}, {430, 190}), colors::kPanel, 40.0f);
    runner.playScoreText = &rt::ui::Label(scorePanel.gameObject(), "Score", "000000",
                                          At(Anchor::Top, {0, -14}, {400, 96}), 78.0f);
    runner.highScoreText = &rt::ui::Label(scorePanel.gameObject(), "Best", "000000",
                                          At(Anchor::BottomRight, {-24, 18}, {250, 58}), 44.0f,
                                          colors::kYellow, rt::TextAlign::Right);
    rt::ui::Label(scorePanel.gameObject(), "BestCaption", "BEST",
                  At(Anchor::BottomLeft, {24, 18}, {120, 58}), 34.0f, rt::ui::Hex(0xB8C4FF),
                  rt::TextAlign::Left);
    auto& coinPanel = rt::ui::Panel(
        inform, "CoinPanel", At(Anchor::TopLeft, {490, -50}, {290, 110}), colors::kPanel, 55.0f);
    CoinBadge(coinPanel.gameObject(), {14, 0}, 84.0f);
    runner.coinText =
        &rt::ui::Label(coinPanel.gameObject(), "Coins", "0", At(Anchor::Right, {-24, 0}, {160, 90}),
                       64.0f, colors::kWhite, rt::TextAlign::Right);
    // A long run's numbers shrink into their places rather than spill over their neighbours.
    for (rt::Text* t : {runner.playScoreText, runner.highScoreText, runner.coinText})
        t->shrinkToFit = true;
    m.GameInform = &inform;
    AddGhostLine(belowBanner, ghost);

    auto& pause = rt::ui::IconButton(belowBanner, "PauseButton", rt::ui::Icon::Pause,
                                     At(Anchor::TopRight, {-36, -36}, {150, 150}), colors::kOrange,
                                     [&m] { m.PauseOn(); });
    m.pauseButton = &pause.gameObject();
}

// The pause panel over the run: resume, restart and back to the menu.
void AddPausePanel(rt::GameObject& hudRoot, MenuManager& m) {
    rt::GameObject& pausePanel = rt::ui::Group(hudRoot, "PausePanel", Fill());
    rt::ui::Panel(pausePanel, "Dim", Fill(), colors::kDim, 0.0f, false);
    auto& card = rt::ui::Panel(pausePanel, "Card", At(Anchor::Center, {0, 0}, {820, 980}),
                               colors::kPanel, 60.0f);
    rt::ui::FitInParent(card.gameObject(), 24.0f);
    rt::ui::Label(card.gameObject(), "Title", "PAUSED", At(Anchor::Top, {0, -70}, {700, 140}),
                  110.0f, colors::kYellow);
    rt::ui::TextButton(card.gameObject(), "Resume", "RESUME",
                       At(Anchor::Center, {0, 90}, {560, 160}), colors::kGreen,
                       [&m] { m.Continue(); })
        .back = true;
    rt::ui::TextButton(card.gameObject(), "Restart", "RESTART",
                       At(Anchor::Center, {0, -110}, {560, 160}), colors::kOrange,
                       [&m] { m.ReloadLevel(); });
    rt::ui::TextButton(card.gameObject(), "Menu", "MENU", At(Anchor::Center, {0, -310}, {560, 160}),
                       colors::kBlue, [&m] { m.GoToMM(); });
    pausePanel.SetActive(false);
    m.PausePanel = &pausePanel;
}

// The results panel, on a canvas a record run hands to its own camera.
void AddResultsPanel(rt::Scene& scene, GameSceneRefs& r) {
    MenuManager& m = *r.manager;
    rt::Canvas& results = GameCanvas(scene, "ResultsCanvas", 1);
    rt::GameObject& resRoot = results.gameObject();
    auto& uiCamObj = scene.CreateObject("UICamera");
    auto& uiCam = uiCamObj.AddComponent<rt::Camera>();
    uiCam.clear = rt::Camera::Clear::Nothing;
    uiCam.cullingMask = 0;
    uiCam.depth = 10;
    auto& uiCamera = resRoot.AddComponent<UI_Camera>();
    uiCamera.UIcamera = &uiCam;
    uiCamera.uiLayer = layers::Bit(layers::kUI);
    m.UIcameraScript = &uiCamera;

    rt::GameObject& lose = rt::ui::Group(resRoot, "LosePanel", Fill());
    // A quiet loop of its own while the panel is up: it starts as the panel opens.
    auto& resultsMusic = lose.AddComponent<rt::AudioSource>();
    // Made during the run if need be; the panel's loop starts once it is there.
    auto& sounds = resRoot.AddComponent<SoundLoader>();
    sounds.first = SoundSet::Results;
    sounds.HandOver(Sound::ResultsMusic, resultsMusic);
    resultsMusic.setLoop(true);
    resultsMusic.playOnAwake = true;
    resultsMusic.output = kGroupGameMusic;
    rt::ui::Panel(lose, "Dim", Fill(), colors::kDim, 0.0f, false);
    // On a landscape screen the score stands left and the buttons right. The card leaves
    // room above it for the record badge.
    auto& sheet = rt::ui::Panel(lose, "Card", At(Anchor::Center, {0, 40}, {880, 1280}),
                                colors::kPanel, 60.0f);
    rt::GameObject& s = sheet.gameObject();
    rt::ui::Landscape(s, At(Anchor::Center, {0, -30}, {1640, 860}));
    rt::ui::FitInParent(s, 80.0f);
    const float left = -400.0f, right = 400.0f;
    auto both = [](rt::Component& c, const rt::ui::Place& landscape) -> rt::GameObject& {
        rt::ui::Landscape(c.gameObject(), landscape);
        return c.gameObject();
    };
    rt::ui::Label(s, "Title", "RESULTS", At(Anchor::Top, {0, -60}, {760, 130}), 104.0f,
                  colors::kYellow);
    both(rt::ui::Label(s, "ScoreCaption", "SCORE", At(Anchor::Top, {0, -220}, {600, 70}), 50.0f,
                       rt::ui::Hex(0xB8C4FF)),
         At(Anchor::Top, {left, -210}, {600, 70}));
    m.scoreGameResultText =
        &rt::ui::Label(s, "ScoreValue", "0", At(Anchor::Top, {0, -320}, {760, 130}), 120.0f);
    m.scoreGameResultText->shrinkToFit = true;
    both(*m.scoreGameResultText, At(Anchor::Top, {left, -300}, {700, 130}));
    auto& coinRow = rt::ui::Group(s, "CoinRow", At(Anchor::Top, {0, -500}, {520, 120}));
    rt::ui::Landscape(coinRow, At(Anchor::Top, {left, -480}, {520, 120}));
    CoinBadge(coinRow, {40, 0}, 96.0f);
    m.coinGameResultText =
        &rt::ui::Label(coinRow, "CoinValue", "+0", At(Anchor::Right, {-20, 0}, {320, 110}), 96.0f,
                       colors::kYellow, rt::TextAlign::Right);
    m.coinGameResultText->shrinkToFit = true;
    auto& x2 = rt::ui::Label(s, "X2", "x2!", At(Anchor::Top, {330, -470}, {160, 100}), 80.0f,
                             colors::kGreen);
    both(x2, At(Anchor::Top, {left + 330, -450}, {160, 100}));
    x2.gameObject().SetActive(false);
    m.x2Text = &x2.gameObject();
    auto& badge =
        rt::ui::Panel(s, "NewRecord", At(Anchor::Top, {0, 40}, {560, 96}), colors::kRed, 48.0f);
    rt::ui::Label(badge.gameObject(), "Text", "NEW RECORD!", Fill(), 60.0f);
    auto& pop = badge.gameObject().AddComponent<UI_ScoreScale>();
    pop.delayScale = 0.3f;
    pop.speedScale = 30.0f;
    badge.gameObject().setLocalScale(Vector3(0.2f));
    badge.gameObject().SetActive(false);
    m.newRecord = &badge.gameObject();

    AdMobScript_GameScene* ads = r.ads;
    auto& rewarded = rt::ui::TextButton(
        s, "Rewarded", "WATCH AD: x2 COINS", At(Anchor::Center, {0, -120}, {720, 150}),
        colors::kPurple, [ads] { ads->ShowRewardedAd(); }, 50.0f);
    both(rewarded, At(Anchor::Top, {right, -210}, {720, 150}));
    rewarded.setInteractable(false);
    m.RewardedButton = &rewarded;
    m.RewardedText = rewarded.gameObject().GetComponentInChildren<rt::Text>(true);
    rewarded.gameObject().AddComponent<RewardedHint>();
    both(rt::ui::TextButton(s, "Restart", "PLAY AGAIN", At(Anchor::Bottom, {0, 250}, {620, 160}),
                            colors::kGreen, [&m] { m.ReloadLevel(); }),
         At(Anchor::Top, {right, -400}, {620, 160}));
    rt::Button& toMenu =
        rt::ui::TextButton(s, "Menu", "MENU", At(Anchor::Bottom, {0, 70}, {620, 150}),
                           colors::kBlue, [&m] { m.GoToMM(); });
    toMenu.back = true;  // Escape and B from the results go to the menu
    both(toMenu, At(Anchor::Top, {right, -600}, {620, 150}));
    lose.SetActive(false);
    m.LosePanel = &lose;
}

}  // namespace

void AddHud(rt::Scene& scene, GameSceneRefs& r, const GameSceneOptions& options) {
    (void)options;
    rt::GameObject& hudRoot = GameCanvas(scene, "HUD", 0).gameObject();
    AddTopRow(hudRoot, *r.manager, *r.runner, r.ghost);
    AddPausePanel(hudRoot, *r.manager);
    AddResultsPanel(scene, r);
    if (r.ghost) {
        r.ghost->pausePanel = r.manager->PausePanel;
        r.ghost->resultsPanel = r.manager->LosePanel;
    }
}

}  // namespace scenes
