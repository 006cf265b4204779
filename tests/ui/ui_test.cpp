// Canvas layout, pointer routing, draw lists and text.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "../support/ui_quads.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "ui_fixture.h"

namespace {

using rt::ui::Anchor;
using rt::ui::At;
using rt::ui::Fill;

// Checks canvas layout, pointer routing, draw lists and text, starting with the arithmetic of bare
// Canvas and UiRect objects. UiTest then puts a canvas into the fixture's scene; its tests add
// widgets, step frames with made-up mouse or touch input, and read back click counts, screen rects
// or the quads from BuildDrawLists. TextTest builds on it and skips its tests where no font can be
// loaded. The kept-quad tests change the scene step by step and look at the quads after each
// change, so that a stale picture is noticed.
TEST(CanvasScalerTest, ScaleFactorFromScreenAndReference) {
    // The factor blends the width ratio (match 0) with the height ratio (match 1) as a geometric
    // mean. For 1920x1080 against 1080x1920 the ratios are 1.778 and 0.5625; at match 0.5 their
    // product's root is 1, while a plain average would give 1.17.
    struct Case {
        Vector2 screen, reference;
        float match, factor;
    } cases[] = {
        {{540, 960}, {1080, 1920}, 0.5f, 0.5f},
        {{1080, 1920}, {1080, 1920}, 0.0f, 1.0f},
        {{1920, 1080}, {1080, 1920}, 0.0f, 1920.0f / 1080.0f},
        {{1920, 1080}, {1080, 1920}, 1.0f, 1080.0f / 1920.0f},
        {{1920, 1080}, {1080, 1920}, 0.5f, 1.0f},
        {{750, 1334}, {1080, 1920}, 0.5f, std::sqrt(750.0f / 1080.0f * 1334.0f / 1920.0f)},
        {{1080, 2400}, {1080, 1920}, 2.0f, 2400.0f / 1920.0f},  // match clamped to 1
        {{540, 960}, {0, 1920}, 0.5f, 1.0f},                    // a bad reference
    };
    for (const Case& c : cases)
        EXPECT_NEAR(rt::Canvas::ScaleWithScreen(c.screen, c.reference, c.match), c.factor, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;

    // Size is the screen divided by the factor: 540 / 0.5 = 1080 units across for a canvas with
    // its default settings.
    rt::Canvas canvas;
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(540, 960), 0.5f);
    EXPECT_EQ(canvas.Size(540, 960), Vector2(1080, 1920));
    canvas.scaleMode = rt::ScaleMode::ConstantPixelSize;
    canvas.scaleFactor = 2.0f;
    // In this mode the reference size plays no part: 540 / 2 = 270 and 960 / 2 = 480.
    EXPECT_EQ(canvas.Size(540, 960), Vector2(270, 480));
}

TEST(UiRectTest, AnchorsPivotAndSizeDelta) {
    const rt::Rect parent{0, 0, 1000, 2000};
    rt::UiRect r;
    // The first point serves as anchor and pivot alike, so the rect's top right corner sits 50 in
    // from the parent's: x = 1000 - 50 - 100 = 850 and y = 2000 - 50 - 100 = 1850.
    r.Place(Vector2(1, 1), Vector2(-50, -50), Vector2(100, 100));
    rt::Rect a = r.Compute(parent);
    EXPECT_EQ(a.x, 850);
    EXPECT_EQ(a.y, 1850);
    EXPECT_EQ(a.width, 100);
    // The margins are left, bottom, right, top: the width is 1000 - 10 - 30 = 960 and the height
    // 2000 - 20 - 40 = 1940.
    r.Stretch(10, 20, 30, 40);
    a = r.Compute(parent);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 20);
    EXPECT_EQ(a.width, 960);
    EXPECT_EQ(a.height, 1940);
    r.anchorMin = Vector2(0.25f, 0.0f);
    r.anchorMax = Vector2(0.75f, 0.0f);
    r.pivot = Vector2(0.5f, 0.0f);
    r.anchoredPosition = Vector2(0, 30);
    // sizeDelta is added to the span of the anchors. Across, they span 250 to 750, so the width is
    // 500 - 100 = 400, and the centred pivot at 500 puts the left edge at 300. Upwards they
    // coincide, so the height is sizeDelta's 80 alone.
    r.sizeDelta = Vector2(-100, 80);
    a = r.Compute(parent);
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.y, 30);
    EXPECT_EQ(a.height, 80);
}

// Widgets are placed in canvas units but the pointer moves in screen pixels, with y going up. At
// the default half scale a button 200 units wide covers 100 pixels, and an offset of 600 units
// moves it by 300.
class UiTest : public uitest::SceneTest {
protected:
    UiTest() {
        canvas = &rt::ui::MakeCanvas(scene(), "Canvas");
        root = &canvas->gameObject();
    }
    rt::UiSystem& ui() { return scene().system<rt::UiSystem>(); }

    // A plain button of `size` canvas units at the canvas centre plus `pos`.
    rt::Button& MakeButton(rt::GameObject& parent, const std::string& name, int* clicks,
                           Vector2 pos = Vector2(0), Vector2 size = Vector2(200, 100)) {
        auto& o = rt::ui::Group(parent, name, At(Anchor::Center, pos, size));
        o.AddComponent<rt::Image>(nullptr, glm::vec4(1, 0, 0, 1));
        auto& b = o.AddComponent<rt::Button>();
        // The listener keeps the pointer, so the counter must outlive the last click on the
        // button.
        b.AddListener([clicks] { ++*clicks; });
        return b;
    }
    // down and up tell what happened in this one frame, held is the state in between; a press that
    // lasts needs down and held together in its first frame.
    static rt::InputFrame Mouse(Vector2 p, bool down, bool held, bool up) {
        rt::InputFrame f;
        f.mousePosition = p;
        f.mouseDown = down;
        f.mouseHeld = held;
        f.mouseUp = up;
        return f;
    }
    // Takes three frames, so the pointer reaches b while still held and the release comes one
    // frame later at the same place. With a and b equal it is an ordinary click.
    void PressRelease(Vector2 a, Vector2 b) {
        Step(1.0 / 60, Mouse(a, true, true, false));
        Step(1.0 / 60, Mouse(b, false, true, false));
        Step(1.0 / 60, Mouse(b, false, false, true));
    }
    void Click(Vector2 p) { PressRelease(p, p); }
    std::vector<rt::UiLayer> Draw() {
        std::vector<rt::UiLayer> out;
        ui().BuildDrawLists(out);
        return out;
    }
    // The rect is in screen pixels. An object hidden by itself or a parent has none and would fail
    // the test here, so tests for hidden objects call ScreenRect themselves.
    rt::Rect RectOf(const rt::GameObject& o) {
        rt::Rect r;
        EXPECT_TRUE(ui().ScreenRect(o, r)) << o.name();
        return r;
    }

