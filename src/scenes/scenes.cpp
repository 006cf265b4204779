#include "scenes/scenes.h"

#include "platform/scene.h"
#include "platform/scene_loading.h"

namespace scenes {

void RegisterAll(rt::SceneManager& manager) {
    const char* names[] = {kLoading, kFirstLaunch, kFirstLaunchGame, kMainMenu, kGame};
    for (const char* n : names) {
        manager.Register(n, [n](rt::Scene& s, const std::function<void(float)>& progress) {
            s.CreateObject(std::string(n) + "_Root");
            progress(1.0f);
        });
    }
}

}  // namespace scenes
