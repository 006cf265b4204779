// The menu's sound switch silences the game scenes too: everything they play goes through
// the game's master volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../support/flow_fixture.h"
#include "../support/game_support.h"
#include "scenes/game_scene.h"
#include "track/Sound_GameScene.h"

namespace {

class GameSoundTest : public FlowFixture {
protected:
    GameSoundTest() { UseBareGameScene(game); }
    // The loudest sample of the mix, after the volume's smoothing has settled.
    float Loudest() {
        std::vector<float> out(2 * 4800);
        float peak = 0.0f;
        for (int block = 0; block < 2; ++block) {
            mixer->Render(out.data(), 4800);
            peak = 0.0f;
            for (float v : out) peak = std::max(peak, std::fabs(v));
        }
        return peak;
    }
    scenes::GameSceneRefs game;
};

TEST_F(GameSoundTest, EverySourceOfTheGameSceneIsUnderTheGameVolume) {
    runtime.scenes.LoadNow(scenes::kGame);
    std::vector<rt::AudioSource*> sources;
    for (auto& root : scene().roots()) root->GetComponentsInChildren(sources, true);
    ASSERT_GE(sources.size(), 2u);  // the music and the cue player at least
    for (rt::AudioSource* s : sources) {
        SCOPED_TRACE(s->gameObject().name());
        int g = mixer->FindGroup(s->output);
        ASSERT_GE(g, 0) << "\"" << s->output << "\" is no group of the mixer";
        // As a plain ratio -80 dB is 10^(-80/20) = 0.0001, yet the gain must be exactly 0, so this
        // level has to count as off.
        mixer->SetFloat(scenes::kGameVolumeParam, -80.0f);
        EXPECT_EQ(mixer->GroupGain(g), 0.0f);
        mixer->SetFloat(scenes::kGameVolumeParam, 2.0f);
        EXPECT_GT(mixer->GroupGain(g), 0.0f);
    }
}

TEST_F(GameSoundTest, SwitchedOffInTheMenuTheRunIsSilentAndOnItIsHeard) {
    OpenMenu();
    Step();
    ASSERT_TRUE(Tap("Audio"));
    ASSERT_TRUE(Tap("GO"));
    ASSERT_EQ(scene().name(), scenes::kGame);
    Steps(3);
    game.sound->PlaySound_HitObs();
    EXPECT_EQ(Loudest(), 0.0f);

    // The switch keeps its state across the run, so this tap turns the sound back on, and GO loads
    // a new scene that refills game.
    OpenMenu();
    Step();
    ASSERT_TRUE(Tap("Audio"));
    ASSERT_TRUE(Tap("GO"));
    Steps(3);
    game.sound->PlaySound_HitObs();
    EXPECT_GT(Loudest(), 0.01f);
}

}  // namespace
