#pragma once
// The game scenes' wardrobe: dresses the runner in the saved item when the scene starts.
#include "menu/clothes_items.h"
#include "platform/object.h"

namespace rt {
class SkinnedMeshRenderer;
}

class Game_Chicken_Clothes : public rt::Component {
public:
    void Start() override;

    // Each wears its item (nothing in the game calls them).
    COOPDASH_CLOTHES_ITEMS(COOPDASH_WARDROBE_WEAR)

    rt::SkinnedMeshRenderer* chicken_SkinMesh = nullptr;
    rt::GameObject* objectOnScene = nullptr;         // the worn copy
    COOPDASH_CLOTHES_ITEMS(COOPDASH_WARDROBE_FIELD)  // Default_hat_p ... Shark_skin_p

    // Item n's template field (n from 1 to 10), in the order of clothes::TemplateFields.
    const rt::Prefab*& Template(int n);

private:
    void CheckClothes();
    // Wears a copy of the item in place of the one worn; without a template or a chicken, nothing.
    void AddClothes(const rt::Prefab* item);
};
