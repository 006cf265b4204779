// The rocket pack's and the camera rig's clips and state machines.
#include "procedural/anim_characters.h"
#include "procedural/anim_clips.h"

namespace anim {

using namespace detail;

namespace {

// Humming along: a fine vibration; bank -1 left, +1 right.
ClipRef PackFly(const char* name, float bank) {
    auto c = NewClip(name, 0.5f, true);
    // Four whole swings fit the loop, so the last key equals the first and the clip repeats
    // without a jump; a fractional cycle count would jerk at each wrap.
    Bob(*c, "Body", Vector3(0), Vector3(0, 0.012f, 0), 4.0f);
    // The lean is a roll about z: bank 1 swings between -18 and -14 degrees, bank 0 leaves just
    // the 2-degree wobble.
    Swing(*c, "Body", Vector3(0, 0, -bank * 16.0f), Vector3(0, 0, 2), 2.0f);
    Swing(*c, "Nozzle_L", Vector3(bank * 8.0f, 0, 0), Vector3(3, 0, 0), 2.0f);
    // Half a cycle of phase sets this nozzle swinging against the left one.
    Swing(*c, "Nozzle_R", Vector3(-bank * 8.0f, 0, 0), Vector3(3, 0, 0), 2.0f, 0.5f);
    return c;
}

// Running dry: sputtering jolts, nozzles drooping.
ClipRef PackFall() {
    auto c = NewClip("rocket_fall", 0.24f, true);
    const Vector3 jolts[] = {{0, 0, 0},         {0.02f, -0.03f, 0},  {-0.025f, 0.01f, 0},
                             {0.01f, 0.03f, 0}, {-0.02f, -0.02f, 0}, {0, 0, 0}};
    // Six keys 0.048 apart end at 0.24, the clip's length, and both end offsets are zero, so the
    // loop closes.
    for (int i = 0; i < 6; ++i) c->Pos("Body", 0.048f * static_cast<float>(i), jolts[i]);
    Swing(*c, "Body", Vector3(12, 0, 0), Vector3(4, 0, 6), 2.0f);
    Swing(*c, "Nozzle_L", Vector3(20, 0, 0), Vector3(8, 0, 0), 3.0f);
    Swing(*c, "Nozzle_R", Vector3(20, 0, 0), Vector3(8, 0, 0), 3.0f, 0.3f);
    return c;
}

rt::ControllerPtr BuildRocketPack() {
    auto c = std::make_shared<rt::AnimatorController>("RocketPack");
    c->AddBool("isRocketLeft");
    c->AddBool("isRocketRight");
    c->AddBool("isRocketFall");
    c->AddState("Idle", PackFly("rocket_idle", 0.0f));
    c->AddState("Left", PackFly("rocket_left", -1.0f));
    c->AddState("Right", PackFly("rocket_right", 1.0f));
    c->AddState("Fall", PackFall());
    c->AddAnyTransition("Fall").When("isRocketFall").Fade(0.1f);
    // Left and Right also need isRocketFall off, so while it is set Fall is the one state the
    // any-state transitions can lead to.
    c->AddAnyTransition("Left").When("isRocketLeft").WhenNot("isRocketFall").Fade(0.08f);
    c->AddAnyTransition("Right").When("isRocketRight").WhenNot("isRocketFall").Fade(0.08f);
    c->AddTransition("Left", "Idle").WhenNot("isRocketLeft").Fade(0.12f);
    c->AddTransition("Right", "Idle").WhenNot("isRocketRight").Fade(0.12f);
    c->AddTransition("Fall", "Idle").WhenNot("isRocketFall").Fade(0.15f);
    return c;
}

// A sharp jolt that dies away and ends exactly at rest.
ClipRef Shake() {
    auto c = NewClip("camera_shake", 0.45f, false);
    const float xs[] = {0.0f,  0.28f, -0.24f, 0.2f,  -0.17f, 0.13f,
                        -0.1f, 0.07f, -0.04f, 0.02f, 0.0f};
    const float ys[] = {0.0f,  -0.2f,  0.16f, -0.14f, 0.1f, -0.08f,
                        0.06f, -0.04f, 0.02f, -0.01f, 0.0f};
    // Ten steps of 0.045 reach the full 0.45, so both tables need eleven entries.
    for (int i = 0; i <= 10; ++i)
        c->Pos("CameraShake", 0.045f * static_cast<float>(i), Vector3(xs[i], ys[i], 0.0f));
    return c;
}

rt::ControllerPtr BuildCamera() {
    auto c = std::make_shared<rt::AnimatorController>("CameraRig");
    c->AddTrigger("isShake");
    c->AddState("Rest", nullptr);
    c->AddState("Shake", Shake());
    // ToSelf lets a new trigger restart a shake that is still running.
    c->AddAnyTransition("Shake").When("isShake").ToSelf().Fade(0.0f);
    // The last key is zero, so Rest can take over at the clip's end without a fade.
    c->AddTransition("Shake", "Rest").ExitTime(1.0f).Fade(0.0f);
    return c;
}

}  // namespace

rt::ControllerPtr RocketPackController() {
    static const rt::ControllerPtr c = BuildRocketPack();
    return c;
}

rt::ControllerPtr CameraController() {
    static const rt::ControllerPtr c = BuildCamera();
    return c;
}

const std::vector<std::string>& RocketPackBones() {
    // The names have to match the bones keyed in the clips above and the objects BuildRocketPack
    // creates.
    static const std::vector<std::string> bones = {"Body", "Nozzle_L", "Nozzle_R"};
    return bones;
}

}  // namespace anim
