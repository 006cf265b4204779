// The intro: who the chicken is and why it runs, three short pages; a tap anywhere skips it.
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"
#include "procedural/sounds.h"
#include "scenes/menu_parts.h"
#include "scenes/menu_scenes.h"
#include "startup/First_Scene_Manager.h"
#include "startup/Intro_Story.h"

namespace scenes {

// Builds the stage first, then the manager, since both the story and the skip button take its
// address. Without visuals the canvas, pages and button are still made; only the text prewarming
// is left out here, and the stage gets the flag. The returned refs point at objects the scene
// holds.
IntroSceneRefs BuildIntroScene(rt::Scene& scene, bool visuals) {
    IntroSceneRefs r;
    AddMenuStage(scene, visuals);

    auto& manager = scene.CreateObject("First_Scene_Manager").AddComponent<First_Scene_Manager>();
    r.manager = &manager;
    // Run is the set the game scene's cue player and music ask for, so it is named first here.
    manager.gameObject().AddComponent<SoundLoader>().first = SoundSet::Run;

    rt::Canvas& canvas = rt::ui::MakeCanvas(scene, "IntroCanvas", 0);
    rt::GameObject& root = canvas.gameObject();
    auto& story = root.AddComponent<Intro_Story>();
    story.firstSceneManager = &manager;
    const char* pages[][2] = {
        {"MEET PEPPER", "The quickest hen on Clover Farm."},
        {"UH-OH!", "The town's chefs want her for their famous soup."},
        {"RUN, PEPPER, RUN!", "Swipe to dodge, jump and slide. Grab the coins!"},
    };
    // The bound must match the rows of pages; i = 0 makes "Page1" and i = 2 makes "Page3".
    for (int i = 0; i < 3; ++i) {
        auto& card = rt::ui::Panel(root, "Page" + std::to_string(i + 1),
                                   At(Anchor::Bottom, {0, 260}, {940, 420}), colors::kPanel, 60.0f);
        rt::GameObject& c = card.gameObject();
        // Left of the chicken on a landscape screen.
        rt::ui::Landscape(c, At(Anchor::Bottom, {-420, 200}, {940, 420}));
        rt::ui::FitInParent(c, 24.0f);
        rt::ui::Label(c, "Title", pages[i][0], At(Anchor::Top, {0, -40}, {860, 120}), 92.0f,
                      colors::kYellow)
            .shrinkToFit = true;
        rt::Text& line =
            rt::ui::Label(c, "Text", pages[i][1], At(Anchor::Top, {0, -180}, {820, 200}), 56.0f,
                          colors::kWhite, rt::TextAlign::Top, true, false);
        line.wrap = true;
        // Only the first card starts active, so the three, which share one place, do not overlap.
        c.SetActive(i == 0);
        // Pushed in reading order, so index 0 is the card that is already showing.
        story.pages.push_back(&c);
    }
    rt::Text& hint =
        rt::ui::Label(root, "Hint", "TAP TO SKIP", At(Anchor::Bottom, {0, 120}, {600, 70}), 44.0f,
                      rt::ui::Hex(0xFFFFFF, 0.85f));
    // The same -420 shift as the cards keeps the hint in line with them in landscape.
    rt::ui::Landscape(hint.gameObject(), At(Anchor::Bottom, {-420, 90}, {600, 70}));

    // Last on the canvas, so it takes every tap.
    rt::GameObject& skip = rt::ui::Group(root, "Skip", Fill());
    // Zero alpha keeps this full-size tap area from covering the pages.
    skip.AddComponent<rt::Image>(nullptr, glm::vec4(0.0f));
    // The capture refers to the manager component, not to a local, so it outlives this function.
    skip.AddComponent<rt::Button>().AddListener([&manager] { manager.StartGame(); });
    r.skip = &skip;
    if (visuals) scene.system<rt::UiSystem>().PrewarmText();
    return r;
}

}  // namespace scenes
