#pragma once
// Pieces shared by the intro and the main menu: the chicken on its podium and the round
// icon buttons.
#include <functional>
#include <string>

#include "platform/image.h"
#include "platform/ui.h"

namespace scenes {

// The layout vocabulary of the menu scenes' builders.
using rt::ui::Anchor;
using rt::ui::At;
using rt::ui::Fill;
namespace colors = rt::ui::colors;

// Sun, sky, flat world, camera, lawn, podium and the chicken: "MenuChicken" whose child 0
// "Chicken" carries the menu state machine (and, with visuals, the model).
rt::GameObject& AddMenuStage(rt::Scene& scene, bool visuals);

// A round, chunky button with a white icon on child "Icon" (the image that shows it).
rt::Button& RoundIconButton(rt::GameObject& parent, const std::string& name, rt::ImagePtr icon,
                            const rt::ui::Place& place, glm::vec4 color,
                            std::function<void()> onClick = {});

// A full-screen dialog: a dimmed backdrop that shields what is under it and an opaque,
// rounded card of this size in the middle (child "Card").
struct Dialog {
    rt::GameObject& root;
    rt::GameObject& card;
};
Dialog AddDialog(rt::GameObject& parent, const std::string& name, Vector2 cardSize,
                 Vector2 cardOffset = {0.0f, 0.0f});

// The settings dialog in front of `root`, opened by `opener` (which carries its component).
void AddSettingsPanel(rt::GameObject& root, rt::Button& opener);

// A gold coin face.
void CoinIcon(rt::GameObject& parent, const rt::ui::Place& place);

}  // namespace scenes
