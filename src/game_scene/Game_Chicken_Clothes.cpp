/*
 * Dresses the runner in the saved clothing item at scene start. The saved number picks a template
 * field, and AddClothes swaps the worn copy for a new one made from it. The methods named after
 * items go through the same AddClothes with their own field, without reading the saved number.
 */
#include "game_scene/Game_Chicken_Clothes.h"

#include "common/check.h"
#include "menu/clothes_items.h"
#include "platform/runtime.h"

namespace {
// Pointers to the template fields in item order: the position here plus one is the item's number.
constexpr auto kTemplates = clothes::TemplateFields<Game_Chicken_Clothes>();
}  // namespace

// Returns the field itself by reference, so a caller can fill it as well as read it. Item 1 is at
// index 0.
const rt::Prefab*& Game_Chicken_Clothes::Template(int n) {
    COOPDASH_CHECK(n >= 1 && n <= clothes::kItemCount, "no clothing item has that number");
    return this->*kTemplates[size_t(n - 1)];
}

void Game_Chicken_Clothes::Start() {
    CheckClothes();
}

void Game_Chicken_Clothes::CheckClothes() {
    // 0 means no item is saved; it must not reach Template, whose check starts at 1.
    if (const int n = clothes::SavedItem(runtime().store()); n != 0) AddClothes(Template(n));
}

void Game_Chicken_Clothes::AddClothes(const rt::Prefab* item) {
    COOPDASH_CHECK(item != nullptr, "the wardrobe has no template for this item");
    COOPDASH_CHECK(chicken_SkinMesh != nullptr, "the wardrobe has no chicken to dress");
    // Returns before the Destroy below, so a missing template leaves the worn item on.
    if (item == nullptr || chicken_SkinMesh == nullptr) return;
    if (objectOnScene) scene().Destroy(*objectOnScene);
    objectOnScene = &clothes::Dress(scene(), *item, *chicken_SkinMesh);
}

void Game_Chicken_Clothes::Default_hat() {
    AddClothes(Default_hat_p);
}
void Game_Chicken_Clothes::Glasses() {
    AddClothes(Glasses_p);
}
void Game_Chicken_Clothes::Headphones() {
    AddClothes(Headphones_p);
}
void Game_Chicken_Clothes::Mexican_skin() {
    AddClothes(Mexican_skin_p);
}
void Game_Chicken_Clothes::Viking_helmet() {
    AddClothes(Viking_helmet_p);
}
void Game_Chicken_Clothes::Motorcycle_helmet() {
    AddClothes(Motorcycle_helmet_p);
}
void Game_Chicken_Clothes::Wizard_hat() {
    AddClothes(Wizard_hat_p);
}
void Game_Chicken_Clothes::Fast_Chicken() {
    AddClothes(Fast_Chicken_p);
}
void Game_Chicken_Clothes::Space_helmet() {
    AddClothes(Space_helmet_p);
}
void Game_Chicken_Clothes::Shark_skin() {
    AddClothes(Shark_skin_p);
}
