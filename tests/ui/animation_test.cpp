// Clips, the animator's state machine and timelines.
#include "platform/animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.h"

namespace {

using rt::AnimationClip;
using rt::AnimatorController;
using rt::ControllerPtr;

// A clip that holds the bone "Arm" at x = value (absolute).
rt::ClipPtr Hold(const std::string& name, float x, float length = 1.0f, bool loop = true) {
    // Both end keys have the same value, so the clip gives x at any time and the arm's x tells
    // which state is playing. Most tests give each state its own x for that reason.
    auto c = std::make_shared<AnimationClip>(name, length, loop);
    c->Pos("Arm", 0.0f, Vector3(x, 0, 0)).Pos("Arm", length, Vector3(x, 0, 0));
    return c;
}

// A clip that moves "Arm" from x = 0 to x = 10 over one second (absolute).
rt::ClipPtr Ramp(bool loop = false) {
    // Between the keys x is ten times the local time, so 0.25 s gives 2.5. ArmX() can then be read
    // as a clock.
    auto c = std::make_shared<AnimationClip>("ramp", 1.0f, loop);
    c->Pos("Arm", 0.0f, Vector3(0)).Pos("Arm", 1.0f, Vector3(10, 0, 0));
    return c;
}

// The bone that the clips call "Arm" hangs two levels below the animator's object, so these tests
// also depend on bones being found by name among deeper descendants. No controller is set here;
// each test builds one and assigns it before it steps.
class AnimatorTest : public uitest::SceneTest {
protected:
    AnimatorTest() {
        model = &scene().CreateObject("Model");
        arm = &model->CreateChild("Hips").CreateChild("Arm");
        animator = &model->AddComponent<rt::Animator>();
    }
    float ArmX() const { return arm->localPosition().x; }
    rt::GameObject* model;
    rt::GameObject* arm;
    rt::Animator* animator;
};

TEST(AnimationClipTest, SamplesLinearlyWrapsLoopsAndClampsOthers) {
    AnimationClip c("c", 2.0f, true);
    c.Pos("b", 0.0f, Vector3(0)).Pos("b", 2.0f, Vector3(4, 0, 0));
    c.Rot("b", 0.0f, Quaternion(1, 0, 0, 0))
        .Rot("b", 2.0f, glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    const rt::BoneTrack* t = c.FindTrack("b");
    ASSERT_NE(t, nullptr);
    // A quarter of the way from the key at 0 s to the key at 2 s: 4 * 0.5 / 2 = 1.
    EXPECT_FLOAT_EQ(AnimationClip::Sample(t->position, 0.5f).x, 1.0f);
    // The clip loops, yet Sample holds the last key instead of wrapping. Wrapping is LocalTime's
    // work; with it, 5.0 would become 1.0 and give 2.
    EXPECT_FLOAT_EQ(AnimationClip::Sample(t->position, 5.0f).x, 4.0f);  // past the last key
    const Quaternion mid = AnimationClip::Sample(t->rotation, 1.0f);
    EXPECT_NEAR(glm::degrees(glm::angle(mid)), 45.0f, 1e-3f);
    // The same time is mapped both ways by changing only the flag. With loop on, 2.5 wraps round
    // the 2 s length to 0.5; with it off, 2.5 stops at the end and -1 at the start.
    EXPECT_FLOAT_EQ(c.LocalTime(2.5), 0.5f);
    c.loop = false;
    EXPECT_FLOAT_EQ(c.LocalTime(2.5), 2.0f);
    EXPECT_FLOAT_EQ(c.LocalTime(-1.0), 0.0f);
}

TEST(AnimationClipTest, KeysStaySortedWhateverTheInsertOrder) {
    AnimationClip c("c", 1.0f, false);
    // Added last key first, then the first, then the middle one. In time order the values are 0, 8
    // and 2, so 0.25 s gives (0 + 8) / 2 = 4 and 0.75 s gives (8 + 2) / 2 = 5. Neighbours taken in
    // insert order would give other numbers.
    c.Pos("b", 1.0f, Vector3(2, 0, 0)).Pos("b", 0.0f, Vector3(0)).Pos("b", 0.5f, Vector3(8, 0, 0));
    EXPECT_FLOAT_EQ(AnimationClip::Sample(c.FindTrack("b")->position, 0.25f).x, 4.0f);
    EXPECT_FLOAT_EQ(AnimationClip::Sample(c.FindTrack("b")->position, 0.75f).x, 5.0f);
}

TEST_F(AnimatorTest, RelativeClipsActOnTheRestPose) {
    // A rest pose that is neither zero nor one, so that an offset and a factor can be told from
    // absolute values. It is in place before the controller is assigned.
    arm->setLocalPosition(Vector3(0, 1, 0));
    arm->setLocalScale(Vector3(2));
    auto clip = std::make_shared<AnimationClip>("rel", 1.0f, true);
    clip->relative = true;
    clip->Pos("Arm", 0.0f, Vector3(1, 0, 0)).Pos("Arm", 1.0f, Vector3(1, 0, 0));
    clip->Scale("Arm", 0.0f, Vector3(0.5f)).Scale("Arm", 1.0f, Vector3(0.5f));
    auto c = std::make_shared<AnimatorController>("c");
    c->AddState("S", clip);
    animator->setController(c);
    Steps(3);
    // The position is added to the rest pose, (0, 1, 0) + (1, 0, 0), and the scale multiplied, 2 *
    // 0.5 = 1. Three steps give the same result as one; applied on top of the previous frame's
    // pose, x would have reached 3.
    EXPECT_EQ(arm->localPosition(), Vector3(1, 1, 0));
    EXPECT_EQ(arm->localScale(), Vector3(1));
}

// A looping absolute clip on "Arm" with uneven keys, a step (two keys at one time) and
// turns of more than half a circle, so slerps take both the short way round and the blend.
std::shared_ptr<AnimationClip> Wiggle() {
    auto c = std::make_shared<AnimationClip>("wiggle", 2.0f, true);
    // The segment from 1.2 to 1.21 is shorter than a frame of 1/60 s, so playback can jump right
    // over it. The two keys at 0.45 make a segment of no length, which must not be divided by.
    const float times[] = {0.0f, 0.1f, 0.45f, 0.45f, 0.5f, 1.2f, 1.21f, 2.0f};
    for (int i = 0; i < 8; ++i) {
        const float f = static_cast<float>(i);
        c->Pos("Arm", times[i], Vector3(f, -f * 0.5f, 1.0f / (f + 1.0f)));
        c->Euler("Arm", times[i], Vector3(f * 37.0f, 170.0f - f * 61.0f, f * f * 11.0f));
        c->Scale("Arm", times[i], Vector3(1.0f + f * 0.25f));
    }
    return c;
}

// Calls the animator's Step directly instead of running the scene, so that a test can choose any
// time step, zero included. The fixture keeps its own clock beside the animator's, and the two
// must move together: change one only through Start and Advance, or reset both.
class AnimatorSamplingTest : public AnimatorTest {
protected:
    // A new controller restarts playback, so the clock goes back to 0 with it. A test may
    // therefore call Start again for each case, as the one with the edited keys does.
    void Start(const std::shared_ptr<AnimationClip>& c) {
        clip = c;
        auto ctl = std::make_shared<AnimatorController>("c");
        ctl->AddState("S", clip);
        animator->setController(ctl);
        time = 0.0;
    }
    void Advance(double dt) {
        animator->Step(dt);
        time += dt;
    }
    // The bone holds exactly what sampling the clip's keys afresh gives.
    void ExpectFreshSample(const std::string& when) const {
        // The clip must have an "Arm" track with keys for position, rotation and scale, since all
        // three are read.
        const rt::BoneTrack& tr = *clip->FindTrack("Arm");
        const float t = clip->LocalTime(time);
        EXPECT_EQ(arm->localPosition(), AnimationClip::Sample(tr.position, t)) << when;
        // Compared for equality, not nearness: whatever the animator remembers between frames must
        // lead to the very same arithmetic as a fresh sample. The expected rotation is normalized
        // because the bone is to hold a unit quaternion, which a plain sample need not be to the
        // last bit.
        EXPECT_EQ(arm->localRotation(), glm::normalize(AnimationClip::Sample(tr.rotation, t)))
            << when;
        EXPECT_EQ(arm->localScale(), AnimationClip::Sample(tr.scale, t)) << when;
    }
    std::shared_ptr<AnimationClip> clip;
    double time = 0.0;
};

TEST_F(AnimatorSamplingTest, EveryFrameIsTheClipSampledAfresh) {
    Start(Wiggle());
    // Small steps, steps that skip keys, wraps of the loop, and a restart back at 0.
    const double steps[] = {0.0,   1.0 / 60, 0.02, 0.3,  0.05, 0.001, 0.7, 1.0 / 60,
                            0.004, 0.9,      2.0,  1.99, 0.01, 3.33,  0.0, 0.45};
    // One round adds up to about 9.79 s of a 2 s loop. The step of 1.99 goes from local time 0.008
    // to 1.998, and the 0.01 after it crosses the end back to 0.008. The step of 2.0 lands on the
    // same local time one cycle later.
    for (int round = 0; round < 2; ++round) {
        for (double dt : steps) {
            Advance(dt);
            ExpectFreshSample("round " + std::to_string(round) + " at " + std::to_string(time));
        }
        // Playing the state that is already current must start it again from 0. The next round
        // opens with a step of 0.0, so the very first sample after the restart is checked too.
        animator->Play("S");
        time = 0.0;
    }
}

TEST_F(AnimatorSamplingTest, KeysEditedAfterPlayingStartedAreSampledAsEdited) {
    using Edit = void (*)(AnimationClip&);
    // The lambdas capture nothing, so they convert to plain function pointers and the table can
    // stay a simple aggregate. Each edit goes through the clip that the playing controller shares,
    // without telling the animator.
    const struct {
        const char* name;
        Edit edit;
    } edits[] = {
        {"rotation changed in place",
         [](AnimationClip& c) {
             // Swapping components and flipping one sign keeps the quaternion's length, so the
             // keys stay unit rotations. The number of keys and their times do not change; only
             // the values can give the edit away.
             for (rt::QuatKey& k : c.Track("Arm").rotation)
                 k.value = Quaternion(k.value.y, k.value.w, -k.value.x, k.value.z);
         }},
        {"key added inside the segment in use",
         [](AnimationClip& c) {
             // Playback stands at about 0.567 s, between the keys at 0.5 and 1.2. A new key at 0.6
             // moves the far end of that segment, and the next frame, at about 0.583 s, is still
             // before it.
             c.Euler("Arm", 0.6f, Vector3(90, 0, 0))
                 .Pos("Arm", 0.6f, Vector3(9))
                 .Scale("Arm", 0.6f, Vector3(3));
         }},
        {"keys dropped from the end",
         [](AnimationClip& c) {
             rt::BoneTrack& tr = c.Track("Arm");
             // Leaves the keys at 0, 0.1 and the first one at 0.45. The segment that was playing
             // began at index 4, which no longer exists, and the current time is now past the last
             // key, so the third key's value must be held.
             tr.position.resize(3);
             tr.rotation.resize(3);
             tr.scale.resize(3);
         }},
        {"key times moved",
         [](AnimationClip& c) {
             rt::BoneTrack& tr = c.Track("Arm");
             // The first and last keys stay put and the inner ones keep their order. The playing
             // segment becomes 0.25 to 0.6 with the same two keys, but 0.567 s is now about 0.9 of
             // the way through it instead of 0.1. One index serves all three lists because Wiggle
             // gives them equal lengths.
             for (size_t i = 1; i + 1 < tr.rotation.size(); ++i) {
                 tr.position[i].time *= 0.5f;
                 tr.rotation[i].time *= 0.5f;
                 tr.scale[i].time *= 0.5f;
             }
         }},
    };
    for (const auto& e : edits) {
        Start(Wiggle());
        Advance(0.55);  // inside the segment after the step
        Advance(1.0 / 60);
        ExpectFreshSample(std::string(e.name) + ": before");
        e.edit(*clip);
        // With a step of 0.0 the time is the same as before the edit, so the edit alone can change
        // the pose. An animator that skipped sampling when time stands still would fail here.
        Advance(0.0);
        ExpectFreshSample(std::string(e.name) + ": same time");
        Advance(1.0 / 60);
        ExpectFreshSample(std::string(e.name) + ": next frame");
    }
}

TEST_F(AnimatorSamplingTest, HeldPoseIsWrittenBackOverOtherWritesAndOtherwiseLeftAlone) {
    // Each pair of keys is equal, so the clip asks for the same pose all the time and any change
    // to the bone comes from elsewhere.
    auto c = std::make_shared<AnimationClip>("held", 1.0f, true);
    c->Pos("Arm", 0.0f, Vector3(1, 2, 3)).Pos("Arm", 1.0f, Vector3(1, 2, 3));
    c->Euler("Arm", 0.0f, Vector3(30, 0, 0)).Euler("Arm", 1.0f, Vector3(30, 0, 0));
    c->Scale("Arm", 0.0f, Vector3(2)).Scale("Arm", 1.0f, Vector3(2));
    Start(c);
    Advance(0.25);
    ExpectFreshSample("held");
    // Half-way the blend of two equal keys may round differently: step to the same time again.
    const uint64_t version = arm->placementVersion();
    // The bone already holds this pose, so the step must not write it again. The version read
    // before and after would differ if it did.
    Advance(0.0);
    EXPECT_EQ(arm->placementVersion(), version) << "an unchanged pose re-placed the bone";

    // The clip's own pose has not changed, so an animator that compared only with what it wrote
    // last would see nothing to do. It has to notice that the bone itself now differs.
    arm->setLocalPosition(Vector3(0));
    arm->setLocalRotation(Quaternion(0, 1, 0, 0));
    arm->setLocalScale(Vector3(5));
    Advance(0.0);
    ExpectFreshSample("after a script moved the bone");
}

TEST_F(AnimatorTest, TriggerFiresItsTransitionOnceAndIsConsumed) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddTrigger("go");
    c->AddState("Idle", Hold("idle", 0.0f));
    c->AddState("Jump", Hold("jump", 5.0f, 0.5f, false));
    // A fade of 0 makes the switch complete in the step that takes it, so the state and the pose
    // can both be checked straight away.
    c->AddAnyTransition("Jump").When("go").Fade(0.0f);
    c->AddTransition("Jump", "Idle").ExitTime(1.0f).Fade(0.0f);
    animator->setController(c);
    Step();
    EXPECT_EQ(animator->currentStateName(), "Idle");

    animator->SetTrigger("go");
    EXPECT_TRUE(animator->GetTrigger("go"));
    int entries = 0;
    std::string last = animator->currentStateName();
    // 120 frames are two seconds, four times the length of the jump. A trigger left set would send
    // the machine from Idle into Jump again within that time.
    for (int i = 0; i < 120; ++i) {
        Step();
        // Counts arrivals, not frames: an entry is a frame in Jump whose previous frame was in
        // another state.
        if (animator->currentStateName() == "Jump" && last != "Jump") ++entries;
        last = animator->currentStateName();
        // One step must do all of it: take the transition, write the new pose and use up the
        // trigger.
        if (i == 0) {
            EXPECT_EQ(last, "Jump");
            EXPECT_FLOAT_EQ(ArmX(), 5.0f);
            EXPECT_FALSE(animator->GetTrigger("go"));
        }
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_FLOAT_EQ(ArmX(), 0.0f);
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionCanUseIt) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddTrigger("go");
    c->AddBool("blocked");
    c->AddState("Idle", Hold("idle", 0.0f));
    c->AddState("Jump", Hold("jump", 5.0f));
    // Both conditions must hold. While "blocked" is true the transition fails as a whole, and a
    // failed attempt must not use up the trigger; half a second later it is still there to fire.
    c->AddTransition("Idle", "Jump").When("go").WhenNot("blocked").Fade(0.0f);
    animator->setController(c);
    animator->SetBool("blocked", true);
    animator->SetTrigger("go");
    Steps(30);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_TRUE(animator->GetTrigger("go"));
    animator->SetBool("blocked", false);
    Step();
    EXPECT_EQ(animator->currentStateName(), "Jump");
    EXPECT_FALSE(animator->GetTrigger("go"));

    // A reset trigger never fires.
    animator->Play("Idle");
    // The machine is back in Idle with "blocked" false, so a set trigger would fire on the next
    // step. The reset is all that prevents it.
    animator->SetTrigger("go");
    animator->ResetTrigger("go");
    Steps(5);
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, HeldBoolKeepsTheStateUntilCleared) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddBool("run");
    c->AddState("Idle", Hold("idle", 0.0f));
    c->AddState("Run", Hold("run", 3.0f, 0.4f, true));
    c->AddTransition("Idle", "Run").When("run").Fade(0.0f);
    c->AddTransition("Run", "Idle").WhenNot("run").Fade(0.0f);
    animator->setController(c);
    animator->SetBool("run", true);
    // 150 frames are 2.5 s, more than six cycles of the 0.4 s clip, so the end of a loop is passed
    // several times without leaving the state. The assertion stops at the first bad frame.
    for (int i = 0; i < 150; ++i) {
        Step();
        ASSERT_EQ(animator->currentStateName(), "Run") << "frame " << i;
    }
    EXPECT_TRUE(animator->GetBool("run"));
    animator->SetBool("run", false);
    Step();
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, CrossFadeIsHalfwayAtHalfTheFade) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddBool("go");
    c->AddState("A", Hold("a", 0.0f));
    c->AddState("B", Hold("b", 10.0f));
    c->AddTransition("A", "B").When("go").Fade(0.5f);
    animator->setController(c);
    // Lets A play a frame before the flag is set, so the fade has a pose to start from.
    Step();
    animator->SetBool("go", true);
    Step();  // the transition starts: still all A
    EXPECT_TRUE(animator->IsInTransition());
    // The target counts as the current state from the first frame of the fade, while the pose is
    // still A's. Code that needs to know whether the blend is over must ask IsInTransition().
    EXPECT_EQ(animator->currentStateName(), "B");
    EXPECT_NEAR(ArmX(), 0.0f, 1e-4f);
    // The weight of B is 0.25 / 0.5, so x = 10 * 0.5 = 5.
    Steps(15);  // 0.25 s into a 0.5 s fade
    EXPECT_NEAR(ArmX(), 5.0f, 1e-3f);
    Steps(15);
    EXPECT_FALSE(animator->IsInTransition());
    // Once the fade is over only B is sampled, so x is B's own value without any blending error.
    EXPECT_FLOAT_EQ(ArmX(), 10.0f);
}

