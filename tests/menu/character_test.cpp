// The menu chicken: the intro timeline's hand-over and the dance schedule.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../support/flow_fixture.h"
#include "menu/MM_Player.h"
#include "menu/TimeLineMM.h"
#include "platform/animation.h"

namespace {

class CharacterTest : public FlowFixture {
protected:
    void RunToJustBefore(double deadline) {
        while (clock() + kDt < deadline - 1e-9) Step();
    }
    rt::Animator& chicken() { return *menu.chickenAnimator; }
    // The dances whose parameter is set now.
    std::vector<int> Dancing() {
        std::vector<int> on;
        for (int d = 2; d <= 4; ++d)
            if (chicken().GetBool("Dance_" + std::to_string(d))) on.push_back(d);
        return on;
    }
};

TEST_F(CharacterTest, TheTimelineHoldsTheChickenUntilItStopsThenSwitchesItselfOff) {
    OpenMenu();
    const rt::ControllerPtr machine = menu.handOver->playerContr;
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(chicken().controller(), nullptr);
    Step();
    const double activated = clock() - kDt;  // activation came with the scene, before frame 1
    while (menu.intro->playing()) {
        EXPECT_EQ(chicken().controller(), nullptr);
        Step();
    }
    EXPECT_LT(clock() - activated, 1.5);         // the entrance is short
    EXPECT_EQ(chicken().controller(), nullptr);  // it stopped in this frame's animation
    Step();
    EXPECT_EQ(chicken().controller(), machine);
    EXPECT_TRUE(menu.handOver->fix);

    RunToJustBefore(activated + 3.0);
    EXPECT_NE(Object("IntroTimeline"), nullptr);
    Step();
    EXPECT_EQ(Object("IntroTimeline"), nullptr);
    EXPECT_EQ(chicken().controller(), machine);
}

TEST_F(CharacterTest, AnIntroStillPlayingAtThreeSecondsNeverGivesTheMachineBack) {
    OpenMenu();
    menu.intro->loop = true;
    Run(4.0);
    EXPECT_EQ(Object("IntroTimeline"), nullptr);
    EXPECT_EQ(chicken().controller(), nullptr);
}

// Seven idle seconds, then one dance for 4, 4 or 2.932 s, over and over; each wait counts
// from the frame the one before it ended.
TEST_F(CharacterTest, TheChickenDancesOneDanceAfterEverySevenIdleSeconds) {
    OpenMenu();
    Step();
    double idleFrom = clock();  // the sequence starts with the chicken's first frame
    std::set<int> seenDances;
    for (int cycle = 0; cycle < 24; ++cycle) {
        SCOPED_TRACE(cycle);
        RunToJustBefore(idleFrom + 7.0);
        EXPECT_TRUE(Dancing().empty());
        Step();
        const std::vector<int> on = Dancing();
        ASSERT_EQ(on.size(), 1u);
        const int dance = on[0];
        EXPECT_EQ(menu.player->randomAnimation, dance);
        seenDances.insert(dance);
        const double length = dance == 4 ? 2.932 : 4.0;
        RunToJustBefore(clock() + length);
        EXPECT_EQ(Dancing(), std::vector<int>{dance});
        Step();
        EXPECT_TRUE(Dancing().empty());
        idleFrom = clock();
    }
    EXPECT_EQ(seenDances, (std::set<int>{2, 3, 4}));
}

}  // namespace
