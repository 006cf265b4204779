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
