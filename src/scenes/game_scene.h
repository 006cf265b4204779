#pragma once
// Scene data of the game scenes: the runner and its children, the spawners, the cue player,
// the manager with its HUD, and the world around them.
#include <functional>

namespace rt {
class Scene;
class GameObject;
}  // namespace rt

class PlayerMovement;
class MenuManager;
class Obs;
class RoadSpawner;
class CoinSpawner;
class Sound_GameScene;
class AdMobScript_GameScene;
class Game_Chicken_Clothes;
class GhostRunner;

namespace scenes {

struct GameSceneOptions {
    bool track = true;    // the three spawners with their block windows
    bool visuals = true;  // meshes, materials, particles, scenery
    bool hud = true;      // the canvases, labels and buttons
    bool lesson = false;  // the control lesson of the first run (with the HUD)
};

struct GameSceneRefs {
    rt::GameObject* player = nullptr;
    PlayerMovement* runner = nullptr;
    MenuManager* manager = nullptr;
    rt::GameObject* leftBox = nullptr;
    rt::GameObject* rightBox = nullptr;
    Obs* obs = nullptr;
    RoadSpawner* road = nullptr;
    CoinSpawner* coins = nullptr;
    Sound_GameScene* sound = nullptr;
    AdMobScript_GameScene* ads = nullptr;
    Game_Chicken_Clothes* wardrobe = nullptr;
    GhostRunner* ghost = nullptr;  // the daily run's ghost (inactive in other runs)
};

// Standing body of the runner; the slide restores exactly these.
inline constexpr float kBodyRadius = 0.12f;
inline constexpr float kBodySkin = 0.007f;

GameSceneRefs BuildGameScene(rt::Scene& scene, const GameSceneOptions& options,
                             const std::function<void(float)>& progress = {});

}  // namespace scenes