TEST_F(AnimatorTest, AnyStateTransitionInterruptsAFadeFromThePoseOnScreen) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddBool("b");
    c->AddTrigger("c");
    c->AddState("A", Hold("a", 0.0f));
    c->AddState("B", Hold("b", 10.0f));
    c->AddState("C", Hold("c", -10.0f));
    c->AddTransition("A", "B").When("b").Fade(1.0f);
    c->AddAnyTransition("C").When("c").Fade(1.0f);
    animator->setController(c);
    animator->SetBool("b", true);
    // The first step starts the fade with none of B in it; the 30 after it are 0.5 s of a 1 s
    // fade, hence x near 5.
    Step();
    Steps(30);  // halfway to B
    const float before = ArmX();
    EXPECT_NEAR(before, 5.0f, 1e-3f);
    animator->SetTrigger("c");
    Step();
    // C is entered although the fade to B is only half done. The new fade must start from the
    // mixed pose near 5; starting from A's or B's own pose would throw the arm to 0 or 10.
    EXPECT_EQ(animator->currentStateName(), "C");
    EXPECT_NEAR(ArmX(), before, 0.2f);  // no jump
    Steps(30);
    // Half-way from 5 to -10 is -2.5.
    EXPECT_NEAR(ArmX(), (before - 10.0f) * 0.5f, 0.2f);
}

