#pragma once
// The player's settings: the keys the store keeps them under, reading them back (a missing,
// out-of-range or wrongly typed value reads as the default) and putting them into effect.
#include <cstdint>

#include "platform/object.h"

namespace rt {
class AudioMixer;
class Runtime;
class Store;
class RenderComponent;
}  // namespace rt

namespace settings {

inline constexpr const char* kMusicVolumeKey = "Music volume";      // 0..100 %
inline constexpr const char* kEffectsVolumeKey = "Effects volume";  // 0..100 %
inline constexpr const char* kReducedMotionKey = "Reduced motion";  // 0 or 1
inline constexpr const char* kHighContrastKey = "High contrast";    // 0 or 1
inline constexpr const char* kSwipeKey = "Swipe threshold";         // a Swipe

// Exposed on the music and effects groups of the menu and of the game.
inline constexpr const char* kMenuMusicParam = "MenuMusicVolume";
inline constexpr const char* kMenuEffectsParam = "MenuEffectsVolume";
inline constexpr const char* kGameMusicParam = "GameMusicVolume";
inline constexpr const char* kGameEffectsParam = "GameEffectsVolume";

enum class Swipe : int32_t { Short = 0, Normal = 1, Long = 2 };

struct PlayerSettings {
    int32_t musicVolume = 100;
    int32_t effectsVolume = 100;
    bool reducedMotion = false;
    bool highContrast = false;
    Swipe swipe = Swipe::Normal;
};

PlayerSettings Read(const rt::Store& store);
void Write(rt::Store& store, const PlayerSettings& s);
bool ReducedMotion(const rt::Store& store);
bool HighContrast(const rt::Store& store);

// The group's level in dB for a volume in percent (0 is silence).
float VolumeDb(int32_t percent, float fullDb);
// A drag must be longer than this many pixels to count as a swipe.
float SwipePixels(Swipe s);

// Music and effects volumes into the menu's and the game's groups.
void ApplyVolumes(rt::AudioMixer& mixer, const PlayerSettings& s);
// Volumes into the runtime's mixer (when there is one) and the swipe threshold; `s` becomes
// the settings in effect.
void Apply(rt::Runtime& runtime, const PlayerSettings& s);
// The settings last applied (the defaults before any): what a coin reads many times a run,
// without asking the store each time.
const PlayerSettings& Current();

}  // namespace settings

// On an obstacle, car or chef: with high contrast on, its materials are swapped for bright
// blue ones that stand apart from the grey road and the gold coins.
class HighContrastLook : public rt::Component {
public:
    HighContrastLook() : Component(false) {}
    void Start() override;

private:
    void Recolour(rt::RenderComponent& r);
};
