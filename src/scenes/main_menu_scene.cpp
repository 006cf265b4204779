// The main menu: the chicken on its podium, the best score and coins, the start, shop,
// sound and prize controls, the shop panel, the rating panel and the erase dialog.
#include <memory>
#include <string>

#include "ads/AdMobScript.h"
#include "ads/BannerInset.h"
#include "menu/GameRate.h"
#include "menu/MM_Manager.h"
#include "menu/MM_Player.h"
#include "menu/TimeLineMM.h"
#include "menu/UpdateCoins_MM.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "procedural/anim_characters.h"
#include "procedural/sounds.h"
#include "procedural/ui_icons.h"
#include "scenes/menu_parts.h"
#include "scenes/menu_scenes.h"

namespace scenes {

namespace {

// A coin counter on a dark pill, its label kept up to date from the saved balance.
UpdateCoins_MM& CoinCounter(rt::GameObject& parent, const std::string& labelName,
                            const rt::ui::Place& place) {
    auto& pill =
        rt::ui::Panel(parent, labelName + "Panel", place, colors::kPanel, 0.5f * place.size.y);
    rt::GameObject& p = pill.gameObject();
    CoinIcon(p, At(Anchor::Left, {12, 0}, {0.8f * place.size.y, 0.8f * place.size.y}));
    rt::Text& label =
        rt::ui::Label(p, labelName, "0", At(Anchor::Right, {-30, 0}, {place.size.x - 130, 90}),
                      64.0f, colors::kWhite, rt::TextAlign::Right);
    label.shrinkToFit = true;
    auto& coins = label.gameObject().AddComponent<UpdateCoins_MM>();
    coins.numberOfCoinsText = &label;
    return coins;
}

void AddMenuCanvas(rt::Scene& scene, MainMenuRefs& r) {
    MM_Manager& m = *r.manager;
    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, "MMCanvas", 0);
    rt::GameObject& root = canvas.gameObject();
    m.MMcanvas = &root;

    // The top row stays clear of the banner.
    rt::GameObject& belowBanner = rt::ui::Group(root, "BelowBanner", Fill());
    belowBanner.AddComponent<BannerInset>();
    auto& best = rt::ui::Panel(belowBanner, "BestPanel", At(Anchor::TopLeft, {36, -36}, {400, 150}),
                               colors::kPanel, 44.0f);
    rt::ui::Label(best.gameObject(), "BestCaption", "BEST",
                  At(Anchor::TopLeft, {30, -14}, {200, 56}), 40.0f, colors::kYellow,
                  rt::TextAlign::Left);
    m.highScoreText = &rt::ui::Label(best.gameObject(), "HighScore", "000000",
                                     At(Anchor::Bottom, {0, 12}, {360, 86}), 72.0f);
    r.coins = &CoinCounter(belowBanner, "Coins", At(Anchor::TopRight, {-36, -36}, {380, 120}));
    m.numberOfCoinsText = r.coins->numberOfCoinsText;

    rt::ui::Label(belowBanner, "Title", "COOP DASH", At(Anchor::Top, {0, -215}, {1000, 170}),
                  140.0f, colors::kYellow);
    rt::ui::Label(belowBanner, "Tagline", "Run, chicken, run!",
                  At(Anchor::Top, {0, -370}, {900, 70}), 58.0f);

    auto& go = rt::ui::TextButton(
        root, "GO", "PLAY", At(Anchor::Bottom, {0, 330}, {680, 210}), colors::kGreen,
        [&m] { m.StartGame(); }, 110.0f);
    m.GO = &go.gameObject();
    const float row = 120.0f, size = 180.0f;
    m.Store = &RoundIconButton(root, "Store", icons::Shirt(),
                               At(Anchor::Bottom, {-250, row}, {size, size}), colors::kOrange,
                               [&m] { m.OpenOrCloseShop(); })
                   .gameObject();
    auto& audio =
        RoundIconButton(root, "Audio", icons::SoundOn(), At(Anchor::Bottom, {0, row}, {size, size}),
                        colors::kBlue, [&m] { m.SoundOnOff(); });
    m.Audio = &audio.gameObject();
    m.button_Sound = rt::FindInTree(audio.gameObject(), "Icon");
    m.imageSoundOn = icons::SoundOn();
    m.imageSoundOff = icons::SoundOff();
    // The reward chest takes this control over; until then it only shows.
    m.Prize = &RoundIconButton(root, "Prize", icons::Gift(),
                               At(Anchor::Bottom, {250, row}, {size, size}), colors::kPurple)
                   .gameObject();