TEST_F(AnimatorTest, ExitTimeOfALoopingStateIsTakenEachCycle) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddBool("ready");
    c->AddState("Loop", Ramp(true));
    c->AddState("Done", Hold("done", 99.0f));
    c->AddTransition("Loop", "Done").When("ready").ExitTime(0.5f).Fade(0.0f);
    animator->setController(c);
    // Steps of 1/32 s are exact in binary, so the sums below carry no rounding error and a check
    // one step past the limit is reliable.
    Run(0.75, 1.0 / 32.0);
    animator->SetBool("ready", true);  // past this cycle's 0.5: waits for the next one
    // The run has now covered 1.25 s. It has passed the end of the first cycle, but not 1.5, where
    // the second cycle reaches its exit time.
    Run(0.5, 1.0 / 32.0);
    EXPECT_EQ(animator->currentStateName(), "Loop");
    // Nine more steps make 1.53125 s, one step beyond 1.5. With the fade of 0 the change is
    // complete by then.
    Run(0.28125, 1.0 / 32.0);
    EXPECT_EQ(animator->currentStateName(), "Done");
}

TEST_F(AnimatorTest, NumberConditions) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddFloat("speed", 0.0f);
    c->AddInt("mode", 0);
    c->AddState("Idle", Hold("idle", 0.0f));
    c->AddState("Fast", Hold("fast", 1.0f));
    c->AddState("Two", Hold("two", 2.0f));
    c->AddTransition("Idle", "Fast").Greater("speed", 0.5f).Fade(0.0f);
    c->AddTransition("Fast", "Idle").Less("speed", 0.5f).Fade(0.0f);
    c->AddAnyTransition("Two").Equals("mode", 2).Fade(0.0f);
    c->AddTransition("Two", "Idle").NotEqual("mode", 2).Fade(0.0f);
    animator->setController(c);
    // The rows run in order on one animator, and each starts in the state the row before it left,
    // so they cannot be reordered freely. The third leaves Fast through the any-state transition
    // although the speed still asks for Fast; the fourth leaves Two because 3 is not 2.
    struct Case {
        float speed;
        int mode;
        const char* state;
    } cases[] = {{0.2f, 0, "Idle"}, {0.8f, 0, "Fast"}, {0.8f, 2, "Two"}, {0.1f, 3, "Idle"}};
    for (const Case& k : cases) {
        animator->SetFloat("speed", k.speed);
        animator->SetInteger("mode", k.mode);
        Step();
        EXPECT_EQ(animator->currentStateName(), k.state) << k.speed << " " << k.mode;
    }
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.1f);
    EXPECT_EQ(animator->GetInteger("mode"), 3);
}

