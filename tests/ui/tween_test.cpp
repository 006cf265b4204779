// Tweens: timing, easing, loops, handlers and objects that go away.
#include "platform/tween.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace {

class TweenTest : public uitest::SceneTest {
protected:
    // The scene owns the object, so the fixture keeps a plain pointer that is good until a test
    // destroys it. Each test gets its own fixture and so its own object.
    TweenTest() { obj = &scene().CreateObject("Thing"); }
    rt::GameObject* obj;
};

TEST_F(TweenTest, ScaleToLandsExactlyAtTheEndNotBefore) {
    // The frame count is seconds divided by dt: 0.5 s at 1/60 is 30 frames. Neither 1/60 nor 0.05
    // is exact in binary, so the sums must not finish a frame early or late.
    struct Case {
        double dt;
        float seconds;
        int frames;
    } cases[] = {{1.0 / 32.0, 0.5f, 16}, {1.0 / 60.0, 0.5f, 30}, {0.05, 0.3f, 6}};
    for (const Case& k : cases) {
        obj->setLocalScale(Vector3(0.2f));
        int done = 0;
        rt::Tween::ScaleTo(*obj, Vector3(1.0f), k.seconds).OnComplete([&] { ++done; });
        for (int i = 0; i < k.frames - 1; ++i) Step(k.dt);
        EXPECT_LT(obj->localScale().x, 1.0f) << k.dt;
        // The default easing slows towards the end. With 6 frames, the fifth is at 1 - (1/6)^2 =
        // 0.972 of the way, so the scale is 0.2 + 0.8 * 0.972 = 0.978.
        EXPECT_GT(obj->localScale().x, 0.9f) << k.dt;
        EXPECT_EQ(done, 0);
        Step(k.dt);
        EXPECT_EQ(obj->localScale(), Vector3(1.0f)) << k.dt;
        EXPECT_EQ(done, 1);
        // Further frames must not run the handler a second time.
        Steps(3, k.dt);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(rt::Tween::IsTweening(*obj));
    }
}

TEST_F(TweenTest, GameTimeTweensFreezeAtTimeScaleZero) {
    auto& other = scene().CreateObject("Other");
    rt::Tween::MoveTo(*obj, Vector3(10, 0, 0), 1.0f, rt::Ease::Linear);
    rt::Tween::MoveTo(other, Vector3(10, 0, 0), 1.0f, rt::Ease::Linear).Unscaled();
    // Eight frames of 1/32 s make a quarter second, hence 2.5 of the 10 units.
    Steps(8, 1.0 / 32.0);
    EXPECT_FLOAT_EQ(obj->localPosition().x, 2.5f);
    runtime.time.setTimeScale(0.0f);
    Steps(8, 1.0 / 32.0);
    EXPECT_FLOAT_EQ(obj->localPosition().x, 2.5f);
    // The unscaled tween went on through the pause and has now run for half a second.
    EXPECT_FLOAT_EQ(other.localPosition().x, 5.0f);
    runtime.time.setTimeScale(2.0f);
    // At double speed, four frames count as a quarter second of game time, which takes the object
    // from 2.5 to 5.
    Steps(4, 1.0 / 32.0);
    EXPECT_FLOAT_EQ(obj->localPosition().x, 5.0f);
}

TEST_F(TweenTest, PingPongGoesThereAndBackForever) {
    bool completed = false;
    rt::Tween::MoveTo(*obj, Vector3(10, 0, 0), 1.0f, rt::Ease::Linear).PingPong().OnComplete([&] {
        completed = true;
    });
    // One leg is the tween's time; a period is there and back.
    const float expected[] = {5.0f, 10.0f, 5.0f, 0.0f, 5.0f, 10.0f, 5.0f, 0.0f};
    EXPECT_FLOAT_EQ(obj->localPosition().x, 0.0f);
    for (size_t i = 0; i < std::size(expected); ++i) {
        // Sixteen frames are half of a one-second leg, so the eight checks cover two full periods.
        Steps(16, 1.0 / 32.0);
        EXPECT_NEAR(obj->localPosition().x, expected[i], 1e-4f) << "half leg " << i + 1;
    }
    // A tween that loops without end has no completion, so its handler stays silent.
    EXPECT_FALSE(completed);
    EXPECT_TRUE(rt::Tween::IsTweening(*obj));
}

TEST_F(TweenTest, CancelStopsWithoutTheHandler) {
    int done = 0;
    rt::Tween::ScaleTo(*obj, Vector3(3.0f), 0.5f).OnComplete([&] { ++done; });
    rt::Tween::MoveTo(*obj, Vector3(3.0f), 0.5f);
    Steps(5);
    const Vector3 s = obj->localScale();
    // The count covers both kinds of tween on the object, the scale and the move.
    EXPECT_EQ(rt::Tween::Cancel(*obj), 2);
    Steps(60);
    // Cancelling leaves the scale where it was; it neither jumps to the target nor goes back to
    // the start.
    EXPECT_EQ(obj->localScale(), s);
    EXPECT_EQ(done, 0);

    auto ref = rt::Tween::ScaleTo(*obj, Vector3(1.0f), 0.5f);
    EXPECT_TRUE(ref.alive());
    ref.Cancel();
    EXPECT_FALSE(ref.alive());
}

