// The character body: stopping against obstacles at the runner's speeds and frame rates,
// sliding, ground contact, jumps, ceilings, steps, bumps and depenetration.
#include <cmath>
#include <tuple>

#include "fixture.h"

namespace {

using namespace physics_test;

// Puts a character body among boxes, drives it with small moves or one big one, and checks where
// it stopped and what it reported. Most loops pass velocity times dt to Move and then hand the
// body to Step, which prepares the vertical speed for the next frame, so that order matters. A
// recorder on the player keeps the bumps for the checks. Box takes a centre and a full size, so a
// face lies half a size from the centre. Resting distances are judged against kSkin, the small gap
// the body keeps to what it touches.
constexpr uint32_t kObstacles = layers::Bit(layers::kObstacle);

// ---- head-on stop: the front face of the obstacle must end within the forward rays' reach ----

class HeadOnTest : public PhysicsTest,
                   public ::testing::WithParamInterface<std::tuple<float, int, bool, float>> {};

TEST_P(HeadOnTest, StopsWithTheFaceInFrontOfTheForwardRays) {
    const auto [speed, fps, sliding, face] = GetParam();
    Ground();
    rt::GameObject& wall = Box("Obstacle", {0, 1.5f, face + 0.5f}, {1.6f, 3, 1}, layers::kObstacle);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0, 0}, &player);
    if (sliding) {
        body.height = kSlideHeight;
        body.center = kSlideCenter;
    }
    const float dt = 1.0f / static_cast<float>(fps);
    Vertical v;
    // Time to reach the wall plus half a second of pushing against it: for 10 units at 16 per
    // second and 30 fps, (0.625 + 0.5) * 30 = 33.75, cut to 33 frames.
    const int frames = static_cast<int>((face / speed + 0.5f) * static_cast<float>(fps));
    for (int i = 0; i < frames; ++i) {
        body.Move(Vector3(0, v.velocity, speed) * dt);
        v.Step(body, dt);
        const float front = player->position().z + body.center.z + body.radius;
        // Checked after each move, since a body that went in and was pushed out again would look
        // right at the end.
        ASSERT_GE(face - front, -1e-4f) << "inside the obstacle at frame " << i;
    }
    const Vector3 pos = player->position();
    // The ray below starts 0.267 ahead of the player and is 0.02 long, so it ends at 0.287; the
    // gap must lie in that window for it to hit. At 48 units per second and 30 fps a frame covers
    // 1.6, so the move has to be cut at the contact itself.
    EXPECT_GE(face - pos.z, 0.267f);
    EXPECT_LE(face - pos.z, 0.287f);
    EXPECT_TRUE(body.isGrounded());
    std::vector<float> heights = {0.35f};
    if (!sliding) heights = {0.35f, 0.7f, 1.05f};
    for (float h : heights) {
        rt::RayHit hit;
        ASSERT_TRUE(
            world().Raycast(pos + Vector3(0, h, 0.267f), {0, 0, 1}, 0.02f, kObstacles, &hit))
            << "forward ray at height " << h;
        EXPECT_EQ(hit.gameObject, &wall);
    }
    bool bumped = false;
    for (const rt::BumpHit& b : Rec(body).bumps) bumped = bumped || b.gameObject == &wall;
    EXPECT_TRUE(bumped);
}

INSTANTIATE_TEST_SUITE_P(RunnerSpeedsAndFrameRates, HeadOnTest,
                         ::testing::Combine(::testing::Values(16.0f, 24.0f, 32.0f, 40.0f, 48.0f),
                                            ::testing::Values(30, 60, 144, 300), ::testing::Bool(),
                                            ::testing::Values(10.0f, 10.137f)));

