// Colliders in the world and ray casts: layer masks, triggers, the inside rule, shapes and
// placement, and colliders leaving the world.
#include "engine/physics/block_cache.h"
#include "fixture.h"
#include "platform/pool.h"

namespace {

using namespace physics_test;

// Mask with only the obstacle layer's bit. Box puts objects on layer 0 unless told otherwise, so
// tests that cast with this mask pass the layer explicitly.
constexpr uint32_t kObstacles = layers::Bit(layers::kObstacle);

// Casts along +z. The boxes here are mostly 1 deep, so the face the ray meets lies 0.5 before the
// box centre, and the expected distance is centre z - 0.5 - from.z. Leave `hit` null when only the
// yes or no matters.
bool RayForward(rt::PhysicsWorld& w, const Vector3& from, float length, uint32_t mask,
                rt::RayHit* hit = nullptr) {
    return w.Raycast(from, {0, 0, 1}, length, mask, hit);
}

struct MaskCase {
    uint32_t mask;
    bool hits;
};

class RayMaskTest : public PhysicsTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RayMaskTest, RayHitsOnlyLayersInItsMask) {
    // Spans z 5 to 6 and y 0 to 2, so a ray at y = 1 with length 10 reaches it with room to spare.
    // That leaves the mask as the one thing that can change the result.
    Box("Obstacle", {0, 1, 5.5f}, {2, 2, 1}, layers::kObstacle);
    EXPECT_EQ(RayForward(world(), {0, 1, 0}, 10, GetParam().mask), GetParam().hits);
}

// The two-layer mask shows that one matching bit is enough; the empty mask matches no layer at
// all.
INSTANTIATE_TEST_SUITE_P(
    Masks, RayMaskTest,
    ::testing::Values(MaskCase{rt::kAllLayers, true}, MaskCase{kObstacles, true},
                      MaskCase{kObstacles | layers::Bit(layers::kSideBox), true},
                      MaskCase{layers::Bit(layers::kSideBox), false}, MaskCase{0, false},
                      MaskCase{layers::Bit(layers::kDefault), false}));

