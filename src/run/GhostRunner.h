#pragma once
// The ghost of the day's best try in a daily run: a translucent chicken placed on that try's
// path by the run's clock, with a HUD line of how far ahead of it or behind it the runner is
// (and, while they run level, how far on the ghost's try ended).
// It has no collider: it never hits anything and never collects.
#include <memory>
#include <optional>

#include "platform/object.h"
#include "run/GhostPath.h"

namespace rt {
class Animator;
class Material;
class Text;
}  // namespace rt
class PlayerMovement;

class GhostRunner : public rt::Component {
public:
    // After the manager's start (it chooses the road): a daily run with a ghost to race shows
    // it; any other run hides the ghost and its HUD line.
    void Start() override;
    // Places the ghost at the path's point for the time since the run began.
    void Update() override;

    PlayerMovement* runner = nullptr;
    rt::Animator* anim = nullptr;        // the ghost chicken's run, jump and flight
    rt::GameObject* model = nullptr;     // the drawn chicken (child of this object)
    rt::GameObject* gapPanel = nullptr;  // the HUD line
    rt::Text* gapText = nullptr;
    rt::GameObject* pausePanel = nullptr;  // the line hides while these show
    rt::GameObject* resultsPanel = nullptr;

    bool Racing() const { return path_.has_value(); }
    const GhostPath* Path() const { return path_ ? &*path_ : nullptr; }
    // Metres the runner is ahead of the ghost (negative: behind).
    float Gap() const { return gap_; }

private:
    void ShowGap();
    // Fades the ghost as it closes on the runner in the same lane, so neither hides the other.
    void Fade(const Vector3& ghost);

    std::optional<GhostPath> path_;
    std::shared_ptr<rt::Material> material_;  // the ghost's own copy, faded near the runner
    float alpha_ = 1.0f;                      // the material's alpha at full strength
    double startTime_ = 0.0;
    float groundY_ = 0.0f;
    float endZ_ = 0.0f;  // where the ghost's try ended
    float gap_ = 0.0f;
    int shownGap_ = -1000000;
    bool passed_ = false;  // the ghost's try ended behind the runner: it is no longer drawn
};
