#include "bot/autoplay.h"

#include <algorithm>
#include <cmath>

#include "common/types.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "track/CarsGO.h"
#include "track/CookActivator.h"
#include "track/StartCarsGO.h"
#include "track/path_search.h"

namespace {

using pathsearch::Move;

int LaneOf(float x) {
    if (x < -1.0f) return 0;
    if (x > 1.0f) return 2;
    return 1;
}

// World-space bounds of a box collider on an object turned only about y by a multiple of 180.
pathsearch::Box BoundsOf(const rt::Collider& c) {
    const rt::ColliderShape& s = c.shape();
    const Vector3 centre = c.gameObject().position() + c.gameObject().rotation() * s.center;
    const Vector3 half = s.size * 0.5f;
    return {centre.x - half.x, centre.x + half.x, centre.y - half.y,
            centre.y + half.y, centre.z - half.z, centre.z + half.z};
}

pathsearch::Box Shifted(pathsearch::Box b, float dx, float dz0) {
    b.x0 += dx;
    b.x1 += dx;
    b.z0 += dz0;
    return b;
}

// Where the runner, with its body centre at `centreZ` now, meets a car that drives or will.
bool CarBox(const CarsGO& car, const pathsearch::Box& now, float centreZ, float releaseFront,
            pathsearch::Box& out) {
    const float speed = car.carSpeed * car.gameObject().forward().z;
    if (speed == 0.0f) return false;
    if (car.enabled()) return pathsearch::MeetingBox(now, speed, centreZ, out);
    const float release = pathsearch::CentreWhenFrontAt(releaseFront);
    // A trigger already behind the runner will not let this car go.
    if (release < centreZ) return false;
    return pathsearch::MeetingBox(now, speed, release, out);
}

}  // namespace

AutoplayBot::AutoplayBot() = default;
AutoplayBot::~AutoplayBot() = default;

void AutoplayBot::Replan(rt::Runtime& runtime, float fromZ, float reaction) {
    rt::Scene& scene = runtime.scene();
    course_ = std::make_unique<pathsearch::Course>();
    course_->zStart = fromZ;
    course_->zEnd = fromZ + horizon;
    // Release triggers by their car: the front of each trigger volume.
    releases_.clear();
    for (rt::Component* comp : scene.allComponents())
        if (auto* start = dynamic_cast<StartCarsGO*>(comp); start && start->car)
            if (auto* c = start->gameObject().GetComponent<rt::Collider>())
                releases_.emplace_back(start->car, BoundsOf(*c).z0);
    const float centreZ = fromZ + pathsearch::kStep + pathsearch::kBodyCentreZ;
    auto add = [&](const pathsearch::Box& b) {
        if (b.z1 < fromZ - 1.0f || b.z0 > course_->zEnd) return;
        course_->solids.push_back(b);
    };
    for (rt::Component* comp : scene.allComponents()) {
        auto* c = dynamic_cast<rt::Collider*>(comp);
        if (c == nullptr || c->isTrigger || !c->inWorld()) continue;
        rt::GameObject& o = c->gameObject();
        if (o.layer() != layers::kObstacle) continue;
        if (c->shape().kind != rt::ColliderShape::Kind::Box) continue;
        const pathsearch::Box b = BoundsOf(*c);
        if (const CarsGO* car = o.GetComponent<CarsGO>()) {
            float releaseFront = -1e9f;
            for (auto& [obj, z] : releases_)
                if (obj == &o) releaseFront = z;
            pathsearch::Box met;
            if (CarBox(*car, b, centreZ, releaseFront, met)) {
                add(met);
                continue;
            }
        }
        add(b);
        // A chef also stands, for all the bot knows, where its leap ends.
        const rt::GameObject* holder = o.parent();
        const CookActivator* chef = holder ? holder->GetComponent<CookActivator>() : nullptr;
        if (chef == nullptr || chef->Cook != &o) continue;
        Vector3 target;
        if (!chef->LeapTarget(target)) {
            using W = CookActivator::WhereToJump;
            const W w = chef->whereToJump;
            target = holder->position() + Vector3(w == W::left    ? -2.0f
                                                  : w == W::right ? 2.0f
                                                                  : 0.0f,
                                                  0.0f, w == W::up ? -1.4f : 0.0f);
        }
        const Vector3 now = holder->position();
        add(Shifted(b, target.x - now.x, std::min(0.0f, target.z - now.z)));
    }
    // Sampled more coarsely than the template checks: the margin in the body covers it.
    search_ = std::make_unique<pathsearch::Search>(*course_, 1.0f / 160.0f, reaction);
    search_->Solve();
    planScene_ = &scene;
    planZ_ = fromZ;
    planReaction_ = reaction;
}