TEST_F(TweenTest, ANewTweenOfTheSameKindReplacesTheOld) {
    int first = 0, second = 0;
    rt::Tween::ScaleTo(*obj, Vector3(5.0f), 0.5f).OnComplete([&] { ++first; });
    rt::Tween::MoveTo(*obj, Vector3(1, 2, 3), 0.5f);  // another kind runs alongside
    Steps(3);
    rt::Tween::ScaleTo(*obj, Vector3(2.0f), 0.25f).OnComplete([&] { ++second; });
    // Sixty frames are a full second, long enough for the replaced half-second tween to have
    // finished had it still been running.
    Steps(60);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(obj->localScale(), Vector3(2.0f));
    // Replacing the scale tween must leave the move alone, so it still arrives.
    EXPECT_EQ(obj->localPosition(), Vector3(1, 2, 3));
}

TEST_F(TweenTest, DestroyedObjectsDropTheirTweensSafely) {
    auto& parent = scene().CreateObject("Parent");
    auto& child = parent.CreateChild("Child");
    int done = 0;
    rt::Tween::ScaleTo(*obj, Vector3(2.0f), 0.5f).OnComplete([&] { ++done; });
    // The child is never destroyed by name; it goes with its parent, and its tweens have to go
    // too.
    rt::Tween::MoveTo(child, Vector3(4, 0, 0), 0.5f).OnComplete([&] { ++done; });
    rt::Tween::Value(child, 0.0f, 1.0f, 0.5f, [&](float) {});
    Steps(3);
    scene().Destroy(*obj);
    scene().Destroy(parent);
    Steps(60);
    EXPECT_EQ(done, 0);
    // Silent handlers are not enough: the system must hold no entry for an object that is gone.
    EXPECT_EQ(scene().system<rt::TweenSystem>().count(), 0u);
}

TEST_F(TweenTest, MoveToWorldEndsOnTheWorldTargetUnderAMovedParent) {
    auto& parent = scene().CreateObject("Parent");
    parent.setLocalPosition(Vector3(5, 0, 0));
    parent.setLocalScale(Vector3(2.0f));
    auto& child = parent.CreateChild("Child");
    // The parent sits at 5 with scale 2, so the world target (1, 1, 1) is (-2, 0.5, 0.5) in the
    // child's own space.
    rt::Tween::MoveToWorld(child, Vector3(1, 1, 1), 0.25f);
    // Nine frames are 0.28 s, just past the tween's quarter second.
    Steps(9, 1.0 / 32.0);
    EXPECT_NEAR(glm::distance(child.position(), Vector3(1, 1, 1)), 0.0f, 1e-5f);
}

TEST_F(TweenTest, ValueTweenDelayAndHandlersThatStartTweens) {
    std::vector<float> seen;
    rt::Tween::Value(
        *obj, 0.0f, 1.0f, 0.25f, [&](float v) { seen.push_back(v); }, rt::Ease::Linear)
        .Delay(0.25f)
        .OnComplete([&] { rt::Tween::ScaleTo(*obj, Vector3(3.0f), 0.0f); });
    Steps(8, 1.0 / 32.0);
    // The setter is not called during the delay, not even with the start value.
    EXPECT_TRUE(seen.empty());
    Steps(8, 1.0 / 32.0);
    // A quarter second at 1/32 is eight calls, the first at 1/8 = 0.125 and the last exactly at
    // the end.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_FLOAT_EQ(seen.front(), 0.125f);
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    Step(1.0 / 32.0);  // the tween started by the handler steps from the next frame
    EXPECT_EQ(obj->localScale(), Vector3(3.0f));
}

TEST(EaseTest, EndsAreExactAndTheDefaultIsOutQuad) {
    for (rt::Ease e :
         {rt::Ease::Default, rt::Ease::Linear, rt::Ease::InQuad, rt::Ease::OutQuad,
          rt::Ease::InOutQuad, rt::Ease::OutCubic, rt::Ease::OutBack, rt::Ease::InOutSine}) {
        EXPECT_NEAR(rt::EaseValue(e, 0.0f), 0.0f, 1e-6f) << int(e);
        EXPECT_NEAR(rt::EaseValue(e, 1.0f), 1.0f, 1e-6f) << int(e);
    }
    // OutQuad at the middle is 1 - (1 - 0.5)^2 = 0.75, which tells it apart from Linear and
    // InOutQuad, both 0.5 there.
    EXPECT_FLOAT_EQ(rt::EaseValue(rt::Ease::Default, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(rt::EaseValue(rt::Ease::Linear, 0.3f), 0.3f);
    EXPECT_GT(rt::EaseValue(rt::Ease::OutBack, 0.8f), 1.0f);  // overshoots, then settles
}

}  // namespace