// Halving the body at run time (the slide) takes effect at the next move.
class SlideUnderTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SlideUnderTest, OnlyTheHalvedBodyPassesUnderAHighBar) {
    const bool sliding = GetParam();
    Ground();
    Box("Bar", {0, 1.4f, 5.5f}, {2, 1.2f, 1}, layers::kObstacle);  // from y = 0.8 up
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    Vertical v;
    const float dt = 1.0f / 60;
    for (int i = 0; i < 60; ++i) {
        // After 10 moves of 16/60 the body is near z = 2.67, still short of the bar's face at 5,
        // so it is halved while nothing is overhead.
        if (i == 10 && sliding) {
            body.height = kSlideHeight;
            body.center = kSlideCenter;
        }
        body.Move(Vector3(0, v.velocity, 16) * dt);
        v.Step(body, dt);
    }
    // With nothing in the way 60 moves cover 16 units, so more than 10 means the body got through.
    // The standing one rests 0.277 before the face at z = 5.
    if (sliding)
        EXPECT_GT(player->position().z, 10.0f);
    else
        EXPECT_NEAR(player->position().z, 5.0f - 0.277f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(StandingOrSliding, SlideUnderTest, ::testing::Bool());

TEST_F(PhysicsTest, FastMoveDoesNotTunnelThroughAThinWall) {
    Ground();
    Box("Sheet", {0, 1, 2.025f}, {2, 2, 0.05f}, layers::kObstacle);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.01f, 0}, &player);
    // One step of 3 would land beyond the sheet, which spans z 2.0 to 2.05; looking for an overlap
    // at the end point alone would miss it.
    body.Move({0, 0, 3.0f});
    EXPECT_LE(player->position().z + body.center.z + body.radius, 2.0f);
    EXPECT_GT(player->position().z, 1.5f);
}

// ---- sliding along walls ----

TEST_F(PhysicsTest, SideWallAwayFromTheCentreLineIsNeverTouched) {
    Ground();
    // The near side is at x = 0.4 and the wall runs from z = -10 to 50, so the whole path of 120 *
    // 16/60 = 32 units lies beside it.
    rt::GameObject& wall = Box("Wall", {0.4f + 0.25f, 1, 20}, {0.5f, 2, 60}, layers::kObstacle);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0, 0}, &player);
    Vertical v;
    const float dt = 1.0f / 60;
    for (int i = 0; i < 120; ++i) {
        body.Move(Vector3(0, v.velocity, 16) * dt);
        v.Step(body, dt);
    }
    for (const rt::BumpHit& b : Rec(body).bumps) EXPECT_NE(b.gameObject, &wall);
    EXPECT_NEAR(player->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(player->position().z, 32.0f, 1e-3f);
    rt::RayHit hit;
    // Finding the wall 0.4 to the side proves that it was there to touch, which gives the missing
    // bumps their meaning.
    ASSERT_TRUE(world().Raycast(player->position() + Vector3(0, 0.4f, 0.3f), {1, 0, 0}, 0.5f,
                                kObstacles, &hit));
    EXPECT_NEAR(hit.distance, 0.4f, 1e-4f);
}

TEST_F(PhysicsTest, DiagonalMoveIntoAWallKeepsItsMotionAlongTheWall) {
    Ground();
    rt::GameObject& wall = Box("Wall", {-1.25f, 1, 20}, {0.5f, 2, 60}, layers::kObstacle);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0, 0}, &player);
    Vertical v;
    const float dt = 1.0f / 60;
    for (int i = 0; i < 30; ++i) {
        body.Move(Vector3(-16, v.velocity, 16) * dt);
        v.Step(body, dt);
    }
    const Vector3 pos = player->position();
    EXPECT_NEAR(pos.z, 8.0f, 1e-3f);  // the whole forward motion
    EXPECT_GE(pos.x - body.radius, -1.0f);
    EXPECT_LE(pos.x - body.radius, -1.0f + 2 * kSkin);
    EXPECT_TRUE(body.isGrounded());
    // The last match wins, so the latest contact is examined. The pointer leads into the
    // recorder's list, which another Move could enlarge, so the body must stay still until the
    // checks are done.
    const rt::BumpHit* last = nullptr;
    for (const rt::BumpHit& b : Rec(body).bumps)
        if (b.gameObject == &wall) last = &b;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->collider, wall.GetComponent<rt::Collider>());
    EXPECT_NEAR(last->normal.x, 1.0f, 1e-3f);
    EXPECT_NEAR(glm::length(last->moveDirection), 1.0f, 1e-4f);
    EXPECT_TRUE(body.collisionFlags() & rt::CharacterBody::kSides);
}