TEST_F(AnimatorTest, SwappingTheAssetRestartsAndNullLetsOthersDriveTheBones) {
    auto first = std::make_shared<AnimatorController>("first");
    first->AddBool("b");
    first->AddState("A", Hold("a", 1.0f));
    first->AddState("B", Hold("b", 2.0f));
    first->AddTransition("A", "B").When("b").Fade(0.0f);
    auto second = std::make_shared<AnimatorController>("second");
    second->AddBool("b", true);
    second->AddState("X", Hold("x", 7.0f));

    animator->setController(first);
    animator->SetBool("b", true);
    Step();
    EXPECT_EQ(animator->currentStateName(), "B");

    animator->setController(second);
    // The new machine is at its entry state as soon as it is assigned, without a step in between.
    EXPECT_EQ(animator->currentStateName(), "X");
    EXPECT_TRUE(animator->GetBool("b"));  // the new asset's default
    Step();
    EXPECT_FLOAT_EQ(ArmX(), 7.0f);

    animator->setController(nullptr);
    EXPECT_EQ(animator->currentStateName(), "");
    arm->setLocalPosition(Vector3(42, 0, 0));  // a timeline or a script moves it now
    // With no controller these calls must do nothing, neither fail nor be kept for later: the
    // checks after the first asset returns expect state A and a false flag.
    animator->SetBool("b", true);
    animator->Play("X");
    Steps(10);
    EXPECT_FLOAT_EQ(ArmX(), 42.0f);

    animator->setController(first);
    EXPECT_EQ(animator->currentStateName(), "A");
    // The flag was set to true on this same asset earlier. Its value belongs to the animator, not
    // to the shared controller, so assigning the asset again brings back the default.
    EXPECT_FALSE(animator->GetBool("b"));
    Step();
    EXPECT_FLOAT_EQ(ArmX(), 1.0f);
}

