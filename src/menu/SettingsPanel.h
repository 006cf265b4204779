#pragma once
// The menu's settings panel: music and effects volumes, reduced motion, high contrast and the
// swipe length. Each change is kept under its own key and takes effect at once.
#include <array>

#include "game_scene/PlayerSettings.h"
#include "platform/object.h"

namespace rt {
class Slider;
class Text;
class Toggle;
}  // namespace rt

class SettingsPanel : public rt::Component {
public:
    // Puts the kept settings into effect for the menu.
    void Start() override;
    // Keeps a volume once its slider is let go (a drag moves it every frame).
    void Update() override;
    void OnDeactivate() override;

    // Shows the panel with the kept settings.
    void Open();
    void Close();
    // 0..1 of the full volume.
    void SetMusic(float fraction);
    void SetEffects(float fraction);
    void SetReducedMotion(bool on);
    void SetHighContrast(bool on);
    void ChooseSwipe(settings::Swipe swipe);

    rt::GameObject* panel = nullptr;
    rt::Slider* music = nullptr;
    rt::Slider* effects = nullptr;
    rt::Text* musicText = nullptr;
    rt::Text* effectsText = nullptr;
    rt::Toggle* reducedMotion = nullptr;
    rt::Toggle* highContrast = nullptr;
    std::array<rt::GameObject*, 3> swipeChosen{};  // under short, normal, long: shown for one

private:
    void Show();
    void KeepVolumes();

    settings::PlayerSettings current;
    bool volumesToKeep = false;
};
