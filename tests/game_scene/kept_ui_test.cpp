// The HUD and the results panel over a played run: every frame the renderer is handed the
// quads a fresh build makes, through the score ticking, a pause and a resume, a new screen
// size, the crash, and the results panel opening and counting up.
#include "../support/ui_quads.h"
#include "common/format.h"
#include "scene_fixture.h"

namespace {

class KeptUiTest : public GameSceneFixture {
protected:
    // Steps for a while (real seconds: a pause stops the game clock), checking the quads of
    // each frame; false at the first mismatch.
    bool CheckedRun(double seconds) {
        for (int n = static_cast<int>(seconds / kDt + 0.5); n > 0; --n) {
            Step();
            ++frame;
            if (!testsupport::KeptUiMatchesFresh(scene())) {
                ADD_FAILURE() << "frame " << frame << ": "
                              << testsupport::KeptUiMatchesFresh(scene()).message();
                return false;
            }
        }
        return true;
    }
    int frame = 0;
};

TEST_F(KeptUiTest, EveryFrameOfAPlayedRunMatchesAFreshBuild) {
    AddBlock(60.0f);                          // lost after about 4 s
    runtime.store().SetInt("HighScore", 15);  // beaten on the way: the record label changes
    ASSERT_TRUE(testsupport::KeptUiMatchesFresh(scene()));
    ASSERT_TRUE(CheckedRun(1.0));
    runner().numberOfCoins = 9;  // the coin count gains a digit soon after
    ASSERT_TRUE(Tap(PauseButton()));
    EXPECT_TRUE(manager().PausePanel->activeSelf());
    ASSERT_TRUE(CheckedRun(0.5));
    ASSERT_TRUE(Tap(PanelButton(manager().PausePanel, "Resume")));
    runner().numberOfCoins = 10;
    ASSERT_TRUE(CheckedRun(0.5));
    runtime.screen.width = 1080;
    runtime.screen.height = 1920;
    while (!runner().isSmash && frame < 2000) ASSERT_TRUE(CheckedRun(0.1));
    ASSERT_TRUE(runner().isSmash);
    while (!manager().LosePanel->activeSelf() && frame < 4000) ASSERT_TRUE(CheckedRun(0.1));
    ASSERT_TRUE(manager().LosePanel->activeSelf());
    ASSERT_TRUE(CheckedRun(5.0));
    EXPECT_EQ(manager().scoreGameResultText->text(), fmt_label::Plain(runner().numberOfPlayScore));
}

}  // namespace
