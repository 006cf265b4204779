// The main menu: best score, coins, the sound switch, shop, start, prize and erasing.
#include <gtest/gtest.h>

#include <utility>

#include "../support/flow_fixture.h"
#include "menu/MM_Manager.h"
#include "menu/UpdateCoins_MM.h"
#include "procedural/ui_icons.h"

namespace {

// Drives the main menu through taps and direct calls, then compares labels, sprites, mixer volumes
// and stored values. A test that needs a certain state writes it to the store before opening the
// menu, because the menu reads the store as it starts; the Step that follows lets the first frame
// finish the start-up. Later writes to the store stay off the screen until something reads them
// again, and several tests build on that.
class MenuTest : public FlowFixture {
protected:
    std::string Label(std::string_view name) {
        rt::GameObject* o = Object(name);
        return o ? o->GetComponent<rt::Text>()->text() : "<hidden>";
    }
    rt::ImagePtr SoundSprite() {
        return menu.manager->button_Sound->GetComponent<rt::Image>()->sprite;
    }
};

TEST_F(MenuTest, AFreshInstallShowsZeroesSoundOnAndTheSceneCoinText) {
    OpenMenu();
    Step();
    EXPECT_EQ(Label("HighScore"), "000000");
    EXPECT_EQ(Label("Coins"), "0");
    EXPECT_FLOAT_EQ(Volume("MMAudioMaster"), 1.0f);
    EXPECT_FLOAT_EQ(Volume("GameAudioMaster"), 2.0f);
    EXPECT_EQ(SoundSprite(), icons::SoundOn());
    EXPECT_FALSE(Showing("RatePanel"));
    EXPECT_EQ(runtime.time.targetFrameRate(), 300);
    for (const char* control : {"GO", "Store", "Audio", "Prize", "ClearAll"})
        EXPECT_TRUE(Showing(control)) << control;
}

TEST_F(MenuTest, TheBestScoreIsZeroPaddedToSixDigits) {
    for (auto [stored, shown] :
         {std::pair{0, "000000"}, {42, "000042"}, {999999, "999999"}, {1234567, "1234567"}}) {
        store().SetInt("HighScore", stored);
        OpenMenu();
        Step();
        // Six digits are a minimum width, not a limit: 42 gains four zeros, while 1234567 keeps
        // its seven digits.
        EXPECT_EQ(Label("HighScore"), shown);
    }
}

TEST_F(MenuTest, TheStoredSwitchSettlesBothVolumesAndTheSprite) {
    struct Case {
        const char* name;
        bool hasKey;
        int32_t audio;
        // True for a missing key or exactly 1. The stored 2 and -1 count as off, so the rule is
        // not "anything but zero".
        bool on;
    } cases[] = {{"missing", false, 0, true},
                 {"1", true, 1, true},
                 {"0", true, 0, false},
                 {"2", true, 2, false},
                 {"-1", true, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wipe makes the missing case real and keeps the value of the case before out of this
        // one.
        store().DeleteAll();
        if (c.hasKey) store().SetInt("Audio", c.audio);
        OpenMenu();
        Step();
        EXPECT_EQ(menu.manager->soundOn, c.on);
        EXPECT_FLOAT_EQ(Volume("MMAudioMaster"), c.on ? 1.0f : -80.0f);
        EXPECT_FLOAT_EQ(Volume("GameAudioMaster"), c.on ? 2.0f : -80.0f);
        EXPECT_EQ(SoundSprite(), c.on ? icons::SoundOn() : icons::SoundOff());
        EXPECT_EQ(store().HasKey("Audio"), c.hasKey);  // settling writes nothing
    }
}

// What the switch had written when each volume changed: the store first, then the menu's
// volume, the game's, and the sprite last.
TEST_F(MenuTest, TheSoundSwitchWritesTheStoreThenTheVolumesThenTheSprite) {
    // A snapshot taken inside the mixer's callback, since the order of the writes can't be told
    // from the end state.
    struct Seen {
        std::string param;
        float dB;
        int32_t audio;
        bool spriteOn;
    };
    store().SetInt("Audio", 0);
    OpenMenu();
    Step();
    std::vector<Seen> seen;
    // Installed after the menu has started, so the volumes set at start-up aren't recorded and one
    // tap gives exactly two entries.
    mixer->onParameterSet = [&](std::string_view name, float dB) {
        seen.push_back(
            {std::string(name), dB, store().GetInt("Audio"), SoundSprite() == icons::SoundOn()});
    };
    ASSERT_TRUE(Tap("Audio"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].param, "MMAudioMaster");
    EXPECT_FLOAT_EQ(seen[0].dB, 1.0f);
    EXPECT_EQ(seen[1].param, "GameAudioMaster");
    EXPECT_FLOAT_EQ(seen[1].dB, 2.0f);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.audio, 1);
        // This tap turns the sound on, so a sprite that still reads off proves that it changes
        // after both volumes.
        EXPECT_FALSE(s.spriteOn);
    }
    EXPECT_EQ(SoundSprite(), icons::SoundOn());
    EXPECT_TRUE(menu.manager->soundOn);

    seen.clear();
    ASSERT_TRUE(Tap("Audio"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].param, "MMAudioMaster");
    EXPECT_FLOAT_EQ(seen[0].dB, -80.0f);
    EXPECT_EQ(seen[1].param, "GameAudioMaster");
    EXPECT_FLOAT_EQ(seen[1].dB, -80.0f);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.audio, 0);
        EXPECT_TRUE(s.spriteOn);
    }
    EXPECT_EQ(SoundSprite(), icons::SoundOff());
    EXPECT_FALSE(menu.manager->soundOn);
    // The callback holds the local list by reference, and the mixer outlives this function, so it
    // must let go of it here.
    mixer->onParameterSet = {};
}

