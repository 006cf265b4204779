// The main menu: the chicken on its podium, the best score and coins, the start, shop,
// sound and prize controls, the shop panel, the rating panel and the erase dialog.
#include <memory>
#include <string>

#include "ads/AdMobScript.h"
#include "ads/BannerInset.h"
#include "common/format.h"
#include "game_scene/BestRuns.h"
#include "menu/BestRunsPanel.h"
#include "menu/Buy_ProductsForCoins.h"
#include "menu/Chest.h"
#include "menu/Chicken_Clothes.h"
#include "menu/DailyEntry.h"
#include "menu/GameRate.h"
#include "menu/MM_Manager.h"
#include "menu/MM_Player.h"
#include "menu/ShopEntryLook.h"
#include "menu/SpriteSpin.h"
#include "menu/TimeLineMM.h"
#include "menu/UpdateCoins_MM.h"
#include "menu/clothes_items.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "procedural/anim_characters.h"
#include "procedural/clothes.h"
#include "procedural/sounds.h"
#include "procedural/ui_icons.h"
#include "scenes/menu_parts.h"
#include "scenes/menu_scenes.h"

namespace scenes {

namespace {

// Four hours between the chest's openings.
constexpr float kChestWaitMs = 4.0f * 60.0f * 60.0f * 1000.0f;

// A coin counter on a dark pill, its label kept up to date from the saved balance.
UpdateCoins_MM& CoinCounter(rt::GameObject& parent, const std::string& labelName,
                            const rt::ui::Place& place) {
    // Half the height as corner radius gives the panel its pill shape at whatever size the caller
    // picks.
    auto& pill =
        rt::ui::Panel(parent, labelName + "Panel", place, colors::kPanel, 0.5f * place.size.y);
    rt::GameObject& p = pill.gameObject();
    const float icon = 0.8f * place.size.y;
    CoinIcon(p, At(Anchor::Left, {12, 0}, {icon, icon}));
    // The number keeps clear of the icon however long it gets.
    const float textLeft = 12.0f + icon + 12.0f;
    // The width is what remains after the icon and a margin of 30. For a place of 380 by 120 the
    // icon is 96, textLeft is 120 and the label gets 230; a longer number shrinks instead of
    // reaching the icon.
    rt::Text& label = rt::ui::Label(
        p, labelName, "0", At(Anchor::Right, {-30, 0}, {place.size.x - textLeft - 30.0f, 90}),
        64.0f, colors::kWhite, rt::TextAlign::Right);
    label.shrinkToFit = true;
    auto& coins = label.gameObject().AddComponent<UpdateCoins_MM>();
    coins.numberOfCoinsText = &label;
    return coins;
}

// The reward chest on the menu's prize control: child 0 the rays, child 1 the chest's image,
// then the rising prize and the countdown.
void AddChest(rt::GameObject& root, MainMenuRefs& r, const rt::ui::Place& place) {
    // AddMenuCanvas reads the manager's Prize right after this function returns, to give the
    // control its landscape place, so it has to be set here.
    rt::GameObject& prize = rt::ui::Group(root, "Prize", place);
    r.manager->Prize = &prize;
    rt::GameObject& obj = rt::ui::Group(prize, "Chest", Fill());
    rt::GameObject& rays = rt::ui::Group(obj, "SunShine", At(Anchor::Center, {0, 10}, {380, 380}));
    // ChestRays(0.0f) supplies just the first picture; SpriteSpin is given the function itself, so
    // that it can ask for others. The rays are 380 wide on a control of 220 and would reach over
    // its neighbours, which is why they take no taps.
    auto& raysImage = rays.AddComponent<rt::Image>(art::ChestRays(0.0f));
    raysImage.raycastTarget = false;
    rays.AddComponent<SpriteSpin>().frames = art::ChestRays;
    rt::GameObject& pic = rt::ui::Group(obj, "ChestImage", Fill());
    pic.AddComponent<rt::Image>(art::ChestClosedSprite()).preserveAspect = true;
    auto& button = obj.AddComponent<rt::Button>();
    // A waiting chest is muted, not greyed out: it still shows what it will give.
    button.disabledGrey = 0.35f;
    button.disabledTint = glm::vec4(0.9f, 0.9f, 0.9f, 1.0f);
    auto& chest = obj.AddComponent<Chest>();
    chest.msToWait = kChestWaitMs;
    chest.chestClose = art::ChestClosedSprite();
    chest.chestOpen = art::ChestOpenSprite();
    chest.mm_manager = r.manager;
    // The lambda refers to the component, not to the local name, so it stays valid after this
    // function returns, for as long as the chest exists.
    button.AddListener([&chest] { chest.ChestClick(); });

    // The coins hang under the prize group, not under the chest object, so the chest's children
    // keep their order and the coins are drawn in front of it.
    rt::GameObject& coins =
        rt::ui::Group(prize, "PrizeCoins", At(Anchor::Center, {0, 0}, {150, 150}));
    auto& coinsImage = coins.AddComponent<rt::Image>(art::PrizeCoinsSprite());
    coinsImage.raycastTarget = false;
    // Beside the rising coins, clear of the PLAY button above the chest.
    rt::Text& amount = rt::ui::Label(coins, "Amount", "+200", At(Anchor::Right, {0, 0}, {160, 70}),
                                     56.0f, colors::kYellow);
    amount.shrinkToFit = true;
    // Moving the pivot to the label's left edge makes it start 16 past the right side of the coins
    // and extend outwards. With its right edge as the pivot it would lie over them.
    rt::UiRect& amountRect = *amount.gameObject().GetComponent<rt::UiRect>();
    amountRect.pivot = {0.0f, 0.5f};
    amountRect.anchoredPosition = {16.0f, 0.0f};
    coins.SetActive(false);
    chest.prizeCoins = &coins;
    chest.chestTimer = &rt::ui::Label(
        prize, "ChestTimer", "", At(Anchor::Bottom, {0, -52}, {300, 56}), 40.0f, colors::kWhite);
    r.chest = &chest;
}

// The wardrobe dresses the menu chicken; its select controls are the shop entries'.
void AddWardrobe(rt::Scene& scene, MainMenuRefs& r, rt::GameObject& chicken, bool visuals) {
    // This has to run before AddShop, which dereferences r.wardrobe and stores each entry's select
    // button in it.
    auto& wardrobe = scene.CreateObject("Chicken_Clothes").AddComponent<Chicken_Clothes>();
    wardrobe.chicken_SkinMesh = chicken.GetComponentInChildren<rt::SkinnedMeshRenderer>(true);
    // Items are numbered from 1, so the loop includes kItemCount itself. Template(n) returns a
    // reference to the slot, which is filled here.
    for (int n = 1; n <= clothes::kItemCount; ++n)
        wardrobe.Template(n) = &art::ClothesTemplate(n, visuals);
    r.wardrobe = &wardrobe;
}

// The DAILY entry above PLAY (on a landscape screen, at the end of the row under it): the
// day's road, with today's best under its name.
void AddDailyEntry(rt::GameObject& root, MainMenuRefs& r, float column) {
    MM_Manager& m = *r.manager;
    // The button's own text is empty because two labels of different sizes go on it. Its listener
    // is added further down, since the component it calls is attached to the button's object and
    // can't exist before it. In portrait it starts at 560, just above PLAY, which ends at 330 +
    // 210 = 540.
    auto& button = rt::ui::TextButton(root, "Daily", "", At(Anchor::Bottom, {0, 560}, {600, 160}),
                                      colors::kPurple);
    // With column at -420 the centre is at 190 and the left edge at -30, which leaves 30 to the
    // chest control, whose right edge is at -60.
    rt::ui::Landscape(button.gameObject(), At(Anchor::Bottom, {column + 610, 130}, {440, 160}));
    rt::GameObject& b = button.gameObject();
    rt::ui::Label(b, "DailyTitle", "DAILY RUN", At(Anchor::Top, {0, -14}, {400, 84}), 70.0f)
        .shrinkToFit = true;
    rt::Text& best = rt::ui::Label(b, "DailyBest", "NEW ROAD EVERY DAY",
                                   At(Anchor::Bottom, {0, 22}, {400, 50}), 38.0f, colors::kYellow);
    best.shrinkToFit = true;
    auto& entry = b.AddComponent<DailyEntry>();
    entry.bestText = &best;
    entry.mm_manager = &m;
    button.AddListener([&entry] { entry.StartDaily(); });
    m.Daily = &b;
    r.daily = &entry;
}

// One row of the best-runs table: rank, score, coins, day and a DAILY tag.
BestRunsPanel::Row AddBestRunRow(rt::GameObject& card, int i) {
    BestRunsPanel::Row row;
    const std::string n = std::to_string(i + 1);
    // Portrait rows are 104 apart and 92 high: the first starts 200 below the card's top, the
    // tenth 1136 below it.
    rt::GameObject& g =
        rt::ui::Group(card, "Run" + n, At(Anchor::Top, {0, -200.0f - 104.0f * i}, {860, 92}));
    // The first five rows fill the left column and the next five the right one. Row index 7 goes
    // right with 7 % 5 = 2, so it starts at -190 - 208 = -398. An index of 10 or more would land
    // on top of the right column again, so keeping more runs needs a new layout.
    rt::ui::Landscape(
        g, At(Anchor::Top, {i < 5 ? -430.0f : 430.0f, -190.0f - 104.0f * (i % 5)}, {840, 92}));
    auto& stripe = rt::ui::Panel(g, "Stripe", Fill(), rt::ui::Hex(0x2A2F52), 30.0f, false);
    stripe.raycastTarget = false;
    rt::ui::Label(g, "Rank", n, At(Anchor::Left, {14, 0}, {70, 70}), 46.0f, rt::ui::Hex(0xB8C4FF));
    row.score = &rt::ui::Label(g, "Score", "0", At(Anchor::Left, {96, 0}, {220, 80}), 58.0f,
                               colors::kWhite, rt::TextAlign::Left);
    row.score->shrinkToFit = true;
    CoinIcon(g, At(Anchor::Left, {326, 0}, {52, 52}));
    row.coins = &rt::ui::Label(g, "Coins", "0", At(Anchor::Left, {386, 0}, {120, 70}), 44.0f,
                               colors::kYellow, rt::TextAlign::Left);
    row.coins->shrinkToFit = true;
    row.date = &rt::ui::Label(g, "Date", "", At(Anchor::Right, {-130, 0}, {190, 60}), 36.0f,
                              colors::kWhite, rt::TextAlign::Right, false, false);
    row.date->shrinkToFit = true;
    auto& tag = rt::ui::Panel(g, "DailyTag", At(Anchor::Right, {-14, 0}, {104, 54}),
                              colors::kPurple, 27.0f, false);
    tag.raycastTarget = false;
    rt::ui::Label(tag.gameObject(), "Text", "DAILY", Fill(6), 30.0f).shrinkToFit = true;
    // The row hands out the whole tag, not its text, so that the pill and the word can be shown or
    // hidden together.
    row.dailyTag = &tag.gameObject();
    row.root = &g;
    return row;
}

// Where files can be shared (the browser): share today's best try, race a chosen one, and a
// line on what came of it.
void AddGhostSharing(rt::GameObject& c, BestRunsPanel& panel) {
    // In portrait the two buttons stand side by side above CLOSE. In landscape they move down to
    // its height, one on either side: CLOSE spans -220 to 220 and these begin 345 from the middle.
    auto& share = rt::ui::TextButton(
        c, "ShareGhost", "SHARE MY GHOST", At(Anchor::Bottom, {-225, 200}, {420, 130}),
        colors::kPurple, [&panel] { panel.ShareGhost(); }, 42.0f);
    rt::ui::Landscape(share.gameObject(), At(Anchor::Bottom, {-575, 50}, {460, 130}));
    auto& race = rt::ui::TextButton(
        c, "RaceGhost", "RACE A GHOST FILE", At(Anchor::Bottom, {225, 200}, {420, 130}),
        colors::kOrange, [&panel] { panel.RaceFile(); }, 42.0f);
    rt::ui::Landscape(race.gameObject(), At(Anchor::Bottom, {575, 50}, {460, 130}));
    rt::Text& status = rt::ui::Label(c, "GhostStatus", "", At(Anchor::Bottom, {0, 350}, {880, 64}),
                                     38.0f, colors::kWhite, rt::TextAlign::Center, false, false);
    rt::ui::Landscape(status.gameObject(), At(Anchor::Bottom, {0, 200}, {1600, 64}));
    status.shrinkToFit = true;
    // The controls are built in every case. Whether sharing is possible isn't decided here, so the
    // panel gets pointers to them.
    panel.shareButton = &share.gameObject();
    panel.raceButton = &race.gameObject();
    panel.statusText = &status;
}

// The best-runs panel: the ten best runs kept, in two columns on a landscape screen.
void AddBestRunsPanel(rt::GameObject& root, MainMenuRefs& r) {
    root.AddComponent<BannerInset>();
    Dialog d = AddDialog(root, "BestRuns", {960, 1420});
    rt::ui::Landscape(d.card, At(Anchor::Center, {0, 0}, {1760, 900}));
    rt::GameObject& c = d.card;
    auto& panel = c.AddComponent<BestRunsPanel>();
    panel.card = &c;
    // The heights follow from what stands at the bottom. In portrait the tenth row ends 1228 below
    // the top and CLOSE starts at 1420 - 180 = 1240. With sharing, the status line's top is 414
    // above the bottom, so 1660 puts it at 1246. In landscape the rows end at 698, against 720 for
    // CLOSE and 736 for the status line on the taller card. A change to the row spacing has to be
    // carried over to these numbers.
    panel.cardHeight = 1420.0f;
    panel.cardHeightSharing = 1660.0f;
    panel.cardHeightLandscape = 900.0f;
    panel.cardHeightLandscapeSharing = 1000.0f;
    rt::ui::Label(c, "Title", "BEST RUNS", At(Anchor::Top, {0, -50}, {800, 110}), 90.0f,
                  colors::kYellow)
        .shrinkToFit = true;
    // The rows array is indexed without a check, so it needs room for at least kKept rows.
    for (int i = 0; i < int(BestRuns::kKept); ++i) panel.rows[size_t(i)] = AddBestRunRow(c, i);
    rt::Text& empty = rt::ui::Label(c, "NoRuns", "No runs yet. Go and run one!",
                                    At(Anchor::Center, {0, 40}, {800, 90}), 52.0f);
    empty.shrinkToFit = true;
    panel.emptyText = &empty.gameObject();
    rt::ui::TextButton(c, "BestRunsClose", "CLOSE", At(Anchor::Bottom, {0, 50}, {440, 130}),
                       colors::kBlue, [&panel] { panel.Close(); })
        .back = true;
    AddGhostSharing(c, panel);
    // The component sits on the card, while this pointer is the dialog's root, which holds the
    // card and is the object that gets hidden.
    panel.panel = &d.root;
    d.root.SetActive(false);
    r.bestRuns = &panel;
    // AddMenuCanvas creates the Records button without a handler because this panel doesn't exist
    // yet at that point. Records must be set by now, as it is dereferenced; if it had no Button,
    // the panel would simply get no opener here.
    if (auto* records = r.manager->Records->GetComponent<rt::Button>())
        records->AddListener([&panel] { panel.Open(); });
}

// Builds the main canvas: the top row, the title, the controls and then the dialogs, which come
// last to stand in front. It needs r.manager and stores the created objects both there, for the
// manager's own use, and in r, for the caller. The helpers it calls read what earlier steps
// stored, so their order matters.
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
    m.highScoreText->shrinkToFit = true;
    r.coins = &CoinCounter(belowBanner, "Coins", At(Anchor::TopRight, {-36, -36}, {380, 120}));
    // It opens the best-runs panel, made last so that it stands in front of the menu.
    m.Records = &RoundIconButton(belowBanner, "Records", icons::Trophy(),
                                 At(Anchor::TopLeft, {462, -36}, {150, 150}), colors::kYellow)
                     .gameObject();
    // The manager shares the counter's label instead of having one of its own, so both refer to
    // the same text. CoinCounter has to run first.
    m.numberOfCoinsText = r.coins->numberOfCoinsText;

