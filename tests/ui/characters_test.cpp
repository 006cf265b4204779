// The characters' state machines: names the game logic uses, and the states they lead to.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "procedural/anim_characters.h"
#include "ui_fixture.h"

namespace {

using rt::AnimParamType;

// One row of the table below. It holds functions instead of finished objects, so the test can ask
// for the same controller twice and compare the answers.
struct Rig {
    const char* name;
    rt::ControllerPtr (*controller)();
    const std::vector<std::string>& (*bones)();
    std::vector<std::pair<const char*, AnimParamType>> params;
};

// The table needs a function that returns a reference, so the list is a static that outlives the
// call.
const std::vector<std::string>& CameraBones() {
    static const std::vector<std::string> b = {"CameraShake"};
    return b;
}

// The runner chicken's rig and the crash stars the scene hangs under it.
const std::vector<std::string>& RunnerChickenBones() {
    // Works on a copy, since ChickenBones() is also the list for the menu chicken. A menu clip
    // that moved the crash stars is therefore still reported as using an unknown bone.
    static const std::vector<std::string> b = [] {
        std::vector<std::string> v = anim::ChickenBones();
        v.push_back(anim::kCrashStars);
        return v;
    }();
    return b;
}

// The names and types here must match what the game logic sets. A wrong name or type is ignored by
// the animator without an error, so this table is what brings a mismatch to light. The giant chef
// has no parameters to check.
std::vector<Rig> Rigs() {
    using T = AnimParamType;
    return {
        {"chicken",
         anim::ChickenController,
         RunnerChickenBones,
         {{"isGrounded", T::Bool},
          {"isSliding", T::Bool},
          {"isJumpLeft", T::Bool},
          {"isJumpRight", T::Bool},
          {"isFlight", T::Bool},
          {"isSurprise", T::Bool},
          {"isLanding", T::Bool},
          {"isFlyLeft", T::Bool},
          {"isFlyRight", T::Bool},
          {"isHit", T::Bool},
          {"isSmash", T::Bool},
          {"isTjumpLeft", T::Trigger},
          {"isTjumpRight", T::Trigger},
          {"TrSliding", T::Trigger}}},
        {"menu chicken",
         anim::MenuChickenController,
         anim::ChickenBones,
         {{"Dance_2", T::Bool}, {"Dance_3", T::Bool}, {"Dance_4", T::Bool}}},
        {"rocket pack",
         anim::RocketPackController,
         anim::RocketPackBones,
         {{"isRocketLeft", T::Bool}, {"isRocketRight", T::Bool}, {"isRocketFall", T::Bool}}},
        {"road chef",
         anim::RoadChefController,
         anim::ChefBones,
         {{"jumpLeft", T::Trigger},
          {"jumpRight", T::Trigger},
          {"jumpUp", T::Trigger},
          {"hit_1", T::Trigger},
          {"hit_2", T::Trigger},
          {"hit_3", T::Trigger},
          {"win_1", T::Trigger},
          {"win_2", T::Trigger},
          {"isHit", T::Bool}}},
        {"giant chef", anim::GiantChefController, anim::ChefBones, {}},
        {"camera", anim::CameraController, CameraBones, {{"isShake", T::Trigger}}},
    };
}

TEST(CharacterAssetsTest, NamesMatchTheRigsAndTheGameLogic) {
    for (const Rig& rig : Rigs()) {
        rt::ControllerPtr c = rig.controller();
        ASSERT_NE(c, nullptr) << rig.name;
        // A second call must return the same object, which all users of that character then share.
        EXPECT_EQ(c, rig.controller()) << rig.name << ": made once";
        for (auto& [name, type] : rig.params) {
            const int i = c->FindParam(name);
            // FindParam gives a negative index for an unknown name, so this has to stop the test
            // before the index is used on params().
            ASSERT_GE(i, 0) << rig.name << " lacks " << name;
            EXPECT_EQ(c->params()[size_t(i)].type, type) << rig.name << " " << name;
        }
        const auto& bones = rig.bones();
        for (const rt::AnimState& s : c->states()) {
            // A state may have no clip; there is nothing to check in it then.
            if (!s.clip) continue;
            // Relative clips work on top of each rig's rest pose, so the same clip suits models
            // whose bones are placed differently.
            EXPECT_TRUE(s.clip->relative) << s.clip->name;
            EXPECT_GT(s.clip->length, 0.0f) << s.clip->name;
            for (const rt::BoneTrack& t : s.clip->tracks)
                EXPECT_NE(std::find(bones.begin(), bones.end(), t.bone), bones.end())
                    << rig.name << " clip " << s.clip->name << " animates unknown bone " << t.bone;
        }
        // A condition refers to its parameter by index, and a negative index means that there is
        // no such parameter.
        for (const rt::AnimTransition& t : c->transitions())
            for (const rt::AnimCondition& k : t.conditions)
                EXPECT_GE(k.param, 0) << rig.name << ": a condition on a missing parameter";
    }
}

TEST(CharacterAssetsTest, ControllersAreMadeOnceAcrossThreads) {
    // Sized before the threads start, so the vector does not move and each thread writes only its
    // own slot. No lock is needed for the results.
    std::vector<rt::ControllerPtr> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = anim::RoadChefController(); });
    // All threads must have ended before the slots are read, and before the vector they refer to
    // goes out of scope.
    for (auto& t : threads) t.join();
    for (auto& g : got) EXPECT_EQ(g, got[0]);
}

