/*
 * Ties each scene name to the function that builds the scene, and answers which names exist.
 */
#include "scenes/scenes.h"

#include "platform/scene.h"
#include "platform/scene_loading.h"
#include "scenes/game_scene.h"
#include "scenes/menu_scenes.h"

namespace scenes {

namespace {

// Kept by hand beside RegisterAll: a scene added to only one of them is either loadable but
// unknown here, or known but not loadable.
constexpr const char* kAll[] = {kLoading, kFirstLaunch, kFirstLaunchGame, kMainMenu, kGame};

}  // namespace

bool Known(const std::string& name) {
    for (const char* n : kAll)
        if (name == n) return true;
    return false;
}

std::string KnownList() {
    std::string list;
    // The separator goes before each name but the first, so the list has no trailing comma:
    // "Loading_Scene, FirstLaunch_Scene" and so on.
    for (const char* n : kAll) list += (list.empty() ? "" : ", ") + std::string(n);
    return list;
}

void RegisterAll(rt::SceneManager& manager) {
    manager.Register(kGame, [](rt::Scene& s, const std::function<void(float)>& progress) {
        BuildGameScene(s, GameSceneOptions{}, progress);
    });
    // The first run: the same game scene with the control lesson.
    manager.Register(kFirstLaunchGame,
                     [](rt::Scene& s, const std::function<void(float)>& progress) {
                         GameSceneOptions options;
                         options.lesson = true;
                         BuildGameScene(s, options, progress);
                     });
    manager.Register(kLoading, [](rt::Scene& s, const std::function<void(float)>& progress) {
        BuildLoadingScene(s);
        // BuildLoadingScene takes no progress callback, so completion is reported here in one
        // step; the game and main menu builders are handed the callback instead.
        progress(1.0f);
    });
    manager.Register(kFirstLaunch, [](rt::Scene& s, const std::function<void(float)>& progress) {
        BuildIntroScene(s);
        progress(1.0f);
    });
    manager.Register(kMainMenu, [](rt::Scene& s, const std::function<void(float)>& progress) {
        BuildMainMenuScene(s, MainMenuOptions{}, progress);
    });
}

}  // namespace scenes