TEST_F(PhysicsTest, CornerOfTwoWallsStopsTheBody) {
    Ground();
    Box("Left", {-1.25f, 1, 0}, {0.5f, 2, 10}, layers::kObstacle);
    Box("Front", {0, 1, 2.25f}, {10, 2, 0.5f}, layers::kObstacle);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0, 0}, &player);
    // Sliding off one wall leads into the other, so a body that answered just the latest contact
    // would work its way into the corner. The 8 units asked for each way are far more than the
    // room there is.
    for (int i = 0; i < 60; ++i) body.Move(Vector3(-8, -0.5f, 8) / 60.0f);
    const Vector3 c = player->position() + body.center;
    EXPECT_GE(c.x - body.radius, -1.0f - 1e-4f);
    EXPECT_LE(c.z + body.radius, 2.0f + 1e-4f);
    EXPECT_GT(c.z + body.radius, 2.0f - 2 * kSkin);
}

// ---- ground ----

class GroundedTest : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(GroundedTest, StaysGroundedEveryFrameWithTheRunnersPush) {
    const float dt = 1.0f / static_cast<float>(GetParam());
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.5f, 0}, &player);
    Vertical v;
    int frame = 0;
    for (; frame < 200 && !body.isGrounded(); ++frame) {
        body.Move(Vector3(0, v.velocity, 0) * dt);
        v.Step(body, dt);
    }
    ASSERT_TRUE(body.isGrounded());
    for (int i = 0; i < GetParam(); ++i) {
        body.Move(Vector3(0, v.velocity, 16) * dt);
        v.Step(body, dt);
        ASSERT_TRUE(body.isGrounded()) << "frame " << i;
        ASSERT_GE(player->position().y, -1e-4f);
        ASSERT_LE(player->position().y, 2 * kSkin);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameRates, GroundedTest, ::testing::Values(30, 60, 144, 300));

TEST_F(PhysicsTest, NotGroundedInTheAirOrWhileRising) {
    Ground();
    rt::CharacterBody& body = Body({0, 3, 0});
    body.Move({0, -0.01f, 0});
    EXPECT_FALSE(body.isGrounded());
    body.Move({0, 0, 0.2f});
    EXPECT_FALSE(body.isGrounded());

    rt::CharacterBody& low = Body({4, 0.005f, 0});
    low.Move({0, 0, 0});
    EXPECT_TRUE(low.isGrounded());  // resting within the probe
    low.Move({0, 0.001f, 0});
    EXPECT_FALSE(low.isGrounded());  // any rise leaves the ground
}

TEST_F(PhysicsTest, SteepSlopeIsNotGroundAndIsSlidDown) {
    rt::GameObject& ramp = Box("Ramp", {0, 0, 0}, {4, 0.2f, 4});
    // Turning the box by 60 degrees about x tips its top toward +z, so downhill is +z, and the
    // slope is steeper than the limit the body starts with.
    ramp.setRotation(glm::angleAxis(glm::radians(60.0f), Vector3(1, 0, 0)));
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 2, 0}, &player);
    for (int i = 0; i < 10 && Rec(body).bumps.empty(); ++i) body.Move({0, -0.2f, 0});
    ASSERT_FALSE(Rec(body).bumps.empty());
    EXPECT_FALSE(body.isGrounded());
    EXPECT_FALSE(body.collisionFlags() & rt::CharacterBody::kBelow);
    const float z = player->position().z;
    body.Move({0, -0.2f, 0});
    EXPECT_GT(player->position().z, z + 0.01f);  // down the slope, away from its top
    // The limit is read at the next move: 60 degrees is under 70, so the same ramp now counts as
    // ground.
    body.slopeLimit = 70;
    body.Move({0, -0.2f, 0});
    EXPECT_TRUE(body.isGrounded());
}