    // Above the chicken's head, hops included. On a landscape screen the controls stand in a
    // column left of the chicken, which the camera shows right of the middle.
    const float column = -420.0f;
    rt::Text& title =
        rt::ui::Label(belowBanner, "Title", "COOP DASH", At(Anchor::Top, {0, -190}, {1000, 170}),
                      140.0f, colors::kYellow);
    title.shrinkToFit = true;
    rt::ui::Landscape(title.gameObject(), At(Anchor::Top, {column, -190}, {1000, 170}));
    rt::Text& tagline = rt::ui::Label(belowBanner, "Tagline", "Run, chicken, run!",
                                      At(Anchor::Top, {0, -345}, {900, 70}), 58.0f);
    rt::ui::Landscape(tagline.gameObject(), At(Anchor::Top, {column, -345}, {900, 70}));

    auto& go = rt::ui::TextButton(
        root, "GO", "PLAY", At(Anchor::Bottom, {0, 330}, {680, 210}), colors::kGreen,
        [&m] { m.StartGame(); }, 110.0f);
    rt::ui::Landscape(go.gameObject(), At(Anchor::Bottom, {column, 330}, {680, 210}));
    m.GO = &go.gameObject();
    AddDailyEntry(root, r, column);
    const float row = 120.0f, size = 180.0f;
    // Reuses the portrait offsets in landscape by shifting them to the column: -250, 0 and 250
    // become -670, -420 and -170. The heights stay the same. It captures locals by reference, so
    // it must not be kept beyond this function.
    auto placeInRow = [&](rt::GameObject& obj, float x, float y, float side) {
        rt::ui::Landscape(obj, At(Anchor::Bottom, {column + x, y}, {side, side}));
    };
    m.Store = &RoundIconButton(root, "Store", icons::Shirt(),
                               At(Anchor::Bottom, {-250, row}, {size, size}), colors::kOrange,
                               [&m] { m.OpenOrCloseShop(); })
                   .gameObject();
    placeInRow(*m.Store, -250, row, size);
    auto& audio =
        RoundIconButton(root, "Audio", icons::SoundOn(), At(Anchor::Bottom, {0, row}, {size, size}),
                        colors::kBlue, [&m] { m.SoundOnOff(); });
    placeInRow(audio.gameObject(), 0, row, size);
    m.Audio = &audio.gameObject();
    // The picture is looked up by the name "Icon" inside the round button. If that child were
    // renamed, the manager would no longer get the object whose image goes with the two sound
    // pictures below.
    m.button_Sound = rt::FindInTree(audio.gameObject(), "Icon");
    m.imageSoundOn = icons::SoundOn();
    m.imageSoundOff = icons::SoundOff();
    AddChest(root, r, At(Anchor::Bottom, {250, row - 10}, {size + 40, size + 40}));
    // AddChest has just set Prize; calling this any earlier would dereference a pointer not yet
    // filled in.
    placeInRow(*m.Prize, 250, row - 10, size + 40);