AutoplayBot::Swipe AutoplayBot::Decide(rt::Runtime& runtime) {
    rt::Scene& scene = runtime.scene();
    rt::GameObject* player = scene.Find(names::kPlayer);
    if (player == nullptr) return Swipe::None;
    auto* body = player->GetComponent<rt::CharacterBody>();
    if (body == nullptr || runtime.time.timeScale() <= 0.0f) return Swipe::None;
    const Vector3 p = player->position();
    const int lane = LaneOf(p.x);
    // Moves start from a settled, standing runner on the ground; anything else plays out.
    if (std::fabs(p.x - world::kLaneX[lane]) > 0.02f) return Swipe::None;
    if (p.y > 0.5f || !body->isGrounded() || body->height < 1.0f) return Swipe::None;

    // A swipe made now moves the runner in the next frame.
    const float step =
        pathsearch::kForwardSpeed * runtime.time.unscaledDeltaTime() * runtime.time.timeScale();
    const float z = p.z + step;
    // After a move ends the bot sees it a frame late, and its swipe takes effect a frame on.
    const float reaction = 2.0f * step / pathsearch::kForwardSpeed;
    if (search_ == nullptr || planScene_ != &scene || z < planZ_ || z > planZ_ + replanEvery ||
        std::fabs(reaction - planReaction_) > 1e-4f)
        Replan(runtime, z - pathsearch::kStep, reaction);
    const pathsearch::Search& plan = *search_;

    // The start falls between two slices: a move must be safe from both.
    const int s = plan.SliceAt(z) - 1;
    auto safe = [&](Move m) { return plan.Safe(m, s, lane) && plan.Safe(m, s + 1, lane); };
    const int comfort = 40;  // ten units of open road
    const int frameSlices = static_cast<int>(std::ceil(step / pathsearch::kStep));
    const int runway = plan.Runway(s, lane, comfort);
    if (runway >= comfort) return Swipe::None;

    Move best = Move::Run;
    int bestValue = -1;
    // Among the moves that pass `ok`, the one with the longest runway after it.
    auto pick = [&](auto ok, bool needWay) {
        for (Move m : {Move::Left, Move::Right, Move::Jump, Move::Slide}) {
            const int to = pathsearch::Search::TargetLane(m, lane);
            if (to < 0 || !ok(m)) continue;
            const int value = plan.Runway(plan.EndSlice(m, s + 1), to, comfort, needWay);
            if (value > bestValue) {
                best = m;
                bestValue = value;
            }
        }
    };
    pick(safe, true);
    // Change lanes early when the next lane is clearly more open; jump and slide a couple of
    // frames before the last safe moment, so that what follows the obstacle is in view.
    const bool mustMove = runway <= 2 * frameSlices + 4;
    const bool sideways = best == Move::Left || best == Move::Right;
    if (bestValue < 0) {
        // Running on is the only way, or there is no way the plan trusts: then keep going
        // straight until something is in the way and take the move that stays clear longest.
        if (runway > 0 || plan.Runway(s, lane, comfort, false) > frameSlices + 2)
            return Swipe::None;
        pick(
            [&](Move m) {
                const int end = plan.EndSlice(m, s + 1);
                return plan.Clear(m, s, lane, end) && plan.Clear(m, s + 1, lane, end);
            },
            false);
    } else if (!mustMove && !(sideways && bestValue > runway + 8)) {
        return Swipe::None;
    }
    switch (best) {
        case Move::Left:
            return Swipe::Left;
        case Move::Right:
            return Swipe::Right;
        case Move::Jump:
            return Swipe::Up;
        case Move::Slide:
            return Swipe::Down;
        case Move::Run:
            break;
    }
    return Swipe::None;
}

rt::InputFrame AutoplayBot::Press(Swipe move) const {
    rt::InputFrame f;
    if (move == Swipe::None) return f;
    if (output == Output::Keys) {
        const rt::Key keys[] = {rt::Key::Left, rt::Key::Left, rt::Key::Right, rt::Key::Up,
                                rt::Key::Down};
        f.keysDown = f.keysHeld = rt::KeyBit(keys[int(move)]);
    } else {
        const rt::Pad pads[] = {rt::Pad::Left, rt::Pad::Left, rt::Pad::Right, rt::Pad::A,
                                rt::Pad::B};
        f.padDown = f.padHeld = rt::PadBit(pads[int(move)]);
        f.padAttached = true;
    }
    return f;
}

rt::InputFrame AutoplayBot::Next(rt::Runtime& runtime) {
    if (output != Output::Finger) return Press(Decide(runtime));
    // The finger rests on the screen between swipes, so a decision becomes a swipe in the
    // very next frame: drag, lift, and touch down again while the move plays out.
    rt::InputFrame f;
    const Vector2 rest(runtime.screen.width * 0.5f, runtime.screen.height * 0.4f);
    switch (finger_) {
        case Finger::Up:
            f.mouseDown = f.mouseHeld = true;
            f.mousePosition = rest;
            finger_ = Finger::Resting;
            return f;
        case Finger::Lifting:
            f.mouseUp = true;
            f.mousePosition = rest;
            finger_ = Finger::Up;
            return f;
        case Finger::Resting:
            break;
    }
    f.mouseHeld = true;
    f.mousePosition = rest;
    const float len = 80.0f;
    switch (Decide(runtime)) {
        case Swipe::Left:
            f.mousePosition += Vector2(-len, 0);
            break;
        case Swipe::Right:
            f.mousePosition += Vector2(len, 0);
            break;
        case Swipe::Up:
            f.mousePosition += Vector2(0, len);
            break;
        case Swipe::Down:
            f.mousePosition += Vector2(0, -len);
            break;
        case Swipe::None:
            return f;
    }
    finger_ = Finger::Lifting;
    return f;
}
