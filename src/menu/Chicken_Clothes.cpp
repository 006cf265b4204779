/*
 * Dresses the menu chicken and keeps three things in step: the worn copy, the locked select
 * control and the saved item number. Start and the ten select operations all end in Wear, which
 * swaps the copy through AddClothes, locks the item's control and saves the number. Item numbers
 * run from 1 and index two parallel tables of member pointers, one for templates and one for
 * controls.
 */
#include "menu/Chicken_Clothes.h"

#include "common/check.h"
#include "menu/clothes_items.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace {

using ButtonField = rt::Button* Chicken_Clothes::*;

constexpr auto kTemplates = clothes::TemplateFields<Chicken_Clothes>();
// The order must match the item numbers, as entry n - 1 belongs to item n. The number is also what
// the store keeps, so moving an entry would lock the wrong control for choices already saved.
constexpr ButtonField kButtons[clothes::kItemCount] = {
    &Chicken_Clothes::Button_Default_hat,   &Chicken_Clothes::Button_Glasses,
    &Chicken_Clothes::Button_Headphones,    &Chicken_Clothes::Button_Mexican_skin,
    &Chicken_Clothes::Button_Viking_helmet, &Chicken_Clothes::Button_Motorcycle_helmet,
    &Chicken_Clothes::Button_Wizard_hat,    &Chicken_Clothes::Button_Fast_Chicken,
    &Chicken_Clothes::Button_Space_helmet,  &Chicken_Clothes::Button_Shark_skin};

// Sets a select control's state; a control the scene left out is skipped.
void SetInteractable(rt::Button* button, bool interactable) {
    COOPDASH_CHECK(button != nullptr, "the wardrobe is missing a select control");
    if (button) button->setInteractable(interactable);
}

}  // namespace

const rt::Prefab*& Chicken_Clothes::Template(int n) {
    COOPDASH_CHECK(n >= 1 && n <= clothes::kItemCount, "no clothing item has that number");
    return this->*kTemplates[size_t(n - 1)];
}
rt::Button*& Chicken_Clothes::SelectButton(int n) {
    COOPDASH_CHECK(n >= 1 && n <= clothes::kItemCount, "no clothing item has that number");
    return this->*kButtons[size_t(n - 1)];
}

void Chicken_Clothes::Start() {
    CheckClothes();
}

// A saved 3 passes through Select to Wear, so dressing at the start also locks control 3 and
// writes 3 back.
void Chicken_Clothes::CheckClothes() {
    // A stored value outside 1 to 10 wears nothing and writes nothing.
    if (const int n = clothes::SavedItem(runtime().store()); n != 0) Select(n);
}

void Chicken_Clothes::Select(int n) {
    // Numbers out of range are dropped here, before they reach the checks in Template and
    // SelectButton.
    if (n >= 1 && n <= clothes::kItemCount) Wear(n);
}

void Chicken_Clothes::Wear(int n) {
    AddClothes(Template(n));
    // Must follow AddClothes, which unlocks every control; the other way round the worn item's
    // control would end up unlocked.
    SetInteractable(SelectButton(n), false);
    runtime().store().SetInt("Clothing number", n);
}

void Chicken_Clothes::AddClothes(const rt::Prefab* item) {
    ButtonInteractable();
    COOPDASH_CHECK(item != nullptr, "the wardrobe has no template for this item");
    COOPDASH_CHECK(chicken_SkinMesh != nullptr, "the wardrobe has no chicken to dress");
    if (item == nullptr || chicken_SkinMesh == nullptr) return;
    // Reached only with both a template and a chicken, so the worn copy is not given up unless a
    // new one takes its place.
    if (objectOnScene) scene().Destroy(*objectOnScene);
    objectOnScene = &clothes::Dress(scene(), *item, *chicken_SkinMesh);
}

void Chicken_Clothes::ButtonInteractable() {
    for (int n = 1; n <= clothes::kItemCount; ++n) SetInteractable(SelectButton(n), true);
}

// Each operation from here on passes its item's place in kButtons, counted from 1.
void Chicken_Clothes::Default_hat() {
    Wear(1);
}
void Chicken_Clothes::Glasses() {
    Wear(2);
}
void Chicken_Clothes::Headphones() {
    Wear(3);
}
void Chicken_Clothes::Mexican_skin() {
    Wear(4);
}
void Chicken_Clothes::Viking_helmet() {
    Wear(5);
}
void Chicken_Clothes::Motorcycle_helmet() {
    Wear(6);
}
void Chicken_Clothes::Wizard_hat() {
    Wear(7);
}
void Chicken_Clothes::Fast_Chicken() {
    Wear(8);
}
void Chicken_Clothes::Space_helmet() {
    Wear(9);
}
void Chicken_Clothes::Shark_skin() {
    Wear(10);
}
