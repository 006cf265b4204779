#include "run/GhostRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/event_log.h"
#include "game_scene/DailyGhost.h"
#include "game_scene/DailyRun.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/PlayerMovement.h"

namespace {

// Above the path's first height by more than this the ghost is off the ground, and by more
// than the second it flies the rocket pack.
constexpr float kAirborne = 0.12f;
constexpr float kFlying = 3.0f;
// Once its try has ended this far behind the runner, the ghost is out of sight for good.
constexpr float kOutOfSight = 12.0f;

}  // namespace

void GhostRunner::Start() {
    if (runtime().services.roadSeed.has_value() && runner != nullptr)
        path_ = daily::GhostToRace(runtime().store(), daily::FormatDate(daily::Today()));
    if (path_ && path_->SampleCount() == 0) path_.reset();
    if (gapPanel) gapPanel->SetActive(Racing());
    if (!Racing()) {
        gameObject().SetActive(false);
        return;
    }
    if (model)
        if (auto* skin = model->GetComponentInChildren<rt::SkinnedMeshRenderer>(true);
            skin && skin->material()) {
            material_ = std::make_shared<rt::Material>(*skin->material());
            alpha_ = material_->color.a;
            skin->setMaterial(material_);
        }
    startTime_ = runtime().time.time();
    groundY_ = path_->At(0.0).y;
    endZ_ = path_->At(path_->LengthSeconds()).z;
    gameObject().setPosition(path_->At(0.0));
    if (events::Enabled()) {
        char line[80];
        std::snprintf(line, sizeof line, "ghost of score %lld, %.1f s", (long long)path_->Score(),
                      path_->LengthSeconds());
        events::Emit(line);
    }
    ShowGap();
}

void GhostRunner::Update() {
    if (!Racing()) return;
    const double t = runtime().time.time() - startTime_;
    const Vector3 p = path_->At(t);
    gameObject().setPosition(p);
    const bool ended = t >= path_->LengthSeconds();
    if (anim) {
        const float rise = p.y - groundY_;
        anim->SetBool("isGrounded", rise < kAirborne);
        anim->SetBool("isFlight", rise > kFlying && !ended);
        anim->SetBool("isSmash", ended);
    }
    gap_ = runner->gameObject().position().z - p.z;
    Fade(p);
    // The line outlasts the HUD's other labels through the crash (the ghost runs on), and
    // gives way to the pause and results panels.
    const bool covered =
        (pausePanel && pausePanel->activeSelf()) || (resultsPanel && resultsPanel->activeSelf());
    if (gapPanel && gapPanel->activeSelf() == covered) gapPanel->SetActive(!covered);
    if (ended && gap_ > kOutOfSight && !passed_) {
        passed_ = true;
        if (model) model->SetActive(false);
    }
    ShowGap();
}

void GhostRunner::Fade(const Vector3& ghost) {
    if (!material_) return;
    const Vector3 me = runner->gameObject().position();
    float strength = 1.0f;
    if (std::fabs(me.x - ghost.x) < 1.0f)
        strength = std::clamp((std::fabs(me.z - ghost.z) - 0.5f) / 4.0f, 0.3f, 1.0f);
    material_->color.a = alpha_ * strength;
}

void GhostRunner::ShowGap() {
    if (gapText == nullptr) return;
    // Side by side (the road's speed is the same for both) the line counts down to where the
    // ghost's try ended; past it, or once one of them is stopped, the gap.
    const float toEnd = endZ_ - runner->gameObject().position().z;
    const bool level = std::fabs(gap_) < 0.5f && !passed_ && toEnd >= 0.5f;
    const float shown = level ? toEnd : gap_;
    const int metres = int(std::lround(std::clamp(shown, -99999.0f, 99999.0f)));
    const int key = level ? metres + 1000000 : metres;
    if (key == shownGap_) return;
    shownGap_ = key;
    // Short enough to stay in the string's own buffer: no allocation as the gap changes.
    char text[24];
    if (level)
        std::snprintf(text, sizeof text, "ENDS IN %d m", metres);
    else if (metres == 0)
        std::snprintf(text, sizeof text, "LEVEL");
    else
        std::snprintf(text, sizeof text, "YOU %+d m", metres);
    gapText->setText(text);
    gapText->setColor(metres >= 0 || level ? glm::vec4(0.55f, 1.0f, 0.55f, 1.0f)
                                           : glm::vec4(1.0f, 0.72f, 0.4f, 1.0f));
}
