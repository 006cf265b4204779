// The loading scene: the title, the progress bar and the consent panel of the first launch.
#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/menu_parts.h"
#include "scenes/menu_scenes.h"
#include "startup/Loading_Manager.h"

namespace scenes {

namespace {

// Builds the panel and returns it hidden. The buttons capture the manager by reference, so the
// component must exist before this call and live as long as the panel.
rt::GameObject& AddConsentPanel(rt::GameObject& root, Loading_Manager& m) {
    Dialog d = AddDialog(root, "ConditionsPanel", {920, 1320});
    rt::GameObject& panel = d.root;
    rt::GameObject& c = d.card;
    rt::ui::Label(c, "Title", "WELCOME!", At(Anchor::Top, {0, -60}, {800, 130}), 100.0f,
                  colors::kYellow);
    rt::Text& body =
        rt::ui::Label(c, "Text",
                      "Before the first run, please read our Terms of Use and our Privacy Policy. "
                      "They say what the game keeps on this device and which ads it shows.\n\n"
                      "Tap ACCEPT to agree and start playing.",
                      At(Anchor::Top, {0, -210}, {800, 460}), 46.0f, colors::kWhite,
                      rt::TextAlign::Top, false, false);
    // The text is longer than its 800 wide box and relies on wrapping; the blank line before the
    // last sentence comes from the two line breaks in the string.
    body.wrap = true;
    body.lineSpacing = 1.15f;
    rt::ui::TextButton(
        c, "Terms", "TERMS OF USE", At(Anchor::Bottom, {0, 420}, {640, 120}), colors::kBlue,
        [&m] { m.Open_TermsAndConditions(); }, 46.0f);
    rt::ui::TextButton(
        c, "Privacy", "PRIVACY POLICY", At(Anchor::Bottom, {0, 270}, {640, 120}), colors::kBlue,
        [&m] { m.Open_PrivacyPolicy(); }, 46.0f);
    // Accepting does two things in order: it hides the panel first and then starts the load. The
    // other two buttons only open a document and leave the panel up, so the player can read both
    // before deciding.
    rt::ui::TextButton(c, "Accept", "ACCEPT", At(Anchor::Bottom, {0, 60}, {640, 170}),
                       colors::kGreen, [&m] {
                           m.HideConditions();
                           m.DefaultLoad();
                       });
    panel.SetActive(false);
    return panel;
}

}  // namespace

// The manager and the consent panel need each other. The component is therefore created first, the
// panel is built with a reference to it, and the manager's pointers are filled in last.
LoadingSceneRefs BuildLoadingScene(rt::Scene& scene) {
    LoadingSceneRefs r;
    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, "LoadingCanvas", 0);
    rt::GameObject& root = canvas.gameObject();
    // Sky and hill come first so that they lie behind the title, the bar and the panel. Their last
    // argument is false, unlike the dialog's own controls, as they are mere backdrop.
    rt::ui::Panel(root, "Sky", Fill(), rt::ui::Hex(0x59A8F5), 0.0f, false);
    // The corner radius of 850 is half the height of 1700, which rounds the ends of the shape
    // fully and makes it read as a hill.
    rt::ui::Panel(root, "Hill", At(Anchor::Bottom, {0, -900}, {2600, 1700}), rt::ui::Hex(0x6CC24A),
                  850.0f, false);
    rt::ui::Label(root, "Title", "COOP DASH", At(Anchor::Center, {0, 420}, {1000, 220}), 170.0f,
                  colors::kYellow);
    rt::ui::Label(root, "Tagline", "Run, chicken, run!", At(Anchor::Center, {0, 270}, {900, 90}),
                  62.0f);
    rt::ui::Label(root, "Loading", "LOADING...", At(Anchor::Bottom, {0, 330}, {700, 80}), 56.0f);
    r.bar = &rt::ui::ProgressBar(root, "LoadingBar", At(Anchor::Bottom, {0, 220}, {780, 70}),
                                 colors::kYellow, rt::ui::Hex(0x1F2A55, 0.75f));

    auto& manager = scene.CreateObject("Loading_Manager").AddComponent<Loading_Manager>();
    r.conditionsPanel = &AddConsentPanel(root, manager);
    manager.slider = r.bar;
    manager.conditionsPanel = r.conditionsPanel;
    r.manager = &manager;
    return r;
}

}  // namespace scenes