    // The default 540x960 screen: half the reference size, centre at (270, 480).
    const Vector2 kCentre{270, 480};
    rt::Canvas* canvas;
    rt::GameObject* root;
};

TEST_F(UiTest, NestedLayoutScalesAndOffsetsAboutThePivot) {
    auto& panel = rt::ui::Group(*root, "Panel", At(Anchor::Center, Vector2(0), Vector2(400, 400)));
    auto& corner =
        rt::ui::Group(panel, "Corner", At(Anchor::TopRight, Vector2(-50, -50), Vector2(100, 100)));
    // The panel is 200 pixels square about (270, 480), so its top right corner is at (370, 580).
    // The inner rect sits 25 pixels in and is 50 wide: 370 - 25 - 50 = 295 and 580 - 25 - 50 =
    // 505.
    rt::Rect r = RectOf(corner);
    EXPECT_FLOAT_EQ(r.x, 295.0f);
    EXPECT_FLOAT_EQ(r.y, 505.0f);
    EXPECT_FLOAT_EQ(r.width, 50.0f);

    // The panel shrinks to 100 pixels with its corner at (320, 530), and the child's inset and
    // size halve with it: 320 - 12.5 - 25 = 282.5.
    panel.setLocalScale(Vector3(0.5f, 0.5f, 1));  // about the panel's centre
    r = RectOf(corner);
    EXPECT_FLOAT_EQ(r.x, 282.5f);
    EXPECT_FLOAT_EQ(r.y, 492.5f);
    EXPECT_FLOAT_EQ(r.width, 25.0f);

    // 100 units are 50 pixels here, so the child moves from 282.5 to 332.5. The panel's own scale
    // does not shrink its own move.
    panel.setLocalPosition(Vector3(100, 0, 0));  // canvas units, added to the placement
    r = RectOf(corner);
    EXPECT_FLOAT_EQ(r.x, 332.5f);

    auto& filler = panel.CreateChild("NoRect");  // without a rect: fills the parent
    rt::Rect p = RectOf(panel), f = RectOf(filler);
    EXPECT_FLOAT_EQ(f.x, p.x);
    EXPECT_FLOAT_EQ(f.width, p.width);

    // The child stays active itself; the hidden parent alone is enough to take its rect away.
    panel.SetActive(false);
    rt::Rect none;
    EXPECT_FALSE(ui().ScreenRect(corner, none));
}

TEST_F(UiTest, ClickInsideFiresOnceOutsideAndDisabledDoNot) {
    int clicks = 0;
    rt::Button& b = MakeButton(*root, "B", &clicks);  // pixels 220..320 x 455..505
    // A click needs both the press and the release on the button. The two mixed cases each leave
    // out one of them, and the edge case stays one pixel inside two opposite corners.
    struct Case {
        const char* what;
        Vector2 press, release;
        bool interactable;
        int expected;
    } cases[] = {
        {"inside", {270, 480}, {270, 480}, true, 1},
        {"edge", {221, 456}, {319, 504}, true, 1},
        {"outside", {100, 100}, {100, 100}, true, 0},
        {"pressed outside, released inside", {100, 480}, {270, 480}, true, 0},
        {"pressed inside, released outside", {270, 480}, {400, 480}, true, 0},
        {"disabled", {270, 480}, {270, 480}, false, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        // One button serves all the cases, so both the counter and this flag are set anew for
        // each.
        b.setInteractable(c.interactable);
        PressRelease(c.press, c.release);
        // Idle frames give a late or repeated click the chance to show in the count.
        Steps(2);
        EXPECT_EQ(clicks, c.expected) << c.what;
    }
}

TEST_F(UiTest, TouchTapsAndSameFrameClicks) {
    int clicks = 0;
    MakeButton(*root, "B", &clicks);
    auto touch = [](Vector2 p, rt::TouchPhase ph) {
        rt::InputFrame f;
        f.touches.push_back(rt::Touch{0, p, ph});
        return f;
    };
    // A finger that rests between touching and lifting still makes a single click.
    Step(1.0 / 60, touch(kCentre, rt::TouchPhase::Began));
    Step(1.0 / 60, touch(kCentre, rt::TouchPhase::Stationary));
    Step(1.0 / 60, touch(kCentre, rt::TouchPhase::Ended));
    EXPECT_EQ(clicks, 1);
    Step(1.0 / 60, touch(kCentre, rt::TouchPhase::Began));
    // A cancelled touch ends the press without a click, unlike Ended. The empty frame after it
    // shows that none arrives late either.
    Step(1.0 / 60, touch(kCentre, rt::TouchPhase::Canceled));
    Step();
    EXPECT_EQ(clicks, 1);
    Step(1.0 / 60, Mouse(kCentre, true, false, true));  // down and up within one frame
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, TopMostElementTakesTheClick) {
    int below = 0, above = 0;
    MakeButton(*root, "Below", &below);
    // 50 units are 25 pixels, so this one covers x 245 to 345 and the lower one 220 to 320. Both
    // lie under the centre at 270, while x = 230 reaches the lower one alone.
    MakeButton(*root, "Above", &above, Vector2(50, 0));  // later sibling: on top
    Click(kCentre);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    Click(kCentre - Vector2(40, 0));  // only the lower one is there
    EXPECT_EQ(below, 1);

    // Higher sort order wins, whatever the creation order.
    int high = 0, low = 0;
    // The canvas with the higher order is made first, so a rule that favours the newest canvas
    // would pick the wrong button. Both buttons are 300 pixels above the centre, clear of the two
    // from before.
    auto& top = rt::ui::MakeCanvas(scene(), "Top", 5);
    auto& bottom = rt::ui::MakeCanvas(scene(), "Bottom", 1);
    MakeButton(top.gameObject(), "High", &high, Vector2(0, 600));
    MakeButton(bottom.gameObject(), "Low", &low, Vector2(0, 600));
    Click(Vector2(270, 780));
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);

    // An overlay lies over a canvas drawn by a camera, even at a lower sort order.
    auto& camObj = scene().CreateObject("Cam");
    auto& cam = camObj.AddComponent<rt::Camera>();
    // Order 50 would beat the root canvas if numbers alone decided, so a click landing on the
    // root's button shows that the render mode is compared first.
    auto& world = rt::ui::MakeCanvas(scene(), "World", 50);
    world.renderMode = rt::RenderMode::Camera;
    world.camera = &cam;
    int inWorld = 0, inOverlay = 0;
    MakeButton(world.gameObject(), "W", &inWorld, Vector2(0, -600));
    MakeButton(*root, "O", &inOverlay, Vector2(0, -600));
    Click(Vector2(270, 180));
    EXPECT_EQ(inOverlay, 1);
    EXPECT_EQ(inWorld, 0);
}