TEST_F(MenuTest, TheMenuMusicGoesThroughTheMenuVolume) {
    scenes::MainMenuOptions o;  // with visuals: the music plays
    runtime.scenes.Register(scenes::kMainMenu, [this, o](rt::Scene& s, const Progress&) {
        menu = scenes::BuildMainMenuScene(s, o);
    });
    OpenMenu();
    Step();
    std::vector<float> out(2 * 4800);
    auto loudest = [&] {
        float peak = 0.0f;
        for (int i = 0; i < 2; ++i) {  // the second block, past the volume's smoothing
            mixer->Render(out.data(), 4800);
            peak = 0.0f;
            for (float v : out) peak = std::max(peak, std::fabs(v));
        }
        return peak;
    };
    // Hearing the music first gives the later zero its meaning: a menu that never played would be
    // silent as well.
    EXPECT_GT(loudest(), 0.01f);
    ASSERT_TRUE(Tap("Audio"));
    EXPECT_EQ(loudest(), 0.0f);
}

TEST_F(MenuTest, TheShopTakesTheMenusPlaceAndGivesItBack) {
    OpenMenu();
    Step();
    ASSERT_TRUE(Tap("Store"));
    EXPECT_TRUE(Showing("Shop"));
    EXPECT_FALSE(Showing("MMCanvas"));
    EXPECT_TRUE(menu.manager->shopOpen);
    ASSERT_TRUE(Tap("ShopClose"));
    EXPECT_FALSE(Showing("Shop"));
    EXPECT_TRUE(Showing("MMCanvas"));
    EXPECT_FALSE(menu.manager->shopOpen);
}

TEST_F(MenuTest, StartSetsTimeScaleOneAndLoadsTheGame) {
    OpenMenu();
    Step();
    // The scale is moved away from 1 first, so the 1 seen during the load must come from the start
    // button.
    runtime.time.setTimeScale(0.25f);
    ASSERT_TRUE(Tap("GO"));
    EXPECT_EQ(scene().name(), scenes::kGame);
    EXPECT_FLOAT_EQ(timeScaleAtLoad, 1.0f);
}

TEST_F(MenuTest, ThePrizeAddsTwoHundredCoins) {
    OpenMenu();
    Step();
    menu.manager->PlayersPrize();
    EXPECT_EQ(store().GetInt("numberOfCoins"), 200);
    EXPECT_EQ(Label("Coins"), "200");
    // The balance changes without the label knowing. 55 + 200 = 255 shows that the prize adds to
    // the stored value; adding to the 200 on the label would give 400.
    store().SetInt("numberOfCoins", 55);
    menu.manager->PlayersPrize();
    EXPECT_EQ(store().GetInt("numberOfCoins"), 255);
    EXPECT_EQ(Label("Coins"), "255");
}

TEST_F(MenuTest, TheCoinLabelTicksThroughTenTimesTheBalanceForOneFrame) {
    store().SetInt("numberOfCoins", 125);
    OpenMenu();
    EXPECT_EQ(Label("Coins"), "1250");  // activation with the scene
    Step();
    EXPECT_EQ(Label("Coins"), "125");

    // The shop's copy waits until its panel shows.
    store().SetInt("numberOfCoins", 40);
    // The panel is hidden, so the update has to wait. The text is read through the component
    // because Label answers "<hidden>" when Object finds nothing.
    menu.shopCoins->UpdateCoins();
    EXPECT_EQ(menu.shopCoins->numberOfCoinsText->text(), "0");
    ASSERT_TRUE(Tap("Store"));
    // The waiting update runs as the panel appears: 40 shows as 400 at first and as 40 one frame
    // later.
    EXPECT_EQ(Label("ShopCoins"), "400");
    Step();
    EXPECT_EQ(Label("ShopCoins"), "40");

    // Without a balance the label keeps its text.
    store().DeleteAll();
    menu.shopCoins->UpdateCoins();
    Step();
    EXPECT_EQ(Label("ShopCoins"), "40");
}

TEST_F(MenuTest, ErasingTheProgressTakesTheConfirmation) {
    store().SetInt("HighScore", 900);
    store().SetInt("numberOfCoins", 70);
    store().SetInt("FirstLaunch", 1);
    OpenMenu();
    Steps(2);
    // The first tap just opens the question and must leave the store alone; No closes it with the
    // 70 coins still there.
    ASSERT_TRUE(Tap("ClearAll"));
    EXPECT_TRUE(Showing("ConfirmClear"));
    EXPECT_TRUE(store().HasKey("HighScore"));
    ASSERT_TRUE(Tap("No"));
    EXPECT_FALSE(Showing("ConfirmClear"));
    EXPECT_EQ(store().GetInt("numberOfCoins"), 70);

    ASSERT_TRUE(Tap("ClearAll"));
    ASSERT_TRUE(Tap("Yes"));
    EXPECT_FALSE(Showing("ConfirmClear"));
    for (const char* key : {"HighScore", "numberOfCoins", "FirstLaunch", "Audio"})
        EXPECT_FALSE(store().HasKey(key)) << key;
    EXPECT_EQ(Label("HighScore"), "000900");  // nothing on screen changes
    EXPECT_EQ(Label("Coins"), "70");

    Launch();  // the next launch is a first launch again
    Step();
    EXPECT_TRUE(Showing("ConditionsPanel"));
}

}  // namespace
