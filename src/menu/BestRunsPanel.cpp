/*
 * Open fills the fixed rows from the kept runs and lets the runtime's services decide whether the
 * sharing controls show. A chosen ghost file is answered later, so the callback in RaceFile
 * captures nothing of the panel. Its outcome comes back through the daily run's shared note:
 * Update compares that note's serial with noteSeen_ and shows the text when they differ.
 * ShareGhost has its result at once and reports it directly through Say.
 */
#include "menu/BestRunsPanel.h"

#include <optional>
#include <string>
#include <vector>

#include "common/event_log.h"
#include "common/format.h"
#include "game_scene/DailyGhost.h"
#include "game_scene/DailyRun.h"
#include "platform/runtime.h"
#include "platform/ui.h"

void BestRunsPanel::Open() {
    const std::vector<BestRun> runs = BestRuns(runtime().store()).Runs();
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        const bool kept = i < runs.size();
        if (row.root) row.root->SetActive(kept);
        // A row without a run is hidden and keeps its old texts: with three runs, rows 0 to 2 are
        // filled and the others only go inactive.
        if (!kept) continue;
        const BestRun& run = runs[i];
        if (row.score) row.score->setText(fmt_label::Plain(run.score));
        if (row.coins) row.coins->setText(fmt_label::Plain(run.coins));
        if (row.date) row.date->setText(run.date);
        if (row.dailyTag) row.dailyTag->SetActive(run.daily);
    }
    if (emptyText) emptyText->SetActive(runs.empty());
    // The sharing controls, where files can be offered and asked for.
    const rt::Services& services = runtime().services;
    const bool sharing = services.offerFile && services.askForFile;
    for (rt::GameObject* b : {shareButton, raceButton})
        if (b) b->SetActive(sharing);
    if (statusText) statusText->gameObject().SetActive(sharing);
    // Without a ghost of today the share button stays visible but cannot be pressed.
    if (sharing && shareButton)
        if (auto* share = shareButton->GetComponent<rt::Button>())
            share->setInteractable(
                daily::LoadTodaysGhost(runtime().store(), daily::FormatDate(daily::Today()))
                    .has_value());
    // Both orientations get their height here, so the card also fits if the screen is turned while
    // the panel is open.
    if (rt::UiRect* rect = card ? card->GetComponent<rt::UiRect>() : nullptr) {
        rect->sizeDelta.y = sharing ? cardHeightSharing : cardHeight;
        rect->landscape.sizeDelta.y = sharing ? cardHeightLandscapeSharing : cardHeightLandscape;
    }
    // Marks the present note as seen, or the next Update could replace the prompt below with an
    // older result.
    noteSeen_ = daily::SharedGhostNoteSerial();
    Say(sharing ? "Share your best daily try, or race a friend's of today" : "");
    if (panel) panel->SetActive(true);
    if (events::Enabled()) events::Emit("best runs shown: " + std::to_string(runs.size()));
}

void BestRunsPanel::Close() {
    if (panel) panel->SetActive(false);
}

void BestRunsPanel::Update() {
    if (daily::SharedGhostNoteSerial() == noteSeen_) return;
    const daily::SharedGhostNote note = daily::LastSharedGhostNote();
    // The serial comes from the note just read, so it always belongs to the text shown.
    noteSeen_ = note.serial;
    Say(note.text);
}

void BestRunsPanel::ShareGhost() {
    rt::Services& services = runtime().services;
    // Taken once, so the lookup and the file name agree on the day even around midnight.
    const std::string today = daily::FormatDate(daily::Today());
    const std::optional<GhostPath> path = daily::LoadTodaysGhost(runtime().store(), today);
    if (!path) {
        Say("No daily try of today to share yet");
        return;
    }
    // A missing offerFile counts as a failed offer and gets the same message.
    const bool offered = services.offerFile &&
                         services.offerFile("coopdash-ghost-" + today + ".ghost", path->ToBytes());
    Say(offered ? "Your best try of today is in your downloads: send it to a friend"
                : "This browser would not save the file");
    if (events::Enabled()) events::Emit(offered ? "ghost offered" : "ghost not offered");
}

void BestRunsPanel::RaceFile() {
    rt::Services& services = runtime().services;
    if (!services.askForFile) return;
    // The answer may come after the menu is gone: it goes to the daily run, and what came of
    // it to the note the panel shows (the one line a refused file gets).
    services.askForFile([](std::string bytes) {
        // The load stands first in the condition, so it runs with event logging off too. The day
        // is read when the answer arrives, which may be after midnight.
        if (daily::LoadSharedGhostBytes(bytes, daily::FormatDate(daily::Today()), nullptr) &&
            events::Enabled())
            events::Emit("shared ghost chosen");
    });
}

void BestRunsPanel::Say(const std::string& text) {
    if (statusText) statusText->setText(text);
}