TEST_F(UiTest, PanelsShieldAndInactiveOrLockedElementsTakeNothing) {
    int clicks = 0;
    rt::Button& b = MakeButton(*root, "B", &clicks);
    // Being a later sibling that fills the canvas, the panel lies over the button. It has nothing
    // to click, yet it takes the pointer, so the button below gets no press.
    auto& cover = rt::ui::Panel(*root, "Cover", Fill(), glm::vec4(0, 0, 0, 0.5f), 0.0f, false);
    Click(kCentre);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(ui().PointerOverUi());

    cover.gameObject().SetActive(false);
    Click(kCentre);
    EXPECT_EQ(clicks, 1);

    // The group sits on the button's own object, and locking it blocks the click although the
    // button itself stays interactable.
    auto& group = b.gameObject().AddComponent<rt::UiGroup>();
    group.interactable = false;
    Click(kCentre);
    EXPECT_EQ(clicks, 1);
    group.interactable = true;

    b.gameObject().SetActive(false);
    Click(kCentre);
    EXPECT_EQ(clicks, 1);
    // The cover is still hidden from before, so with the button inactive nothing is left under
    // this point.
    EXPECT_EQ(ui().HitTest(kCentre), nullptr);
    b.gameObject().SetActive(true);
    // Here the object is active and its image still shown; just the button component is off.
    b.setEnabled(false);
    Click(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, PointerStaysVisibleToTheGame) {
    int clicks = 0;
    MakeButton(*root, "B", &clicks);
    Step(1.0 / 60, Mouse(kCentre, true, true, false));
    EXPECT_TRUE(runtime.input.GetMouseButtonDown(0));  // not consumed
    EXPECT_TRUE(ui().PointerOverUi());
    // PointerOverUi is about where the pointer is now, PressBeganOverUi about where the press
    // started. Game code that acts on release needs the second to tell a press that belonged to
    // the UI.
    EXPECT_TRUE(ui().PressBeganOverUi());
    Step(1.0 / 60, Mouse(kCentre, false, false, true));
    EXPECT_TRUE(ui().PressBeganOverUi());  // still known in the release frame
    // A new press replaces the remembered answer. The canvas covers this point too, but a bare
    // canvas does not count as UI under the pointer.
    Step(1.0 / 60, Mouse(Vector2(10, 10), true, true, false));
    EXPECT_FALSE(ui().PointerOverUi());
    EXPECT_FALSE(ui().PressBeganOverUi());
}

TEST_F(UiTest, DragOffAndBackStillClicks) {
    int clicks = 0;
    rt::Button& b = MakeButton(*root, "B", &clicks);
    Step(1.0 / 60, Mouse(kCentre, true, true, false));
    EXPECT_TRUE(b.pressed());
    // The press belongs to the button until release, and pressed() says whether the pointer is on
    // it at the moment. Leaving switches off the look without giving up the click.
    Step(1.0 / 60, Mouse(Vector2(10, 10), false, true, false));
    EXPECT_FALSE(b.pressed());
    Step(1.0 / 60, Mouse(kCentre, false, true, false));
    EXPECT_TRUE(b.pressed());
    Step(1.0 / 60, Mouse(kCentre, false, false, true));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.pressed());
}

TEST_F(UiTest, HandlersMayDestroyAndHideThings) {
    int clicks = 0;
    rt::Button& b = MakeButton(*root, "B", &clicks);
    // The handler hides its canvas and destroys the very button whose click is being delivered, so
    // the routing code must cope with its target going away during the call.
    b.AddListener([&] {
        canvas->gameObject().SetActive(false);
        scene().Destroy(b.gameObject());
    });
    Click(kCentre);
    Steps(3);
    EXPECT_EQ(clicks, 1);
    // Showing the canvas again makes sure the second click misses because the button is gone, not
    // because its canvas is hidden.
    canvas->gameObject().SetActive(true);
    Click(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, PressedAndDisabledLooks) {
    int clicks = 0;
    rt::Button& b = MakeButton(*root, "B", &clicks);
    // The button's image is flat, so a single quad carries its whole look. EXPECT does not leave
    // the lambda, so at() is what ends the test when the layer holds no quad.
    auto quad = [&]() {
        auto layers = Draw();
        EXPECT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].quads.size(), 1u);
        return layers[0].quads.at(0);
    };
    rt::UiQuad q = quad();
    EXPECT_FLOAT_EQ(q.x1 - q.x0, 100.0f);
    EXPECT_EQ(q.color, glm::vec4(1, 0, 0, 1));

    Step(1.0 / 60, Mouse(kCentre, true, true, false));
    q = quad();
    // The pressed look changes the drawn size as well as the colour. The tint multiplies the
    // image's colour, and as red is 1 there, the result equals the tint's red.
    EXPECT_NEAR(q.x1 - q.x0, 100.0f * b.pressedScale, 1e-3f);
    EXPECT_NEAR(q.color.r, b.pressedTint.r, 1e-5f);
    // Let go first, so that the disabled look is measured at full size and without the pressed
    // tint.
    Step(1.0 / 60, Mouse(kCentre, false, false, true));

    b.setInteractable(false);
    q = quad();
    EXPECT_FLOAT_EQ(q.x1 - q.x0, 100.0f);
    // In the normal look red exceeds green by 1, so a gap below 0.2 means that most of the colour
    // is gone.
    EXPECT_LT(q.color.r - q.color.g, 0.2f);  // grey, not red
    EXPECT_LT(q.color.a, 1.0f);
}