TEST_F(AnimatorTest, ParametersWithLookAlikeNamesStayApart) {
    // Shared first bytes, equal lengths, prefixes of one another, and the empty name.
    const char* names[] = {"isJumpLeft", "isJumpLeFt", "isJumpLeftX", "isJump",    "isJum",
                           "",           "i",          "speedAAA1",   "speedAAA2", "speedAAA"};
    auto c = std::make_shared<AnimatorController>("c");
    for (const char* n : names) c->AddFloat(n);
    c->AddState("Idle", Hold("idle", 0.0f));
    animator->setController(c);
    float v = 1.0f;
    // Every name gets its own value, counted from 1. If two names shared a slot, the later write
    // would show when the earlier one is read back, and 0 is left to mean that a name was not
    // found.
    for (const char* n : names) animator->SetFloat(n, v++);
    v = 1.0f;
    for (const char* n : names) EXPECT_EQ(animator->GetFloat(n), v++) << '"' << n << '"';
    EXPECT_EQ(animator->GetFloat("isJumpLefT"), 0.0f);
    // The view covers only "isJumpLef", but the character after it in memory is the final "t". A
    // lookup that ignored the view's length would find "isJumpLeft" and return 1.
    EXPECT_EQ(animator->GetFloat(std::string_view("isJumpLeft", 9)), 0.0f);
}

