#pragma once
// The game scenes' wardrobe: dresses the runner in the saved item when the scene starts.
#include "platform/object.h"

namespace rt {
class SkinnedMeshRenderer;
}

class Game_Chicken_Clothes : public rt::Component {
public:
    void Start() override;

    // Each wears its item (nothing in the game calls them).
    void Default_hat();
    void Glasses();
    void Headphones();
    void Mexican_skin();
    void Viking_helmet();
    void Motorcycle_helmet();
    void Wizard_hat();
    void Fast_Chicken();
    void Space_helmet();
    void Shark_skin();

    rt::SkinnedMeshRenderer* chicken_SkinMesh = nullptr;
    rt::GameObject* objectOnScene = nullptr;  // the worn copy
    const rt::Prefab* Default_hat_p = nullptr;
    const rt::Prefab* Glasses_p = nullptr;
    const rt::Prefab* Headphones_p = nullptr;
    const rt::Prefab* Mexican_skin_p = nullptr;
    const rt::Prefab* Viking_helmet_p = nullptr;
    const rt::Prefab* Motorcycle_helmet_p = nullptr;
    const rt::Prefab* Wizard_hat_p = nullptr;
    const rt::Prefab* Fast_Chicken_p = nullptr;
    const rt::Prefab* Space_helmet_p = nullptr;
    const rt::Prefab* Shark_skin_p = nullptr;

    // Item n's template field (n from 1 to 10), in the order of clothes::TemplateFields.
    const rt::Prefab*& Template(int n);

private:
    void CheckClothes();
    // Wears a copy of the item in place of the one worn; without a template or a chicken, nothing.
    void AddClothes(const rt::Prefab* item);
};
