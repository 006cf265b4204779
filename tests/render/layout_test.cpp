// The game scene's HUD, pause panel and results panel at the screen shapes a player may
// have, from 4:3 landscape to 19.5:9 portrait: every label and button lies on the screen and
// the HUD's pieces do not cover one another. With COOPDASH_LAYOUT_PICTURES=DIR the test also
// writes what it checked as pictures to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support/game_support.h"
#include "game_scene/MenuManager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "render_test_util.h"
#include "run/PlayerMovement.h"
#include "scenes/game_scene.h"

namespace {

struct ScreenSize {
    const char* name;
    int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) {
    *os << s.name;
}

// Holds a plain pointer into the scene, so it is good only while the object exists. The rectangle
// is in screen pixels, as it is compared with the screen's width and height.
struct Placed {
    const rt::GameObject* obj;
    rt::Rect rect;
};

class LayoutTest : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override {
        REQUIRE_GL();
        const ScreenSize& size = GetParam();
        runtime = rtest::MakeRuntime();
        // The size is set before the scene loads, so the first layout already uses it.
        runtime->screen.width = size.width;
        runtime->screen.height = size.height;
        runtime->scenes.Register("Game_Scene", [this](rt::Scene& s, const auto&) {
            scenes::GameSceneOptions opt;
            opt.track = false;
            // The lesson brings in the ControlLesson object whose hints the HUD test shows.
            opt.lesson = true;
            refs = scenes::BuildGameScene(s, opt);
            testsupport::AddGround(s, 10000.0f, 20200.0f);
        });
        runtime->scenes.LoadNow("Game_Scene");
        Frames(3);
        // The widest values the labels will show in a long run.
        refs.runner->numberOfPlayScore = 9999999;
        refs.runner->numberOfCoins = 99999;
        // Gives the labels time to take on the new numbers before anything is measured.
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.0 / 60.0, rt::InputFrame{});
    }
    rt::UiSystem& ui() { return runtime->scene().system<rt::UiSystem>(); }

    // Every active object under `root` that the layout placed, with a graphic or a control.
    std::vector<Placed> Placeables(const rt::GameObject& root) {
        std::vector<Placed> out;
        Collect(root, out);
        return out;
    }
    // Walks the tree parent first. An inactive object ends its branch, while an active one that
    // draws nothing, or has no screen rectangle, is left out but its children are still visited.
    void Collect(const rt::GameObject& o, std::vector<Placed>& out) {
        if (!o.activeInHierarchy()) return;
        rt::Rect r;
        const bool drawn =
            o.GetComponent<rt::Graphic>() != nullptr || o.GetComponent<rt::Selectable>() != nullptr;
        if (drawn && ui().ScreenRect(o, r)) out.push_back({&o, r});
        for (const auto& c : o.children()) Collect(*c, out);
    }
    void ExpectOnScreen(const rt::GameObject& root) {
        const float w = float(GetParam().width), h = float(GetParam().height);
        // Counts what was checked, because a panel with nothing visible would otherwise pass
        // without a single comparison.
        int seen = 0;
        for (const Placed& p : Placeables(root)) {
            ++seen;
            const rt::Rect& r = p.rect;
            // Half a pixel of slack absorbs rounding: on a screen 1024 wide, a right edge at
            // 1024.4 passes and one at 1024.6 fails.
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= w + 0.5f &&
                        r.yMax() <= h + 0.5f)
                << Path(*p.obj) << " at " << r.x << "," << r.y << " size " << r.width << "x"
                << r.height << " leaves the " << w << "x" << h << " screen";
        }
        EXPECT_GT(seen, 0) << Path(root) << " shows nothing";
    }
    // Calls itself up to the root, giving names joined by slashes, so a failure shows which of
    // several like-named objects is meant.
    static std::string Path(const rt::GameObject& o) {
        return o.parent() ? Path(*o.parent()) + "/" + o.name() : o.name();
    }
    // The search starts at the object itself, so an object counts as within itself.
    static bool Within(const rt::GameObject& o, const rt::GameObject& maybeAncestor) {
        for (const rt::GameObject* p = &o; p; p = p->parent())
            if (p == &maybeAncestor) return true;
        return false;
    }
    void Picture(const char* state) {
        // Without the variable no picture is written and the checks run as usual. The directory
        // must already be usable, since a failed write fails the test.
        const char* dir = std::getenv("COOPDASH_LAYOUT_PICTURES");
        if (dir == nullptr) return;
        const std::string path = std::string(dir) + "/" + GetParam().name + "_" + state + ".png";
        std::string err;
        EXPECT_TRUE(rt::RenderSceneToPng(*runtime, path, GetParam().width, GetParam().height, &err,
                                         rt::BuildUiLayers))
            << err;
    }

    std::unique_ptr<rt::Runtime> runtime;
    scenes::GameSceneRefs refs;
};

