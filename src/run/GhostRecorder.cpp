/*
 * Feeds the runner's position to a GhostPath frame by frame, on a clock zeroed in Start.
 */
#include "run/GhostRecorder.h"

#include "game_scene/DailyRun.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"

// After the manager's start: it chooses the road.
void GhostRecorder::Start() {
    runner_ = GetComponent<PlayerMovement>();
    daily_ = runner_ != nullptr && runtime().services.roadSeed.has_value();
    if (!daily_) return;
    path_ = GhostPath(daily::FormatDate(daily::Today()));
    path_.Reserve();
    startTime_ = runtime().time.time();
}

void GhostRecorder::Update() {
    if (!daily_ || done_) return;
    const Vector3 p = gameObject().position();
    path_.Add(runtime().time.time() - startTime_, p.x, p.y, p.z);
    // Read after Add, so the frame that sees the crash still records its place; daily_ implies a
    // non-null runner_.
    done_ = runner_->isSmash;
}
