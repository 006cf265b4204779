// The road's living pieces, stepped one frame at a time: chefs' leaps, hit and win reactions,
// cars that are let go, blink and stop, planes and wind generator rotors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "ground_scene.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "track/Aircraft_1.h"
#include "track/CarsGO.h"
#include "track/Cook.h"
#include "track/CookActivator.h"
#include "track/HideWhenPassed.h"
#include "track/StartCarsGO.h"
#include "track/Windpowergenerator.h"

// These four probes copy out values the components keep to themselves. Unlike
// PlayerMovementProbe::line, which tests also assign through, they return by value, so a test
// cannot change a component's field with them.
struct CookActivatorProbe {
    static bool move(const CookActivator& a) { return a.move; }
    // Codes as the tests pin them: 1 for a leap left, 2 for a leap up the road toward the runner,
    // 3 for a leap right.
    static int32_t chooseJump(const CookActivator& a) { return a.chooseJump; }
};
struct CookProbe {
    // Ranges over 0, 1 and 2. The win choice below has two values, 0 for the state Win1 and 1 for
    // Win2.
    static int32_t hitAnimation(const Cook& c) { return c.hitAnimation; }
    static int32_t winAnimation(const Cook& c) { return c.winAnimation; }
};
struct CarsGOProbe {
    static rt::RenderComponent* rend(const CarsGO& c) { return c.rend; }
};
struct Aircraft_1Probe {
    // 1, 2 or 3, which stand for turns of 110, 90 and 70 degrees about the vertical axis.
    static int32_t randomDirection(const Aircraft_1& a) { return a.randomDirection; }
    static rt::GameObject* propeller(const Aircraft_1& a) { return a.propeller; }
};

namespace {

// Binary fractions of a second keep the positions exact.
constexpr double kDt = 1.0 / 64;
constexpr float kBlockZ = 200.0f;  // far ahead of the runner: only the tests enter triggers

// Tests here call OnTriggerEnter themselves and then count frames, so the frame in which a piece
// is set off is known exactly.
class LivingRoad : public ::testing::Test, protected GroundScene {
protected:
    // GroundScene is a base, so refs.runner is already filled in here. At zero speed the runner
    // never gets to the pieces by itself; a test that needs it to run sets the speed again.
    LivingRoad() { refs.runner->forwardSpeed = 0.0f; }

    // Each frame passes 1/64 s of real time, so 64 frames are one second. Game time follows the
    // time scale, and tests that depend on it read runtime.time.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runtime.Frame(kDt, rt::InputFrame{});
    }
    rt::Collider& RunnerBody() { return *refs.player->GetComponent<rt::CharacterBody>(); }
    // The laid block's first piece object.
    rt::GameObject& Lay(const std::string& row) {
        // Each call adds another block at the same place and leaves the earlier ones standing, so
        // a test that lays several must compare event counts with a count taken beforehand.
        rt::GameObject& block = LayBlock("kind obstacle\n" + row + "\n", kBlockZ);
        Step();  // the pieces start
        // For a chef row this is the object with the CookActivator, and its own child 0 is the
        // cook with the Animator.
        return *block.child(0);
    }
};

// ---- chefs ----

