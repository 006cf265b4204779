#pragma once
// Animation clips and state machines of the game's characters. Each controller is built
// once (thread-safe) and shared; the clips are relative to the rig's rest pose, so they fit
// any model that uses the bone names below.
#include <string>
#include <vector>

#include "platform/animation.h"

namespace anim {

// Runner chicken. Bools "isGrounded" (default true), "isSliding", "isJumpLeft",
// "isJumpRight", "isFlight", "isSurprise", "isLanding", "isFlyLeft", "isFlyRight", "isHit",
// "isSmash"; triggers "isTjumpLeft", "isTjumpRight", "TrSliding". States: Run (default),
// Jump, Slide, JumpLeft, JumpRight, Flight, FlightLeft, FlightRight, Surprise, Landing, Hit,
// Smash. Priority from any state: Smash, Hit, flight, surprise, landing, slide, side jumps.
rt::ControllerPtr ChickenController();
// The runner chicken's crash stars: a child of the chicken by this name, at a rest scale of
// 1 / kCrashStarsGrowth (too small to see), which the Smash clip grows to full size.
inline constexpr const char* kCrashStars = "CrashStars";
inline constexpr float kCrashStarsGrowth = 1000.0f;

// Menu chicken: Idle (default) and three dances while the bools "Dance_2", "Dance_3",
// "Dance_4" are set (clips loop in 1.0, 0.8 and 0.733 s, so 4, 4 and 2.932 s end a cycle).
rt::ControllerPtr MenuChickenController();

// The menu chicken's entrance for a timeline on the model's root (bone ""): it drops in
// spinning, lands with a squash and settles, in 1.2 s.
rt::ClipPtr MenuChickenEntrance();

// Rocket pack on "RocketPack": bools "isRocketLeft", "isRocketRight", "isRocketFall";
// states Idle, Left, Right, Fall.
rt::ControllerPtr RocketPackController();

// Road chef: triggers "jumpLeft", "jumpRight", "jumpUp" (leaps, 0.5/0.5/0.7 s), "hit_1",
// "hit_2", "hit_3" (reactions, then the "isHit" state while the bool "isHit" is set),
// "win_1", "win_2" (celebrations, looping). States: Idle, LeapLeft, LeapRight, LeapUp, Hit1,
// Hit2, Hit3, isHit, Win1, Win2.
rt::ControllerPtr RoadChefController();

// Giant chef: one looping state, WalkLaugh.
rt::ControllerPtr GiantChefController();

// Camera rig: trigger "isShake" shakes "CameraShake" for 0.45 s and returns it to rest.
// States: Rest, Shake.
rt::ControllerPtr CameraController();

// Bone names the clips use, per rig.
const std::vector<std::string>& ChickenBones();
const std::vector<std::string>& ChefBones();
const std::vector<std::string>& RocketPackBones();

}  // namespace anim