TEST_F(AnimatorTest, UnknownNamesAndWrongTypesAreIgnored) {
    animator->SetBool("nothing", true);  // no controller yet
    animator->SetTrigger("nothing");
    EXPECT_FALSE(animator->GetBool("nothing"));
    Step();

    auto c = std::make_shared<AnimatorController>("c");
    c->AddBool("flag");
    c->AddTrigger("tr");
    c->AddState("Idle", Hold("idle", 0.0f));
    animator->setController(c);
    animator->SetBool("missing", true);
    animator->SetTrigger("missing");
    animator->ResetTrigger("missing");
    animator->SetFloat("missing", 1.0f);
    animator->SetInteger("missing", 1);
    animator->SetBool("tr", true);  // a trigger is not a bool
    animator->SetTrigger("flag");   // nor a bool a trigger
    // A value of the wrong type is dropped, not converted; taken as a bool, 3 would have made the
    // flag true.
    animator->SetFloat("flag", 3.0f);
    animator->Play("NoSuchState");
    animator->CrossFade("NoSuchState", 0.2f);
    Step();
    EXPECT_FALSE(animator->GetBool("missing"));
    EXPECT_FALSE(animator->GetTrigger("tr"));
    EXPECT_FALSE(animator->GetBool("flag"));
    EXPECT_EQ(animator->GetInteger("missing"), 0);
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, StandsStillAtTimeScaleZeroUnlessOnRealTime) {
    auto c = std::make_shared<AnimatorController>("c");
    // This clip does not loop, so it stops rising after one second. The steps that count here add
    // up to 0.2 s, which leaves x room to grow in the last check.
    c->AddState("Ramp", Ramp());
    animator->setController(c);
    Steps(6);
    const float x = ArmX();
    EXPECT_GT(x, 0.0f);
    runtime.time.setTimeScale(0.0f);
    // At normal speed these 20 frames would have added about 3.3 to x.
    Steps(20);
    EXPECT_FLOAT_EQ(ArmX(), x);
    animator->unscaledTime = true;
    Steps(6);
    EXPECT_GT(ArmX(), x);
}

