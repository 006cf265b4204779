#pragma once
// The game's scenes by name.
#include <string>

namespace rt {
class SceneManager;
}

namespace scenes {

inline constexpr const char* kLoading = "Loading_Scene";
inline constexpr const char* kFirstLaunch = "FirstLaunch_Scene";
inline constexpr const char* kFirstLaunchGame = "FirstLaunchGame_Scene";
inline constexpr const char* kMainMenu = "MainMenu_Scene";
inline constexpr const char* kGame = "Game_Scene";

// Registers every scene of the game.
void RegisterAll(rt::SceneManager& manager);

// True for the name of a scene RegisterAll registers.
bool Known(const std::string& name);

// The names Known accepts, comma-separated, for messages.
std::string KnownList();

}  // namespace scenes