    // Erasing the progress is two taps apart: the dialog stands in front of the operation.
    auto& clear =
        rt::ui::TextButton(root, "ClearAll", "RESET", At(Anchor::BottomLeft, {30, 30}, {150, 128}),
                           rt::ui::Hex(0x7A7F99), {}, 32.0f);
    Dialog d = AddDialog(root, "ConfirmClear", {860, 620});
    rt::GameObject& confirm = d.root;
    rt::GameObject& c = d.card;
    // The button was created with an empty handler because the dialog it opens is made after it.
    clear.AddListener([&confirm] { confirm.SetActive(true); });
    rt::ui::Label(c, "Title", "ERASE PROGRESS?", At(Anchor::Top, {0, -60}, {780, 120}), 84.0f,
                  colors::kYellow)
        .shrinkToFit = true;
    rt::Text& why =
        rt::ui::Label(c, "Text", "Your best score, coins and outfits will be gone for good.",
                      At(Anchor::Top, {0, -200}, {740, 180}), 48.0f, colors::kWhite,
                      rt::TextAlign::Top, false, false);
    why.wrap = true;
    // ClearAllKeys runs while the dialog is still open, and the dialog is hidden only once that
    // call has returned.
    rt::ui::TextButton(c, "Yes", "ERASE", At(Anchor::Bottom, {-190, 70}, {330, 150}), colors::kRed,
                       [&m, &confirm] {
                           m.ClearAllKeys();
                           confirm.SetActive(false);
                       });
    // KEEP carries the back flag, not ERASE, so leaving by that way erases nothing.
    rt::ui::TextButton(c, "No", "KEEP", At(Anchor::Bottom, {190, 70}, {330, 150}), colors::kGreen,
                       [&confirm] { confirm.SetActive(false); })
        .back = true;
    confirm.SetActive(false);
    r.confirmClear = &confirm;
    // The settings, in the corner across from RESET; narrow enough to keep clear of the
    // chest's countdown.
    AddSettingsPanel(root, rt::ui::TextButton(root, "Settings", "",
                                              At(Anchor::BottomRight, {-30, 30}, {124, 128}),
                                              rt::ui::Hex(0x7A7F99)));
    // Tall: it stays clear of the banner.
    AddBestRunsPanel(rt::ui::Group(root, "BestRunsBelowBanner", Fill()), r);
}

// Builds the shop dialog with one entry for each catalog item. It needs the manager and the
// wardrobe in r, and the menu's sounds made beforehand, because paid entries fetch the purchase
// clip here. Without visuals the entries show a tinted shirt icon in place of the item's picture.
void AddShop(rt::Scene& scene, MainMenuRefs& r, bool visuals) {
    MM_Manager& m = *r.manager;
    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, "ShopCanvas", 1);
    // The card stays clear of the banner.
    rt::GameObject& belowBanner = rt::ui::Group(canvas.gameObject(), "ShopBelowBanner", Fill());
    belowBanner.AddComponent<BannerInset>();
    // Two columns on a portrait screen, five on a landscape one; the card shrinks to fit.
    const Vector2 cell(400, 290), gap(8, 10);
    const float header = 260.0f, footer = 200.0f;
    // The row count is rounded up, so a last row that is only partly filled still gets its height:
    // 11 items would take 6 rows in two columns and 3 in five. The widths come to 856 for two
    // columns and 2080 for five.
    auto cardSize = [&](int columns) {
        const int rows = (clothes::kItemCount + columns - 1) / columns;
        return Vector2(columns * cell.x + (columns - 1) * gap.x + 48.0f,
                       header + rows * cell.y + (rows - 1) * gap.y + footer);
    };
    // Gives the place of a zero-based index, measured from the card's centre. With two columns,
    // index 3 is column 1 of row 1: x is 0.5 * 408 = 204, and y is 300 below the first row. The
    // first row's centre lies 260 + 145 = 405 below the card's top.
    auto cellAt = [&](int index, int columns) {
        const Vector2 card = cardSize(columns);
        const int col = index % columns, rowIndex = index / columns;
        const float x = (col - 0.5f * (columns - 1)) * (cell.x + gap.x);
        const float y = 0.5f * card.y - header - 0.5f * cell.y - rowIndex * (cell.y + gap.y);
        return At(Anchor::Center, {x, y}, cell);
    };
    Dialog d = AddDialog(belowBanner, "Shop", cardSize(2));
    rt::GameObject& shop = d.root;
    rt::GameObject& c = d.card;
    rt::ui::Landscape(c, At(Anchor::Center, {0, 0}, cardSize(5)));
    rt::ui::Label(c, "Title", "WARDROBE", At(Anchor::Top, {0, -30}, {800, 110}), 92.0f,
                  colors::kYellow);
    r.shopCoins = &CoinCounter(c, "ShopCoins", At(Anchor::Top, {0, -150}, {380, 90}));

