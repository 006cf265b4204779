/*
 * Swaps a shop entry between its buy and select controls from the saved ownership key, and makes
 * the purchase against the saved coin balance.
 */
#include "menu/Buy_ProductsForCoins.h"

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
    rt::Store& store = runtime().store();
    if (!store.HasKey("numberOfCoins")) return;
    // A balance equal to the price is enough.
    if (store.GetInt("numberOfCoins") < costClothes) return;
    buttonBuy->SetActive(false);
    priceText->SetActive(false);
    buttonSelect->SetActive(true);
    audioSource->PlayOneShot(sound_Buying);
    // Stored before UpdateCoins, so a refresh that reads the store finds the reduced balance.
    store.SetInt("numberOfCoins", store.GetInt("numberOfCoins") - costClothes);
    updateCoinsShop->UpdateCoins();
    store.SetInt(keyProduct, 1);
}