TEST_F(PhysicsTest, RaysPassThroughTriggersAndReportTheClosestSolid) {
    // Nearest to the ray, on the same layer as the solids and cast at with all layers, so nothing
    // but its trigger flag can keep it out of the result.
    Box("Coin", {0, 1, 3}, {1, 1, 1}, layers::kObstacle, true);
    // Created before "Near" although it lies behind it: a query that returned the first solid it
    // found in creation order would fail here.
    Box("Far", {0, 1, 9.5f}, {2, 2, 1}, layers::kObstacle);
    rt::GameObject& near = Box("Near", {0, 1, 6.5f}, {2, 2, 1}, layers::kObstacle);
    rt::RayHit hit;
    ASSERT_TRUE(RayForward(world(), {0, 1, 0}, 20, rt::kAllLayers, &hit));
    EXPECT_EQ(hit.gameObject, &near);
    EXPECT_EQ(hit.collider, near.GetComponent<rt::Collider>());
    EXPECT_NEAR(hit.distance, 6.0f, 1e-5f);
    EXPECT_NEAR(hit.point.z, 6.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
    // The near face is at z = 6, so 5.9 falls just short. The coin at z 2.5 to 3.5 is within reach
    // and must still not count.
    EXPECT_FALSE(RayForward(world(), {0, 1, 0}, 5.9f, rt::kAllLayers));
}

TEST_F(PhysicsTest, RaysBetweenMovesSeeEachMove) {
    // Queries in a row with and without a move between them: a moved collider, or one under
    // a moved parent, is where the next query looks for it.
    rt::GameObject& holder = scene().CreateObject("Holder");
    rt::GameObject& box = Box("Box", {0, 1, 5.5f}, {2, 2, 1}, layers::kObstacle);
    box.SetParent(&holder);
    Frame();
    // The steps go both nearer and farther, so a stale position would give a wrong distance either
    // way. The faces are at z = 8, 3 and 12.
    for (float z : {8.5f, 3.5f, 12.5f}) {
        box.setPosition({0, 1, z});
        // The second pass casts with no move in between, so it checks that a query leaves the
        // collider's placement as it was.
        for (int repeat = 0; repeat < 2; ++repeat) {
            rt::RayHit hit;
            ASSERT_TRUE(RayForward(world(), {0, 1, 0}, 20, rt::kAllLayers, &hit)) << z;
            EXPECT_NEAR(hit.distance, z - 0.5f, 1e-4f) << z;
        }
    }
    // Only the parent moves. The box was last at z = 12.5, so its face is now at 12.5 + 2 - 0.5 =
    // 14.
    holder.setPosition({0, 0, 2});
    rt::RayHit hit;
    ASSERT_TRUE(RayForward(world(), {0, 1, 0}, 20, rt::kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 14.0f, 1e-4f);
    // Now the box spans x 4 to 6 and the ray at x = 0 must miss. A hit would mean the collider was
    // still found at its old place.
    holder.setPosition({5, 0, 2});
    EXPECT_FALSE(RayForward(world(), {0, 1, 0}, 20, rt::kAllLayers));
}

// The forward rays start a few thousandths in front of the face they must see.
struct GapCase {
    float gap;  // origin in front of the face (negative: inside)
    bool hits;
};

class RayGapTest : public PhysicsTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(RayGapTest, ShortRayNearAFace) {
    Box("Obstacle", {0, 1, 5.5f}, {2, 2, 1}, layers::kObstacle);
    rt::RayHit hit;
    // The face is at z = 5, so subtracting the gap puts the origin in front of it, or inside the
    // box when the gap is negative. The ray is only 0.02 long.
    const bool got =
        RayForward(world(), {0, 0.35f, 5.0f - GetParam().gap}, 0.02f, kObstacles, &hit);
    ASSERT_EQ(got, GetParam().hits);
    if (got) {
        EXPECT_NEAR(hit.distance, GetParam().gap, 1e-5f);
    }
}

// The limits are pinned from both sides: 0.019 is within the 0.02 reach and 0.021 is not. A gap of
// 0 starts exactly on the face and counts as a hit at distance 0, while 0.001 further in counts as
// inside.
INSTANTIATE_TEST_SUITE_P(Gaps, RayGapTest,
                         ::testing::Values(GapCase{0.019f, true}, GapCase{0.01f, true},
                                           GapCase{0.005f, true}, GapCase{0.001f, true},
                                           GapCase{0.0f, true}, GapCase{-0.001f, false},
                                           GapCase{-0.3f, false}, GapCase{0.021f, false}));

struct InsideCase {
    // Becomes the suffix of the test's name, so it must be unique and made only of characters
    // GoogleTest accepts there.
    const char* name;
    rt::ColliderShape shape;
};

class RayInsideTest : public PhysicsTest, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(RayInsideTest, ColliderTheRayStartsInIsNotReported) {
    rt::GameObject& inner = scene().CreateObject("Inner");
    inner.setPosition({0, 1, 0});
    inner.AddComponent<rt::Collider>(GetParam().shape);
    rt::GameObject& behind = Box("Behind", {0, 1, 5.5f}, {2, 2, 1});
    rt::RayHit hit;
    // The origin is about 0.05 from the inner collider's centre, well within the smallest radius
    // of 0.3. The far side of that collider must not be reported either, so the first hit is the
    // box face at z = 5.
    ASSERT_TRUE(RayForward(world(), {0, 1.05f, 0.02f}, 10, rt::kAllLayers, &hit));
    EXPECT_EQ(hit.gameObject, &behind);
    // From outside, the same collider is hit.
    ASSERT_TRUE(RayForward(world(), {0, 1.05f, -3}, 10, rt::kAllLayers, &hit));
    EXPECT_EQ(hit.gameObject, &inner);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RayInsideTest,
    ::testing::Values(InsideCase{"Box", rt::ColliderShape::Box({0, 0, 0}, {1, 1, 1})},
                      InsideCase{"Sphere", rt::ColliderShape::Sphere({0, 0, 0}, 0.5f)},
                      InsideCase{"Capsule", rt::ColliderShape::Capsule({0, 0, 0}, 0.3f, 2)}),
    [](const ::testing::TestParamInfo<InsideCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, SphereAndCapsuleHitsGiveSurfacePointAndNormal) {
    rt::GameObject& ball = scene().CreateObject("Ball");
    ball.setPosition({0, 1, 5});
    ball.AddComponent<rt::Collider>(rt::ColliderShape::Sphere({0, 0, 0}, 0.5f));
    rt::RayHit hit;
    ASSERT_TRUE(RayForward(world(), {0.3f, 1, 0}, 10, rt::kAllLayers, &hit));
    // The ray passes 0.3 beside the centre of a sphere of radius 0.5, so it enters sqrt(0.25 -
    // 0.09) = 0.4 before the centre. The normal is that offset over the radius: (0.3, 0, -0.4) /
    // 0.5 = (0.6, 0, -0.8).
    EXPECT_NEAR(hit.point.z, 5.0f - 0.4f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, 0.6f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -0.8f, 1e-4f);

    rt::GameObject& post = scene().CreateObject("Post");
    post.setPosition({3, 0, 5});
    // The height of 2 includes both caps: centred at y = 1 the capsule runs from y = 0 to 2, with
    // its straight part between 0.25 and 1.75.
    post.AddComponent<rt::Collider>(rt::ColliderShape::Capsule({0, 1, 0}, 0.25f, 2));
    ASSERT_TRUE(world().Raycast({3, 5, 5}, {0, -1, 0}, 10, rt::kAllLayers, &hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);  // the top of the cap
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    // Starts at x = 1, clear of the ball, which ends at x = 0.5. At y = 0.5 it meets the straight
    // part, at 3 - 0.25 = 2.75.
    ASSERT_TRUE(world().Raycast({1, 0.5f, 5}, {1, 0, 0}, 10, rt::kAllLayers, &hit));
    EXPECT_NEAR(hit.point.x, 2.75f, 1e-4f);  // the side
    EXPECT_NEAR(hit.distance, 1.75f, 1e-4f);
}

TEST_F(PhysicsTest, RotationScaleAndParentPlaceTheShape) {
    rt::GameObject& parent = scene().CreateObject("Block");
    parent.setPosition({0, 0, 10});
    rt::GameObject& part = scene().CreateObject("Part", &parent);
    part.setLocalPosition({0, 1, 0});
    // A positive quarter turn about y carries local +x to world -z, so the shape's offset moves it
    // towards the ray. With the opposite sign the near face would be at 10 + 1 - 2 = 9 instead of
    // 7.
    part.setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    part.setLocalScale({4, 1, 1});  // 4 along its own x, which now runs along world z
    part.AddComponent<rt::Collider>(rt::ColliderShape::Box({0.25f, 0, 0}, {1, 1, 1}));
    rt::RayHit hit;
    // Centre at z = 10 - 0.25 * 4, half length 2 along world z.
    ASSERT_TRUE(RayForward(world(), {0, 1, 0}, 20, rt::kAllLayers, &hit));
    EXPECT_NEAR(hit.point.z, 7.0f, 1e-4f);
    // Moving the parent moves the part; the query sees it in the same frame.
    Frame();
    parent.setPosition({0, 0, 20});
    ASSERT_TRUE(RayForward(world(), {0, 1, 0}, 30, rt::kAllLayers, &hit));
    EXPECT_NEAR(hit.point.z, 17.0f, 1e-4f);
    // Every moved collider is seen after the frame's sync, however long it stood still.
    for (int i = 0; i < 60; ++i) Frame();
    parent.setPosition({0, 0, 30});
    Frame();
    ASSERT_TRUE(RayForward(world(), {0, 1, 0}, 40, rt::kAllLayers, &hit));
    EXPECT_NEAR(hit.point.z, 27.0f, 1e-4f);
    // A new shape takes effect at once.
    part.GetComponent<rt::Collider>()->setShape(rt::ColliderShape::Sphere({0, 0, 0}, 0.5f));
    ASSERT_TRUE(RayForward(world(), {0, 1, 0}, 40, rt::kAllLayers, &hit));
    // The sphere has no offset, so its centre is at z = 30, and its radius is 0.5 * 4 = 2. Without
    // the scale the hit would be at 29.5.
    EXPECT_NEAR(hit.point.z, 30.0f - 2.0f, 1e-4f);  // radius scaled by the largest axis
}

TEST_F(PhysicsTest, InactiveAndDisabledCollidersAreNotHit) {
    rt::GameObject& block = scene().CreateObject("Block");
    rt::GameObject& wall = Box("Wall", {0, 1, 5.5f}, {2, 2, 1}, layers::kObstacle);
    wall.SetParent(&block);
    ASSERT_TRUE(RayForward(world(), {0, 1, 0}, 10, kObstacles));
    // Taken while the wall is in the world. The count must drop by one below, which shows that an
    // inactive collider leaves the world and is not merely skipped by queries.
    const size_t count = world().colliderCount();

    wall.SetActive(false);
    EXPECT_FALSE(RayForward(world(), {0, 1, 0}, 10, kObstacles));
    EXPECT_EQ(world().colliderCount(), count - 1);
    wall.SetActive(true);
    EXPECT_TRUE(RayForward(world(), {0, 1, 0}, 10, kObstacles));

    // Here the wall's own active flag stays set; its parent alone takes it out of the world and
    // brings it back.
    block.SetActive(false);
    EXPECT_FALSE(RayForward(world(), {0, 1, 0}, 10, kObstacles));
    block.SetActive(true);
    EXPECT_TRUE(RayForward(world(), {0, 1, 0}, 10, kObstacles));

    rt::Collider& c = *wall.GetComponent<rt::Collider>();
    c.setEnabled(false);
    EXPECT_FALSE(c.inWorld());
    EXPECT_FALSE(RayForward(world(), {0, 1, 0}, 10, kObstacles));
    c.setEnabled(true);
    EXPECT_TRUE(RayForward(world(), {0, 1, 0}, 10, kObstacles));
}

TEST_F(PhysicsTest, InactiveCollidersDoNotBlockTheBody) {
    Ground();
    rt::GameObject& wall = Box("Wall", {0, 1, 1.5f}, {2, 2, 1}, layers::kObstacle);
    wall.SetActive(false);
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    // The capsule's front starts at z = 0.15 + 0.12 = 0.27 and the wall's face is at z = 1, so a
    // live wall would stop the body after about 0.73. No frame runs after SetActive, so the change
    // must count at once.
    body.Move({0, 0, 2});
    EXPECT_NEAR(player->position().z, 2.0f, 1e-5f);
}

TEST_F(PhysicsTest, DestroyedCollidersLeaveAtTheEndOfTheFrame) {
    rt::GameObject& wall = Box("Wall", {0, 1, 5.5f}, {2, 2, 1}, layers::kObstacle);
    const size_t count = world().colliderCount();
    scene().Destroy(wall);
    EXPECT_TRUE(RayForward(world(), {0, 1, 0}, 10, kObstacles));  // still there this frame
    Frame();
    EXPECT_FALSE(RayForward(world(), {0, 1, 0}, 10, kObstacles));
    EXPECT_EQ(world().colliderCount(), count - 1);
}

TEST_F(PhysicsTest, TrackBlocksComeAndGoWithoutLeftovers) {
    Ground();
    const size_t base = world().colliderCount();
    rt::Prefab block{
        "Block", [](rt::GameObject& root) {
            for (int i = 0; i < 50; ++i) {
                rt::GameObject& o = root.CreateChild("Part");
                o.setLayer(layers::kObstacle);
                // Three lanes at x = -2, 0 and 2, with parts 2 apart along z. Part 1 is the first
                // in the middle lane, at z = 2, and is the one the ray below looks for.
                o.setLocalPosition({static_cast<float>(i % 3 - 1) * 2, 0.75f, i * 2.0f});
                // Parts 0, 5, 10 and so on are triggers, 10 of the 50. They count as colliders but
                // cannot stop a ray; part 1 is solid.
                o.AddComponent<rt::Collider>(rt::ColliderShape::Box({0, 0, 0}, {1.6f, 1.5f, 1}),
                                             i % 5 == 0);
            }
        }};
    std::vector<rt::GameObject*> live;
    for (int round = 0; round < 12; ++round) {
        rt::GameObject& b = scene().Instantiate(block);
        // The colliders already exist when the block is moved, so they must follow their root. A
        // block spans z -0.5 to 98.5, so blocks 100 apart leave a gap of 1, and the ray below
        // starts inside it.
        b.setPosition({0, 0, 100.0f * round});
        live.push_back(&b);
        if (live.size() > 3) {
            // The object stays in the world until Frame, but its pointer is dropped at once so
            // that the final loop cannot destroy it again. Counting before Frame would give base +
            // 200 in round 3 instead of base + 150.
            scene().Destroy(*live.front());
            live.erase(live.begin());
        }
        Frame();
        EXPECT_EQ(world().colliderCount(), base + 50 * live.size());
        // The newest block is in place: a part in the middle lane at z = 2.
        rt::RayHit hit;
        ASSERT_TRUE(
            world().Raycast({0, 0.75f, 100.0f * round - 1}, {0, 0, 1}, 10, kObstacles, &hit));
        // Looser than the other tolerances because z passes 1100 in the last round, where
        // neighbouring floats are about 0.00012 apart, more than the 1e-4 used elsewhere.
        EXPECT_NEAR(hit.point.z, 100.0f * round + 2 - 0.5f, 1e-3f);
    }
    for (rt::GameObject* b : live) scene().Destroy(*b);
    Frame();
    EXPECT_EQ(world().colliderCount(), base);
}

// Pooled pieces leave the world and come back over and over (coins and obstacles recycled
// down the road), some rescaled, with a tree rebuild every frame: each is found where it came
// back, and once the first rounds have warmed Bullet's storage, coming back takes nothing more
// from the heap.
TEST_F(PhysicsTest, RecycledCollidersAreFoundWhereTheyComeBackAndTakeNoNewMemory) {
    constexpr int kPieces = 40;
    std::vector<rt::GameObject*> pieces;
    for (int i = 0; i < kPieces; ++i) {
        const auto shape = i % 2 ? rt::ColliderShape::Sphere({0, 0, 0}, 0.5f)
                                 : rt::ColliderShape::Box({0, 0, 0}, {1, 1, 1});
        rt::GameObject& o = scene().CreateObject("Piece");
        o.setLayer(layers::kObstacle);
        o.setPosition({0, 0.5f, 3.0f * i});
        o.AddComponent<rt::Collider>(shape, false);
        pieces.push_back(&o);
    }
    size_t warm = 0, warmRequests = 0;
    for (int round = 1; round <= 40; ++round) {
        for (int i = round % 3; i < kPieces; i += 3) {
            rt::GameObject& o = *pieces[static_cast<size_t>(i)];
            o.SetActive(false);
            o.setPosition({0, 0.5f, 1000.0f * round + 3.0f * i});
            o.setLocalScale(Vector3(round % 2 ? 1.0f : 1.2f));
            o.SetActive(true);
        }
        Frame();
        for (rt::GameObject* o : pieces) {
            rt::RayHit hit;
            ASSERT_TRUE(world().Raycast(o->position() - Vector3(0, 0, 1.4f), {0, 0, 1}, 3,
                                        kObstacles, &hit))
                << "round " << round;
            EXPECT_EQ(hit.gameObject, o) << "round " << round;
        }
        if (round == 6) {
            warm = rt::BulletBlockCache().heapBlocks();
            warmRequests = rt::BulletBlockCache().requests();
        }
    }
    EXPECT_EQ(world().colliderCount(), static_cast<size_t>(kPieces));
    if (rt::pool::Recycles()) {
        EXPECT_GT(rt::BulletBlockCache().requests(), warmRequests)
            << "Bullet's storage does not come from the block cache";
        EXPECT_EQ(rt::BulletBlockCache().heapBlocks(), warm);
    }
}

TEST_F(PhysicsTest, BadRayArgumentsHitNothing) {
    Box("Wall", {0, 1, 5.5f}, {2, 2, 1});
    EXPECT_FALSE(world().Raycast({0, 1, 0}, {0, 0, 0}, 10, rt::kAllLayers));
    EXPECT_FALSE(world().Raycast({0, 1, 0}, {0, 0, 1}, 0, rt::kAllLayers));
    EXPECT_FALSE(world().Raycast({0, 1, 0}, {0, 0, 1}, -1, rt::kAllLayers));
    // NaN makes comparisons such as `x <= 0` false, so a plain range check on the direction would
    // let it through.
    EXPECT_FALSE(world().Raycast({0, 1, 0}, {0, 0, NAN}, 10, rt::kAllLayers));
    EXPECT_TRUE(world().Raycast({0, 1, 0}, {0, 0, 7}, INFINITY, rt::kAllLayers));  // any length
    rt::GameObject& odd = Box("Odd", {0, 1, 2.5f}, {2, 2, 1});
    // Odd spans z 2 to 3, in front of Wall, so the ray must go through it even with all layers
    // set. Shifting a 32-bit value by 40 is undefined in C++, so such a layer needs a range check
    // before it becomes a bit.
    odd.setLayer(40);  // outside 0..31: on no mask
    rt::RayHit hit;
    ASSERT_TRUE(world().Raycast({0, 1, 0}, {0, 0, 1}, 10, rt::kAllLayers, &hit));
    EXPECT_EQ(hit.gameObject->name(), "Wall");
}

TEST_F(PhysicsTest, CollidersOutliveTheirScene) {
    rt::GameObject& wall = Box("Wall", {0, 1, 5.5f}, {2, 2, 1});
    rt::CharacterBody& body = Body({0, 0, 0});
    (void)wall;
    (void)body;
    // Replacing the scene tears down objects and systems in whatever order it likes.
    runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Next"));
    // Box and world() look up the runtime's current scene on each call, so this builds and queries
    // in the new scene. `wall` and `body` refer to objects of the replaced one and must not be
    // used here.
    Box("Again", {0, 1, 5.5f}, {2, 2, 1});
    EXPECT_TRUE(RayForward(world(), {0, 1, 0}, 10, rt::kAllLayers));
}

// A reference the world never made names nothing: the empty one, one whose stamp is no stay
// of the collider in its slot, and one past the world's slots, which stops a debug build.
TEST_F(PhysicsTest, AReferenceTheWorldNeverMadeNamesNothing) {
    Box("Wall", {0, 1, 5.5f}, {2, 2, 1});
    Frame();
    EXPECT_EQ(world().Resolve(rt::ColliderRef{}), nullptr);
    EXPECT_EQ(world().Resolve(rt::ColliderRef{0, 0}), nullptr);
    EXPECT_DEBUG_DEATH(EXPECT_EQ(world().Resolve(rt::ColliderRef{1000, 1}), nullptr),
                       "names no slot of this world");
}

}  // namespace
