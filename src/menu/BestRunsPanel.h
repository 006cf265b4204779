#pragma once
// The best-runs panel of the menu: the ten best runs kept, best first, with their score,
// coins, day and whether they were daily runs.
#include <array>
#include <string>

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

    // Fills the rows from the store and shows the panel; its sharing controls show where the
    // system can offer and ask for files.
    void Open();
    void Close();
    // Shows what the last chosen ghost file came to.
    void Update() override;
    // Offers today's best daily try as a file to keep and share.
    void ShareGhost();
    // Asks for a shared try's file, to race in today's daily runs.
    void RaceFile();

    rt::GameObject* panel = nullptr;
    rt::GameObject* emptyText = nullptr;  // shown while no run is kept
    std::array<Row, BestRuns::kKept> rows{};
    rt::GameObject* card = nullptr;  // grows to take the sharing controls
    rt::GameObject* shareButton = nullptr;
    rt::GameObject* raceButton = nullptr;
    rt::Text* statusText = nullptr;                     // what the last share or choice came to
    float cardHeight = 0.0f, cardHeightSharing = 0.0f;  // portrait
    float cardHeightLandscape = 0.0f, cardHeightLandscapeSharing = 0.0f;

private:
    void Say(const std::string& text);
    int noteSeen_ = 0;
};