class CharacterTest : public uitest::SceneTest {
protected:
    // A model whose bones hang under the animator's object (some a level deeper).
    rt::Animator& Make(rt::ControllerPtr c, const std::vector<std::string>& bones) {
        // The bones all hang side by side under "Mesh", which is enough because they are found by
        // name. Each is lifted by 0.5 so that the rest pose is not zero. The step at the end puts
        // the machine into its entry state before the caller looks at it.
        auto& root = scene().CreateObject("Model");
        auto& mesh = root.CreateChild("Mesh");
        for (const std::string& b : bones)
            mesh.CreateChild(b).setLocalPosition(Vector3(0, 0.5f, 0));
        auto& a = root.AddComponent<rt::Animator>(c);
        Step();
        return a;
    }
    // Sets the parameters, steps a little and returns the state reached.
    std::string After(rt::Animator& a, double seconds) {
        Run(seconds);
        return a.currentStateName();
    }
};

TEST_F(CharacterTest, ChickenFollowsTheRunnersFlags) {
    rt::Animator& a = Make(anim::ChickenController(), anim::ChickenBones());
    EXPECT_EQ(a.currentStateName(), "Run");

    // One animator goes through the whole run, and each check starts where the last one ended, so
    // the order of the blocks matters.
    a.SetBool("isGrounded", false);
    EXPECT_EQ(After(a, 0.1), "Jump");
    a.SetBool("isGrounded", true);
    EXPECT_EQ(After(a, 0.2), "Run");

    // The trigger starts the slide and the flag keeps it going: the flag is raised only after
    // Slide has been reached, and clearing it ends the slide.
    a.SetTrigger("TrSliding");
    EXPECT_EQ(After(a, 0.05), "Slide");
    a.SetBool("isSliding", true);
    EXPECT_EQ(After(a, 0.8), "Slide");
    a.SetBool("isSliding", false);
    EXPECT_EQ(After(a, 0.2), "Run");

    a.SetTrigger("isTjumpLeft");
    a.SetBool("isJumpLeft", true);
    EXPECT_EQ(After(a, 0.05), "JumpLeft");
    // "isJumpLeft" is still true here, so the flag by itself neither holds the side jump nor
    // starts it again. The trigger does the starting, as the jump to the right shows without any
    // flag.
    EXPECT_EQ(After(a, 0.4), "Run");
    a.SetTrigger("isTjumpRight");
    EXPECT_EQ(After(a, 0.05), "JumpRight");

    // Flight, banking, the surprise, the landing.
    a.SetBool("isFlight", true);
    EXPECT_EQ(After(a, 0.3), "Flight");
    a.SetBool("isFlyLeft", true);
    EXPECT_EQ(After(a, 0.1), "FlightLeft");
    a.SetBool("isFlyLeft", false);
    // One bank is cleared and the other set before the next step, so the machine has to get from
    // left to right within 0.1 s.
    a.SetBool("isFlyRight", true);
    EXPECT_EQ(After(a, 0.1), "FlightRight");
    a.SetBool("isFlyRight", false);
    EXPECT_EQ(After(a, 0.3), "Flight");
    a.SetBool("isFlight", false);
    a.SetBool("isSurprise", true);
    // Further up, a false "isGrounded" alone led from Run to Jump. Here, coming from Flight with
    // "isSurprise" set, it must lead to Surprise.
    a.SetBool("isGrounded", false);
    EXPECT_EQ(After(a, 0.3), "Surprise");
    a.SetBool("isSurprise", false);
    a.SetBool("isLanding", true);
    EXPECT_EQ(After(a, 0.3), "Landing");
    a.SetBool("isGrounded", true);
    a.SetBool("isLanding", false);
    EXPECT_EQ(After(a, 0.3), "Run");

    a.SetBool("isHit", true);
    EXPECT_EQ(After(a, 0.1), "Hit");
    a.SetBool("isHit", false);
    EXPECT_EQ(After(a, 0.2), "Run");

    // Losing wins over everything, even in flight.
    a.SetBool("isFlight", true);
    EXPECT_EQ(After(a, 0.3), "Flight");
    a.SetBool("isSmash", true);
    // Both flags are set at once while flying, and Smash must win over Hit and Flight alike.
    a.SetBool("isHit", true);
    EXPECT_EQ(After(a, 0.1), "Smash");
    // A side jump asked for after the crash must not bring the chicken back to life.
    a.SetTrigger("isTjumpLeft");
    EXPECT_EQ(After(a, 1.0), "Smash");
}

