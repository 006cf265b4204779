// The rating panel: its launch, the stars, both answers and the launch counter after them.
#include <gtest/gtest.h>

#include "../support/flow_fixture.h"
#include "menu/GameRate.h"
#include "menu/MM_Manager.h"

namespace {

// Checks the rating panel by tapping through the menu and reading back the scene, the stored
// "NumberLaunch" and the list of opened pages. Tests reach the menu in two ways: OpenMenu leaves
// the counter as it was written, while LaterLaunchToMenu goes through a whole launch and raises it
// by one. An answer on the panel changes the same counter, so it decides what later launches show.
class RatingTest : public FlowFixture {
protected:
    // A fatal check leaves only this helper, so after a wrong scene the calling test still runs
    // on.
    void LaterLaunchToMenu() {
        Launch();
        Step();
        Run(1.0);
        ASSERT_EQ(scene().name(), scenes::kMainMenu);
        Step();
    }
    bool Lit(int star) { return Object("Star" + std::to_string(star) + "/Lit") != nullptr; }
    std::vector<bool> Stars() {
        std::vector<bool> lit;
        // The lit picture is taken as the first child of each star button, so the order of the
        // children matters here.
        for (rt::Button* b : menu.rate->starButton)
            lit.push_back(b->gameObject().child(0)->activeSelf());
        return lit;
    }
    bool ControlsShowing() {
        int n = 0;
        for (const char* c : {"GO", "Store", "Audio", "Prize"}) n += Showing(c);
        // Checked here too, so a half-hidden row fails even where the caller expects the controls
        // to be gone.
        EXPECT_TRUE(n == 0 || n == 4) << n << " of the four controls show";
        return n == 4;
    }
};

TEST_F(RatingTest, OnlyTheChosenLaunchOpensThePanelAndHidesTheFourControls) {
    // 2 and 4 sit on either side of the asking launch, and 13 is what an answer given at 3 leaves
    // behind, so the counter has to equal 3, not just reach it.
    for (int launch : {2, 3, 4, 13}) {
        SCOPED_TRACE(launch);
        store().SetInt("NumberLaunch", launch);
        OpenMenu();
        Step();
        EXPECT_EQ(Showing("RatePanel"), launch == 3);
        EXPECT_EQ(ControlsShowing(), launch != 3);
        EXPECT_EQ(menu.manager->buttonsON, launch != 3);
    }
}

TEST_F(RatingTest, StarsLightUpToTheChoiceAndAcceptStaysOnOnceChosen) {
    store().SetInt("NumberLaunch", 3);
    OpenMenu();
    Step();
    EXPECT_FALSE(menu.rate->acceptButton->interactable());
    ASSERT_TRUE(Tap("Star3"));
    EXPECT_EQ(Stars(), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(menu.rate->acceptButton->interactable());
    EXPECT_EQ(menu.rate->ratedApp, 3);
    ASSERT_TRUE(Tap("Star1"));
    EXPECT_EQ(Stars(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_TRUE(menu.rate->acceptButton->interactable());
    ASSERT_TRUE(Tap("Star5"));
    EXPECT_EQ(Stars(), std::vector<bool>(5, true));
    // Called directly because no star tapped here stands for zero; it puts out all five stars but
    // leaves the accept button on.
    menu.rate->RateApplication(0);
    EXPECT_EQ(Stars(), std::vector<bool>(5, false));
    EXPECT_TRUE(menu.rate->acceptButton->interactable());
}

TEST_F(RatingTest, EitherAnswerCountsTenLaunchesRestoresTheControlsAndRemovesThePanel) {
    struct Case {
        const char* name;
        const char* answer;
        std::string storePage;
        std::vector<std::string> opened;
    } cases[] = {
        {"accept", "RateAccept", "https://x.test/store", {"https://x.test/store"}},
        {"accept with no store page", "RateAccept", "", {}},
        {"accept with the built-in store page", "RateAccept", startup::Settings{}.storePageUrl, {}},
        {"close", "RateClose", "https://x.test/store", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startup::Settings s;
        s.storePageUrl = c.storePage;
        startup::UseSettings(runtime, s);
        // The list gathers pages across cases, so without this a page opened by an earlier case
        // would count against the next.
        opened.clear();
        store().SetInt("NumberLaunch", 3);
        OpenMenu();
        Step();
        ASSERT_TRUE(Tap("Star4"));
        ASSERT_TRUE(Tap(c.answer));
        EXPECT_EQ(store().GetInt("NumberLaunch"), 13);
        EXPECT_EQ(opened, c.opened);
        EXPECT_TRUE(ControlsShowing());
        EXPECT_EQ(scene().Find("RatePanel"), nullptr);
        EXPECT_EQ(scene().Find("RateCanvas")->childCount(), 0);  // destroyed, not hidden
    }
}

// T = 3: the launch that makes "NumberLaunch" 3 asks, and so does every return to the
// menu in it; an answer or the next launch ends that for good.
TEST_F(RatingTest, TheLaunchArithmetic) {
    // With this set, a launch comes to the menu without the Accept tap that the first launch after
    // erasing needs.
    store().SetInt("FirstLaunch", 1);
    store().SetInt("NumberLaunch", 1);
    LaterLaunchToMenu();  // 2
    EXPECT_FALSE(Showing("RatePanel"));
    LaterLaunchToMenu();  // 3
    EXPECT_TRUE(Showing("RatePanel"));
    OpenMenu();  // back from a run in the same launch
    Step();
    EXPECT_TRUE(Showing("RatePanel"));
    LaterLaunchToMenu();  // 4: closed without an answer, gone for good
    EXPECT_FALSE(Showing("RatePanel"));
    EXPECT_EQ(store().GetInt("NumberLaunch"), 4);

    store().SetInt("NumberLaunch", 2);
    LaterLaunchToMenu();  // 3 again
    ASSERT_TRUE(Tap("RateClose"));
    EXPECT_EQ(store().GetInt("NumberLaunch"), 13);
    OpenMenu();
    Step();
    EXPECT_FALSE(Showing("RatePanel"));
    for (int i = 0; i < 3; ++i) {
        LaterLaunchToMenu();
        EXPECT_FALSE(Showing("RatePanel"));
    }
    EXPECT_EQ(store().GetInt("NumberLaunch"), 16);
}

TEST_F(RatingTest, AfterErasingTheCounterStartsAgainAndThePanelCanShowOnceMore) {
    store().SetInt("FirstLaunch", 1);
    store().SetInt("NumberLaunch", 20);
    LaterLaunchToMenu();
    // The launch before this brought the counter to 21, past 3. With the keys gone the next launch
    // counts as 1, and the two in the loop bring it to 2 and 3.
    menu.manager->ClearAllKeys();
    Launch();
    Step();
    ASSERT_TRUE(Tap("Accept"));
    Run(1.0);  // the intro
    for (int launch = 2; launch <= 3; ++launch) LaterLaunchToMenu();
    EXPECT_TRUE(Showing("RatePanel"));
}

}  // namespace
