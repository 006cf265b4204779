#pragma once
// The menu's DAILY entry: starts a run on the day's road and shows today's best daily score.
#include "platform/object.h"

namespace rt {
class Text;
}
class MM_Manager;

class DailyEntry : public rt::Component {
public:
    // Shows today's best (or that today's road is still to be run), or the chosen ghost.
    void Start() override;
    // A ghost chosen while the menu shows is named at once.
    void Update() override;
    // The next game scene lays the day's road.
    void StartDaily();

    rt::Text* bestText = nullptr;
    MM_Manager* mm_manager = nullptr;

private:
    void Show();
    int noteSeen_ = -1;
};