    // A single audio source on the shop's root serves all the paid entries.
    auto& purchase = shop.AddComponent<rt::AudioSource>();
    purchase.output = kGroupMenuEffects;
    const clothes::Catalog& catalog = clothes::GetCatalog();
    Chicken_Clothes& wardrobe = *r.wardrobe;
    for (const clothes::Item& item : catalog.items) {
        // The item's number decides both its cell and its slot in r.shopEntries, so the catalog's
        // numbers have to run from 1 to kItemCount. A repeated number would put two entries in one
        // cell.
        const int n = item.number;
        const std::string num = std::to_string(n);
        rt::Image& panel =
            rt::ui::Panel(c, "Entry" + num, cellAt(n - 1, 2), rt::ui::Hex(0x232845), 36.0f, false);
        rt::GameObject& e = panel.gameObject();
        rt::ui::Landscape(e, cellAt(n - 1, 5));
        rt::GameObject& pic = rt::ui::Group(e, "Picture", At(Anchor::Left, {10, 0}, {170, 170}));
        auto& picture =
            pic.AddComponent<rt::Image>(visuals ? art::ClothesPicture(n) : icons::Shirt(),
                                        visuals ? colors::kWhite : rt::ui::Hex(0x8088B0));
        picture.preserveAspect = true;
        picture.raycastTarget = false;
        // Works on a copy, so the catalog keeps its names; a name like Red_Hat would be shown as
        // Red Hat.
        std::string title = item.name;
        for (char& ch : title)
            if (ch == '_') ch = ' ';
        // Top to bottom on the right: the name, the price, then the button.
        rt::Text& name =
            rt::ui::Label(e, "Name", title, At(Anchor::TopRight, {-14, -12}, {200, 56}), 34.0f,
                          colors::kWhite, rt::TextAlign::Center);
        name.shrinkToFit = true;
        // WEAR and BUY share this place, so a paid entry should show only one of them at a time;
        // it gets pointers to both.
        const rt::ui::Place buttonPlace = At(Anchor::BottomRight, {-14, 14}, {200, 140});

        // The number is captured by value because n ends with each pass of the loop, while the
        // wardrobe is captured by reference and has to outlive the button.
        auto& select = rt::ui::TextButton(
            e, "Select" + num, "WEAR", buttonPlace, colors::kGreen,
            [&wardrobe, n] { wardrobe.Select(n); }, 56.0f);
        wardrobe.SelectButton(n) = &select;
        rt::GameObject& worn = rt::ui::Group(e, "Worn", At(Anchor::TopLeft, {4, -4}, {64, 64}));
        auto& star = worn.AddComponent<rt::Image>(icons::Star(), colors::kWhite);
        star.preserveAspect = true;
        star.raycastTarget = false;
        auto& look = e.AddComponent<ShopEntryLook>();
        look.panel = &panel;
        look.select = &select;
        look.selectLabel = select.gameObject().GetComponentInChildren<rt::Text>(true);
        look.wornMark = &worn;
        // A free item is complete with its WEAR button: it gets no price and no BUY button, and
        // its slot in r.shopEntries isn't written. Code that reads those slots has to allow for
        // that.
        if (item.free) continue;

        auto& entry = e.AddComponent<Buy_ProductsForCoins>();
        entry.keyProduct = item.productKey;
        entry.costClothes = item.price;
        entry.audioSource = &purchase;
        entry.sound_Buying = GameSoundBank().Clip(Sound::Purchase);
        entry.updateCoinsShop = r.shopCoins;
        entry.buttonSelect = &select.gameObject();
        rt::GameObject& price =
            rt::ui::Group(e, "Price" + num, At(Anchor::Right, {-14, 40}, {200, 50}));
        CoinIcon(price, At(Anchor::Left, {10, 0}, {44, 44}));
        rt::ui::Label(price, "Amount", fmt_label::Plain(item.price),
                      At(Anchor::Right, {0, 0}, {140, 50}), 40.0f, colors::kYellow,
                      rt::TextAlign::Left)
            .shrinkToFit = true;
        // Despite its name, priceText is the whole group, so the coin icon and the number go
        // together.
        entry.priceText = &price;
        entry.buttonBuy = &rt::ui::TextButton(
                               e, "Buy" + num, "BUY", buttonPlace, colors::kOrange,
                               [&entry] { entry.BuyingClothesWithCoins(); }, 56.0f)
                               .gameObject();
        r.shopEntries[size_t(n - 1)] = &entry;
    }
    // BACK makes the same call as the Store button on the menu, so the manager decides from its
    // own state whether to open or close.
    rt::ui::TextButton(c, "ShopClose", "BACK", At(Anchor::Bottom, {0, 36}, {520, 150}),
                       colors::kBlue, [&m] { m.OpenOrCloseShop(); })
        .back = true;
    shop.SetActive(false);
    m.shop = &shop;
}