TEST_F(UiTest, DrawListsFollowSortOrderAndHierarchy) {
    // Made after the root canvas but with a lower order, so it has to come first in the list,
    // which runs from back to front.
    auto& later = rt::ui::MakeCanvas(scene(), "Later", -1);
    auto& parent = rt::ui::Panel(*root, "Parent", Fill(), glm::vec4(0, 0, 1, 1), 0.0f, false);
    auto& child =
        rt::ui::Panel(parent.gameObject(), "Child", Fill(10), glm::vec4(0, 1, 0, 1), 0.0f, false);
    // The hidden panel adds no quad, which leaves two in the root's layer: parent and child.
    rt::ui::Panel(parent.gameObject(), "Hidden", Fill(20), glm::vec4(1), 0.0f, false)
        .gameObject()
        .SetActive(false);
    rt::ui::Panel(later.gameObject(), "Back", Fill(), glm::vec4(1, 1, 0, 1), 0.0f, false);
    (void)child;

    auto layers = Draw();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].sortOrder, -1);
    EXPECT_EQ(layers[1].sortOrder, 0);
    EXPECT_EQ(layers[1].camera, nullptr);
    EXPECT_EQ(layers[1].layer, layers::kUI);
    ASSERT_EQ(layers[1].quads.size(), 2u);
    EXPECT_EQ(layers[1].quads[0].color, glm::vec4(0, 0, 1, 1));  // parent first
    EXPECT_EQ(layers[1].quads[1].color, glm::vec4(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(layers[1].quads[1].x0, 5.0f);  // 10 units in
    EXPECT_FLOAT_EQ(layers[1].quads[0].x1, 540.0f);

    std::vector<rt::UiLayer> viaSource;
    rt::BuildUiLayers(scene(), viaSource);
    EXPECT_EQ(viaSource.size(), 2u);
    rt::Runtime bare(uitest::TestOptions());
    // The vector still holds the two layers from the call above; a scene without a canvas leaves
    // it as it was.
    rt::BuildUiLayers(bare.scene(), viaSource);  // no canvas: nothing added
    EXPECT_EQ(viaSource.size(), 2u);

    // Camera rendering goes to that camera; without a camera it stays an overlay.
    auto& camObj = scene().CreateObject("Cam");
    auto& cam = camObj.AddComponent<rt::Camera>();
    // Camera mode is set before a camera is given, to draw the state in between: the layer then
    // has a null camera, like an overlay.
    canvas->renderMode = rt::RenderMode::Camera;
    layers = Draw();
    EXPECT_EQ(layers[1].camera, nullptr);
    canvas->camera = &cam;
    layers = Draw();
    ASSERT_EQ(layers.size(), 2u);
    // Searched for by camera, as the layer's place in the list may change once it is no overlay.
    const auto it = std::find_if(layers.begin(), layers.end(),
                                 [&](const rt::UiLayer& l) { return l.camera == &cam; });
    EXPECT_NE(it, layers.end());
}

TEST_F(UiTest, RoundedImagesAndShadowsAreNineSlices) {
    // 400 by 200 units become 200 by 100 pixels about (270, 480), so the panel covers x 170 to 370
    // and y 430 to 530. The edges checked below come from these numbers.
    auto& img = rt::ui::Panel(*root, "P", At(Anchor::Center, Vector2(0), Vector2(400, 200)),
                              glm::vec4(1), 0.0f, false);
    EXPECT_EQ(Draw()[0].quads.size(), 1u);
    EXPECT_EQ(Draw()[0].quads[0].image, nullptr);
    img.SetRounded(40.0f);
    auto quads = Draw()[0].quads;
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_NE(quads[0].image, nullptr);
    EXPECT_FLOAT_EQ(quads[0].x1 - quads[0].x0, 20.0f);  // corner: 40 units at half scale
    // The nine pieces together must cover exactly the panel's own width; rounding may not make it
    // grow or shrink.
    float x0 = 1e9f, x1 = -1e9f;
    for (auto& q : quads) {
        x0 = std::min(x0, q.x0);
        x1 = std::max(x1, q.x1);
        EXPECT_GE(q.u0, 0.0f);
        EXPECT_LE(q.u1, 1.0f);
    }
    EXPECT_FLOAT_EQ(x0, 170.0f);
    EXPECT_FLOAT_EQ(x1, 370.0f);
    // Each shadow is a nine-slice of its own, so two of them and the panel make 27 quads. The
    // first shadow added is the first drawn.
    img.AddShadow(Vector2(0, -10), 0.0f, glm::vec4(0, 0, 0, 1));
    img.AddShadow(Vector2(0, -20), 30.0f, glm::vec4(0, 0, 0, 0.3f));
    quads = Draw()[0].quads;
    ASSERT_EQ(quads.size(), 27u);
    EXPECT_EQ(quads[0].color, glm::vec4(0, 0, 0, 1));  // shadows come first
    EXPECT_FLOAT_EQ(quads[0].y0, 430.0f - 5.0f);       // 10 units down
}

TEST_F(UiTest, SliderDragsAndToggleFlips) {
    // The last argument makes the bar draggable; without it a bar lets the pointer through, as
    // HelperWidgetsWork shows.
    auto& bar = rt::ui::ProgressBar(*root, "Bar", At(Anchor::Center, Vector2(0), Vector2(400, 60)),
                                    glm::vec4(0, 1, 0, 1), glm::vec4(0, 0, 0, 1), true);
    std::vector<float> seen;
    bar.onValueChanged.push_back([&](float v) { seen.push_back(v); });
    const rt::Rect r = RectOf(bar.gameObject());
    // The press alone sets the value, from the pointer's share of the bar's width: a quarter of
    // the way along gives 0.25.
    Step(1.0 / 60, Mouse(Vector2(r.x + r.width * 0.25f, r.center().y), true, true, false));
    EXPECT_FLOAT_EQ(bar.value(), 0.25f);
    Step(1.0 / 60, Mouse(Vector2(r.x + r.width * 0.75f, r.center().y), false, true, false));
    // Released 50 pixels past the right end: if the release counted as a drag, the value would
    // jump to 1 and a third entry would be seen.
    Step(1.0 / 60, Mouse(Vector2(r.xMax() + 50.0f, r.center().y), false, false, true));
    EXPECT_FLOAT_EQ(bar.value(), 0.75f);  // the release does not move it
    ASSERT_EQ(seen.size(), 2u);
    const rt::Rect area = RectOf(*rt::FindInTree(bar.gameObject(), "Fill Area"));
    const rt::Rect fill = RectOf(*rt::FindInTree(bar.gameObject(), "Fill"));
    EXPECT_NEAR(fill.width, area.width * 0.75f, 1e-3f);
    // Values are clamped to the range 0 to 1, so 7 becomes 1.
    bar.setValue(7.0f);
    EXPECT_FLOAT_EQ(bar.value(), 1.0f);

    auto& to =
        rt::ui::Group(*root, "Toggle", At(Anchor::Bottom, Vector2(0, 100), Vector2(100, 100)));
    to.AddComponent<rt::Image>();
    auto& check = to.CreateChild("Check");
    auto& toggle = to.AddComponent<rt::Toggle>();
    toggle.checkmark = &check;
    // Switched off before the listener is attached, so that the count below holds just the two
    // clicks.
    toggle.setIsOn(false, false);
    int changes = 0;
    toggle.onValueChanged.push_back([&](bool) { ++changes; });
    Click(RectOf(to).center());
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(check.activeSelf());
    Click(RectOf(to).center());
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(check.activeSelf());
    EXPECT_EQ(changes, 2);
}

TEST_F(UiTest, HelperWidgetsWork) {
    int clicks = 0;
    auto& b = rt::ui::TextButton(*root, "Play", "PLAY",
                                 At(Anchor::Center, Vector2(0, -300), Vector2(420, 150)),
                                 rt::ui::colors::kGreen, [&] { ++clicks; });
    // The click lands in the middle, where the label lies over the button, so it also shows that
    // the label does not take the pointer.
    Click(RectOf(b.gameObject()).center());
    EXPECT_EQ(clicks, 1);
    auto& pause = rt::ui::IconButton(*root, "Pause", rt::ui::Icon::Pause,
                                     At(Anchor::TopRight, Vector2(-40, -40), Vector2(140, 140)),
                                     rt::ui::colors::kOrange, [&] { ++clicks; });
    EXPECT_NE(rt::FindInTree(pause.gameObject(), "BarL"), nullptr);
    EXPECT_NE(rt::FindInTree(pause.gameObject(), "BarR"), nullptr);
    Click(RectOf(pause.gameObject()).center());  // the bars do not shield it
    EXPECT_EQ(clicks, 2);
    auto& play = rt::ui::IconButton(*root, "Resume", rt::ui::Icon::Play,
                                    At(Anchor::TopLeft, Vector2(40, -40), Vector2(140, 140)),
                                    rt::ui::colors::kBlue);
    EXPECT_NE(rt::FindInTree(play.gameObject(), "Icon"), nullptr);
    auto& shown =
        rt::ui::ProgressBar(*root, "Shown", At(Anchor::Bottom, Vector2(0, 40), Vector2(600, 40)),
                            rt::ui::colors::kYellow);
    shown.setValue(0.5f);
    // No button is down: a frame with just a position is enough to update what the pointer is
    // over.
    Step(1.0 / 60, Mouse(RectOf(shown.gameObject()).center(), false, false, false));
    EXPECT_FALSE(ui().PointerOverUi());  // a bar that only shows a value lets the pointer by
    const auto layers = Draw();
    ASSERT_FALSE(layers.empty());
    // A loose lower bound, so that small changes to the widgets' styling do not break the test.
    EXPECT_GT(layers[0].quads.size(), 20u);
}

// ---- text ----

class TextTest : public UiTest {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the tests below can count on
        // glyph quads being drawn.
        if (rt::Font::Get(false) == nullptr) GTEST_SKIP() << "no font file on this machine";
    }
    // Labels start without outline and shadow, so each visible character is one quad. At half
    // scale the size of 80 units gives an em of 40 pixels.
    rt::Text& Make(const std::string& s, Vector2 size = Vector2(800, 200)) {
        return rt::ui::Label(*root, "L", s, At(Anchor::Center, Vector2(0), size), 80.0f,
                             rt::ui::colors::kWhite, rt::TextAlign::Center, false, false);
    }
    // Glyph quads carry a transparent margin for the outline: up to 0.15 em a side.
    static constexpr float kGlyphPad = 2.0f * 0.15f * 80.0f * 0.5f;
    // The smallest rect round all the quads, their transparent margins included. An empty list
    // gives a negative size, so pass at least one quad.
    static rt::Rect Bounds(const std::vector<rt::UiQuad>& qs) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (auto& q : qs) {
            x0 = std::min(x0, q.x0);
            y0 = std::min(y0, q.y0);
            x1 = std::max(x1, q.x1);
            y1 = std::max(y1, q.y1);
        }
        return rt::Rect{x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_F(TextTest, WidthsAreSane) {
    rt::Text t("", 100.0f);
    auto width = [&](const char* s, float size = 100.0f) {
        t.setText(s);
        t.fontSize = size;
        return t.PreferredWidth();
    };
    EXPECT_EQ(width(""), 0.0f);
    EXPECT_GT(width("WWWW"), 1.5f * width("iiii"));
    // Digits share one width, so a changing score does not jitter; the tolerance is one percent.
    EXPECT_NEAR(width("0000"), 2.0f * width("00"), 0.01f * width("0000"));
    EXPECT_NEAR(width("1234", 50.0f) * 2.0f, width("1234"), 1e-3f);
    // A text of several lines is as wide as its widest line, here the second.
    EXPECT_FLOAT_EQ(width("abc\nabcdef"), width("abcdef"));
    // Five digits at 0.64 em and size 100 come to about 320, well between the two bounds.
    EXPECT_GT(width("88888"), 250.0f);  // digits are about 0.64 em
    EXPECT_LT(width("88888"), 400.0f);
    t.bold = true;
    EXPECT_GT(width("Score"), 0.0f);
}

// The rim of a glyph is its fill grown by the outline radius: each texel's coverage follows
// its distance to the nearest texel the fill covers at least half, fading out over the pixel
// past the radius, and never less than the fill's own.
TEST_F(TextTest, OutlinesAreTheFillGrownByTheRadius) {
    struct Case {
        bool bold;
        int pixels;
        uint32_t cp;
    } cases[] = {{false, 16, '.'}, {false, 24, 'O'}, {true, 48, 'W'},
                 {true, 96, 'A'},  {true, 24, 'i'},  {false, 128, '&'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.cp)) + " at " + std::to_string(c.pixels));
        rt::Font* font = rt::Font::Get(c.bold);
        ASSERT_NE(font, nullptr);
        const rt::Font::Atlas& atlas = font->AtlasFor(static_cast<float>(c.pixels));
        const rt::Font::Glyph* g = atlas.Find(c.cp);
        ASSERT_TRUE(g != nullptr && !g->empty);
        const rt::Bitmap& img = *atlas.image;
        // The glyph's texture coordinates are fractions of the atlas; multiplying by its size and
        // rounding gives back whole texels.
        const int x0 = static_cast<int>(std::lround(g->u0 * img.width));
        const int y0 = static_cast<int>(std::lround(g->v0 * img.height));
        const int w = static_cast<int>(std::lround(g->u1 * img.width)) - x0;
        const int h = static_cast<int>(std::lround(g->v1 * img.height)) - y0;
        // The rim is a second picture of the glyph, shifted sideways by ou in the same atlas rows,
        // so one offset leads from a fill texel to its rim texel.
        const int rim = static_cast<int>(std::lround(g->ou * img.width));
        auto alpha = [&](int x, int y) {
            return static_cast<int>(img.coverage[static_cast<size_t>(y) * img.width + x]);
        };
        const float radius = rt::Font::kOutlineEm * static_cast<float>(c.pixels);
        int wrong = 0, covered = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Searches the whole glyph box for each texel. That is slow but simple, and gives
                // a result to compare with that does not depend on how the font builds its rims.
                double nearest = 1e9;
                for (int v = 0; v < h; ++v)
                    for (int u = 0; u < w; ++u)
                        if (alpha(x0 + u, y0 + v) >= 128)
                            nearest = std::min(nearest, std::hypot(u - x, v - y));
                // Full coverage up to the radius, then a fade over one pixel: at radius + 0.25 it
                // is 0.75, at radius + 1 it is 0.
                const double a = std::clamp(radius + 1.0 - nearest, 0.0, 1.0);
                const int want = std::max(alpha(x0 + x, y0 + y), static_cast<int>(a * 255.0 + 0.5));
                // Mismatches are counted rather than reported one by one, so a bad glyph gives one
                // failure and not thousands.
                wrong += alpha(x0 + rim + x, y0 + y) != want;
                covered += want > 0;
            }
        EXPECT_EQ(wrong, 0);
        // Guards against an empty result: a blank glyph would match its blank rim everywhere and
        // pass.
        EXPECT_GT(covered, 0);
    }
}

