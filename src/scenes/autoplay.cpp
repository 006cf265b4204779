/*
 * Casts rays along the road to choose a move, then plays that move as a mouse drag spread over
 * three frames. Next drives it: while idle it counts down the cooldown and asks Decide, and once
 * Begin has stored a swipe, stage_ steps through press, drag and release. Decide is not asked
 * again until the release is out and the cooldown has run down.
 */
#include "scenes/autoplay.h"

#include <cmath>

#include "common/types.h"
#include "platform/physics.h"
#include "platform/runtime.h"

namespace {

// A ray that misses leaves its 1e9 in place, so the comparisons in Decide read a miss as a very
// long clear view.
struct LaneView {
    float low = 1e9f;   // distance to something the low ray would meet
    float mid = 1e9f;   // ... the middle ray
    float high = 1e9f;  // ... the high ray
    float nearest() const { return std::fmin(low, std::fmin(mid, high)); }
};

// Distances count from 0.3 ahead of the given point, not from the point itself. The shared hit is
// read only after a cast that succeeded.
LaneView Look(rt::PhysicsWorld& physics, Vector3 from, float range) {
    LaneView v;
    const uint32_t mask = layers::Bit(layers::kObstacle);
    rt::RayHit hit;
    const Vector3 fwd(0, 0, 1);
    if (physics.Raycast(from + Vector3(0, 0.35f, 0.3f), fwd, range, mask, &hit)) v.low = hit.distance;
    if (physics.Raycast(from + Vector3(0, 0.7f, 0.3f), fwd, range, mask, &hit)) v.mid = hit.distance;
    if (physics.Raycast(from + Vector3(0, 1.05f, 0.3f), fwd, range, mask, &hit)) v.high = hit.distance;
    return v;
}

bool LaneBlockedSideways(rt::PhysicsWorld& physics, Vector3 from, float toX) {
    // A wall between here and the next lane: sweep a few short rays across.
    const uint32_t mask = layers::Bit(layers::kObstacle);
    const float dx = toX - from.x;
    const Vector3 dir(dx > 0 ? 1.0f : -1.0f, 0, 0);
    for (float z : {0.3f, 1.5f, 3.0f}) {
        if (physics.Raycast(from + Vector3(0, 0.4f, z), dir, std::fabs(dx), mask)) return true;
        if (physics.Raycast(from + Vector3(0, 1.2f, z), dir, std::fabs(dx), mask)) return true;
    }
    return false;
}

// The index matches world::kLaneX; exactly -1 or 1 still counts as the middle lane.
int LaneOf(float x) {
    if (x < -1.0f) return 0;
    if (x > 1.0f) return 2;
    return 1;
}

}  // namespace

// The press point is relative to the screen, but only the later offset from it makes the swipe.
void AutoplayBot::Begin(Swipe s, const rt::Runtime& runtime) {
    pending_ = s;
    stage_ = 1;
    press_ = Vector2(runtime.screen.width * 0.5f, runtime.screen.height * 0.4f);
}

AutoplayBot::Swipe AutoplayBot::Decide(rt::Runtime& runtime) {
    rt::Scene& scene = runtime.scene();
    rt::GameObject* player = scene.Find(names::kPlayer);
    rt::PhysicsWorld* physics = scene.findSystem<rt::PhysicsWorld>();
    if (player == nullptr || physics == nullptr) return Swipe::None;
    const Vector3 p = player->position();
    const int lane = LaneOf(p.x);
    // Only look once the runner has settled near a lane centre.
    if (std::fabs(p.x - world::kLaneX[lane]) > 0.3f) return Swipe::None;
    if (p.y > 2.5f) return Swipe::None;  // flying: nothing to dodge

    // Distances grow with the time scale but never shrink below normal: at 1.5 the range goes from
    // 14 to 21 and the jump distance from 3.5 to 5.25.
    const float speedScale = std::fmax(1.0f, runtime.time.timeScale());
    const float range = lookAhead * speedScale;
    LaneView here = Look(*physics, p, range);
    if (here.nearest() > range) return Swipe::None;

    // With low at 5 and the other rays missing, this is something to jump. At normal speed the bot
    // returns None until low drops under 3.5, and looks again on the next frame because None sets
    // no cooldown.
    const bool lowOnly = here.low < range && here.mid > here.low + 1.0f && here.high > here.low + 1.0f;
    const bool highOnly = here.low > here.high + 2.0f && here.mid > here.high + 2.0f;
    const float reactJump = 3.5f * speedScale;
    if (lowOnly) return here.low < reactJump ? Swipe::Up : Swipe::None;
    if (highOnly) return here.high < 4.0f * speedScale ? Swipe::Down : Swipe::None;

    // Something to go round: pick the free neighbouring lane with the longest clear view.
    float best = here.nearest();
    Swipe choice = Swipe::None;
    for (int d : {-1, 1}) {
        const int next = lane + d;
        if (next < 0 || next > 2) continue;
        const Vector3 from(world::kLaneX[next], p.y, p.z);
        if (LaneBlockedSideways(*physics, p, world::kLaneX[next])) continue;
        LaneView there = Look(*physics, from, range);
        // The half-unit margin stops near ties from causing a move. Left is tried first, so from
        // the middle lane with 5 ahead, 9 on the left and 9.3 on the right, left stays the choice.
        if (there.nearest() > best + 0.5f) {
            best = there.nearest();
            choice = d < 0 ? Swipe::Left : Swipe::Right;
        }
    }
    if (choice != Swipe::None) return choice;
    // Nowhere better: try a jump if it is low enough, else slide.
    if (here.low < reactJump && here.high > here.low + 1.0f) return Swipe::Up;
    if (here.high < reactJump && here.low > here.high) return Swipe::Down;
    return Swipe::None;
}

rt::InputFrame AutoplayBot::Next(rt::Runtime& runtime) {
    rt::InputFrame f;
    if (stage_ == 0) {
        if (cooldown_ > 0) {
            --cooldown_;
            return f;
        }
        Swipe s = Decide(runtime);
        if (s == Swipe::None) return f;
        Begin(s, runtime);
    }
    // Must stay above SwipeManager::kThreshold (28), or the drag would raise no direction flag.
    // Positive y means up there as well.
    const float len = 80.0f;
    Vector2 delta(0.0f);
    switch (pending_) {
        case Swipe::Left: delta = {-len, 0}; break;
        case Swipe::Right: delta = {len, 0}; break;
        case Swipe::Up: delta = {0, len}; break;
        case Swipe::Down: delta = {0, -len}; break;
        case Swipe::None: break;
    }
    if (stage_ == 1) {
        f.mouseDown = true;
        f.mouseHeld = true;
        f.mousePosition = press_;
        stage_ = 2;
    } else if (stage_ == 2) {
        f.mouseHeld = true;
        f.mousePosition = press_ + delta;
        stage_ = 3;
    } else {
        // The swipe is already recognised on the drag frame; the release repeats that position and
        // returns the bot to idle.
        f.mouseUp = true;
        f.mousePosition = press_ + delta;
        stage_ = 0;
        pending_ = Swipe::None;
        // Let the move play out before looking again (lane changes take ~0.13 s).
        cooldown_ = 3;
    }
    return f;
}