TEST_P(LayoutTest, HudFitsAndNothingInItOverlaps) {
    MenuManager& m = *refs.manager;
    ExpectOnScreen(*m.GameInform);
    ExpectOnScreen(*m.pauseButton);
    std::vector<Placed> hud = Placeables(*m.GameInform);
    rt::Rect pause;
    ASSERT_TRUE(ui().ScreenRect(*m.pauseButton, pause));
    // Added by hand because Placeables searches only below GameInform. If the button were found
    // there too, the pair would be skipped as one object.
    hud.push_back({m.pauseButton, pause});
    for (size_t a = 0; a < hud.size(); ++a)
        for (size_t b = a + 1; b < hud.size(); ++b) {
            const Placed &p = hud[a], &q = hud[b];
            // A label on its own button or panel covers it by design, so parents and their
            // descendants are not compared.
            if (Within(*p.obj, *q.obj) || Within(*q.obj, *p.obj)) continue;
            // Two rectangles are apart if one ends before the other begins on either axis. If p
            // ends at x = 100 and q begins at 99.6, then 100 is below 100.1 and they count as
            // apart; with q beginning at 99 they must be apart in y.
            const bool apart = p.rect.xMax() <= q.rect.x + 0.5f ||
                               q.rect.xMax() <= p.rect.x + 0.5f ||
                               p.rect.yMax() <= q.rect.y + 0.5f || q.rect.yMax() <= p.rect.y + 0.5f;
            EXPECT_TRUE(apart) << Path(*p.obj) << " and " << Path(*q.obj) << " overlap";
        }
    // The lesson's hints show over the road, on screen too.
    for (const char* hint : {"LeftRight", "UpDown"}) {
        // The first letter picks the child: LeftRight is child 1 and UpDown is child 0.
        rt::GameObject* o = runtime->scene().Find("ControlLesson")->child(hint[0] == 'L' ? 1 : 0);
        ASSERT_NE(o, nullptr);
        o->SetActive(true);
        ExpectOnScreen(*o);
        if (hint[0] == 'L') Picture("hud");
        // Hidden again so that the next hint is measured alone.
        o->SetActive(false);
    }
}

TEST_P(LayoutTest, PausePanelFits) {
    refs.manager->PauseOn();
    // Lets the panel open and be laid out before it is measured.
    Frames(2);
    ExpectOnScreen(*refs.manager->PausePanel);
    Picture("pause");
}

TEST_P(LayoutTest, ResultsPanelFitsWithEverythingShown) {
    MenuManager& m = *refs.manager;
    m.LosePanelOn();
    // Both extras are switched on by hand, so the panel is measured at its fullest whatever the
    // score was.
    m.newRecord->SetActive(true);
    m.x2Text->SetActive(true);
    Frames(60);  // the record badge has popped in
    ExpectOnScreen(*m.LosePanel);
    Picture("results");
}

// The names also go into the picture files, as in Portrait9x16_pause.png, so they must be unique
// and valid in both places.
INSTANTIATE_TEST_SUITE_P(Screens, LayoutTest,
                         ::testing::Values(ScreenSize{"Landscape4x3", 1024, 768},
                                           ScreenSize{"Landscape16x9", 1920, 1080},
                                           ScreenSize{"Portrait9x16", 1080, 1920},
                                           ScreenSize{"Portrait9x19_5", 1080, 2340}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
