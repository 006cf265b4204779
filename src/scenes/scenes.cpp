#include "scenes/scenes.h"

#include "platform/scene.h"
#include "platform/scene_loading.h"
#include "scenes/game_scene.h"

namespace scenes {

void RegisterAll(rt::SceneManager& manager) {
    auto game = [](rt::Scene& s, const std::function<void(float)>& progress) {
        BuildGameScene(s, GameSceneOptions{}, progress);
    };
    manager.Register(kGame, game);
    manager.Register(kFirstLaunchGame, game);
    // The loading, intro and menu scenes come next; until then each holds a marker object.
    for (const char* n : {kLoading, kFirstLaunch, kMainMenu}) {
        manager.Register(n, [n](rt::Scene& s, const std::function<void(float)>& progress) {
            s.CreateObject(std::string(n) + "_Root");
            progress(1.0f);
        });
    }
}

}  // namespace scenes
