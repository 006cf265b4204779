#pragma once
// Scene data of the loading scene, the intro and the main menu.
#include <array>
#include <functional>

namespace rt {
class Scene;
class Slider;
class GameObject;
class Text;
class TimelinePlayer;
class Animator;
}  // namespace rt

class Loading_Manager;
class First_Scene_Manager;
class MM_Manager;
class UpdateCoins_MM;
class GameRate;
class MM_Player;
class TimeLineMM;
class Chest;
class Chicken_Clothes;
class Buy_ProductsForCoins;
class DailyEntry;
class BestRunsPanel;

namespace scenes {

struct LoadingSceneRefs {
    Loading_Manager* manager = nullptr;
    rt::Slider* bar = nullptr;
    rt::GameObject* conditionsPanel = nullptr;
};
// UI only (the bar, the title and the consent panel): cheap to build.
LoadingSceneRefs BuildLoadingScene(rt::Scene& scene);

struct IntroSceneRefs {
    First_Scene_Manager* manager = nullptr;
    rt::GameObject* skip = nullptr;
};
IntroSceneRefs BuildIntroScene(rt::Scene& scene, bool visuals = true);

struct MainMenuOptions {
    bool visuals = true;        // meshes, sky and music
    int whenOpenRatePanel = 3;  // the launch that asks for a rating
};
struct MainMenuRefs {
    MM_Manager* manager = nullptr;
    UpdateCoins_MM* coins = nullptr;      // on the menu's coin label
    UpdateCoins_MM* shopCoins = nullptr;  // on the shop's coin label
    GameRate* rate = nullptr;
    MM_Player* player = nullptr;
    TimeLineMM* handOver = nullptr;
    rt::TimelinePlayer* intro = nullptr;
    rt::Animator* chickenAnimator = nullptr;
    rt::GameObject* confirmClear = nullptr;
    Chest* chest = nullptr;
    Chicken_Clothes* wardrobe = nullptr;
    DailyEntry* daily = nullptr;
    BestRunsPanel* bestRuns = nullptr;
    std::array<Buy_ProductsForCoins*, 10> shopEntries{};  // item n at n - 1; null: not sold
};
MainMenuRefs BuildMainMenuScene(rt::Scene& scene, const MainMenuOptions& options = {},
                                const std::function<void(float)>& progress = {});

}  // namespace scenes
