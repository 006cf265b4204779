#pragma once
// A shop entry: a buy control with a price until its item is bought, then a select control.
#include <cstdint>
#include <string>

#include "platform/audio.h"
#include "platform/object.h"

class UpdateCoins_MM;

class Buy_ProductsForCoins : public rt::Component {
public:
    // Shows the buy control and price, or the select control once the item is owned.
    void OnActivate() override;
    // Takes the price from the balance and saves the item as bought, in one transaction, when
    // the balance pays and the item is not owned yet. An item another game bought meanwhile
    // shows as owned; otherwise a refusal does nothing.
    void BuyingClothesWithCoins();

    std::string keyProduct;  // saved as 1 once bought
    rt::GameObject* buttonBuy = nullptr;
    rt::GameObject* buttonSelect = nullptr;
    rt::AudioSource* audioSource = nullptr;
    rt::AudioClipPtr sound_Buying;
    int32_t costClothes = 0;
    UpdateCoins_MM* updateCoinsShop = nullptr;
    rt::GameObject* priceText = nullptr;
};
