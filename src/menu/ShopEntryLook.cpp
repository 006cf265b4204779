/*
 * Derives an entry's look every frame from its select control, active for owned and locked for
 * worn, but repaints only when that state changes; shown_ starts at -1, so the first update
 * paints.
 */
#include "menu/ShopEntryLook.h"

#include "platform/ui.h"

void ShopEntryLook::Update() {
    const bool owned = select->gameObject().activeSelf();
    const int state = !owned ? 0 : (select->interactable() ? 1 : 2);
    if (state == shown_) return;
    shown_ = state;
    static const glm::vec4 looks[] = {rt::ui::Hex(0x232845), rt::ui::Hex(0x3C5A8C),
                                      rt::ui::Hex(0xE0A21C)};
    panel->setColor(looks[state]);
    wornMark->SetActive(state == 2);
    selectLabel->setText(state == 2 ? "WORN" : "WEAR");
}