// Builds the rating dialog, hidden at first, and attaches GameRate to its root. The manager gets
// the panel, and the component gets the manager, the stars and the RATE button.
void AddRatePanel(rt::Scene& scene, MainMenuRefs& r) {
    MM_Manager& m = *r.manager;
    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, "RateCanvas", 2);
    Dialog d = AddDialog(canvas.gameObject(), "RatePanel", {900, 760});
    rt::GameObject& panel = d.root;
    rt::GameObject& c = d.card;
    auto& rate = panel.AddComponent<GameRate>();
    rate.mmManager = &m;
    rt::ui::Label(c, "Title", "ENJOYING IT?", At(Anchor::Top, {0, -60}, {800, 130}), 96.0f,
                  colors::kYellow);
    rt::ui::Label(c, "Text", "Tap the stars to rate Coop Dash",
                  At(Anchor::Top, {0, -200}, {780, 80}), 48.0f, colors::kWhite,
                  rt::TextAlign::Center, false, false);
    // The stars stand 160 apart, from -320 to 320, so the third is in the middle. They are added
    // to starButton from left to right, which means index 0 is one star, while the handler passes
    // on i + 1, from 1 to 5.
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Star" + std::to_string(i + 1);
        rt::GameObject& star =
            rt::ui::Group(c, name, At(Anchor::Center, {-320.0f + 160.0f * i, -20}, {150, 150}));
        // An unlit star is a light slate shape that reads on the dark card.
        star.AddComponent<rt::Image>(icons::Star(), rt::ui::Hex(0x6B78B8)).preserveAspect = true;
        // The gold star is a child laid over the slate one and starts hidden, so lighting a star
        // means activating this child. It takes no taps, which leaves them to the button
        // underneath.
        rt::GameObject& lit = rt::ui::Group(star, "Lit", Fill(6));
        auto& gold = lit.AddComponent<rt::Image>(icons::Star(), colors::kYellow);
        gold.preserveAspect = true;
        gold.raycastTarget = false;
        lit.SetActive(false);
        auto& b = star.AddComponent<rt::Button>();
        // The index is captured by value; a reference to the loop counter would dangle once the
        // loop ends.
        b.AddListener([&rate, i] { rate.RateApplication(i + 1); });
        rate.starButton.push_back(&b);
    }
    auto& accept =
        rt::ui::TextButton(c, "RateAccept", "RATE", At(Anchor::Bottom, {-190, 60}, {330, 150}),
                           colors::kGreen, [&rate] { rate.OpenPlayMarket(); });
    // RATE starts disabled, and nothing in this function enables it; the component receives the
    // button for that.
    accept.setInteractable(false);
    rate.acceptButton = &accept;
    rt::ui::TextButton(c, "RateClose", "LATER", At(Anchor::Bottom, {190, 60}, {330, 150}),
                       colors::kBlue, [&rate] { rate.CloseRatePanel(); })
        .back = true;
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
    // This copies the pointer, so r.chickenAnimator has to be set before the timeline is built.
    // The hand-over needs both: the player to follow and the animator to pass control to.
    handOver.playerAnim = r.chickenAnimator;
    handOver.director = &player;
    r.intro = &player;
    r.handOver = &handOver;
}

