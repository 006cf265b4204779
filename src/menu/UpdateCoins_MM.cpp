#include "menu/UpdateCoins_MM.h"

#include "common/format.h"
#include "platform/runtime.h"
#include "platform/ui.h"

void UpdateCoins_MM::OnActivate() {
    UpdateCoins();
}

void UpdateCoins_MM::UpdateCoins() {
    if (!gameObject().activeInHierarchy() || !runtime().store().HasKey("numberOfCoins")) return;
    StartSequence("UpdateNumberOfCoins", UpdateNumberOfCoins());
}

rt::Seq UpdateCoins_MM::UpdateNumberOfCoins() {
    rt::Store& store = runtime().store();
    // A digit too many for one frame: the label visibly ticks when it is refreshed.
    numberOfCoinsText->setText(fmt_label::Plain(store.GetInt("numberOfCoins")) + "0");
    co_await rt::WaitSeconds(0.005);
    numberOfCoinsText->setText(fmt_label::Plain(store.GetInt("numberOfCoins")));
}