// The crash pose clears the obstacle's face and shows the stars, which stay too small to
// see in every other state.
TEST_F(CharacterTest, CrashedChickenBouncesBackUnderItsStars) {
    // Built by hand instead of with Make, because the stars hang directly under the root and not
    // among the bones under "Mesh".
    auto& root = scene().CreateObject("Model");
    auto& mesh = root.CreateChild("Mesh");
    for (const std::string& b : anim::ChickenBones()) mesh.CreateChild(b);
    rt::GameObject* hips = scene().Find("Hips");
    rt::GameObject* stars = &root.CreateChild(anim::kCrashStars);  // as the game scene has it
    ASSERT_NE(hips, nullptr);
    // The clips multiply the rest scale, so a growth of kCrashStarsGrowth brings this start value
    // back to exactly 1 in the crash pose.
    stars->setLocalScale(Vector3(1.0f / anim::kCrashStarsGrowth));
    auto& a = root.AddComponent<rt::Animator>(anim::ChickenController());
    Step();
    // Each flag is raised alone and cleared before the next, so a failure names the state that
    // shows the stars too early.
    for (const char* flag : {"isHit", "isFlight", "isSliding"}) {
        a.SetBool(flag, true);
        Run(0.5);
        EXPECT_LT(stars->localScale().x, 0.01f) << flag;
        a.SetBool(flag, false);
    }
    // Gives the last flag's state time to fade out, so that the resting z is not read in the
    // middle of a blend.
    Run(0.5);
    const float restZ = hips->localPosition().z;
    a.SetBool("isSmash", true);
    Run(1.0);
    EXPECT_EQ(a.currentStateName(), "Smash");
    EXPECT_LE(hips->localPosition().z, restZ - 0.4f);
    EXPECT_NEAR(stars->localScale().x, 1.0f, 1e-3f);
}

TEST_F(CharacterTest, MenuChickenDancesWhileTheFlagIsSet) {
    rt::Animator& a = Make(anim::MenuChickenController(), anim::ChickenBones());
    EXPECT_EQ(a.currentStateName(), "Idle");
    for (int d = 2; d <= 4; ++d) {
        // The parameter has an underscore and the state has none: "Dance_2" leads to "Dance2".
        const std::string p = "Dance_" + std::to_string(d);
        a.SetBool(p, true);
        EXPECT_EQ(After(a, 2.0), "Dance" + std::to_string(d));
        a.SetBool(p, false);
        EXPECT_EQ(After(a, 0.5), "Idle");
    }
}