TEST_F(TextTest, LabelsMakeGlyphQuadsPlacedByAlignment) {
    rt::Text& t = Make("Hello");
    auto quads = Draw()[0].quads;
    ASSERT_EQ(quads.size(), 5u);
    for (auto& q : quads) {
        // All letters come from one atlas image.
        EXPECT_EQ(q.image, quads[0].image);
        EXPECT_GE(q.u0, 0.0f);
        EXPECT_LE(q.v1, 1.0f);
    }
    const rt::Rect rect = RectOf(t.gameObject());
    rt::Rect b = Bounds(quads);
    // The bounds follow the letters' shapes, not the line's full height, so the vertical tolerance
    // is the wider one.
    EXPECT_NEAR(b.center().x, rect.center().x, 3.0f);
    EXPECT_NEAR(b.center().y, rect.center().y, 12.0f);

    t.alignment = rt::TextAlign::TopLeft;
    b = Bounds(Draw()[0].quads);
    // The quads' margin can reach 0.15 em, 6 pixels at this size, so the left edge cannot be
    // expected to match exactly.
    EXPECT_NEAR(b.x, rect.x, 8.0f);
    EXPECT_NEAR(b.yMax(), rect.yMax(), 12.0f);

    t.outline = true;
    t.shadow = true;
    // Five letters drawn three times make 15 quads; the seven visible letters of the next text
    // make 21.
    EXPECT_EQ(Draw()[0].quads.size(), 15u);  // shadow, rim, fill
    t.setText("Hi there");
    EXPECT_EQ(Draw()[0].quads.size(), 21u);  // spaces draw nothing
    t.setText("");
    EXPECT_TRUE(Draw()[0].quads.empty());
}

