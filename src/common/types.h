#pragma once
// Shared types: vectors, world constants, tags and looked-up names.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Quaternion = glm::quat;

// +z runs forward, x across the lanes, y up.
namespace world {
inline constexpr float kLaneX[3] = {-2.0f, 0.0f, 2.0f};
inline constexpr int kStartLane = 1;
}  // namespace world

// Collision layers (bit numbers). The runner's rays test kObstacle only.
namespace layers {
inline constexpr int kDefault = 0;  // the road surface and scenery
inline constexpr int kUI = 5;
inline constexpr int kObstacle = 8;  // obstacles, walls and cars: what the runner's rays see
inline constexpr int kSideBox = 9;   // the runner's side boxes: block, never end a run
inline constexpr int kPlayer = 10;
inline constexpr int kPickup = 11;   // coins, pick-ups, chef and car trigger volumes
inline constexpr int kCeiling = 12;  // the flight ceiling above the road
inline constexpr uint32_t Bit(int layer) {
    return 1u << layer;
}
}  // namespace layers

namespace tags {
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kCoin = "Coin";
inline constexpr const char* kFlySkill = "FlySkill";
inline constexpr const char* kWall = "Wall";
inline constexpr const char* kUntagged = "Untagged";
}  // namespace tags

namespace names {
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kSoundGameScene = "Sound_GameScene";
}  // namespace names
