// The chefs' clips and state machines (road chef and giant chef).
//
// Axes as for the chicken: +z forward, left at -x. Arms hang down from the shoulders, so a
// negative x turn lifts an arm forward and a roll away from the body lifts it sideways.
#include "procedural/anim_characters.h"
#include "procedural/anim_clips.h"

namespace anim {

using namespace detail;

namespace {

// Turns a raise in degrees into the rig's signs, so clips can say how far an arm goes forward and
// out. ArmL(20, 15) gives (-20, 0, -15); a negative out, as in Win2's ArmL(45, -20), brings the
// arm in toward the body.
Vector3 ArmL(float forward, float out) {
    return Vector3(-forward, 0.0f, -out);
}
// Mirrors ArmL: forward keeps its sign, but out is positive on this side, so equal arguments give
// a symmetric pose.
Vector3 ArmR(float forward, float out) {
    return Vector3(-forward, 0.0f, out);
}

// Waiting by the road, waving a fist.
ClipRef ChefIdle() {
    auto c = NewClip("chef_idle", 1.6f, true);
    // Looping clips here use whole cycle counts, so the motion ends where it began; a fraction
    // would show as a jump at each wrap.
    Swing(*c, "Spine", Vector3(4, 0, 0), Vector3(2, 0, 0), 1.0f);
    // The arm centres, ArmR(150, 10) and ArmL(20, 15), are also the first arm keys of Leap and the
    // three hits. Change them together, or those clips will start from a pose the idle never has.
    Swing(*c, "Arm_R", ArmR(150, 10), Vector3(18, 0, 0), 2.0f);
    Swing(*c, "Arm_L", ArmL(20, 15), Vector3(6, 0, 0), 1.0f);
    Swing(*c, "Head", Vector3(0), Vector3(0, 10, 0), 1.0f, 0.25f);
    Swing(*c, "Hat", Vector3(0), Vector3(0, 0, 5), 2.0f);
    Bob(*c, "Hips", Vector3(0), Vector3(0, 0.015f, 0), 2.0f);
    return c;
}

// A leap across one lane (side -1 left, +1 right) or forward (side 0).
ClipRef Leap(const char* name, float side, float length) {
    auto c = NewClip(name, length, false);
    const float m = length * 0.5f, e = length;
    const float height = side == 0.0f ? 0.8f : 0.6f;
    // Five points of a parabola: at a quarter and three quarters of the time it stands at 0.75 of
    // the peak. For a 0.5 s side leap the heights are 0, 0.45, 0.6, 0.45 and 0 at 0, 0.125, 0.25,
    // 0.375 and 0.5 s. Nothing is keyed sideways or forward, so the clip adds height but no
    // travel.
    c->Pos("Hips", 0.0f, Vector3(0))
        .Pos("Hips", m * 0.5f, Vector3(0, height * 0.75f, 0))
        .Pos("Hips", m, Vector3(0, height, 0))
        .Pos("Hips", m * 1.5f, Vector3(0, height * 0.75f, 0))
        .Pos("Hips", e, Vector3(0));
    // Side -1 gives a roll of +18, which is toward the left; side 0 pitches the spine forward
    // instead.
    const Vector3 lean = side == 0.0f ? Vector3(22, 0, 0) : Vector3(0, 0, -side * 18.0f);
    // The last key is 4 degrees, the centre of the idle's spine swing, so the fade back to Idle
    // has little to correct.
    c->Euler("Spine", 0.0f, Vector3(0)).Euler("Spine", m, lean).Euler("Spine", e, Vector3(4, 0, 0));
    c->Euler("Arm_L", 0.0f, ArmL(20, 15))
        .Euler("Arm_L", m, ArmL(60, 110))
        .Euler("Arm_L", e, ArmL(20, 15));
    c->Euler("Arm_R", 0.0f, ArmR(150, 10))
        .Euler("Arm_R", m, ArmR(60, 110))
        .Euler("Arm_R", e, ArmR(150, 10));
    c->Euler("Leg_L", 0.0f, Vector3(0))
        .Euler("Leg_L", m, Vector3(-40, 0, -10))
        .Euler("Leg_L", e, Vector3(0));
    c->Euler("Leg_R", 0.0f, Vector3(0))
        .Euler("Leg_R", m, Vector3(-25, 0, 10))
        .Euler("Leg_R", e, Vector3(0));
    c->Pos("Hat", 0.0f, Vector3(0)).Pos("Hat", m, Vector3(0, 0.08f, 0)).Pos("Hat", e, Vector3(0));
    return c;
}

// Knocked backwards, the hat pops up.
ClipRef Hit1() {
    auto c = NewClip("chef_hit_1", 0.5f, false);
    // Recoils to -40 and settles at -25, not at rest: the fade into the next state starts from a
    // chef who is still leaning back.
    c->Euler("Spine", 0.0f, Vector3(0))
        .Euler("Spine", 0.12f, Vector3(-40, 0, 0))
        .Euler("Spine", 0.5f, Vector3(-25, 0, 0));
    c->Euler("Head", 0.0f, Vector3(0))
        .Euler("Head", 0.1f, Vector3(-30, 0, 0))
        .Euler("Head", 0.5f, Vector3(-10, 0, 0));
    c->Euler("Arm_L", 0.0f, ArmL(20, 15))
        .Euler("Arm_L", 0.12f, ArmL(120, 60))
        .Euler("Arm_L", 0.5f, ArmL(40, 50));
    c->Euler("Arm_R", 0.0f, ArmR(150, 10))
        .Euler("Arm_R", 0.12f, ArmR(120, 60))
        .Euler("Arm_R", 0.5f, ArmR(40, 50));
    // The hat peaks at 0.2 s, after the body's 0.12 s, so it seems to be left behind by the blow.
    c->Pos("Hat", 0.0f, Vector3(0))
        .Pos("Hat", 0.2f, Vector3(0, 0.35f, -0.1f))
        .Pos("Hat", 0.5f, Vector3(0));
    c->Euler("Hat", 0.0f, Vector3(0))
        .Euler("Hat", 0.2f, Vector3(-30, 0, 20))
        .Euler("Hat", 0.5f, Vector3(0, 0, 8));
    return c;
}

// Spun around and toppling sideways.
ClipRef Hit2() {
    auto c = NewClip("chef_hit_2", 0.5f, false);
    // Quarter turns at 0, 0.1, 0.2, 0.3 and 0.4 s. Keys at 0 and 360 alone would name the same
    // orientation and leave the direction of the spin open.
    for (int i = 0; i <= 4; ++i)
        c->Euler("Hips", 0.1f * static_cast<float>(i),
                 Vector3(0, 90.0f * static_cast<float>(i), 0));
    // The yaw stays at 360 while the topple is added; going back to 0 here could unwind the spin.
    c->Euler("Hips", 0.5f, Vector3(0, 360, 20));
    c->Euler("Arm_L", 0.0f, ArmL(20, 15))
        .Euler("Arm_L", 0.2f, ArmL(0, 100))
        .Euler("Arm_L", 0.5f, ArmL(10, 60));
    c->Euler("Arm_R", 0.0f, ArmR(150, 10))
        .Euler("Arm_R", 0.2f, ArmR(0, 100))
        .Euler("Arm_R", 0.5f, ArmR(10, 60));
    c->Euler("Head", 0.0f, Vector3(0)).Euler("Head", 0.5f, Vector3(0, 0, 25));
    return c;
}

// Squashed flat like a pancake.
ClipRef Hit3() {
    auto c = NewClip("chef_hit_3", 0.5f, false);
    // Width grows as height shrinks, so the body seems to keep its bulk: 1.4 x 0.45 x 1.4 is about
    // 0.88 of the rest volume. The keys below rebound to 0.75 and sink again to 0.6 of the height.
    c->Scale("Hips", 0.0f, Vector3(1)).Scale("Hips", 0.08f, Vector3(1.4f, 0.45f, 1.4f));
    c->Scale("Hips", 0.25f, Vector3(1.15f, 0.75f, 1.15f))
        .Scale("Hips", 0.5f, Vector3(1.25f, 0.6f, 1.25f));
    c->Pos("Hat", 0.0f, Vector3(0))
        .Pos("Hat", 0.25f, Vector3(0, 0.5f, 0))
        .Pos("Hat", 0.5f, Vector3(0, 0.05f, 0));
    c->Euler("Arm_L", 0.0f, ArmL(20, 15)).Euler("Arm_L", 0.1f, ArmL(0, 85));
    c->Euler("Arm_R", 0.0f, ArmR(150, 10)).Euler("Arm_R", 0.1f, ArmR(0, 85));
    return c;
}

// Lying dazed after a hit.
ClipRef Dazed() {
    auto c = NewClip("chef_dazed", 1.2f, true);
    // Tipping the hips by -80 lays the whole body on its back, and the lowered position below
    // brings it down to the ground.
    Hold(*c, "Hips", Vector3(-80, 0, 0));
    HoldPos(*c, "Hips", Vector3(0, -0.55f, -0.3f));
    Swing(*c, "Head", Vector3(-10, 0, 0), Vector3(0, 18, 10), 1.0f);
    Swing(*c, "Arm_L", ArmL(10, 70), Vector3(0, 0, 8), 1.0f);
    Swing(*c, "Arm_R", ArmR(10, 70), Vector3(0, 0, 8), 1.0f, 0.5f);
    Hold(*c, "Leg_L", Vector3(-20, 0, -12));
    Hold(*c, "Leg_R", Vector3(-10, 0, 12));
    Swing(*c, "Hat", Vector3(0, 0, 40), Vector3(0, 0, 6), 1.0f);
    return c;
}

// Hopping with both arms up.
ClipRef Win1() {
    auto c = NewClip("chef_win_1", 0.6f, true);
    // The offset equals the swing, so the hips move between 0 and 0.24 and never dip below their
    // rest height.
    Bob(*c, "Hips", Vector3(0, 0.12f, 0), Vector3(0, 0.12f, 0), 1.0f, 0.75f);
    Swing(*c, "Arm_L", ArmL(10, 160), Vector3(0, 0, 15), 1.0f);
    Swing(*c, "Arm_R", ArmR(10, 160), Vector3(0, 0, 15), 1.0f);
    Swing(*c, "Head", Vector3(-15, 0, 0), Vector3(5, 0, 0), 1.0f);
    Swing(*c, "Leg_L", Vector3(0), Vector3(-15, 0, 0), 1.0f);
    Swing(*c, "Leg_R", Vector3(0), Vector3(-15, 0, 0), 1.0f);
    return c;
}

// Laughing, pointing, holding the belly.
ClipRef Win2() {
    auto c = NewClip("chef_win_2", 1.0f, true);
    // Five shakes in 1.0 s; the giant's laugh in WalkLaugh keeps the same pace with six in 1.2 s.
    Swing(*c, "Spine", Vector3(-8, 0, 0), Vector3(6, 0, 0), 5.0f);
    Swing(*c, "Head", Vector3(-22, 0, 0), Vector3(6, 0, 0), 5.0f, 0.2f);
    Swing(*c, "Arm_R", ArmR(90, 10), Vector3(8, 0, 0), 5.0f);
    Hold(*c, "Arm_L", ArmL(45, -20));
    Bob(*c, "Hips", Vector3(0), Vector3(0, 0.02f, 0), 5.0f);
    Swing(*c, "Hat", Vector3(0), Vector3(0, 0, 6), 5.0f);
    return c;
}

// The giant chef stomping after the runner and laughing.
ClipRef WalkLaugh() {
    auto c = NewClip("giant_walk_laugh", 1.2f, true);
    Swing(*c, "Leg_L", Vector3(0), Vector3(30, 0, 0), 1.0f);
    // Half a cycle behind the left leg. Each arm shares the timing of the opposite leg, as in a
    // natural walk.
    Swing(*c, "Leg_R", Vector3(0), Vector3(30, 0, 0), 1.0f, 0.5f);
    Swing(*c, "Arm_L", ArmL(10, 12), Vector3(25, 0, 0), 1.0f, 0.5f);
    Swing(*c, "Arm_R", ArmR(10, 12), Vector3(25, 0, 0), 1.0f);
    Bob(*c, "Hips", Vector3(0, 0.03f, 0), Vector3(0, 0.03f, 0), 2.0f, 0.25f);
    Swing(*c, "Spine", Vector3(-6, 0, 0), Vector3(4, 0, 2), 6.0f);
    Swing(*c, "Head", Vector3(-14, 0, 0), Vector3(5, 0, 0), 6.0f, 0.3f);
    Swing(*c, "Hat", Vector3(0), Vector3(0, 0, 6), 2.0f);
    return c;
}

rt::ControllerPtr BuildRoadChef() {
    auto c = std::make_shared<rt::AnimatorController>("RoadChef");
    for (const char* t :
         {"jumpLeft", "jumpRight", "jumpUp", "hit_1", "hit_2", "hit_3", "win_1", "win_2"})
        c->AddTrigger(t);
    c->AddBool("isHit");
    c->AddState("Idle", ChefIdle());
    c->AddState("LeapLeft", Leap("chef_leap_left", -1.0f, 0.5f));
    c->AddState("LeapRight", Leap("chef_leap_right", 1.0f, 0.5f));
    c->AddState("LeapUp", Leap("chef_leap_up", 0.0f, 0.7f));
    c->AddState("Hit1", Hit1());
    c->AddState("Hit2", Hit2());
    c->AddState("Hit3", Hit3());
    c->AddState("isHit", Dazed());
    c->AddState("Win1", Win1());
    c->AddState("Win2", Win2());

    // ToSelf lets a second hit of the same kind restart its reaction while the first is still
    // playing.
    c->AddAnyTransition("Hit1").When("hit_1").ToSelf().Fade(0.05f);
    c->AddAnyTransition("Hit2").When("hit_2").ToSelf().Fade(0.05f);
    c->AddAnyTransition("Hit3").When("hit_3").ToSelf().Fade(0.05f);
    c->AddAnyTransition("Win1").When("win_1").Fade(0.2f);
    c->AddAnyTransition("Win2").When("win_2").Fade(0.2f);
    // Leaps are refused while isHit is set, so a dazed chef does not jump up.
    c->AddAnyTransition("LeapLeft").When("jumpLeft").WhenNot("isHit").Fade(0.05f);
    c->AddAnyTransition("LeapRight").When("jumpRight").WhenNot("isHit").Fade(0.05f);
    c->AddAnyTransition("LeapUp").When("jumpUp").WhenNot("isHit").Fade(0.05f);
    for (const char* leap : {"LeapLeft", "LeapRight", "LeapUp"})
        c->AddTransition(leap, "Idle").ExitTime(1.0f).Fade(0.1f);
    for (const char* hit : {"Hit1", "Hit2", "Hit3"}) {
        // Both ways out wait for the reaction to finish. The conditional one is listed first
        // because the one to Idle has no condition and would otherwise compete with it.
        c->AddTransition(hit, "isHit").When("isHit").ExitTime(1.0f).Fade(0.25f);
        c->AddTransition(hit, "Idle").ExitTime(1.0f).Fade(0.2f);
    }
    return c;
}

rt::ControllerPtr BuildGiantChef() {
    auto c = std::make_shared<rt::AnimatorController>("GiantChef");
    c->AddState("WalkLaugh", WalkLaugh());
    return c;
}

}  // namespace

// The local static is built on the first call, which C++ makes thread-safe; later calls share the
// same controller.
rt::ControllerPtr RoadChefController() {
    static const rt::ControllerPtr c = BuildRoadChef();
    return c;
}

rt::ControllerPtr GiantChefController() {
    static const rt::ControllerPtr c = BuildGiantChef();
    return c;
}

// These names must match the strings in the clips above exactly. The list is static, so the
// returned reference stays valid.
const std::vector<std::string>& ChefBones() {
    static const std::vector<std::string> bones = {"Hips",  "Spine", "Head",  "Hat",
                                                   "Arm_L", "Arm_R", "Leg_L", "Leg_R"};
    return bones;
}

}  // namespace anim
