// The settings panel: its volumes reach the mixer's music and effects groups of the menu and
// the game, each setting is kept under its own key and a run starts with them, reduced motion
// stops the crash's shake and the chest's rays, high contrast recolours what can end a run,
// the swipe length moves the swipe's threshold, and a bad stored value reads as the default.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../support/flow_fixture.h"
#include "../support/game_support.h"
#include "game_scene/MenuManager.h"
#include "game_scene/PlayerSettings.h"
#include "menu/SpriteSpin.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "run/SwipeManager.h"
#include "scenes/game_scene.h"

namespace {

using settings::PlayerSettings;
using settings::Swipe;

// Changes settings through the panel or writes them straight into the store, then checks what they
// do to the mixer, the camera's shake, the chest rays, obstacle materials and swipe detection. A
// change on the panel is saved under its key, and the menu and game scenes take the stored values
// up again when they start, so a test that writes the store does so before it loads the scene. The
// swipe threshold is static and outlives the fixture, so it is put back both before and after each
// test.
class SettingsTest : public FlowFixture {
protected:
    SettingsTest() {
        UseBareGameScene(game);
        SwipeManager::threshold = SwipeManager::kThreshold;
    }
    ~SettingsTest() override { SwipeManager::threshold = SwipeManager::kThreshold; }

    void OpenSettings() {
        OpenMenu();
        Step();
        ASSERT_TRUE(Tap("Settings"));
        ASSERT_TRUE(Showing("SettingsClose"));
    }
    // Returns a reference, so a fatal ASSERT, which needs a void function, cannot be used; the
    // exception ends the test instead of handing on a null component.
    template <class T>
    T& On(std::string_view name) {
        rt::GameObject* o = Object(name);
        EXPECT_NE(o, nullptr) << name;
        T* c = o ? o->GetComponent<T>() : nullptr;
        if (c == nullptr) throw std::runtime_error(std::string(name) + " has no such component");
        return *c;
    }
    // Linear gain with the master volume above the group counted in, unlike Volume, which reads
    // one parameter in decibels.
    float Gain(const char* group) { return mixer->GroupGain(mixer->FindGroup(group)); }

