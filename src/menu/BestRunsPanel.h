#pragma once
// The best-runs panel of the menu: the ten best runs kept, best first, with their score,
// coins, day and whether they were daily runs.
#include <array>

#include "game_scene/BestRuns.h"
#include "platform/object.h"

namespace rt {
class Text;
}

class BestRunsPanel : public rt::Component {
public:
    struct Row {
        rt::GameObject* root = nullptr;
        rt::Text* score = nullptr;
        rt::Text* coins = nullptr;
        rt::Text* date = nullptr;
        rt::GameObject* dailyTag = nullptr;
    };

    // Fills the rows from the store and shows the panel.
    void Open();
    void Close();

    rt::GameObject* panel = nullptr;
    rt::GameObject* emptyText = nullptr;  // shown while no run is kept
    std::array<Row, BestRuns::kKept> rows{};
};