void AddMusic(rt::Scene& scene) {
    auto& object = scene.CreateObject("MenuMusic");
    auto& source = object.AddComponent<rt::AudioSource>();
    source.clip = GameSoundBank().Clip(Sound::MenuMusic);
    // A run's sounds next, if the loading scene left any.
    object.AddComponent<SoundLoader>().first = SoundSet::Run;
    source.setLoop(true);
    source.playOnAwake = true;
    source.output = kGroupMenuMusic;
}

}  // namespace

MainMenuRefs BuildMainMenuScene(rt::Scene& scene, const MainMenuOptions& options,
                                const std::function<void(float)>& progress) {
    // The callback is optional, and calling an empty std::function throws, hence the check.
    auto report = [&](float p) {
        if (progress) progress(p);
    };
    MainMenuRefs r;
    rt::GameObject& chicken = AddMenuStage(scene, options.visuals);
    r.player = &chicken.AddComponent<MM_Player>();
    // Relies on the stage making the animated model the chicken's first child.
    r.chickenAnimator = chicken.child(0)->GetComponent<rt::Animator>();
    report(0.4f);

    auto& managerObj = scene.CreateObject("MM_Manager");
    r.manager = &managerObj.AddComponent<MM_Manager>();
    r.manager->whenOpenRatePanel = options.whenOpenRatePanel;
    // This local has the same name as the namespace. Lookup of a name before :: skips variables,
    // so rt::AudioMixerGroup below still means the type.
    rt::Runtime& rt = scene.runtime();
    r.manager->audio_Master_MM = rt::AudioMixerGroup::Of(rt, kGroupMenu);
    r.manager->audio_Master_Game = rt::AudioMixerGroup::Of(rt, kGroupGame);
    AddWardrobe(scene, r, chicken, options.visuals);
    AddMenuCanvas(scene, r);
    // Made ahead while the loading scene showed; made here only for a menu started directly.
    GameSoundBank().Need(SoundSet::Menu);
    AddShop(scene, r, options.visuals);
    AddRatePanel(scene, r);
    AddIntroTimeline(scene, r);
    scene.CreateObject("AdMob_Banner").AddComponent<AdMobScript>();
    report(0.7f);
    // Without visuals there is no music object and no text prewarming, but the final 1.0 is still
    // reported. The prewarming comes last, when all the labels made here exist.
    if (options.visuals) {
        AddMusic(scene);
        scene.system<rt::UiSystem>().PrewarmText();
    }
    report(1.0f);
    return r;
}

}  // namespace scenes