// Unchanged canvases keep last frame's quads: every input of a quad must make them anew.
TEST_F(TextTest, KeptQuadsFollowEveryChangeOfTheirInputs) {
    auto& panel = rt::ui::Panel(*root, "P", At(Anchor::Center, Vector2(0), Vector2(600, 300)),
                                glm::vec4(0, 0, 1, 1), 0.0f, false);
    rt::Text& label = rt::ui::Label(panel.gameObject(), "L", "Score", Fill(), 60.0f,
                                    rt::ui::colors::kWhite, rt::TextAlign::Center, false, false);
    auto sprite = std::make_shared<rt::Bitmap>();
    sprite->width = sprite->height = 4;
    sprite->rgba.assign(64, 255);
    // The cases run in this order on one scene and build on each other. The panel is the first
    // quad until the shadow is added and takes its place, and the text case counts the panel plus
    // the four letters of its new text.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void(const std::vector<rt::UiQuad>&)> check;
    } cases[] = {
        {"panel colour", [&] { panel.setColor(glm::vec4(1, 0, 0, 1)); },
         [](const auto& q) { EXPECT_EQ(q[0].color, glm::vec4(1, 0, 0, 1)); }},
        {"label colour", [&] { label.setColor(glm::vec4(0, 1, 0, 1)); },
         [](const auto& q) { EXPECT_EQ(q.back().color, glm::vec4(0, 1, 0, 1)); }},
        {"label text", [&] { label.setText("Best"); },
         [](const auto& q) { EXPECT_EQ(q.size(), 5u); }},
        {"font size", [&] { label.fontSize = 120.0f; },
         [](const auto& q) { EXPECT_GT(q.back().y1 - q.back().y0, 30.0f); }},
        {"position",
         [&] {
             // 100 units are 50 pixels: the panel is 300 pixels wide about x = 270, so its left
             // edge goes from 120 to 170.
             panel.gameObject().setLocalPosition({100, 0, 0});
         },
         [](const auto& q) { EXPECT_FLOAT_EQ(q[0].x0, 270.0f - 150.0f + 50.0f); }},
        {"sprite", [&] { panel.sprite = sprite; },
         [&](const auto& q) { EXPECT_EQ(q[0].image, rt::ImageRef(sprite)); }},
        {"shadow", [&] { panel.AddShadow(Vector2(0, -10), 0.0f, glm::vec4(0, 0, 0, 0.5f)); },
         [](const auto& q) { EXPECT_EQ(q[0].color, glm::vec4(0, 0, 0, 0.5f)); }},
        {"label hidden", [&] { label.gameObject().SetActive(false); },
         [](const auto& q) { EXPECT_EQ(q.size(), 2u); }},  // the shadow and the panel
        {"panel disabled", [&] { panel.setEnabled(false); },
         [](const auto& q) { EXPECT_TRUE(q.empty()); }},  // its shadow goes with it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<rt::UiQuad> before = Draw()[0].quads;
        // Draws a second time before the change, so that the change meets quads that have already
        // been kept and reused.
        EXPECT_EQ(Draw()[0].quads.size(), before.size());  // nothing changed: the same quads
        c.change();
        const std::vector<rt::UiQuad> after = Draw()[0].quads;
        c.check(after);
        // The renderer's source hands out the very same quads, uncopied.
        std::vector<rt::UiLayer> kept;
        rt::BuildUiLayers(scene(), kept);
        ASSERT_EQ(kept.size(), 1u);
        // A layer from this source points to the kept quads and leaves its own vector empty;
        // drawn() is the way to read them, so code that looks at quads directly would find
        // nothing.
        ASSERT_NE(kept[0].kept, nullptr);
        EXPECT_TRUE(kept[0].quads.empty());
        ASSERT_EQ(kept[0].drawn().size(), after.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(kept[0].drawn()[i].x0, after[i].x0);
            EXPECT_EQ(kept[0].drawn()[i].color, after[i].color);
        }
    }
}