TEST_F(AnimatorTest, ReactivationRestartsTheMachine) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddBool("b");
    c->AddState("A", Hold("a", 1.0f));
    c->AddState("B", Hold("b", 2.0f));
    c->AddTransition("A", "B").When("b").Fade(0.0f);
    animator->setController(c);
    animator->SetBool("b", true);
    Step();
    ASSERT_EQ(animator->currentStateName(), "B");
    model->SetActive(false);
    Steps(3);
    model->SetActive(true);
    // The state and the parameters are back at their defaults before the next step, while the
    // controller stays assigned. Code that reactivates a model must set its flags again.
    EXPECT_EQ(animator->currentStateName(), "A");
    EXPECT_FALSE(animator->GetBool("b"));
}

TEST_F(AnimatorTest, DestroyedAnimatorLeavesTheSystemClean) {
    auto c = std::make_shared<AnimatorController>("c");
    c->AddState("Ramp", Ramp(true));
    animator->setController(c);
    Steps(2);
    auto* sys = scene().findSystem<rt::AnimationSystem>();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->animatorCount(), 1u);
    // The arm and the animator go with the model, so the fixture's pointers must not be used from
    // here on. The count is read after a few more steps, which also run the system without its
    // only animator.
    scene().Destroy(*model);
    Steps(3);
    EXPECT_EQ(sys->animatorCount(), 0u);
}

// ---- timelines ----

class TimelineTest : public uitest::SceneTest {
protected:
    TimelineTest() {
        box = &scene().CreateObject("Box");
        flag = &scene().CreateObject("Flag");
        flag->SetActive(false);
        auto asset = std::make_shared<rt::TimelineAsset>();
        asset->name = "intro";
        asset->duration = 1.0f;
        auto clip = std::make_shared<AnimationClip>("move", 1.0f, false);
        // The empty bone name stands for the bound object itself, here "Box". Its x is twice the
        // timeline's time.
        clip->Pos("", 0.0f, Vector3(0)).Pos("", 1.0f, Vector3(2, 0, 0));
        asset->clips.push_back({"Box", clip, 0.0f});
        // "Flag" is to be on from 0.25 s to 0.75 s and off outside that window.
        asset->activations.push_back({"Flag", {{0.25f, 0.75f}}});
        auto& holder = scene().CreateObject("Director");
        player = &holder.AddComponent<rt::TimelinePlayer>();
        // Turned off so that every test starts from Stopped and calls Play itself.
        player->playOnAwake = false;
        player->asset = asset;
    }
    rt::GameObject* box;
    rt::GameObject* flag;
    rt::TimelinePlayer* player;
};

