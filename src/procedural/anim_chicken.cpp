// The chicken's clips and its two state machines (runner and menu).
//
// Axes of the rig: +z forward, y up, the chicken's left at -x. A positive x turn pitches a
// bone forward (legs: backward), z rolls it toward the left side.
#include "procedural/anim_characters.h"
#include "procedural/anim_clips.h"

namespace anim {

using namespace detail;

namespace {

// ---- runner clips ----

ClipRef Run() {
    auto c = NewClip("run", 0.36f, true);
    // Each leg swings once per loop while the body parts below mostly move twice, once for each
    // step. The right leg runs half a cycle behind the left, and each foot trails its own leg by
    // 0.15 of a cycle.
    Swing(*c, "Leg_L", Vector3(0), Vector3(38, 0, 0), 1.0f, 0.0f);
    Swing(*c, "Leg_R", Vector3(0), Vector3(38, 0, 0), 1.0f, 0.5f);
    Swing(*c, "Foot_L", Vector3(10, 0, 0), Vector3(22, 0, 0), 1.0f, 0.15f);
    Swing(*c, "Foot_R", Vector3(10, 0, 0), Vector3(22, 0, 0), 1.0f, 0.65f);
    // Offset and swing are equal, so the hips rise from 0 to 0.06 and never sink below rest, which
    // would push the feet into the ground.
    Bob(*c, "Hips", Vector3(0, 0.03f, 0), Vector3(0, 0.03f, 0), 2.0f, 0.25f);
    Swing(*c, "Spine", Vector3(14, 0, 0), Vector3(3, 0, 0), 2.0f);
    // Neck and head lean back against the spine: 14 - 8 - 4 leaves about 2 degrees, so the chicken
    // looks ahead while its body leans into the run.
    Swing(*c, "Neck", Vector3(-8, 0, 0), Vector3(4, 0, 0), 2.0f, 0.5f);
    Swing(*c, "Head", Vector3(-4, 0, 0), Vector3(3, 0, 0), 2.0f, 0.6f);
    Swing(*c, "Wing_L", WingL(18), WingL(12), 2.0f);
    Swing(*c, "Wing_R", WingR(18), WingR(12), 2.0f);
    Swing(*c, "Tail", Vector3(-10, 0, 0), Vector3(0, 10, 0), 1.0f);
    Swing(*c, "Comb", Vector3(0), Vector3(6, 0, 0), 2.0f, 0.7f);
    return c;
}

// Legs tuck and the tail drops within 0.2 s, and no later key undoes it, because the Jump state
// lasts until the chicken is grounded, however long that takes. The hips are not keyed, so the
// clip adds no height of its own.
ClipRef Jump() {
    auto c = NewClip("jump", 0.5f, false);
    c->Euler("Leg_L", 0.0f, Vector3(0)).Euler("Leg_L", 0.15f, Vector3(-45, 0, 0));
    c->Euler("Leg_R", 0.0f, Vector3(0)).Euler("Leg_R", 0.15f, Vector3(-40, 0, 0));
    c->Euler("Foot_L", 0.0f, Vector3(0)).Euler("Foot_L", 0.15f, Vector3(50, 0, 0));
    c->Euler("Foot_R", 0.0f, Vector3(0)).Euler("Foot_R", 0.15f, Vector3(50, 0, 0));
    c->Euler("Spine", 0.0f, Vector3(10, 0, 0)).Euler("Spine", 0.2f, Vector3(-6, 0, 0));
    c->Euler("Neck", 0.0f, Vector3(0)).Euler("Neck", 0.2f, Vector3(8, 0, 0));
    // Wing keys every 0.125 s alternate between 75 and 30 degrees: 75, 30, 75, 30, 75. That makes
    // two flaps and ends with the wings raised.
    for (int i = 0; i <= 4; ++i) {
        const float t = 0.125f * static_cast<float>(i);
        const float raise = (i % 2 == 0) ? 75.0f : 30.0f;
        c->Euler("Wing_L", t, WingL(raise)).Euler("Wing_R", t, WingR(raise));
    }
    c->Euler("Tail", 0.0f, Vector3(0)).Euler("Tail", 0.2f, Vector3(-25, 0, 0));
    return c;
}

// Goes from upright to a low crouch and has no keys for getting up again. The state machine keeps
// the Slide state while isSliding is set, and the fade to the next state does the rising.
ClipRef Slide() {
    auto c = NewClip("slide", 0.18f, false);
    const float e = c->length;
    c->Pos("Hips", 0.0f, Vector3(0)).Pos("Hips", e, Vector3(0, -0.25f, 0.05f));
    c->Scale("Hips", 0.0f, Vector3(1)).Scale("Hips", e, Vector3(1.12f, 0.8f, 1.1f));
    c->Euler("Spine", 0.0f, Vector3(10, 0, 0)).Euler("Spine", e, Vector3(62, 0, 0));
    // Neck and head undo most of the spine's pitch, 62 - 38 - 18 = 6 degrees, so the face still
    // points forward during the slide.
    c->Euler("Neck", 0.0f, Vector3(0)).Euler("Neck", e, Vector3(-38, 0, 0));
    c->Euler("Head", 0.0f, Vector3(0)).Euler("Head", e, Vector3(-18, 0, 0));
    c->Euler("Leg_L", 0.0f, Vector3(0)).Euler("Leg_L", e, Vector3(72, 0, 8));
    c->Euler("Leg_R", 0.0f, Vector3(0)).Euler("Leg_R", e, Vector3(72, 0, -8));
    c->Euler("Foot_L", 0.0f, Vector3(0)).Euler("Foot_L", e, Vector3(-30, 0, 0));
    c->Euler("Foot_R", 0.0f, Vector3(0)).Euler("Foot_R", e, Vector3(-30, 0, 0));
    c->Euler("Wing_L", 0.0f, WingL(10)).Euler("Wing_L", e, WingL(-8, -35));
    c->Euler("Wing_R", 0.0f, WingR(10)).Euler("Wing_R", e, WingR(-8, -35));
    c->Euler("Tail", 0.0f, Vector3(0)).Euler("Tail", e, Vector3(25, 0, 0));
    return c;
}

// A quick sideways hop that rolls toward the side (dir -1 left, +1 right).
ClipRef SideJump(const char* name, float dir) {
    auto c = NewClip(name, 0.26f, false);
    // The middle key is a fixed time, half of the 0.26 s length; if the length changes, this must
    // change with it.
    const float m = 0.13f, e = c->length;
    c->Pos("Hips", 0.0f, Vector3(0))
        .Pos("Hips", m, Vector3(0, 0.22f, 0))
        .Pos("Hips", e, Vector3(0));
    // For dir -1 the peak is a yaw of -12 and a roll of +24, which is to the left. The head below
    // rolls the other way, by -10, and so stays more level than the body.
    c->Euler("Hips", 0.0f, Vector3(0))
        .Euler("Hips", m, Vector3(0, dir * 12.0f, -dir * 24.0f))
        .Euler("Hips", e, Vector3(0));
    for (const char* leg : {"Leg_L", "Leg_R"})
        c->Euler(leg, 0.0f, Vector3(0)).Euler(leg, m, Vector3(-35, 0, 0)).Euler(leg, e, Vector3(0));
    c->Euler("Wing_L", 0.0f, WingL(15)).Euler("Wing_L", m, WingL(70)).Euler("Wing_L", e, WingL(15));
    c->Euler("Wing_R", 0.0f, WingR(15)).Euler("Wing_R", m, WingR(70)).Euler("Wing_R", e, WingR(15));
    c->Euler("Head", 0.0f, Vector3(0))
        .Euler("Head", m, Vector3(0, dir * 15.0f, dir * 10.0f))
        .Euler("Head", e, Vector3(0));
    return c;
}

// Flying on the pack: stretched forward, wings out; bank -1 left, +1 right, 0 straight.
ClipRef Flight(const char* name, float bank) {
    auto c = NewClip(name, 0.6f, true);
    // The hips add 22 degrees of pitch to these 24, and the neck and head take back 38 and 10, so
    // the head ends up about level although the body is stretched out.
    Hold(*c, "Spine", Vector3(24, 0, 0));
    Hold(*c, "Neck", Vector3(-38, 0, 0));
    Swing(*c, "Head", Vector3(-10, bank * 10.0f, 0), Vector3(3, 0, 0), 1.0f);
    Swing(*c, "Leg_L", Vector3(42, 0, 6), Vector3(6, 0, 0), 1.0f);
    Swing(*c, "Leg_R", Vector3(42, 0, -6), Vector3(6, 0, 0), 1.0f, 0.3f);
    Hold(*c, "Foot_L", Vector3(-25, 0, 0));
    Hold(*c, "Foot_R", Vector3(-25, 0, 0));
    // With bank -1 the lean is -28: the hips roll +28 to the left, the left wing centres on 94
    // degrees and the right on 66. Bank +1 mirrors this, and 0 gives both wings 80.
    const float lean = bank * 28.0f;
    Swing(*c, "Wing_L", WingL(80 - lean * 0.5f, -10), WingL(14), 1.0f);
    Swing(*c, "Wing_R", WingR(80 + lean * 0.5f, -10), WingR(14), 1.0f);
    Swing(*c, "Tail", Vector3(-30, 0, 0), Vector3(0, 8, 0), 2.0f);
    Swing(*c, "Hips", Vector3(22, bank * 8.0f, -lean), Vector3(0, 0, 3), 1.0f);
    Bob(*c, "Hips", Vector3(0), Vector3(0, 0.04f, 0), 1.0f);
    return c;
}

ClipRef Surprise() {
    auto c = NewClip("surprise", 0.3f, true);
    Hold(*c, "Spine", Vector3(-10, 0, 0));
    Swing(*c, "Head", Vector3(-22, 0, 0), Vector3(0, 12, 0), 2.0f);
    Hold(*c, "Beak", Vector3(0));
    // Equal keys at both ends hold a constant scale through the loop; a single pose, not a motion,
    // opens the beak and, below, enlarges the comb.
    c->Scale("Beak", 0.0f, Vector3(1, 1.35f, 1)).Scale("Beak", c->length, Vector3(1, 1.35f, 1));
    c->Scale("Comb", 0.0f, Vector3(1.2f)).Scale("Comb", c->length, Vector3(1.2f));
    Swing(*c, "Wing_L", WingL(60), WingL(45), 2.0f);
    Swing(*c, "Wing_R", WingR(60), WingR(45), 2.0f);
    Swing(*c, "Leg_L", Vector3(-10, 0, 10), Vector3(30, 0, 0), 2.0f);
    Swing(*c, "Leg_R", Vector3(-10, 0, -10), Vector3(30, 0, 0), 2.0f, 0.5f);
    Swing(*c, "Tail", Vector3(-20, 0, 0), Vector3(0, 20, 0), 2.0f);
    return c;
}

// Loops because the descent has no fixed length; the state ends when isGrounded is set. The wings
// beat between 10 and 80 degrees as if braking.
ClipRef Landing() {
    auto c = NewClip("landing", 0.4f, true);
    Hold(*c, "Spine", Vector3(-4, 0, 0));
    Swing(*c, "Wing_L", WingL(45), WingL(35), 1.0f);
    Swing(*c, "Wing_R", WingR(45), WingR(35), 1.0f);
    Hold(*c, "Leg_L", Vector3(-22, 0, 8));
    Hold(*c, "Leg_R", Vector3(-22, 0, -8));
    Hold(*c, "Foot_L", Vector3(-15, 0, 0));
    Hold(*c, "Foot_R", Vector3(-15, 0, 0));
    Swing(*c, "Head", Vector3(8, 0, 0), Vector3(4, 0, 0), 1.0f);
    Bob(*c, "Hips", Vector3(0), Vector3(0, 0.03f, 0), 1.0f);
    return c;
}

// Bumped into a wall: a recoil and a dizzy head shake.
ClipRef Hit() {
    auto c = NewClip("hit", 0.333f, false);
    const float e = c->length;
    c->Euler("Spine", 0.0f, Vector3(0))
        .Euler("Spine", 0.08f, Vector3(-18, 0, 0))
        .Euler("Spine", e, Vector3(4, 0, 0));
    // Seven keys spread evenly over the clip, with yaws 0, 25, -25, 25, -25, 25 and 0. The head
    // therefore starts and ends facing forward, and each shake also rolls it by 10 degrees the
    // same way.
    for (int i = 0; i <= 6; ++i) {
        const float t = e * static_cast<float>(i) / 6.0f;
        const float yaw = (i == 0 || i == 6) ? 0.0f : (i % 2 ? 25.0f : -25.0f);
        c->Euler("Head", t, Vector3(-10, yaw, yaw * 0.4f));
    }
    c->Euler("Wing_L", 0.0f, WingL(10))
        .Euler("Wing_L", 0.08f, WingL(65))
        .Euler("Wing_L", e, WingL(15));
    c->Euler("Wing_R", 0.0f, WingR(10))
        .Euler("Wing_R", 0.08f, WingR(65))
        .Euler("Wing_R", e, WingR(15));
    c->Pos("Hips", 0.0f, Vector3(0))
        .Pos("Hips", 0.08f, Vector3(0, 0.05f, -0.1f))
        .Pos("Hips", e, Vector3(0));
    return c;
}

// Crashed: bounced back off what it hit, squashed flat, wings and legs splayed, with dizzy
// stars over it; holds the last pose.
ClipRef Smash() {
    auto c = NewClip("smash", 0.5f, false);
    // Flattens in 0.1 s, springs back a little to 0.62 of the height, then settles at 0.55.
    // Scaling the hips squashes the body parts that hang from them as well.
    c->Scale("Hips", 0.0f, Vector3(1)).Scale("Hips", 0.1f, Vector3(1.35f, 0.45f, 1.3f));
    c->Scale("Hips", 0.25f, Vector3(1.2f, 0.62f, 1.2f))
        .Scale("Hips", 0.5f, Vector3(1.25f, 0.55f, 1.25f));
    // The body stops right at the obstacle's face: without the bounce the squashed chicken
    // would lie half inside it.
    c->Pos("Hips", 0.0f, Vector3(0))
        .Pos("Hips", 0.1f, Vector3(0, -0.12f, -0.4f))
        .Pos("Hips", 0.5f, Vector3(0, -0.12f, -0.5f));
    // Clip scales apply on top of the rest scale, so 1 keeps the stars at 1/1000 of their size and
    // 1000 brings them to exactly full size. The rig's rest scale and this key must use the same
    // constant.
    c->Scale(kCrashStars, 0.0f, Vector3(1)).Scale(kCrashStars, 0.25f, Vector3(kCrashStarsGrowth));
    c->Euler("Wing_L", 0.0f, WingL(20)).Euler("Wing_L", 0.12f, WingL(88, 20));
    c->Euler("Wing_R", 0.0f, WingR(20)).Euler("Wing_R", 0.12f, WingR(88, 20));
    c->Euler("Leg_L", 0.0f, Vector3(0)).Euler("Leg_L", 0.12f, Vector3(-30, 0, 45));
    c->Euler("Leg_R", 0.0f, Vector3(0)).Euler("Leg_R", 0.12f, Vector3(-30, 0, -45));
    c->Euler("Head", 0.0f, Vector3(0))
        .Euler("Head", 0.2f, Vector3(10, 20, 30))
        .Euler("Head", 0.5f, Vector3(8, 15, 25));
    c->Euler("Tail", 0.0f, Vector3(0)).Euler("Tail", 0.12f, Vector3(30, 0, 0));
    c->Scale("Comb", 0.0f, Vector3(1)).Scale("Comb", 0.12f, Vector3(1.3f, 0.7f, 1.3f));
    return c;
}

// ---- menu clips ----

ClipRef Idle() {
    auto c = NewClip("idle", 2.4f, true);
    Swing(*c, "Spine", Vector3(2, 0, 0), Vector3(2, 0, 0), 1.0f);
    // The head track is keyed by hand, with a look to each side and then a peck. Its first and
    // last keys are equal and the last sits at the clip's length, so the loop closes without a
    // jerk.
    c->Euler("Head", 0.0f, Vector3(0))
        .Euler("Head", 0.5f, Vector3(-4, 22, 0))
        .Euler("Head", 1.0f, Vector3(0))
        .Euler("Head", 1.5f, Vector3(6, -18, 4))
        .Euler("Head", 1.9f, Vector3(0))
        .Euler("Head", 2.05f, Vector3(14, 0, 0))  // a peck
        .Euler("Head", 2.2f, Vector3(0))
        .Euler("Head", 2.4f, Vector3(0));
    Swing(*c, "Wing_L", WingL(4), WingL(3), 2.0f);
    Swing(*c, "Wing_R", WingR(4), WingR(3), 2.0f);
    Swing(*c, "Tail", Vector3(0), Vector3(0, 8, 0), 3.0f);
    Bob(*c, "Hips", Vector3(0), Vector3(0, 0.01f, 0), 1.0f);
    return c;
}

// Side-to-side bounce with flapping.
ClipRef Dance2() {
    auto c = NewClip("dance_2", 1.0f, true);
    // Here the swing is sideways, 0.09 to each side, while the hips stay a constant 0.05 above
    // rest.
    Bob(*c, "Hips", Vector3(0, 0.05f, 0), Vector3(0.09f, 0, 0), 1.0f);
    Bob(*c, "Spine", Vector3(0), Vector3(0, 0.03f, 0), 2.0f);
    Swing(*c, "Spine", Vector3(0), Vector3(0, 0, 12), 1.0f);
    Swing(*c, "Head", Vector3(0), Vector3(12, 0, 0), 2.0f);
    Swing(*c, "Wing_L", WingL(45), WingL(28), 2.0f);
    Swing(*c, "Wing_R", WingR(45), WingR(28), 2.0f, 0.5f);
    Swing(*c, "Leg_L", Vector3(0), Vector3(0, 0, 12), 1.0f);
    Swing(*c, "Leg_R", Vector3(0), Vector3(0, 0, 12), 1.0f);
    Swing(*c, "Tail", Vector3(0), Vector3(0, 22, 0), 2.0f);
    return c;
}

// A full spin with the wings up.
ClipRef Dance3() {
    auto c = NewClip("dance_3", 0.8f, true);
    // Quarter turns every 0.2 s fix the direction of the spin. The last key, 360 at 0.8 s, is the
    // same orientation as the first, so repeated loops read as one continuous turn.
    for (int i = 0; i <= 4; ++i)
        c->Euler("Hips", 0.2f * static_cast<float>(i),
                 Vector3(0, 90.0f * static_cast<float>(i), 0));
    Bob(*c, "Hips", Vector3(0, 0.04f, 0), Vector3(0, 0.04f, 0), 2.0f);
    Swing(*c, "Wing_L", WingL(95), WingL(12), 2.0f);
    Swing(*c, "Wing_R", WingR(95), WingR(12), 2.0f, 0.5f);
    Swing(*c, "Leg_L", Vector3(0), Vector3(25, 0, 0), 2.0f);
    Swing(*c, "Leg_R", Vector3(0), Vector3(25, 0, 0), 2.0f, 0.5f);
    Swing(*c, "Head", Vector3(-12, 0, 0), Vector3(0, 0, 10), 2.0f);
    return c;
}

// Quick flaps, pecks and tail wiggles.
ClipRef Dance4() {
    // The header's cycle times depend on the dance lengths: four loops of 0.733 s make 2.932 s, as
    // four of 1.0 s or five of 0.8 s make 4 s. Changing a length shifts the moment at which a
    // dance ends cleanly.
    auto c = NewClip("dance_4", 0.733f, true);
    Swing(*c, "Wing_L", WingL(35), WingL(30), 4.0f);
    Swing(*c, "Wing_R", WingR(35), WingR(30), 4.0f);
    Swing(*c, "Neck", Vector3(8, 0, 0), Vector3(18, 0, 0), 2.0f);
    Swing(*c, "Head", Vector3(0), Vector3(10, 0, 0), 2.0f, 0.25f);
    Swing(*c, "Tail", Vector3(-10, 0, 0), Vector3(0, 28, 0), 4.0f);
    Swing(*c, "Spine", Vector3(6, 0, 0), Vector3(0, 10, 0), 1.0f);
    Swing(*c, "Leg_L", Vector3(0), Vector3(-30, 0, 0), 1.0f);
    Swing(*c, "Leg_R", Vector3(0), Vector3(-30, 0, 0), 1.0f, 0.5f);
    Bob(*c, "Hips", Vector3(0, 0.02f, 0), Vector3(0, 0.03f, 0), 2.0f);
    return c;
}

// Parameters are set from outside by name, and transitions find states by name too, so a renamed
// string has to change in all these places. Bools describe lasting conditions, triggers single
// events.
rt::ControllerPtr BuildRunner() {
    auto c = std::make_shared<rt::AnimatorController>("Chicken");
    for (const char* b : {"isSliding", "isJumpLeft", "isJumpRight", "isFlight", "isSurprise",
                          "isLanding", "isFlyLeft", "isFlyRight", "isHit", "isSmash"})
        c->AddBool(b);
    // Starts as true so that a new chicken stays in Run; false would send it straight into Jump.
    c->AddBool("isGrounded", true);
    for (const char* t : {"isTjumpLeft", "isTjumpRight", "TrSliding"}) c->AddTrigger(t);

    c->AddState("Run", Run());
    c->AddState("Jump", Jump());
    c->AddState("Slide", Slide());
    c->AddState("JumpLeft", SideJump("jump_left", -1.0f));
    c->AddState("JumpRight", SideJump("jump_right", 1.0f));
    c->AddState("Flight", Flight("flight", 0.0f));
    c->AddState("FlightLeft", Flight("flight_left", -1.0f));
    c->AddState("FlightRight", Flight("flight_right", 1.0f));
    c->AddState("Surprise", Surprise());
    c->AddState("Landing", Landing());
    c->AddState("Hit", Hit());
    c->AddState("Smash", Smash());

    // From any state, highest priority first.
    c->AddAnyTransition("Smash").When("isSmash").Fade(0.08f);
    // While isSmash is set, this and the other any-state transitions below are blocked, and no
    // transition starts at Smash, so the crash pose stays.
    c->AddAnyTransition("Hit").When("isHit").WhenNot("isSmash").Fade(0.05f);
    // Transitions on bools omit ToSelf: the bool stays set for many frames, and restarting the
    // clip each time would freeze it near its first pose.
    c->AddAnyTransition("FlightLeft")
        .When("isFlight")
        .When("isFlyLeft")
        .WhenNot("isSmash")
        .WhenNot("isHit")
        .Fade(0.15f);
    c->AddAnyTransition("FlightRight")
        .When("isFlight")
        .When("isFlyRight")
        .WhenNot("isSmash")
        .WhenNot("isHit")
        .Fade(0.15f);
    // Straight flight needs both steering bools off, so it does not compete with the banked
    // states; releasing a turn brings the chicken back here.
    c->AddAnyTransition("Flight")
        .When("isFlight")
        .WhenNot("isFlyLeft")
        .WhenNot("isFlyRight")
        .WhenNot("isSmash")
        .WhenNot("isHit")
        .Fade(0.2f);
    c->AddAnyTransition("Surprise")
        .When("isSurprise")
        .WhenNot("isFlight")
        .WhenNot("isSmash")
        .WhenNot("isHit")
        .Fade(0.15f);
    // Needs the chicken to be airborne; without that test, a lingering isLanding would pull it out
    // of Run again right after touchdown.
    c->AddAnyTransition("Landing")
        .When("isLanding")
        .WhenNot("isGrounded")
        .WhenNot("isSurprise")
        .WhenNot("isFlight")
        .WhenNot("isSmash")
        .WhenNot("isHit")
        .Fade(0.2f);
    // Uses the trigger, not isSliding, and ToSelf, so a new slide command during a slide plays the
    // clip from the start. The side jumps below restart in the same way.
    c->AddAnyTransition("Slide")
        .When("TrSliding")
        .WhenNot("isSmash")
        .WhenNot("isFlight")
        .ToSelf()
        .Fade(0.06f);
    c->AddAnyTransition("JumpLeft")
        .When("isTjumpLeft")
        .WhenNot("isSmash")
        .WhenNot("isFlight")
        .WhenNot("isHit")
        .ToSelf()
        .Fade(0.05f);
    c->AddAnyTransition("JumpRight")
        .When("isTjumpRight")
        .WhenNot("isSmash")
        .WhenNot("isFlight")
        .WhenNot("isHit")
        .ToSelf()
        .Fade(0.05f);

    // Back to the ground states.
    c->AddTransition("Run", "Jump").WhenNot("isGrounded").Fade(0.1f);
    c->AddTransition("Jump", "Run").When("isGrounded").Fade(0.08f);
    // A slide plays to its end before either way out is taken. If the ground is gone by then it
    // becomes a jump; otherwise it goes on until isSliding is cleared.
    c->AddTransition("Slide", "Jump").WhenNot("isGrounded").ExitTime(1.0f).Fade(0.1f);
    c->AddTransition("Slide", "Run").WhenNot("isSliding").ExitTime(1.0f).Fade(0.12f);
    for (const char* side : {"JumpLeft", "JumpRight"}) {
        // The airborne case comes first, since the transition to Run has no condition besides the
        // finished clip.
        c->AddTransition(side, "Jump").WhenNot("isGrounded").ExitTime(1.0f).Fade(0.08f);
        c->AddTransition(side, "Run").ExitTime(1.0f).Fade(0.08f);
    }
    // With isSurprise set, the any-state transition leads to Surprise instead. Otherwise the
    // chicken goes to Run, and from there on to Jump if it is still in the air.
    for (const char* fly : {"Flight", "FlightLeft", "FlightRight"})
        c->AddTransition(fly, "Run").WhenNot("isFlight").WhenNot("isSurprise").Fade(0.2f);
    // Clearing isSurprise is not enough in mid-air: the state then lasts until the chicken is
    // grounded or an any-state transition such as Landing takes over.
    c->AddTransition("Surprise", "Run").WhenNot("isSurprise").When("isGrounded").Fade(0.15f);
    c->AddTransition("Landing", "Run").When("isGrounded").Fade(0.1f);
    // There is no exit time, so clearing isHit early cuts the head shake short.
    c->AddTransition("Hit", "Run").WhenNot("isHit").Fade(0.1f);
    return c;
}

rt::ControllerPtr BuildMenu() {
    auto c = std::make_shared<rt::AnimatorController>("MenuChicken");
    c->AddBool("Dance_2");
    c->AddBool("Dance_3");
    c->AddBool("Dance_4");
    c->AddState("Idle", Idle());
    c->AddState("Dance2", Dance2());
    c->AddState("Dance3", Dance3());
    c->AddState("Dance4", Dance4());
    // The parameter has an underscore and the state does not: for 2 they are "Dance_2" and
    // "Dance2". Dances are not linked to each other, so a change of dance passes through Idle, and
    // clearing the bool ends a dance at any point of its loop.
    for (int i = 2; i <= 4; ++i) {
        const std::string param = "Dance_" + std::to_string(i);
        const std::string state = "Dance" + std::to_string(i);
        c->AddTransition("Idle", state).When(param).Fade(0.2f);
        c->AddTransition(state, "Idle").WhenNot(param).Fade(0.25f);
    }
    return c;
}

}  // namespace

// Built on the first call and then shared. The controller holds the clips and rules, so building
// it once saves making every key again for each chicken.
rt::ControllerPtr ChickenController() {
    static const rt::ControllerPtr c = BuildRunner();
    return c;
}

rt::ControllerPtr MenuChickenController() {
    static const rt::ControllerPtr c = BuildMenu();
    return c;
}

// The rig must use these exact names for the clips to reach its parts. The crash stars are keyed
// by Smash too but are not in this list; they have their own constant, kCrashStars.
const std::vector<std::string>& ChickenBones() {
    static const std::vector<std::string> bones = {"Hips",  "Spine",  "Neck",   "Head", "Beak",
                                                   "Comb",  "Wing_L", "Wing_R", "Tail", "Leg_L",
                                                   "Leg_R", "Foot_L", "Foot_R"};
    return bones;
}

}  // namespace anim