TEST_F(LivingRoad, EachLeapEndsExactlyOnItsTargetAtItsSpeed) {
    struct Case {
        const char* row;
        const char* trigger;
        const char* state;
        Vector3 offset;
        // Distance over speed: the sideways leaps cover 2.0 at 4 a second, the leap up the road
        // 1.4 at 2 a second.
        double seconds;
    };
    const Case cases[] = {
        {"0 Kr . .", "jumpRight", "LeapRight", {2.0f, 0.0f, 0.0f}, 0.5},
        {"0 . Kl .", "jumpLeft", "LeapLeft", {-2.0f, 0.0f, 0.0f}, 0.5},
        {"0 . Ku .", "jumpUp", "LeapUp", {0.0f, 0.0f, -1.4f}, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        rt::GameObject& chef = Lay(c.row);
        auto& activator = *chef.GetComponent<CookActivator>();
        rt::GameObject& cook = *chef.child(0);
        const Vector3 start = chef.position();
        const Vector3 target = start + c.offset;
        // The log runs on through all three cases, so only the difference from this count belongs
        // to this chef.
        const int roars = Count("cue ShortRoarChef");

        activator.OnTriggerEnter(RunnerBody());
        EXPECT_TRUE(CookActivatorProbe::move(activator));
        EXPECT_EQ(Count("cue ShortRoarChef"), roars + 1);
        // Rounded up to the frame that completes the leap: 0.5 s is exactly 32 frames, while 0.7 s
        // is 44.8 and so takes 45. After 44 frames the up-leaping chef has gone 1.375 of its 1.4
        // and must still count as short of the target.
        const int frames = static_cast<int>(std::ceil(c.seconds / kDt));
        Step(frames - 1);
        EXPECT_EQ(cook.GetComponent<rt::Animator>()->currentStateName(), c.state);
        EXPECT_GT(glm::length(chef.position() - target), 1e-3f) << "there before its time";
        Step();
        // The comparison is exact on purpose. In the 45th frame a free step would carry the
        // up-leaping chef to 1.40625, so equality holds only if the last step is cut off at the
        // target.
        EXPECT_EQ(chef.position(), target) << "exactly on target after " << c.seconds << " s";
        // The chef rides on its activator.
        EXPECT_EQ(cook.position(), target);
        Step(30);
        EXPECT_EQ(chef.position(), target) << "stays on its target";
    }
}

// A refused entry must leave no trace: no movement, no roar, no change of animation, and no leap
// saved up for later.
TEST_F(LivingRoad, NoLeapWhileTheGiantChefIsShownOrWhileFlying) {
    for (bool flying : {false, true}) {
        SCOPED_TRACE(flying ? "flying" : "giant chef shown");
        rt::GameObject& chef = Lay("0 Kr . .");
        auto& activator = *chef.GetComponent<CookActivator>();
        const Vector3 start = chef.position();
        PlayerMovement& runner = *refs.runner;
        (flying ? runner.isFlight : runner.bigCookOnScene) = true;
        // The first pass ends with a real leap and its roar, so the second pass does not start
        // from zero.
        const int roars = Count("cue ShortRoarChef");
        activator.OnTriggerEnter(RunnerBody());
        // One second is twice the 0.5 s that this leap takes, so a leap that had started would be
        // over and visible.
        Step(64);
        EXPECT_EQ(chef.position(), start);
        EXPECT_FALSE(CookActivatorProbe::move(activator));
        EXPECT_EQ(Count("cue ShortRoarChef"), roars);
        EXPECT_EQ(chef.child(0)->GetComponent<rt::Animator>()->currentStateName(), "Idle");
        // It stays so until the runner enters again with both cleared.
        runner.isFlight = runner.bigCookOnScene = false;
        Step(64);
        EXPECT_EQ(chef.position(), start);
        activator.OnTriggerEnter(RunnerBody());
        Step(64);
        EXPECT_EQ(chef.position(), start + Vector3(2.0f, 0.0f, 0.0f));
    }
}

// The chef has two triggers, the activator's that starts the leap and the cook's that starts the
// hit reaction, and both must ignore a collider that is not the runner's.
TEST_F(LivingRoad, OnlyTheRunnerSetsOffAChefOrACar) {
    rt::GameObject& chef = Lay("0 Kr . .");
    rt::GameObject& stranger = runtime.scene().CreateObject("Stranger");
    auto& other = stranger.AddComponent<rt::Collider>(rt::ColliderShape::Box({}, Vector3(1)));
    chef.GetComponent<CookActivator>()->OnTriggerEnter(other);
    chef.child(0)->GetComponent<Cook>()->OnTriggerEnter(other);
    Step(64);
    EXPECT_FALSE(CookActivatorProbe::move(*chef.GetComponent<CookActivator>()));
    EXPECT_FALSE(chef.child(0)->GetComponent<rt::Animator>()->GetBool("isHit"));
    // Count matches by prefix, so this covers "chef leaps" as well as "chef hit".
    EXPECT_EQ(Count("chef"), 0);
}

TEST_F(LivingRoad, LeapCodesFollowTheHeading) {
    EXPECT_EQ(CookActivatorProbe::chooseJump(*Lay("0 . Kl .").GetComponent<CookActivator>()), 1);
    EXPECT_EQ(CookActivatorProbe::chooseJump(*Lay("0 . Ku .").GetComponent<CookActivator>()), 2);
    EXPECT_EQ(CookActivatorProbe::chooseJump(*Lay("0 . Kr .").GetComponent<CookActivator>()), 3);
}

TEST_F(LivingRoad, AChefCelebratesOnce1_2SecondsAfterItsCheckSeesTheLoss) {
    rt::GameObject& chef = Lay("0 . Ku .");
    rt::GameObject& cook = *chef.child(0);
    auto& anim = *cook.GetComponent<rt::Animator>();
    // The chef started in the last frame; it looks every 0.5 s from then.
    const double started = runtime.time.time();
    refs.runner->isSmash = true;
    // The loss is set before the first look, so that look at 0.5 s sees it and the celebration
    // falls 1.7 s after the start. That is 108.8 frames: the loop stops after 108, still idle, and
    // the 109th frame must show the win.
    const double win = started + 0.5 + 1.2;
    while (runtime.time.time() + kDt < win) Step();
    EXPECT_EQ(anim.currentStateName(), "Idle") << "at " << runtime.time.time();
    Step();
    const std::string state = anim.currentStateName();
    EXPECT_TRUE(state == "Win1" || state == "Win2") << state;
    // The win is one of two, so the test accepts either but requires the state played to agree
    // with the choice the cook stored.
    EXPECT_EQ(state, CookProbe::winAnimation(*cook.GetComponent<Cook>()) == 0 ? "Win1" : "Win2");
    // With no sequence left running, nothing remains that could start a second celebration.
    EXPECT_EQ(cook.GetComponent<Cook>()->liveSequences(), 0) << "the watch is over";
}

TEST_F(LivingRoad, EveryHitAndWinAnimationOccurs) {
    std::set<int> hits, wins;
    // Set before the chefs are laid, so the first look of each one finds the run already lost.
    refs.runner->isSmash = true;
    // If the three hits are equally likely, 24 chefs miss one of them with odds of about 3 *
    // (2/3)^24, or 1 in 5,600.
    for (int i = 0; i < 24; ++i) {
        rt::GameObject& cook = *Lay("0 . Ku .").child(0);
        auto& c = *cook.GetComponent<Cook>();
        c.OnTriggerEnter(RunnerBody());
        EXPECT_TRUE(cook.GetComponent<rt::Animator>()->GetBool("isHit"));
        hits.insert(CookProbe::hitAnimation(c));
    }
    // Two seconds cover the 1.7 s from a chef's start to its celebration, even for the chef laid
    // last.
    Step(static_cast<int>(2.0 / kDt));
    std::vector<Cook*> cooks;
    // Every laid block hangs under its own root, so the cooks are gathered root by root into one
    // vector. This relies on GetComponentsInChildren adding to the vector instead of replacing its
    // contents.
    for (auto& o : runtime.scene().roots()) o->GetComponentsInChildren(cooks);
    for (Cook* c : cooks) wins.insert(CookProbe::winAnimation(*c));
    EXPECT_EQ(hits, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(wins, (std::set<int>{0, 1}));
}

// A player who sees the leap start and swipes 0.3 s of real time later, at the start speed,
// gets out of the way: toward either free side of an up-leaping chef, and away from one that
// leaps into the runner's lane.
TEST_F(LivingRoad, APlayerReactingInThreeTenthsOfASecondDodgesTheLeap) {
    struct Case {
        const char* row;
        float dx;  // swipe: -1 left, +1 right
    };
    // The runner is in the middle lane. Kr comes from the left lane and Kl from the right, so the
    // free side is the one the chef is heading toward; Ku starts in the runner's own lane and
    // leaves both sides free.
    const Case cases[] = {
        {"0 Kr . .", 1.0f}, {"0 . . Kl", -1.0f}, {"0 . Ku .", 1.0f}, {"0 . Ku .", -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.dx > 0 ? " right" : " left"));
        // A fresh scene for each case. Its constructor points the event sink at its own log and
        // its destructor clears the sink, so events must be counted on game and not on the
        // fixture.
        GroundScene game;
        game.LayBlock(std::string("kind obstacle\n") + c.row + "\n", 60.0f);
        rt::GameObject& player = *game.refs.player;
        player.setPosition(Vector3(0.0f, 0.0f, 60.0f - 30.0f));
        constexpr double dt = 1.0 / 60;
        int leapFrame = -1;
        // At most 240 frames, or 4 s of real time, so a runner that never gets anywhere cannot
        // hang the test.
        for (int frame = 0; frame < 240 && !game.refs.runner->isSmash; ++frame) {
            rt::InputFrame in;
            in.mousePosition = Vector2(270, 400);
            if (leapFrame >= 0) {
                // Frames since the one whose log first showed the leap. The press comes at 17, the
                // drag at 18, which is 18/60 = 0.3 s, and the release at 19.
                const int since = frame - leapFrame;
                in.mouseDown = in.mouseHeld = since == 17;
                in.mouseHeld = in.mouseHeld || since == 18;
                // The pointer starts from (270, 400) again in every frame, so the 80 is an offset
                // from the press and does not add up: frames 18 and 19 both have it at 350 for a
                // swipe right.
                if (since == 18) in.mousePosition += Vector2(80.0f * c.dx, 0.0f);
                if (since == 19) {
                    in.mouseUp = true;
                    in.mousePosition += Vector2(80.0f * c.dx, 0.0f);
                }
            }
            game.runtime.Frame(dt, in);
            // Looked up after the frame has run, so the swipe is timed from a leap that has
            // already been shown.
            if (leapFrame < 0 && game.Count("chef leaps") > 0) leapFrame = frame;
        }
        ASSERT_GE(leapFrame, 0);
        // The offset is present in two frames, yet the swipe must count as one lane change.
        EXPECT_EQ(game.Count("lane change"), 1);
        EXPECT_FALSE(game.refs.runner->isSmash);
        EXPECT_GT(player.position().z, 61.0f) << "past the chef";
    }
}

// ---- cars ----

class Cars : public LivingRoad {
protected:
    // A car piece with a renderer and two looks.
    CarsGO& Car(rt::GameObject& obj) {
        // Must be called before the car's first frame, because the car picks up its renderer when
        // it starts. Tests using it therefore lay the block with LayBlock, since Lay already steps
        // a frame.
        auto& r = obj.AddComponent<rt::MeshRenderer>();
        // Off to begin with, so that finding it on later proves the car switched it on.
        r.setEnabled(false);
        auto& car = *obj.GetComponent<CarsGO>();
        // Index 0 is the look at rest, index 1 the one with the lights on.
        car.material = {plain, lit};
        return car;
    }
    rt::MaterialPtr plain = rt::Material::Make("plain");
    rt::MaterialPtr lit = rt::Material::Make("lit");
};

TEST_F(Cars, BlinkFiveTimesTwoTenthsApartAndStayLit) {
    rt::GameObject& obj = *LayBlock("kind obstacle\n0 . C .\n", kBlockZ).child(0);
    CarsGO& car = Car(obj);
    Step();
    auto* rend = obj.GetComponent<rt::MeshRenderer>();
    ASSERT_EQ(CarsGOProbe::rend(car), rend);
    EXPECT_TRUE(rend->enabled()) << "switched on when the car starts";
    EXPECT_EQ(rend->material(), plain);

    const double touched = runtime.time.time();
    car.OnTriggerEnter(RunnerBody());
    // The touch itself is the first of the five switches, so the list starts with it and the loop
    // has four more to find.
    std::vector<double> switches = {touched};
    std::vector<rt::MaterialPtr> looks = {rend->material()};
    // Two seconds, although the last switch is due after about 0.8 s. The rest of the time would
    // reveal a sixth.
    for (int i = 0; i < 128; ++i) {
        Step();
        if (rend->material() != looks.back()) {
            switches.push_back(runtime.time.time());
            looks.push_back(rend->material());
        }
    }
    ASSERT_EQ(switches.size(), 5u);
    for (size_t k = 1; k < switches.size(); ++k) {
        // Each switch comes in the first frame at or after 0.2 s past the one before.
        EXPECT_GE(switches[k] - switches[k - 1], 0.2 - 1e-9) << k;
        // 0.2 s is 12.8 frames, so a switch comes after 13, or 0.203 s. Since each wait counts
        // from the switch before, the bounds apply to each gap and not to the total.
        EXPECT_LT(switches[k] - switches[k - 1], 0.2 + kDt) << k;
        EXPECT_EQ(looks[k], k % 2 == 0 ? lit : plain) << k;
    }
    EXPECT_EQ(looks.front(), lit);
    EXPECT_EQ(looks.back(), lit) << "the lights stay on";
}

TEST_F(Cars, AReleasedCarDrivesTheWayItFacesAndStandsStillWhilePaused) {
    rt::GameObject& block = LayBlock("kind obstacle\n20 . C<10@-20 .\n", kBlockZ);
    Step();
    rt::GameObject& obj = *block.child(0);
    auto& car = *obj.GetComponent<CarsGO>();
    auto& release = *block.child(1)->GetComponent<StartCarsGO>();
    EXPECT_EQ(release.car, &obj);
    // A car waiting for its trigger is a disabled component, and releasing it means enabling it.
    EXPECT_FALSE(car.enabled());
    const Vector3 parked = obj.position();
    Step(64);
    EXPECT_EQ(obj.position(), parked) << "waits for its trigger";

    release.OnTriggerEnter(RunnerBody());
    EXPECT_TRUE(car.enabled());
    EXPECT_EQ(Count("car released"), 1);
    Step();  // the car starts
    const Vector3 from = obj.position();
    Step(64);
    EXPECT_NEAR(obj.position().z - from.z, -10.0f, 1e-3f) << "toward the runner at 10";
    EXPECT_NEAR(obj.position().x, from.x, 1e-5f);
    // Frames go on at time scale 0 but game time stands still, so a car that moved by real time or
    // by frames would be caught here.
    runtime.time.setTimeScale(0.0f);
    const Vector3 paused = obj.position();
    Step(64);
    EXPECT_EQ(obj.position(), paused);
}

TEST_F(Cars, EveryDrivingCarStopsWithinTwoTenthsAfterTheLoss) {
    std::vector<rt::GameObject*> cars;
    // Released on different frames, so their checks fall at different moments.
    for (int i = 0; i < 5; ++i) {
        // The blocks are 50 apart and the cars all drive at the same speed, so they stay clear of
        // one another.
        rt::GameObject& block = LayBlock("kind obstacle\n20 . C>10@-20 .\n", kBlockZ + 50.0f * i);
        // The waits of 3, 4, 5, 6 and 7 frames put the releases at frames 3, 7, 12, 18 and 25.
        Step(3 + i);
        block.child(1)->GetComponent<StartCarsGO>()->OnTriggerEnter(RunnerBody());
        cars.push_back(block.child(0));
    }
    Step(7);
    refs.runner->isSmash = true;
    const double lost = runtime.time.time();
    std::vector<double> stopped(cars.size(), -1.0);
    std::vector<float> last(cars.size());
    for (size_t i = 0; i < cars.size(); ++i) last[i] = cars[i]->position().z;
    // Longer than the 0.2 s a car may take, which leaves frames in which a stopped car could be
    // seen to move again.
    while (runtime.time.time() < lost + 0.5) {
        Step();
        for (size_t i = 0; i < cars.size(); ++i) {
            const float z = cars[i]->position().z;
            // A driving car moves about 0.16 a frame, so an equal position means it stood still
            // for the whole frame. It had therefore stopped by the end of the frame before, hence
            // the subtracted kDt.
            if (z == last[i] && stopped[i] < 0.0) stopped[i] = runtime.time.time() - kDt;
            if (stopped[i] >= 0.0) {
                EXPECT_EQ(z, last[i]) << "car " << i << " drove on";
            }
            last[i] = z;
        }
    }
    for (size_t i = 0; i < cars.size(); ++i) {
        // Still -1 if the car was moving in every frame of the window.
        EXPECT_GE(stopped[i], 0.0) << "car " << i;
        // A check comes in the first frame at or after each 0.2 s of its own.
        EXPECT_LE(stopped[i] - lost, 0.2 + kDt) << "car " << i;
        EXPECT_EQ(cars[i]->GetComponent<CarsGO>()->carSpeed, 0.0f);
    }
    EXPECT_EQ(Count("car stops"), 5);
}

// ---- scenery ----

TEST_F(LivingRoad, PlanesTakeEachOfTheThreeHeadingsAndSpinTheirPropellers) {
    std::set<int> headings;
    for (int i = 0; i < 30; ++i) {
        rt::GameObject& plane = runtime.scene().CreateObject("Aircraft");
        plane.CreateChild("Body");
        // Created after Body, so a plane that simply took its first child would fail the check
        // below.
        rt::GameObject& prop = plane.CreateChild("Propeller");
        auto& a = plane.AddComponent<Aircraft_1>();
        Step();
        ASSERT_EQ(Aircraft_1Probe::propeller(a), &prop);
        const int d = Aircraft_1Probe::randomDirection(a);
        headings.insert(d);
        const float turn = d == 1 ? 110.0f : d == 2 ? 90.0f : 70.0f;
        // The plane's own x after the turn. At 90 degrees it points straight down the road at the
        // runner, along -z; 110 and 70 degrees lean to x = -0.34 and +0.34.
        const Vector3 heading =
            glm::angleAxis(glm::radians(turn), Vector3(0, 1, 0)) * Vector3(1, 0, 0);
        EXPECT_NEAR(glm::length(plane.right() - heading), 0.0f, 1e-5f) << d;
        // Flies along its own x and spins at the game's pace (the speed ramp goes on).
        const Vector3 from = plane.position();
        const Quaternion spin = prop.localRotation();
        const double t0 = runtime.time.time();
        Step(8);
        const float seconds = static_cast<float>(runtime.time.time() - t0);
        // At time scale 1 the 8 frames are 0.125 s: 2.5 units of flight at 20 a second and 100
        // degrees of spin at 800 a second.
        EXPECT_NEAR(glm::length(plane.position() - from - heading * 20.0f * seconds), 0.0f, 1e-3f);
        const Quaternion expected =
            spin * glm::angleAxis(glm::radians(800.0f * seconds), Vector3(1, 0, 0));
        // A quaternion and its negative are the same rotation, so the absolute value of the dot
        // product is compared with 1.
        EXPECT_NEAR(std::fabs(glm::dot(prop.localRotation(), expected)), 1.0f, 1e-4f);
        runtime.scene().Destroy(plane);
    }
    EXPECT_EQ(headings, (std::set<int>{1, 2, 3}));
}

TEST_F(LivingRoad, RotorsTurnThirtyDegreesASecondBackwardsAboutTheirOwnAxis) {
    rt::GameObject& tower = runtime.scene().CreateObject("WindGenerator");
    rt::GameObject& rotor = tower.CreateChild("Rotor");
    // The rotor is tilted so that its own y axis differs from the tower's. With the turn
    // multiplied on the right, only a spin about the rotor's own axis gives the expected rotation.
    const Quaternion tilt = glm::angleAxis(glm::radians(-90.0f), Vector3(1, 0, 0));
    rotor.setLocalRotation(tilt);
    rotor.AddComponent<Windpowergenerator>();
    Step(64);
    const Quaternion expected = tilt * glm::angleAxis(glm::radians(-30.0f), Vector3(0, 1, 0));
    EXPECT_NEAR(std::fabs(glm::dot(rotor.localRotation(), expected)), 1.0f, 1e-5f);
}

// ---- the bot ----

// Every shipped block with a chef or a driving car, alone on the road, played by the bot from
// each lane at the start speed and faster: it gets through.
TEST_F(LivingRoad, TheBotGetsPastLeapingChefsAndDrivingCars) {
    const track::BlockLibrary lib = track::LoadBlockLibrary(track::DefaultBlockDir());
    int played = 0;
    for (const auto& b : lib.OfKind(track::BlockKind::Obstacle)) {
        // Car speed is signed, positive for a car driving away, so comparing with zero catches
        // both directions.
        const bool lively = std::any_of(b->pieces.begin(), b->pieces.end(), [](auto& p) {
            return p.kind == track::PieceKind::Chef || p.speed != 0.0f;
        });
        if (!lively) continue;
        for (float scale : {1.0f, 1.8f, 2.5f})
            for (int lane : {0, 1, 2}) {
                SCOPED_TRACE(b->name + " x" + std::to_string(scale) + " lane " +
                             std::to_string(lane));
                GroundScene game;
                track::BlockHooks hooks;
                // The hook puts the chef and car components on the pieces. Without it they would
                // be plain obstacles that never move.
                hooks.piece = scenes::AddPieceBehaviour;
                rt::GameObject& holder = game.runtime.scene().CreateObject("Obs");
                rt::GameObject& block =
                    game.runtime.scene().Instantiate(track::MakePrefab(b, hooks), &holder);
                block.setPosition(Vector3(0.0f, 0.0f, 100.0f));
                rt::GameObject& player = *game.refs.player;
                // A block's origin is at its middle, so half its length before that is where it
                // begins, and the loop below runs to the same distance behind it.
                player.setPosition(Vector3(world::kLaneX[lane], 0.0f, 100.0f - b->length * 0.5f));
                // Current and target lane must both match the x just set, or the runner would set
                // off toward another lane.
                PlayerMovementProbe::line(*game.refs.runner) = lane;
                PlayerMovementProbe::targetLine(*game.refs.runner) = lane;
                MenuManagerProbe::timeSpeed(*game.refs.manager) = scale;
                game.runtime.time.setTimeScale(scale);
                AutoplayBot bot;
                while (player.position().z < 100.0f + b->length * 0.5f &&
                       !game.refs.runner->isSmash)
                    game.runtime.Frame(1.0 / 60, bot.Next(game.runtime));
                EXPECT_FALSE(game.refs.runner->isSmash) << "at z " << player.position().z - 100.0f;
                ++played;
            }
    }
    // Nine runs for each block, three speeds by three lanes, and at least six such blocks. An
    // empty or unreadable library would otherwise pass without playing anything.
    EXPECT_GE(played, 6 * 9);
}

// ---- the view of the chicken ----

TEST_F(LivingRoad, APassedPieceInTheRunnersLineIsHiddenAndOneBesideItIsNot) {
    struct Case {
        float x;
        bool hiddenOncePassed;
    };
    // With a half width of 0.85 the piece at x 1 begins at 0.15, just beside the runner's centre
    // line, and must still be hidden. At x 2 it begins at 1.15 and stays visible.
    for (const Case c : {Case{0.0f, true}, Case{1.0f, true}, Case{2.0f, false}}) {
        SCOPED_TRACE(c.x);
        rt::GameObject& piece = runtime.scene().CreateObject("Piece");
        // Measured from where the runner is now, since it has run on during the earlier cases.
        const float z = refs.player->position().z + 3.0f;
        piece.setPosition(Vector3(c.x, 0.0f, z));
        // The renderer sits on a child, so hiding has to reach below the object that carries
        // HideWhenPassed.
        auto& rend = piece.CreateChild("Model").AddComponent<rt::MeshRenderer>();
        auto& hide = piece.AddComponent<HideWhenPassed>();
        hide.halfWidth = 0.85f;
        hide.halfDepth = 0.5f;
        // The fixture had set this to 0. At 16 the runner moves about 0.25 a frame, so it needs
        // some 14 frames to pass the far face 3.5 ahead.
        refs.runner->forwardSpeed = 16.0f;
        // Running on until the piece's far face is just behind the feet, then a little on.
        while (refs.player->position().z <= z + 0.5f) {
            EXPECT_TRUE(rend.enabled()) << "hidden before it was passed";
            Step();
        }
        // One more frame that begins with the runner already past, so the result does not hang on
        // which component is updated first.
        Step();
        EXPECT_EQ(!rend.enabled(), c.hiddenOncePassed);
        runtime.scene().Destroy(piece);
        Step();
    }
}

}  // namespace