TEST_F(TimelineTest, PlaysAnimatesTogglesAndStopsAtItsEnd) {
    EXPECT_EQ(player->state(), rt::PlayState::Stopped);
    player->Play();
    EXPECT_EQ(player->state(), rt::PlayState::Playing);
    Run(0.5, 1.0 / 32.0);
    EXPECT_NEAR(player->time(), 0.5, 1e-9);
    EXPECT_NEAR(box->localPosition().x, 1.0f, 1e-5f);
    EXPECT_TRUE(flag->activeSelf());  // found while inactive
    // Reaches the duration of 1 s exactly. The last pose has to be written before the player
    // stops, or x would stay just short of 2.
    Run(0.5, 1.0 / 32.0);
    EXPECT_EQ(player->state(), rt::PlayState::Stopped);
    EXPECT_FALSE(player->playing());
    EXPECT_FLOAT_EQ(box->localPosition().x, 2.0f);  // the last pose stays
    EXPECT_FALSE(flag->activeSelf());
}

TEST_F(TimelineTest, PauseFreezesLoopKeepsPlayingAndTimeScaleZeroStandsStill) {
    player->loop = true;
    player->Play();
    Run(0.25, 1.0 / 32.0);
    player->Pause();
    EXPECT_EQ(player->state(), rt::PlayState::Paused);
    Run(0.5, 1.0 / 32.0);
    EXPECT_NEAR(player->time(), 0.25, 1e-9);
    // Play after Pause goes on from 0.25 instead of starting over; the final time below depends on
    // it.
    player->Play();
    runtime.time.setTimeScale(0.0f);
    Run(0.5, 1.0 / 32.0);
    EXPECT_NEAR(player->time(), 0.25, 1e-9);
    runtime.time.setTimeScale(1.0f);
    // 0.25 + 1.25 = 1.5, which wraps round the 1 s duration to 0.5 because loop is on.
    Run(1.25, 1.0 / 32.0);
    EXPECT_EQ(player->state(), rt::PlayState::Playing);
    EXPECT_NEAR(player->time(), 0.5, 1e-6);
    player->Stop();
    EXPECT_EQ(player->state(), rt::PlayState::Stopped);
    EXPECT_EQ(player->time(), 0.0);
}

TEST_F(TimelineTest, PlayOnAwakeStartsWithTheObject) {
    auto& other = scene().CreateObject("Director2");
    // The object is inactive before the player is added, so the player cannot start at once, and
    // its start can be tied to the activation below. Unlike the fixture's player, this one keeps
    // the default of playOnAwake.
    other.SetActive(false);
    auto& p = other.AddComponent<rt::TimelinePlayer>(player->asset);
    EXPECT_EQ(p.state(), rt::PlayState::Stopped);
    other.SetActive(true);
    EXPECT_EQ(p.state(), rt::PlayState::Playing);
    other.SetActive(false);  // an inactive player does not play
    EXPECT_EQ(p.state(), rt::PlayState::Stopped);
}

// The menu's hand-over: the animator gives the bones up while the intro plays.
TEST_F(TimelineTest, AnimatorWithoutAssetLeavesTheBonesToTheTimeline) {
    auto c = std::make_shared<AnimatorController>("c");
    auto hold = std::make_shared<AnimationClip>("hold", 1.0f, true);
    hold->Pos("", 0.0f, Vector3(-5, 0, 0)).Pos("", 1.0f, Vector3(-5, 0, 0));
    c->AddState("Hold", hold);
    auto& anim = box->AddComponent<rt::Animator>(c);
    Step();
    EXPECT_FLOAT_EQ(box->localPosition().x, -5.0f);
    // Keeps the controller so that it can be handed back after the intro.
    ControllerPtr kept = anim.controller();
    anim.setController(nullptr);
    player->Play();
    Run(0.5, 1.0 / 32.0);
    // The timeline's value at half time. An animator still at work would hold x at -5.
    EXPECT_NEAR(box->localPosition().x, 1.0f, 1e-5f);
    Run(0.5, 1.0 / 32.0);
    // The timeline must be done before the animator takes over again, or both would write the same
    // object.
    ASSERT_FALSE(player->playing());
    anim.setController(kept);
    Step();
    EXPECT_FLOAT_EQ(box->localPosition().x, -5.0f);
}

}  // namespace
