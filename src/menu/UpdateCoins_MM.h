#pragma once
// Keeps a coin-balance label in step with the saved balance.
#include "platform/object.h"

namespace rt {
class Text;
}

class UpdateCoins_MM : public rt::Component {
public:
    void OnActivate() override;
    // Refreshes the label when its object is active and a balance is saved.
    void UpdateCoins();

    rt::Text* numberOfCoinsText = nullptr;

private:
    rt::Seq UpdateNumberOfCoins();
};