TEST_F(CharacterTest, RocketPackBanksAndSputters) {
    rt::Animator& a = Make(anim::RocketPackController(), anim::RocketPackBones());
    EXPECT_EQ(a.currentStateName(), "Idle");
    a.SetBool("isRocketLeft", true);
    EXPECT_EQ(After(a, 0.1), "Left");
    // "isRocketLeft" is still set, so this shows that falling takes precedence over banking.
    a.SetBool("isRocketFall", true);
    EXPECT_EQ(After(a, 0.1), "Fall");
    a.SetBool("isRocketLeft", false);
    a.SetBool("isRocketFall", false);
    EXPECT_EQ(After(a, 0.3), "Idle");
    a.SetBool("isRocketRight", true);
    EXPECT_EQ(After(a, 0.1), "Right");
}

TEST_F(CharacterTest, RoadChefLeapsGetsHitAndCelebrates) {
    rt::Animator& a = Make(anim::RoadChefController(), anim::ChefBones());
    EXPECT_EQ(a.currentStateName(), "Idle");
    const std::pair<const char*, const char*> leaps[] = {
        {"jumpLeft", "LeapLeft"}, {"jumpRight", "LeapRight"}, {"jumpUp", "LeapUp"}};
    for (auto& [trigger, state] : leaps) {
        a.SetTrigger(trigger);
        EXPECT_EQ(After(a, 0.05), state);
        // A leap ends by itself and returns to Idle, which lets the next trigger start from the
        // same state.
        EXPECT_EQ(After(a, 0.9), "Idle");
    }
    for (int h = 1; h <= 3; ++h) {
        // The flag is not cleared between rounds, so the second and third hits start from the
        // knocked-down state and not from Idle. The trigger picks the fall; "isHit" is also the
        // name of the state that follows it.
        a.SetBool("isHit", true);
        a.SetTrigger("hit_" + std::to_string(h));
        EXPECT_EQ(After(a, 0.1), "Hit" + std::to_string(h));
        EXPECT_EQ(After(a, 0.8), "isHit");
    }
    a.SetTrigger("jumpLeft");  // knocked down: no more leaps
    EXPECT_EQ(After(a, 0.3), "isHit");
    // Winning must still be possible from the ground, and the celebration lasts: it is still on
    // three seconds later.
    a.SetTrigger("win_2");
    EXPECT_EQ(After(a, 0.3), "Win2");
    EXPECT_EQ(After(a, 3.0), "Win2");
}

TEST_F(CharacterTest, CameraShakesAndComesBackToRest) {
    auto& rig = scene().CreateObject("GameManager");
    auto& shake = rig.CreateChild("CameraShake");
    // An offset other than zero shows that the shake is added to the camera's own place instead of
    // replacing it.
    shake.setLocalPosition(Vector3(0, 0.25f, 0));
    auto& a = rig.AddComponent<rt::Animator>(anim::CameraController());
    Steps(3);
    EXPECT_EQ(a.currentStateName(), "Rest");
    EXPECT_EQ(shake.localPosition(), Vector3(0, 0.25f, 0));
    a.SetTrigger("isShake");
    float moved = 0.0f;
    // Follows the largest distance over a third of a second, since a single frame could catch the
    // camera as it passes through the middle.
    for (int i = 0; i < 20; ++i) {
        Step();
        moved = std::max(moved, glm::distance(shake.localPosition(), Vector3(0, 0.25f, 0)));
    }
    EXPECT_GT(moved, 0.1f);
    Run(0.3);
    EXPECT_EQ(a.currentStateName(), "Rest");
    // Exact equality: the shake must leave no drift behind, or repeated shakes would slowly move
    // the camera.
    EXPECT_EQ(shake.localPosition(), Vector3(0, 0.25f, 0));
}

TEST_F(CharacterTest, GiantChefLoopsItsWalk) {
    rt::Animator& a = Make(anim::GiantChefController(), anim::ChefBones());
    rt::GameObject* leg = scene().Find("Leg_L");
    ASSERT_NE(leg, nullptr);
    const Quaternion start = leg->localRotation();
    Run(0.3);
    // Multiplying by the inverse of the first rotation leaves just the turn since then. It must be
    // over 0.2 radians, about 11 degrees.
    EXPECT_GT(glm::angle(leg->localRotation() * glm::inverse(start)), 0.2f);
    // Long after the start the walk is still the current state; no transition leads out of it by
    // itself.
    Run(5.0);
    EXPECT_EQ(a.currentStateName(), "WalkLaugh");
}

}  // namespace
