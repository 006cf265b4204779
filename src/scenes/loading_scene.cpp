// The loading scene: the title, the progress bar and the consent panel of the first launch.
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "procedural/sounds.h"
#include "procedural/warmup.h"
#include "scenes/menu_parts.h"
#include "scenes/menu_scenes.h"
#include "startup/Loading_Manager.h"

namespace scenes {

namespace {

// Builds the consent dialog under the canvas root and returns it still hidden. The button lambdas
// hold a reference to the manager, so it has to exist before this call and live as long as the
// buttons do. Landscape() gives a control a second placement beside the one it was created with;
// the title has none and keeps its place.
rt::GameObject& AddConsentPanel(rt::GameObject& root, Loading_Manager& m) {
    // On a landscape screen the text and the buttons stand side by side.
    Dialog d = AddDialog(root, "ConditionsPanel", {920, 1340});
    rt::GameObject& panel = d.root;
    rt::GameObject& c = d.card;
    rt::ui::Landscape(c, At(Anchor::Center, {0, 0}, {1720, 900}));
    rt::ui::Label(c, "Title", "WELCOME!", At(Anchor::Top, {0, -60}, {800, 130}), 100.0f,
                  colors::kYellow);
    rt::Text& body =
        rt::ui::Label(c, "Text",
                      "Before the first run, please read our Terms of Use and our Privacy Policy. "
                      "They say what the game keeps on this device and which ads it shows.\n\n"
                      "Tap ACCEPT to agree and start playing.",
                      At(Anchor::Top, {0, -210}, {800, 460}), 46.0f, colors::kWhite,
                      rt::TextAlign::Top, false, false);
    body.wrap = true;
    body.lineSpacing = 1.15f;
    rt::ui::Landscape(body.gameObject(), At(Anchor::TopLeft, {70, -210}, {860, 600}));
    auto& terms = rt::ui::TextButton(
        c, "Terms", "TERMS OF USE", At(Anchor::Bottom, {0, 430}, {640, 130}), colors::kBlue,
        [&m] { m.Open_TermsAndConditions(); }, 46.0f);
    rt::ui::Landscape(terms.gameObject(), At(Anchor::BottomRight, {-80, 440}, {640, 130}));
    auto& privacy = rt::ui::TextButton(
        c, "Privacy", "PRIVACY POLICY", At(Anchor::Bottom, {0, 270}, {640, 130}), colors::kBlue,
        [&m] { m.Open_PrivacyPolicy(); }, 46.0f);
    rt::ui::Landscape(privacy.gameObject(), At(Anchor::BottomRight, {-80, 280}, {640, 130}));
    auto& accept = rt::ui::TextButton(
        c, "Accept", "ACCEPT", At(Anchor::Bottom, {0, 60}, {640, 170}), colors::kGreen, [&m] {
            // One tap makes both calls, in this order: the panel is dismissed first, then
            // DefaultLoad takes over.
            m.HideConditions();
            m.DefaultLoad();
        });
    rt::ui::Landscape(accept.gameObject(), At(Anchor::BottomRight, {-80, 70}, {640, 170}));
    // Nothing in the builder switches the panel on again; that is left to the manager, which
    // receives it as conditionsPanel.
    panel.SetActive(false);
    return panel;
}

}  // namespace

// Builds the canvas from back to front, since later children stand in front of earlier ones, then
// creates the manager and hands it the bar and the panel. The returned struct holds plain pointers
// to scene objects, so it is of use only while the scene lives.
LoadingSceneRefs BuildLoadingScene(rt::Scene& scene) {
    LoadingSceneRefs r;
    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, "LoadingCanvas", 0);
    rt::GameObject& root = canvas.gameObject();
    // A sunny farm: sky, sun, clouds and two rolling hills.
    rt::ui::Panel(root, "Sky", Fill(), rt::ui::Hex(0x59A8F5), 0.0f, false);
    rt::ui::Panel(root, "SkyLow", At(Anchor::Bottom, {0, 0}, {4000, 1300}), rt::ui::Hex(0x8CC8FA),
                  0.0f, false)
        .raycastTarget = false;
    // The corner radius, 130, is half the side of 260, which turns the square panel into a disc.
    rt::ui::Panel(root, "Sun", At(Anchor::Top, {330, -170}, {260, 260}), rt::ui::Hex(0xFFE45C),
                  130.0f, false)
        .AddShadow({0, 0}, 90.0f, rt::ui::Hex(0xFFF3A0, 0.7f), 20.0f);
    const Vector2 clouds[][2] = {
        {{-360, -300}, {340, 110}}, {{-60, -470}, {260, 90}}, {{420, -560}, {380, 120}}};
    // The radius is half the cloud's height, so its ends are fully round: 55 for the cloud 110
    // high.
    for (const auto& cloud : clouds)
        rt::ui::Panel(root, "Cloud", At(Anchor::Top, cloud[0], cloud[1]),
                      rt::ui::Hex(0xFFFFFF, 0.9f), 0.5f * cloud[1].y, false);
    // Just the rounded top shows: 1900 high and sunk by 1000, the hill rises 900 above the bottom
    // edge. The nearer one rises 1700 - 900 = 800 and covers part of it.
    rt::ui::Panel(root, "FarHill", At(Anchor::Bottom, {-700, -1000}, {2600, 1900}),
                  rt::ui::Hex(0x5DB043), 950.0f, false);
    rt::ui::Panel(root, "Hill", At(Anchor::Bottom, {300, -900}, {2800, 1700}),
                  rt::ui::Hex(0x6CC24A), 850.0f, false);
    rt::ui::Label(root, "Title", "COOP DASH", At(Anchor::Center, {0, 420}, {1000, 220}), 170.0f,
                  colors::kYellow)
        .shrinkToFit = true;
    rt::ui::Label(root, "Tagline", "Run, chicken, run!", At(Anchor::Center, {0, 270}, {900, 90}),
                  62.0f);
    rt::ui::Label(root, "Loading", "LOADING...", At(Anchor::Bottom, {0, 330}, {700, 80}), 56.0f);
    r.bar = &rt::ui::ProgressBar(root, "LoadingBar", At(Anchor::Bottom, {0, 220}, {780, 70}),
                                 colors::kYellow, rt::ui::Hex(0x1F2A55, 0.75f));

    // The manager comes before the consent panel because the panel's buttons capture it. Its
    // slider and conditionsPanel are filled in afterwards, so nothing may use them during
    // AddComponent.
    auto& manager = scene.CreateObject("Loading_Manager").AddComponent<Loading_Manager>();
    r.conditionsPanel = &AddConsentPanel(root, manager);
    manager.slider = r.bar;
    manager.conditionsPanel = r.conditionsPanel;
    r.manager = &manager;
    // The next scene's sounds are made while the bar fills: a first launch goes to its first
    // run (by the intro), any other to the menu.
    manager.gameObject().AddComponent<SoundLoader>().chooseFirst = [](rt::Runtime& rt) {
        // The parameter rt hides the namespace of the same name here. The store is read when the
        // loader calls this function, not while the scene is being built.
        return rt.store().GetInt("FirstLaunch") == 0 ? SoundSet::Run : SoundSet::Menu;
    };
    // And the art the next scenes are built with, so that their first builds only look it up.
    manager.gameObject().AddComponent<procedural::ArtLoader>();
    return r;
}

}  // namespace scenes