class JumpTest : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(JumpTest, JumpArcLandsAfterAboutPoint63Seconds) {
    const int fps = GetParam();
    const float dt = 1.0f / static_cast<float>(fps);
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    Vertical v;
    for (int i = 0; i < 5; ++i) {
        body.Move(Vector3(0, v.velocity, 16) * dt);
        v.Step(body, dt);
    }
    ASSERT_TRUE(body.isGrounded());
    v.velocity = 9.5f;  // the jump, set after this frame's move
    float peak = 0.0f;
    int airborne = 0;
    for (; airborne < 2 * fps; ++airborne) {
        body.Move(Vector3(0, v.velocity, 16) * dt);
        peak = std::max(peak, player->position().y);
        if (body.isGrounded()) break;
        v.Step(body, dt);
    }
    // The break skips the increment, so the move that landed is added here.
    const float landed = static_cast<float>(airborne + 1) * dt;
    // The expected figures fit a deceleration of 30: 2 * 9.5 / 30 = 0.633 seconds in the air and
    // 9.5 * 9.5 / 60 = 1.504 high. Both margins grow with dt, because the landing and the peak are
    // seen just at whole frames.
    EXPECT_NEAR(landed, 0.633f, 0.02f + 2 * dt);
    EXPECT_NEAR(peak, 1.5f, 0.05f + 9.5f * dt);  // the step integrates a little high
    EXPECT_LE(player->position().y, 2 * kSkin);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, JumpTest, ::testing::Values(30, 60, 144, 300));

TEST_F(PhysicsTest, RisingBodyIsStoppedByACeiling) {
    Ground();
    rt::GameObject& ceiling = Box("Ceiling", {0, 3, 0}, {4, 1, 4}, layers::kCeiling);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.01f, 0}, &player);
    // The ceiling's underside is at 3 - 0.5 = 2.5. The loop asks for 4 units of rise, so the body
    // is still pushing up in the last move, the one the flags are read from.
    for (int i = 0; i < 120; ++i) {
        body.Move({0, 2.0f / 60, 0});
        ASSERT_LE(player->position().y + body.center.y + body.height / 2, 2.5f + 1e-4f);
    }
    const float top = player->position().y + body.center.y + body.height / 2;
    EXPECT_GT(top, 2.5f - 2 * kSkin);
    EXPECT_FALSE(body.isGrounded());
    EXPECT_TRUE(body.collisionFlags() & rt::CharacterBody::kAbove);
    EXPECT_EQ(Rec(body).bumps.back().gameObject, &ceiling);
}

// ---- steps ----

struct StepCase {
    float ledge;
    bool climbs;
};