    // Erasing the progress is two taps apart: the dialog stands in front of the operation.
    auto& clear =
        rt::ui::TextButton(root, "ClearAll", "RESET", At(Anchor::BottomLeft, {30, 30}, {170, 70}),
                           rt::ui::Hex(0x7A7F99), {}, 32.0f);
    Dialog d = AddDialog(root, "ConfirmClear", {860, 620});
    rt::GameObject& confirm = d.root;
    rt::GameObject& c = d.card;
    clear.AddListener([&confirm] { confirm.SetActive(true); });
    rt::ui::Label(c, "Title", "ERASE PROGRESS?", At(Anchor::Top, {0, -60}, {780, 120}), 84.0f,
                  colors::kYellow);
    rt::Text& why =
        rt::ui::Label(c, "Text", "Your best score, coins and outfits will be gone for good.",
                      At(Anchor::Top, {0, -200}, {740, 180}), 48.0f, colors::kWhite,
                      rt::TextAlign::Top, false, false);
    why.wrap = true;
    rt::ui::TextButton(c, "Yes", "ERASE", At(Anchor::Bottom, {-190, 70}, {330, 150}), colors::kRed,
                       [&m, &confirm] {
                           m.ClearAllKeys();
                           confirm.SetActive(false);
                       });
    rt::ui::TextButton(c, "No", "KEEP", At(Anchor::Bottom, {190, 70}, {330, 150}), colors::kGreen,
                       [&confirm] { confirm.SetActive(false); });
    confirm.SetActive(false);
    r.confirmClear = &confirm;
}

void AddShop(rt::Scene& scene, MainMenuRefs& r) {
    MM_Manager& m = *r.manager;
    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, "ShopCanvas", 1);
    Dialog d = AddDialog(canvas.gameObject(), "Shop", {940, 1300}, {0, -60});
    rt::GameObject& shop = d.root;
    rt::GameObject& c = d.card;
    rt::ui::Label(c, "Title", "WARDROBE", At(Anchor::Top, {0, -50}, {800, 130}), 104.0f,
                  colors::kYellow);
    r.shopCoins = &CoinCounter(c, "ShopCoins", At(Anchor::Top, {0, -200}, {380, 110}));
    rt::Text& soon = rt::ui::Label(c, "Soon", "New outfits are on their way!",
                                   At(Anchor::Center, {0, 0}, {760, 200}), 56.0f, colors::kWhite,
                                   rt::TextAlign::Center, true, false);
    soon.wrap = true;
    rt::ui::TextButton(c, "ShopClose", "BACK", At(Anchor::Bottom, {0, 70}, {560, 160}),
                       colors::kBlue, [&m] { m.OpenOrCloseShop(); });
    shop.SetActive(false);
    m.shop = &shop;
}