    scenes::GameSceneRefs game;
};

// ---- volumes ----

TEST_F(SettingsTest, EachSliderTurnsItsGroupsDownInTheMenuAndTheGameAndNoOthers) {
    struct Case {
        const char* slider;
        const char* key;
        std::vector<const char*> params, groups;
        std::vector<const char*> untouched;
        // The groups' level with the slider full, which is not 0 dB: the slider only turns down
        // from here.
        float fullDb;
    };
    const std::vector<Case> cases = {
        {"MusicVolume",
         settings::kMusicVolumeKey,
         {settings::kMenuMusicParam, settings::kGameMusicParam},
         {scenes::kGroupMenuMusic, scenes::kGroupGameMusic},
         {settings::kMenuEffectsParam, settings::kGameEffectsParam},
         -8.0f},
        {"EffectsVolume",
         settings::kEffectsVolumeKey,
         {settings::kMenuEffectsParam, settings::kGameEffectsParam},
         {scenes::kGroupMenuEffects, scenes::kGroupGameEffects},
         {settings::kMenuMusicParam, settings::kGameMusicParam},
         -4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        // With nothing stored the panel opens with both sliders full, so the gains read next are
        // the full levels that half is measured from.
        store().DeleteAll();
        OpenSettings();
        std::vector<float> fullGain;
        for (const char* g : c.groups) fullGain.push_back(Gain(g));
        std::vector<float> others;
        for (const char* p : c.untouched) others.push_back(Volume(p));

        // A tap in the middle of the bar: half the volume.
        ASSERT_TRUE(Tap(c.slider));
        // 50 has to land at half the linear gain, not at half the decibels; the next loop checks
        // that against the gain read before the tap.
        for (const char* p : c.params)
            EXPECT_NEAR(Volume(p), settings::VolumeDb(50, c.fullDb), 0.01f) << p;
        for (size_t i = 0; i < c.groups.size(); ++i)
            EXPECT_NEAR(Gain(c.groups[i]), 0.5f * fullGain[i], 1e-3f) << c.groups[i];
        for (size_t i = 0; i < c.untouched.size(); ++i)
            EXPECT_EQ(Volume(c.untouched[i]), others[i]) << c.untouched[i];
        Step();
        EXPECT_EQ(store().GetInt(c.key, -1), 50);

        // Zero has to be true silence, a gain of exactly 0, and not just a very low level.
        On<rt::Slider>(c.slider).setValue(0.0f);
        for (const char* g : c.groups) EXPECT_EQ(Gain(g), 0.0f) << g;
    }
}

// By keys alone: Tab to the music slider, right and left nudge it by a tenth, and the mixer
// follows at once; Escape closes the panel and keeps the volume.
TEST_F(SettingsTest, KeysNudgeAFocusedSliderIntoTheMixer) {
    OpenSettings();
    // Each press is one frame with the key marked as newly down, so two in a row count as two
    // presses without a release between them.
    auto press = [this](rt::Key k) {
        rt::InputFrame f;
        f.keysDown = f.keysHeld = rt::KeyBit(k);
        queued.push_back(f);
        Step();
    };
    rt::UiSystem& ui = scene().system<rt::UiSystem>();
    auto& music = On<rt::Slider>("MusicVolume");
    // The limit of 12 turns an unreachable slider into a failed check below instead of an endless
    // loop.
    for (int i = 0; i < 12 && ui.focused() != &music; ++i) press(rt::Key::Tab);
    ASSERT_EQ(ui.focused(), &music) << "Tab reaches the slider";
    press(rt::Key::Left);
    press(rt::Key::Left);
    EXPECT_NEAR(music.value(), 0.8f, 1e-4f);
    EXPECT_NEAR(Volume(settings::kGameMusicParam), settings::VolumeDb(80, -8.0f), 0.01f);
    press(rt::Key::Right);
    // One step back up, from 0.8 to 0.9. This time the menu's parameter is read, as the one slider
    // drives both scenes' music.
    EXPECT_NEAR(Volume(settings::kMenuMusicParam), settings::VolumeDb(90, -8.0f), 0.01f);
    EXPECT_EQ(ui.focused(), &music) << "sideways on a slider moves the value, not the focus";
    press(rt::Key::Escape);
    EXPECT_FALSE(Showing("SettingsClose"));
    EXPECT_EQ(store().GetInt(settings::kMusicVolumeKey, -1), 90);
}

TEST_F(SettingsTest, TheSoundSwitchStillSilencesAndRestoresWhateverTheVolumes) {
    OpenSettings();
    On<rt::Slider>("EffectsVolume").setValue(0.3f);
    ASSERT_TRUE(Tap("SettingsClose"));
    ASSERT_TRUE(Tap("Audio"));
    EXPECT_EQ(Volume(scenes::kMenuVolumeParam), rt::AudioMixer::kSilentDb);
    // The effects group is silent through the master volume above it. Its own level stays at the
    // 30 set here, which is why it is unchanged after the second tap.
    EXPECT_EQ(Gain(scenes::kGroupGameEffects), 0.0f);
    ASSERT_TRUE(Tap("Audio"));
    EXPECT_FLOAT_EQ(Volume(scenes::kGameVolumeParam), 2.0f);
    EXPECT_NEAR(Volume(settings::kGameEffectsParam), settings::VolumeDb(30, -4.0f), 0.01f);
    EXPECT_EQ(store().GetInt("Audio", -1), 1);
    EXPECT_EQ(store().GetInt(settings::kEffectsVolumeKey, -1), 30);
}

// ---- kept, and in effect in the next scene ----

TEST_F(SettingsTest, EverySettingIsKeptUnderItsOwnKeyAndTheRunStartsWithIt) {
    OpenSettings();
    ASSERT_TRUE(Tap("MusicVolume"));
    On<rt::Slider>("EffectsVolume").setValue(0.2f);
    ASSERT_TRUE(Tap("ReducedMotion"));
    ASSERT_TRUE(Tap("HighContrast"));
    ASSERT_TRUE(Tap("SwipeLong"));
    ASSERT_TRUE(Tap("SettingsClose"));
    EXPECT_FALSE(Showing("SettingsClose"));
    // Volumes are stored as whole percentages: the tap in the middle gives 50 and the value 0.2
    // gives 20.
    EXPECT_EQ(store().GetInt(settings::kMusicVolumeKey, -1), 50);
    EXPECT_EQ(store().GetInt(settings::kEffectsVolumeKey, -1), 20);
    EXPECT_EQ(store().GetInt(settings::kReducedMotionKey, -1), 1);
    EXPECT_EQ(store().GetInt(settings::kHighContrastKey, -1), 1);
    EXPECT_EQ(store().GetInt(settings::kSwipeKey, -1), int(Swipe::Long));
    EXPECT_FALSE(store().HasKey("Audio")) << "the sound switch's key is its own";

    // A mixer and detector as a fresh launch has them: only the game scene's start applies.
    mixer->SetGroupVolume(mixer->FindGroup(scenes::kGroupGameMusic), -8.0f);
    mixer->SetGroupVolume(mixer->FindGroup(scenes::kGroupGameEffects), -4.0f);
    SwipeManager::threshold = SwipeManager::kThreshold;
    runtime.scenes.LoadNow(scenes::kGame);
    Step();
    EXPECT_NEAR(Volume(settings::kGameMusicParam), settings::VolumeDb(50, -8.0f), 0.01f);
    EXPECT_NEAR(Volume(settings::kGameEffectsParam), settings::VolumeDb(20, -4.0f), 0.01f);
    EXPECT_EQ(SwipeManager::threshold, settings::SwipePixels(Swipe::Long));

    OpenSettings();
    EXPECT_FLOAT_EQ(On<rt::Slider>("MusicVolume").value(), 0.5f);
    EXPECT_TRUE(On<rt::Toggle>("ReducedMotion").isOn());
    EXPECT_TRUE(On<rt::Toggle>("HighContrast").isOn());
    for (const char* choice : {"SwipeShort", "SwipeNormal", "SwipeLong"}) {
        // Looked up in the button's own tree because all three have a mark of the same name, and
        // the lookup also has to find the two that are hidden.
        rt::GameObject* mark = rt::FindInTree(*Object(choice), "Chosen");
        ASSERT_NE(mark, nullptr) << choice;
        EXPECT_EQ(mark->activeInHierarchy(), std::string_view(choice) == "SwipeLong") << choice;
    }
}

// ---- reduced motion ----

TEST_F(SettingsTest, ReducedMotionStopsTheCrashShakeAndAnyOtherValueShakes) {
    struct Case {
        const char* what;
        std::variant<std::monostate, int, std::string> stored;
        bool shakes;
    };
    // Only the number 1 turns reduced motion on; 7 and a text both leave the shake in place.
    const std::vector<Case> cases = {
        {"never set", {}, true},
        {"off", 0, true},
        {"on", 1, false},
        {"out of range", 7, true},
        {"a text", std::string("yes"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().DeleteAll();
        if (auto* i = std::get_if<int>(&c.stored)) store().SetInt(settings::kReducedMotionKey, *i);
        if (auto* s = std::get_if<std::string>(&c.stored))
            store().SetString(settings::kReducedMotionKey, *s);
        runtime.scenes.LoadNow(scenes::kGame);
        Step();
        auto* camera = game.manager->gameObject().GetComponent<rt::Animator>();
        ASSERT_NE(camera, nullptr);
        // Clears any trigger left from the scene's start, so what is read below comes from this
        // ShakeCamera call only. No frame runs in between, so the animator has no chance to use
        // the trigger up.
        camera->ResetTrigger("isShake");
        game.manager->ShakeCamera();
        EXPECT_EQ(camera->GetTrigger("isShake"), c.shakes);
    }
}

TEST_F(SettingsTest, ReducedMotionStillsTheChestRaysAtOnceAndAtTheNextLaunch) {
    OpenSettings();
    auto& rays = On<SpriteSpin>("SunShine");
    EXPECT_FALSE(rays.still);
    ASSERT_TRUE(Tap("ReducedMotion"));
    EXPECT_TRUE(rays.still);
    OpenMenu();
    Step();
    // Looked up again because OpenMenu brings up a new menu and the earlier reference belongs to
    // the old one.
    EXPECT_TRUE(On<SpriteSpin>("SunShine").still);
}

// ---- swipe length ----

TEST_F(SettingsTest, TheSwipeLengthDecidesWhetherADragIsASwipe) {
    struct Case {
        const char* button;
        bool thirtyPixelsSwipe;
    };
    const std::vector<Case> cases = {
        {"SwipeShort", true}, {"SwipeNormal", true}, {"SwipeLong", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        OpenSettings();
        ASSERT_TRUE(Tap(c.button));
        runtime.scenes.LoadNow(scenes::kGame);
        Step();
        rt::InputFrame down;
        down.mouseDown = down.mouseHeld = true;
        down.mousePosition = {400.0f, 900.0f};
        rt::InputFrame drag;
        drag.mouseHeld = true;
        // 30 pixels sideways from the press, with the height unchanged. That has to be enough for
        // the short and normal lengths but not for the long one, so a change to those lengths must
        // keep 30 between normal and long.
        drag.mousePosition = {430.0f, 900.0f};
        runtime.Frame(kDt, down);
        runtime.Frame(kDt, drag);
        // Read while the button is still held: the swipe is recognised during the drag, not at the
        // release.
        EXPECT_EQ(SwipeManager::swipeRight, c.thirtyPixelsSwipe);
        // Ends the drag so the next length starts from a fresh press.
        rt::InputFrame up;
        up.mouseUp = true;
        runtime.Frame(kDt, up);
    }
}

// ---- high contrast ----

TEST_F(SettingsTest, HighContrastGivesObstaclesBlueMaterialsSharedAsBefore) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        store().SetInt(settings::kHighContrastKey, on ? 1 : 0);
        OpenMenu();
        // One material for both crates, with red well above blue (0.8 against 0.2), so the check
        // for blue below cannot pass without a recolouring.
        auto shared = rt::Material::Make("Crate", glm::vec4(0.8f, 0.5f, 0.2f, 1.0f));
        std::vector<rt::MeshRenderer*> pieces;
        for (int i = 0; i < 2; ++i) {
            rt::GameObject& obj = scene().CreateObject("Crate");
            auto& r = obj.CreateChild("Body").AddComponent<rt::MeshRenderer>(nullptr, shared);
            // The component sits on the parent while the renderer is on its child, so the look has
            // to reach down the tree.
            obj.AddComponent<HighContrastLook>();
            pieces.push_back(&r);
        }
        Step();
        rt::MaterialPtr m = pieces[0]->material();
        // The same pointer, not just the same colour: one recoloured material serves both pieces
        // that shared the original, instead of a copy for each.
        EXPECT_EQ(m, pieces[1]->material());
        if (!on) {
            EXPECT_EQ(m, shared);
            continue;
        }
        ASSERT_NE(m, shared);
        EXPECT_GT(m->color.b, m->color.r + 0.3f);
        EXPECT_GT(m->emissive.b, 0.0f);
        EXPECT_EQ(shared->color, glm::vec4(0.8f, 0.5f, 0.2f, 1.0f)) << "the original is kept";
    }
}

// ---- bad stored values ----

TEST_F(SettingsTest, ABadStoredValueReadsAsTheDefaultWithAtMostOneLine) {
    struct Case {
        const char* key;
        std::variant<int, std::string> stored;
    };
    // 101 and -1 are just past the ends of 0 to 100, 2 is no switch value and 3 no swipe choice.
    // The last value is the lowest int, written as a subtraction because 2147483648 does not fit
    // an int.
    const std::vector<Case> cases = {
        {settings::kMusicVolumeKey, 101},
        {settings::kMusicVolumeKey, -1},
        {settings::kEffectsVolumeKey, "loud"},
        {settings::kReducedMotionKey, 2},
        {settings::kHighContrastKey, std::string()},
        {settings::kSwipeKey, 3},
        {settings::kSwipeKey, -2147483647 - 1},
    };
    const PlayerSettings d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        store().DeleteAll();
        if (auto* i = std::get_if<int>(&c.stored)) store().SetInt(c.key, *i);
        if (auto* s = std::get_if<std::string>(&c.stored)) store().SetString(c.key, *s);
        testing::internal::CaptureStderr();
        PlayerSettings s = settings::Read(store());
        // The second read checks that a bad value is reported once at most and not on each read:
        // the captured lines cover both.
        settings::Read(store());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(s.musicVolume, d.musicVolume);
        EXPECT_EQ(s.effectsVolume, d.effectsVolume);
        EXPECT_EQ(s.reducedMotion, d.reducedMotion);
        EXPECT_EQ(s.highContrast, d.highContrast);
        EXPECT_EQ(s.swipe, d.swipe);

        // The menu and its panel come up on the defaults too.
        OpenSettings();
        // The defaults as plain numbers: full volume is a slider at 1.0 and the menu's music at
        // its -8 dB.
        EXPECT_FLOAT_EQ(On<rt::Slider>("MusicVolume").value(), 1.0f);
        EXPECT_FLOAT_EQ(On<rt::Slider>("EffectsVolume").value(), 1.0f);
        EXPECT_FALSE(On<rt::Toggle>("ReducedMotion").isOn());
        EXPECT_FLOAT_EQ(Volume(settings::kMenuMusicParam), -8.0f);
    }
}

}  // namespace