// Only the nodes whose inputs changed draw again; whatever changes, one frame after another,
// the kept quads are those a system drawing everything anew makes.
TEST_F(TextTest, KeptQuadsMatchAFreshBuildThroughEveryKindOfChange) {
    auto& panel = rt::ui::Panel(*root, "P", At(Anchor::Center, Vector2(0), Vector2(700, 900)),
                                rt::ui::colors::kPanel);
    rt::GameObject& box = panel.gameObject();
    rt::Text& score =
        rt::ui::Label(box, "Score", "000012", At(Anchor::Top, {0, -60}, {600, 120}), 80.0f);
    rt::Text& coins = rt::ui::Label(box, "Coins", "7", At(Anchor::Top, {0, -200}, {600, 120}),
                                    60.0f, rt::ui::colors::kYellow);
    auto& group = rt::ui::Group(box, "G", At(Anchor::Center, Vector2(0), Vector2(600, 300)));
    rt::UiGroup& fade = group.AddComponent<rt::UiGroup>();
    int clicks = 0;
    rt::Button& play = rt::ui::TextButton(group, "Play", "Play again",
                                          At(Anchor::Center, Vector2(0), Vector2(400, 140)),
                                          rt::ui::colors::kGreen, [&] { ++clicks; });
    rt::Slider& bar = rt::ui::ProgressBar(box, "Bar", At(Anchor::Bottom, {0, 80}, {500, 40}),
                                          rt::ui::colors::kBlue);
    rt::Text& last =
        rt::ui::Label(*root, "Last", "end", At(Anchor::Bottom, {0, 40}, {300, 80}), 40.0f);
    auto sprite = std::make_shared<rt::Bitmap>();
    sprite->width = sprite->height = 4;
    sprite->rgba.assign(64, 255);
    // When the button is pressed below, its group has been moved by (10, 15) pixels and scaled by
    // 1.2. The button then covers 240 by 84 pixels about (280, 495), so the screen centre still
    // hits it.
    const Vector2 button = kCentre;
    // Set by the case that adds an object and used by the later one that destroys it.
    rt::GameObject* added = nullptr;

    // Each case starts from what the ones before it left behind, so their order matters: a case
    // moved or removed can turn a later one into a change that draws nothing new, which the loop
    // reports.
    struct Case {
        const char* what;
        std::function<void()> change;
        rt::InputFrame input = {};  // of the frame drawn after the change
    } cases[] = {
        {"same length text", [&] { score.setText("000013"); }},
        {"longer text", [&] { coins.setText("1234"); }},
        {"shorter text", [&] { coins.setText("9"); }},
        {"empty text", [&] { coins.setText(""); }},
        {"text back", [&] { coins.setText("+15"); }},
        {"text colour", [&] { score.setColor(rt::ui::colors::kRed); }},
        {"outline colour", [&] { score.outlineColor = rt::ui::colors::kBlue; }},
        {"alignment", [&] { last.alignment = rt::TextAlign::Left; }},
        {"bold and shadow", [&] { last.bold = false, last.shadow = false; }},
        {"font size", [&] { coins.fontSize = 90.0f; }},
        {"an earlier node shrinks as a later grows",
         [&] {
             // Fewer quads at the front shift those of the unchanged nodes in between, while the
             // last node needs more room than it had. The next case does the reverse.
             score.setText("1");
             last.setText("the very end");
         }},
        {"an earlier node grows as a later shrinks",
         [&] {
             score.setText("000014");
             last.setText("e");
         }},
        {"panel colour", [&] { panel.setColor(rt::ui::colors::kOrange); }},
        {"shadow added",
         [&] {
             panel.AddShadow({0, -30}, 0.0f, glm::vec4(0, 0, 0, 0.5f));
         }},
        {"shadow moved",
         [&] {
             // Written straight into the vector, so no setter can announce the change; it has to
             // be found by comparing with what was recorded.
             panel.shadows.back().offset = {10, -40};
         }},
        // More shadows than a kept node records in place: it draws again every frame.
        {"five shadows",
         [&] {
             // One shadow is there already, so these four bring the count to five, and index 4 in
             // the next case is the last of them.
             for (int i = 0; i < 4; ++i)
                 panel.AddShadow({0, -10.0f * i}, 0.0f, glm::vec4(0, 0, 0, 0.1f));
         }},
        {"fifth shadow moved",
         [&] {
             panel.shadows[4].offset = {25, -5};
         }},
        // The same rect, mirrored: only the scale tells, and the shadows' offsets follow it.
        {"mirrored",
         [&] {
             box.setLocalScale({-1.0f, 1.0f, 1.0f});
         }},
        {"not mirrored",
         [&] {
             box.setLocalScale({1.0f, 1.0f, 1.0f});
         }},
        {"sprite", [&] { panel.sprite = sprite; }},
        {"rounding", [&] { panel.SetRounded(30.0f); }},
        {"size",
         [&] {
             box.GetComponent<rt::UiRect>()->sizeDelta = {800, 1000};
         }},
        {"anchored position", [&] { coins.GetComponent<rt::UiRect>()->anchoredPosition.y = -250; }},
        {"local position",
         [&] {
             group.setLocalPosition({20, 30, 0});
         }},
        {"scale pop",
         [&] {
             group.setLocalScale({1.2f, 1.2f, 1.0f});
         }},
        {"group fade", [&] { fade.alpha = 0.5f; }},
        {"locked group", [&] { fade.interactable = false; }},
        {"unlocked group", [&] { fade.interactable = true; }},
        {"button held", [] {}, Mouse(button, true, true, false)},
        {"button let go", [] {}, Mouse(button, false, false, true)},
        {"button disabled", [&] { play.setInteractable(false); }},
        {"slider value", [&] { bar.setValue(0.6f); }},
        {"middle node hidden", [&] { group.SetActive(false); }},
        {"middle node shown", [&] { group.SetActive(true); }},
        {"image disabled", [&] { panel.setEnabled(false); }},
        {"image enabled", [&] { panel.setEnabled(true); }},
        {"label disabled", [&] { score.setEnabled(false); }},
        {"label enabled", [&] { score.setEnabled(true); }},
        {"image added",
         [&] { coins.gameObject().AddComponent<rt::Image>(nullptr, glm::vec4(0, 1, 0, 0.5f)); }},
        {"object added",
         [&] {
             added = &rt::ui::Panel(box, "New", At(Anchor::Left, {60, 0}, {80, 80}),
                                    rt::ui::colors::kPurple)
                          .gameObject();
         }},
        {"object destroyed", [&] { scene().Destroy(*added); }},
        // A label made after the first drawing takes one of the spare entries.
        {"label added",
         [&] {
             rt::ui::Label(box, "New", "new", At(Anchor::Right, {-60, 0}, {200, 80}), 40.0f);
         }},
        {"transparent text", [&] { score.setColor(glm::vec4(1, 1, 1, 0)); }},
        {"screen size",
         [&] {
             // Both sides grow by a third, so the scale factor goes from 0.5 to 0.667 and the
             // whole canvas has to be laid out and drawn again.
             runtime.screen.width = 720;
             runtime.screen.height = 1280;
         }},
        {"canvas hidden", [&] { root->SetActive(false); }},
        {"canvas shown", [&] { root->SetActive(true); }},
    };
    // Compares once before any change, so that a mismatch in the starting scene is not blamed on
    // the first case.
    ASSERT_TRUE(testsupport::KeptUiMatchesFresh(scene()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<rt::UiLayer> before = Draw();
        c.change();
        // The frame carries the case's input, so a press reaches the button before the quads are
        // compared.
        Step(1.0 / 60, c.input);
        EXPECT_TRUE(testsupport::KeptUiMatchesFresh(scene()));
        const std::vector<rt::UiLayer> after = Draw();
        // Makes sure the case really tests something: if the picture stayed the same, stale quads
        // would match too. The sizes are compared before std::equal runs, since it reads as many
        // quads from the second list as the first one has.
        const bool changed =
            before.size() != after.size() ||
            (!before.empty() &&
             (before[0].quads.size() != after[0].quads.size() ||
              !std::equal(before[0].quads.begin(), before[0].quads.end(), after[0].quads.begin(),
                          [](const rt::UiQuad& a, const rt::UiQuad& b) {
                              return std::memcmp(&a, &b, sizeof(a)) == 0;
                          })));
        EXPECT_TRUE(changed) << "the case changes nothing drawn";
    }
    // The held and let go cases together make one click, which shows that the press really reached
    // the button.
    EXPECT_EQ(clicks, 1);
}

TEST_F(TextTest, WrapAndShrinkKeepTextInsideItsRect) {
    const std::string longText = "The quick brown fox jumps over the lazy dog";
    // 400 units are 200 pixels, too narrow for this sentence on one line; without wrapping it runs
    // past its rect.
    rt::Text& t = Make(longText, Vector2(400, 600));
    const rt::Rect rect = RectOf(t.gameObject());
    const rt::Rect oneLine = Bounds(Draw()[0].quads);
    EXPECT_GT(oneLine.width, rect.width);
    t.wrap = true;
    const rt::Rect wrapped = Bounds(Draw()[0].quads);
    // Glyph quads may stick out by their transparent margin, 12 pixels for both sides together,
    // though the letters themselves fit.
    EXPECT_LE(wrapped.width, rect.width + kGlyphPad);
    EXPECT_GT(wrapped.height, 2.5f * oneLine.height);
    t.wrap = false;
    t.shrinkToFit = true;
    t.setText("1234567");
    // Seven digits at 0.64 em and size 80 need about 358 units, more than the 300 given, so the
    // text has to shrink to fit.
    t.GetComponent<rt::UiRect>()->sizeDelta = Vector2(300, 200);
    const rt::Rect shrunk = Bounds(Draw()[0].quads);
    EXPECT_LE(shrunk.width, RectOf(t.gameObject()).width + kGlyphPad);
}

TEST_F(UiTest, MissingFontDrawsNoTextAndSaysSoOnce) {
    // With no font in the search folders the labels can still be made and laid out; they just have
    // no glyphs.
    rt::Font::SetSearchDirs({"no-such-font-folder"});
    testing::internal::CaptureStderr();
    auto& t = rt::ui::Label(*root, "L", "Score 10", Fill(), 80.0f);
    auto& plain = rt::ui::Label(*root, "M", "Best", Fill(), 80.0f, rt::ui::colors::kWhite,
                                rt::TextAlign::Center, false, false);
    const auto layers = Draw();
    // Drawing again, stepping and measuring all give the missing font further chances to be
    // reported, on two labels, yet a single line may appear.
    Draw();
    Steps(2);
    const float widths = t.PreferredWidth() + plain.PreferredWidth();
    const std::string err = testing::internal::GetCapturedStderr();
    // Reset before the first ASSERT, so that a failure here does not leave the useless folder set
    // for other tests.
    rt::Font::SetSearchDirs({});
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(layers[0].quads.empty());
    EXPECT_EQ(widths, 0.0f);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("text is not drawn"), std::string::npos) << err;
}

}  // namespace
