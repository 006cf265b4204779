#include "menu/DailyEntry.h"

#include "common/event_log.h"
#include "game_scene/BestRuns.h"
#include "game_scene/DailyRun.h"
#include "menu/MM_Manager.h"
#include "platform/runtime.h"
#include "platform/ui.h"

void DailyEntry::Start() {
    if (bestText == nullptr) return;
    const int32_t best = BestRuns(runtime().store()).DailyBest(daily::FormatDate(daily::Today()));
    bestText->setText(best > 0 ? "TODAY'S BEST " + std::to_string(best) : "NEW ROAD EVERY DAY");
}

void DailyEntry::StartDaily() {
    runtime().store().SetInt(daily::kDailyRunKey, 1);
    if (events::Enabled()) events::Emit("daily chosen");
    if (mm_manager) mm_manager->StartGame();
}
