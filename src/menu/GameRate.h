#pragma once
// The rating panel: pick stars, then open the store page or close; either answer moves
// the launch counter past the panel's launch for good.
#include <cstdint>
#include <vector>

#include "platform/object.h"

namespace rt {
class Button;
}
class MM_Manager;

class GameRate : public rt::Component {
public:
    // Lights the first `rate` stars and darkens the rest; a choice enables accept.
    void RateApplication(int rate);
    void OpenPlayMarket();
    void CloseRatePanel();

    std::vector<rt::Button*> starButton;  // in display order; children show the lit star
    rt::Button* acceptButton = nullptr;
    MM_Manager* mmManager = nullptr;
    int32_t ratedApp = 0;

private:
    // Both answers: the counter goes 10 past this launch, the controls come back and the
    // panel goes.
    void CountAnswer();
    void Dismiss();
};
