#pragma once
// Records the runner's path in a daily run, on the run's clock, up to the crash: the day's
// best try is kept as its ghost.
#include "platform/object.h"
#include "run/GhostPath.h"

class PlayerMovement;

class GhostRecorder : public rt::Component {
public:
    // A daily run only (the road has the day's seed): reserves the whole path.
    void Start() override;
    // Adds the runner's place at the time since the run began; stops at the crash.
    void Update() override;

    bool Recording() const { return daily_; }
    const GhostPath& Path() const { return path_; }

private:
    PlayerMovement* runner_ = nullptr;
    GhostPath path_;
    double startTime_ = 0.0;
    bool daily_ = false;
    bool done_ = false;  // the crash's place is in
};
