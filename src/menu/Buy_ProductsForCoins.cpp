/*
 * The flag saved under keyProduct decides which controls show, and OnActivate redraws them from
 * it. A purchase settles everything inside one store transaction and touches the controls, sound
 * and coin display only after that has returned. What the transaction saw is kept in a shared
 * record, so a refusal can be told apart as already owned or too few coins.
 */
#include "menu/Buy_ProductsForCoins.h"

#include <memory>
#include <optional>

#include "common/event_log.h"
#include "menu/UpdateCoins_MM.h"
#include "platform/runtime.h"
#include "platform/store.h"

void Buy_ProductsForCoins::OnActivate() {
    rt::Store& store = runtime().store();
    const bool owned = store.HasKey(keyProduct) && store.GetInt(keyProduct) == 1;
    buttonBuy->SetActive(!owned);
    priceText->SetActive(!owned);
    buttonSelect->SetActive(owned);
}

void Buy_ProductsForCoins::BuyingClothesWithCoins() {
    struct Seen {
        bool owned = false;
        std::optional<int32_t> balance;
    };
    auto seen = std::make_shared<Seen>();
    const std::string key = keyProduct;
    const int32_t price = costClothes;
    // The balance and the item are checked and changed together: another game on the same
    // store may have spent the coins or bought the item since the shop was drawn.
    const bool bought = runtime().store().Transact([seen, key, price](rt::Store::Tx& tx) {
        *seen = {};
        seen->owned = tx.HasKey(key) && tx.GetInt(key) == 1;
        if (tx.HasKey("numberOfCoins")) seen->balance = tx.GetInt("numberOfCoins");
        // A balance equal to the price is enough: 500 coins buy a 500 item and leave 0, while 499
        // are refused. A missing balance refuses even a free item.
        if (seen->owned || !seen->balance || *seen->balance < price) return false;
        tx.SetInt("numberOfCoins", *seen->balance - price);
        tx.SetInt(key, 1);
        return true;
    });
    if (!bought) {
        if (seen->owned) {
            events::Emitf("not bought %s: owned", key.c_str());
            // The saved flag is already 1, so this redraw swaps the buy control for the select
            // control.
            OnActivate();
        } else if (seen->balance) {
            events::Emitf("not bought %s: balance %d", key.c_str(), *seen->balance);
        }
        return;
    }
    events::Emitf("bought %s for %d", key.c_str(), price);
    buttonBuy->SetActive(false);
    priceText->SetActive(false);
    buttonSelect->SetActive(true);
    audioSource->PlayOneShot(sound_Buying);
    updateCoinsShop->UpdateCoins();
}
