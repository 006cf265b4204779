#pragma once
// The pieces the game scene is assembled from: looks, controllers, track, HUD and world.
#include <memory>

#include "platform/animation.h"
#include "scenes/game_scene.h"

namespace rt {
class Scene;
class GameObject;
class Canvas;
}  // namespace rt

namespace track {
struct Piece;
struct BlockData;
struct BlockLibrary;
}  // namespace track

namespace scenes {

// Animator controllers of the characters (shared, made once).
rt::ControllerPtr ChickenController();
rt::ControllerPtr RocketPackController();
rt::ControllerPtr CameraController();
rt::ControllerPtr ChefController();
rt::ControllerPtr GiantChefController();

// Visuals only: meshes, materials and effects under the given object.
void AddChickenLook(rt::GameObject& chicken);
void AddRocketPackLook(rt::GameObject& body);
void AddDizzyStarsLook(rt::GameObject& stars);
void AddShadowLook(rt::GameObject& shadow);
void AddGiantChefLook(rt::GameObject& giant);
void AddPieceLook(rt::GameObject& obj, const track::Piece& piece, const track::BlockData& block);
void AddBlockLook(rt::GameObject& root, const track::BlockData& block);
// Builds the meshes of every block's look now, so that no block's first appearance builds
// them on the frame thread in the middle of a run.
void WarmBlockLooks(rt::Scene& scene, const track::BlockLibrary& library);

// Game components of the pieces that carry them (coins, rockets, chefs, cars, release triggers).
void AddPieceBehaviour(rt::GameObject& obj, const track::Piece& piece,
                       const track::BlockData& block);
// Game components of a whole block (road blocks: a plane crossing the sky).
void AddBlockBehaviour(rt::GameObject& root, const track::BlockData& block);
// The three spawners with their start blocks and templates (or an idle obstacle spawner).
void AddTrack(rt::Scene& scene, GameSceneRefs& refs, const GameSceneOptions& options);
// A canvas of the game scene: it keeps the whole 1080x1920 design on screen, landscape or
// portrait, growing along the longer side instead of cutting into the design.
rt::Canvas& GameCanvas(rt::Scene& scene, const char* name, int sortOrder);
// The manager's canvases: in-run HUD, pause panel and results panel.
void AddHud(rt::Scene& scene, GameSceneRefs& refs, const GameSceneOptions& options);
// Light, sky, scenery and the world's curvature.
void AddWorld(rt::Scene& scene, GameSceneRefs& refs);
// The first run's control lesson: two swipe hints on a canvas of their own.
void AddControlLesson(rt::Scene& scene);

}  // namespace scenes
