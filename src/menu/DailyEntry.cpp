/*
 * Keeps one line of text current and starts the daily run. Show chooses the text, and Update calls
 * it again only when the shared note's serial has moved on, so the store is not asked on every
 * update.
 */
#include "menu/DailyEntry.h"

#include <optional>
#include <string>

#include "common/event_log.h"
#include "game_scene/BestRuns.h"
#include "game_scene/DailyGhost.h"
#include "game_scene/DailyRun.h"
#include "menu/MM_Manager.h"
#include "platform/runtime.h"
#include "platform/ui.h"

void DailyEntry::Start() {
    noteSeen_ = daily::SharedGhostNoteSerial();
    Show();
}

void DailyEntry::Update() {
    const int serial = daily::SharedGhostNoteSerial();
    if (serial == noteSeen_) return;
    noteSeen_ = serial;
    Show();
}

void DailyEntry::Show() {
    if (bestText == nullptr) return;
    const std::string today = daily::FormatDate(daily::Today());
    // A chosen ghost takes precedence over the player's own best score.
    if (const std::optional<int64_t> ghost = daily::SharedGhostScore(today)) {
        bestText->setText("RACE A GHOST OF " + std::to_string(*ghost));
        return;
    }
    const int32_t best = BestRuns(runtime().store()).DailyBest(today);
    // A best of 0 reads as no daily run yet.
    bestText->setText(best > 0 ? "TODAY'S BEST " + std::to_string(best) : "NEW ROAD EVERY DAY");
}

void DailyEntry::StartDaily() {
    // Saved before StartGame, so the choice is already in the store when the game starts.
    runtime().store().SetInt(daily::kDailyRunKey, 1);
    if (events::Enabled()) events::Emit("daily chosen");
    if (mm_manager) mm_manager->StartGame();
}
