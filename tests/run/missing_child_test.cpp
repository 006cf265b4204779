// A runner whose scene data lacks a child it looks up by index: a debug build stops and names
// the child; a release build runs on without that child's effect.
#include <functional>

#include "run_fixture.h"

namespace {

using P = PlayerMovementProbe;

struct MissingChild {
    const char* name;
    // The child, under the player object as the scene's builder lays it out.
    std::function<rt::GameObject*(rt::GameObject& player)> find;
    const char* stop;  // what a debug build's check says
};

class MissingChildTest : public RunFixture, public ::testing::WithParamInterface<MissingChild> {
protected:
    // Takes the child off the runner before its start, as if the builder had not made it.
    void TakeOff() {
        rt::GameObject* child = GetParam().find(player());
        ASSERT_NE(child, nullptr);
        child->SetParent(nullptr);
    }
    // A rocket pick-up's trigger on the runner's lane, a little ahead.
    void AddRocketAhead() {
        auto& o = scene().CreateObject("Rocket");
        o.setTag(tags::kFlySkill);
        o.setLayer(layers::kPickup);
        o.setPosition(player().position() + Vector3(0.0f, 0.0f, 3.0f));
        o.AddComponent<rt::Collider>(rt::ColliderShape::Sphere(Vector3(0, 0.9f, 0), 0.6f), true);
    }
    // Slides, flies and runs a while; the run must go on as far as the missing child allows.
    void PlayEveryEffect() {
        Swipe({0.0f, -100.0f});
        EXPECT_TRUE(P::isSliding(runner()));
        Run(1.2);
        EXPECT_FALSE(P::isSliding(runner()));
        EXPECT_FLOAT_EQ(P::body(runner())->height, PlayerMovement::kStandHeight);
        AddRocketAhead();
        Run(1.0);
        EXPECT_TRUE(runner().isFlight);
        EXPECT_TRUE(P::rockets(runner())->activeSelf());
        EXPECT_FALSE(runner().isSmash);
    }
};

TEST_P(MissingChildTest, StopsADebugBuildAndSkipsItsEffectInARelease) {
    TakeOff();
#ifdef NDEBUG
    const float z0 = player().position().z;
    PlayEveryEffect();
    EXPECT_GT(player().position().z, z0 + 20.0f);
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Step(), GetParam().stop);
#endif
}

const MissingChild kMissingChildren[] = {
    {"CoinFlash", [](rt::GameObject& p) { return p.child(6); }, "has no coin flash"},
    {"Nozzles",
     [](rt::GameObject& p) {
         rt::GameObject* rig = p.child(1) ? p.child(1)->child(0) : nullptr;
         return rig ? rig->child(1) : nullptr;
     },
     "the rocket pack has no nozzles"},
};

INSTANTIATE_TEST_SUITE_P(Runner, MissingChildTest, ::testing::ValuesIn(kMissingChildren),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
