#include "menu/BestRunsPanel.h"

#include <string>
#include <vector>

#include "common/event_log.h"
#include "common/format.h"
#include "platform/runtime.h"
#include "platform/ui.h"

void BestRunsPanel::Open() {
    const std::vector<BestRun> runs = BestRuns(runtime().store()).Runs();
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        const bool kept = i < runs.size();
        if (row.root) row.root->SetActive(kept);
        if (!kept) continue;
        const BestRun& run = runs[i];
        if (row.score) row.score->setText(fmt_label::Plain(run.score));
        if (row.coins) row.coins->setText(fmt_label::Plain(run.coins));
        if (row.date) row.date->setText(run.date);
        if (row.dailyTag) row.dailyTag->SetActive(run.daily);
    }
    if (emptyText) emptyText->SetActive(runs.empty());
    if (panel) panel->SetActive(true);
    if (events::Enabled()) events::Emit("best runs shown: " + std::to_string(runs.size()));
}

void BestRunsPanel::Close() {
    if (panel) panel->SetActive(false);
}
