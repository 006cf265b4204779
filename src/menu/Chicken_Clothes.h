#pragma once
// The menu's wardrobe: dresses the menu chicken in the chosen item, lets the player pick
// another with ten select controls and remembers the choice in "Clothing number".
#include "menu/clothes_items.h"
#include "platform/object.h"

namespace rt {
class Button;
class SkinnedMeshRenderer;
}  // namespace rt

class Chicken_Clothes : public rt::Component {
public:
    void Start() override;

    // Wears the item, locks its own control and saves its number.
    COOPDASH_CLOTHES_ITEMS(COOPDASH_WARDROBE_WEAR)

    rt::SkinnedMeshRenderer* chicken_SkinMesh = nullptr;
    rt::GameObject* objectOnScene = nullptr;         // the worn copy; destroyed before the next
    COOPDASH_CLOTHES_ITEMS(COOPDASH_WARDROBE_FIELD)  // Default_hat_p ... Shark_skin_p
    rt::Button* Button_Default_hat = nullptr;
    rt::Button* Button_Glasses = nullptr;
    rt::Button* Button_Headphones = nullptr;
    rt::Button* Button_Mexican_skin = nullptr;
    rt::Button* Button_Viking_helmet = nullptr;
    rt::Button* Button_Motorcycle_helmet = nullptr;
    rt::Button* Button_Wizard_hat = nullptr;
    rt::Button* Button_Fast_Chicken = nullptr;
    rt::Button* Button_Space_helmet = nullptr;
    rt::Button* Button_Shark_skin = nullptr;

    // Item n's template field (in the order of clothes::TemplateFields) and select control
    // (n from 1 to 10).
    const rt::Prefab*& Template(int n);
    rt::Button*& SelectButton(int n);
    // Runs item n's select operation (n from 1 to 10).
    void Select(int n);

private:
    void CheckClothes();
    // Unlocks every control and wears a copy of the item (without a template or a chicken,
    // nothing) in place of the one worn.
    void AddClothes(const rt::Prefab* item);
    void ButtonInteractable();
    void Wear(int n);
};