void AddRatePanel(rt::Scene& scene, MainMenuRefs& r) {
    MM_Manager& m = *r.manager;
    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, "RateCanvas", 2);
    Dialog d = AddDialog(canvas.gameObject(), "RatePanel", {900, 900});
    rt::GameObject& panel = d.root;
    rt::GameObject& c = d.card;
    auto& rate = panel.AddComponent<GameRate>();
    rate.mmManager = &m;
    rt::ui::Label(c, "Title", "ENJOYING IT?", At(Anchor::Top, {0, -60}, {800, 130}), 96.0f,
                  colors::kYellow);
    rt::ui::Label(c, "Text", "Tap the stars to rate Coop Dash",
                  At(Anchor::Top, {0, -200}, {780, 80}), 48.0f, colors::kWhite,
                  rt::TextAlign::Center, false, false);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Star" + std::to_string(i + 1);
        rt::GameObject& star =
            rt::ui::Group(c, name, At(Anchor::Center, {-320.0f + 160.0f * i, 40}, {150, 150}));
        star.AddComponent<rt::Image>(icons::Star(), rt::ui::Hex(0x121733, 0.8f)).preserveAspect =
            true;
        rt::GameObject& lit = rt::ui::Group(star, "Lit", Fill(6));
        auto& gold = lit.AddComponent<rt::Image>(icons::Star(), colors::kYellow);
        gold.preserveAspect = true;
        gold.raycastTarget = false;
        gold.AddShadow(Vector2(0, -6), 0.0f, rt::ui::Hex(0xC07A00));
        lit.SetActive(false);
        auto& b = star.AddComponent<rt::Button>();
        b.AddListener([&rate, i] { rate.RateApplication(i + 1); });
        rate.starButton.push_back(&b);
    }
    auto& accept =
        rt::ui::TextButton(c, "RateAccept", "RATE", At(Anchor::Bottom, {-190, 70}, {330, 150}),
                           colors::kGreen, [&rate] { rate.OpenPlayMarket(); });
    accept.setInteractable(false);
    rate.acceptButton = &accept;
    rt::ui::TextButton(c, "RateClose", "LATER", At(Anchor::Bottom, {190, 70}, {330, 150}),
                       colors::kBlue, [&rate] { rate.CloseRatePanel(); });
    panel.SetActive(false);
    m.RatePanel = &panel;
    r.rate = &rate;
}

// The chicken drops onto the podium, then its state machine takes over.
void AddIntroTimeline(rt::Scene& scene, MainMenuRefs& r) {
    auto asset = std::make_shared<rt::TimelineAsset>();
    asset->name = "MenuIntro";
    asset->duration = 1.2f;
    asset->clips.push_back({"Chicken", anim::MenuChickenEntrance(), 0.0f});
    auto& obj = scene.CreateObject("IntroTimeline");
    auto& player = obj.AddComponent<rt::TimelinePlayer>(asset);
    auto& handOver = obj.AddComponent<TimeLineMM>();
    handOver.playerAnim = r.chickenAnimator;
    handOver.director = &player;
    r.intro = &player;
    r.handOver = &handOver;
}

void AddMusic(rt::Scene& scene) {
    auto& source = scene.CreateObject("MenuMusic").AddComponent<rt::AudioSource>();
    source.clip = GetGameSounds().menuMusic;
    source.setLoop(true);
    source.playOnAwake = true;
    source.output = kGroupMenuMusic;
}

}  // namespace

MainMenuRefs BuildMainMenuScene(rt::Scene& scene, const MainMenuOptions& options,
                                const std::function<void(float)>& progress) {
    auto report = [&](float p) {
        if (progress) progress(p);
    };
    MainMenuRefs r;
    rt::GameObject& chicken = AddMenuStage(scene, options.visuals);
    r.player = &chicken.AddComponent<MM_Player>();
    r.chickenAnimator = chicken.child(0)->GetComponent<rt::Animator>();
    report(0.4f);

    auto& managerObj = scene.CreateObject("MM_Manager");
    r.manager = &managerObj.AddComponent<MM_Manager>();
    r.manager->whenOpenRatePanel = options.whenOpenRatePanel;
    rt::Runtime& rt = scene.runtime();
    r.manager->audio_Master_MM = rt::AudioMixerGroup::Of(rt, kGroupMenu);
    r.manager->audio_Master_Game = rt::AudioMixerGroup::Of(rt, kGroupGame);
    AddMenuCanvas(scene, r);
    AddShop(scene, r);
    AddRatePanel(scene, r);
    AddIntroTimeline(scene, r);
    scene.CreateObject("AdMob_Banner").AddComponent<AdMobScript>();
    report(0.7f);
    if (options.visuals) {
        AddMusic(scene);
        scene.system<rt::UiSystem>().PrewarmText();
    }
    report(1.0f);
    return r;
}

}  // namespace scenes
