#pragma once
// The menu's DAILY entry: starts a run on the day's road and shows today's best daily score.
#include "platform/object.h"

namespace rt {
class Text;
}
class MM_Manager;

class DailyEntry : public rt::Component {
public:
    // Shows today's best (or that today's road is still to be run).
    void Start() override;
    // The next game scene lays the day's road.
    void StartDaily();

    rt::Text* bestText = nullptr;
    MM_Manager* mm_manager = nullptr;
};