class StepTest : public PhysicsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, StepsOntoLowLedgesOnly) {
    const StepCase& tc = GetParam();
    Ground();
    // Half the height as the centre puts the top at tc.ledge, and the front is at z = 2. 40 moves
    // of 8/60 cover 5.33, enough to be up on the ledge but not past its end at z = 8.
    Box("Ledge", {0, tc.ledge / 2, 5}, {2, tc.ledge, 6});
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    Vertical v;
    const float dt = 1.0f / 60;
    for (int i = 0; i < 40; ++i) {
        body.Move(Vector3(0, v.velocity, 8) * dt);
        v.Step(body, dt);
    }
    const Vector3 pos = player->position();
    if (tc.climbs) {
        EXPECT_NEAR(pos.y, tc.ledge, 2 * kSkin);
        EXPECT_GT(pos.z, 3.0f);
        EXPECT_TRUE(body.isGrounded());
    } else {
        EXPECT_LT(pos.y, 2 * kSkin);
        EXPECT_LE(pos.z + body.center.z + body.radius, 2.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Ledges, StepTest,
                         ::testing::Values(StepCase{0.1f, true}, StepCase{0.25f, true},
                                           StepCase{0.4f, false}, StepCase{1.0f, false}));

// ---- bumps ----

TEST_F(PhysicsTest, BumpsArriveDuringTheMoveOnEveryComponent) {
    Ground();
    rt::GameObject& wall = Box("Wall", {0, 1, 1.5f}, {2, 2, 1}, layers::kObstacle);
    wall.setTag(tags::kWall);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    auto& second = player->AddComponent<Recorder>();
    // The start value of -1 tells a handler that never ran from one that saw the player at 0.
    Vector3 seenAt{-1.0f};
    Rec(*player).onBump = [&](const rt::BumpHit& hit) {
        if (hit.gameObject == &wall) seenAt = player->position();
    };
    body.Move({0, -0.01f, 1.5f});
    EXPECT_FLOAT_EQ(seenAt.z, 0.0f);  // the body had not been placed yet
    const rt::BumpHit* found = nullptr;
    for (const rt::BumpHit& b : second.bumps)
        if (b.gameObject == &wall) found = &b;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(second.bumps.size(), Rec(*player).bumps.size());
    const rt::BumpHit& hit = *found;
    EXPECT_TRUE(hit.gameObject->CompareTag(tags::kWall));
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 1.0f, 1e-3f);
    // The way to the contact, not the 1.5 asked for: the face at z = 1, less the 0.27 from the
    // player to the body's front and less the skin.
    EXPECT_NEAR(hit.moveLength, 1.0f - 0.27f - kSkin, 0.01f);
}

TEST_F(PhysicsTest, BodyIgnoresItsOwnColliders) {
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    // The box surrounds the body and the child's sphere sits in its path, so counting either would
    // block the body or push it.
    player->AddComponent<rt::Collider>(rt::ColliderShape::Box({0, 0.75f, 0}, {1, 2, 1}));
    rt::GameObject& child = scene().CreateObject("Pack", player);
    child.AddComponent<rt::Collider>(rt::ColliderShape::Sphere({0, 1, 0.5f}, 0.4f));
    body.Move({0, -0.01f, 1});
    EXPECT_NEAR(player->position().z, 1.0f, 1e-5f);
    for (const rt::BumpHit& b : Rec(body).bumps) EXPECT_EQ(b.gameObject->name(), "Ground");
}

TEST_F(PhysicsTest, BumpHandlerSwitchingTheBodyOffEndsTheMove) {
    Ground();
    Box("Wall", {0, 1, 1.5f}, {2, 2, 1});
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    // Switches the object off while Move is still running. The body leaves the world at that
    // moment, and the rest of the 2 units must not be carried out.
    Rec(*player).onBump = [&](const rt::BumpHit&) { player->SetActive(false); };
    body.Move({0, 0, 2});
    EXPECT_FALSE(body.inWorld());
    EXPECT_LE(player->position().z, 1.0f);
    body.Move({0, 0, 2});  // no effect outside the world
    EXPECT_LE(player->position().z, 1.0f);
}

// ---- never inside ----

TEST_F(PhysicsTest, ObstacleMovedIntoTheBodyPushesItOut) {
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    const Vector3 size{2, 2, 1};
    // The near side is at 0.15 + 0.08 = 0.23, while the body reaches 0.27 ahead of the player, so
    // the two overlap by about 0.04 before the move.
    rt::GameObject& car = Box("Car", {0, 1, 0.15f + 0.5f + 0.08f}, size, layers::kObstacle);
    body.Move({0, -0.01f, 0});
    const Vector3 c = player->position() + body.center;
    EXPECT_LE(CapsuleBoxDepth(c, body.radius, body.height, car.position(), size), 1e-4f);
    EXPECT_LE(CapsuleBoxDepth(c, body.radius, body.height, {0, -0.5f, 180}, {20, 1, 400}), 1e-4f);
}

TEST_F(PhysicsTest, GrowingUnderABarAfterASlideEndsOutsideIt) {
    Ground();
    const Vector3 barSize{2, 0.5f, 0.3f};
    rt::GameObject& bar = Box("Bar", {0, 1.25f, 0.15f}, barSize, layers::kObstacle);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    body.height = kSlideHeight;
    body.center = kSlideCenter;
    // The halved body first settles under the bar, whose lower side is at y = 1, so that the
    // overlap comes from the growth alone.
    body.Move({0, -0.01f, 0});
    body.height = kStandHeight;
    body.center = kStandCenter;
    // Setting height and centre moves nothing by itself. The overlap is resolved in this move, and
    // the way out of the bar must not lead into the ground, which is why both depths are checked.
    body.Move({0, -0.01f, 0});
    const Vector3 c = player->position() + body.center;
    EXPECT_LE(CapsuleBoxDepth(c, body.radius, body.height, bar.position(), barSize), 1e-4f);
    EXPECT_LE(CapsuleBoxDepth(c, body.radius, body.height, {0, -0.5f, 180}, {20, 1, 400}), 1e-4f);
}

}  // namespace
