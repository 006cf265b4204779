// Looks of the game scene's characters and world; controllers of its animators.
#include "platform/render.h"
#include "scenes/anim_characters.h"
#include "platform/scene.h"
#include "scenes/game_parts.h"
#include "track/CurvedWorld.h"
#include "track/blocks.h"

namespace scenes {

rt::ControllerPtr ChickenController() { return anim::ChickenController(); }
rt::ControllerPtr RocketPackController() { return anim::RocketPackController(); }
rt::ControllerPtr CameraController() { return anim::CameraController(); }
rt::ControllerPtr ChefController() { return anim::RoadChefController(); }

void AddChickenLook(rt::GameObject&) {}
void AddRocketPackLook(rt::GameObject&) {}
void AddDizzyStarsLook(rt::GameObject&) {}
void AddShadowLook(rt::GameObject&) {}
void AddGiantChefLook(rt::GameObject&) {}
void AddPieceLook(rt::GameObject&, const track::Piece&, const track::BlockData&) {}
void AddBlockLook(rt::GameObject&, const track::BlockData&) {}

void AddWorld(rt::Scene& scene, GameSceneRefs&) {
    auto& sun = scene.CreateObject("Sun");
    sun.setLocalRotation(glm::quat(glm::radians(Vector3(50.0f, -30.0f, 0.0f))));
    sun.AddComponent<rt::Light>();
    scene.CreateObject("CurvedWorld").AddComponent<CurvedWorld>();
}

}  // namespace scenes
