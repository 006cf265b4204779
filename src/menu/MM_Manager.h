#pragma once
// The main menu: best score, sound switch for the menu and the game, shop toggle, start,
// the chest's prize, the rating panel's launch and emptying the saved progress.
#include <cstdint>

#include "platform/audio.h"
#include "platform/image.h"
#include "platform/object.h"

namespace rt {
class Text;
}

class MM_Manager : public rt::Component {
public:
    void Start() override;

    void StartGame();
    void SoundOnOff();
    void OpenOrCloseShop();
    // Adds the chest's 200 coins to the balance and shows it.
    void PlayersPrize();
    // Shows a balance on the coin counter.
    void ShowCoins(int32_t balance);
    // Shows or hides the main controls (each call flips them).
    void Turn_ON_or_OFF_Buttons();
    // Deletes every saved key; asks nothing (the scene puts a confirmation in front of it).
    void ClearAllKeys();

    rt::Text* highScoreText = nullptr;
    rt::Text* numberOfCoinsText = nullptr;
    bool soundOn = true;
    rt::GameObject* button_Sound = nullptr;
    rt::ImagePtr imageSoundOn;
    rt::ImagePtr imageSoundOff;
    rt::AudioMixerGroup audio_Master_MM;
    rt::AudioMixerGroup audio_Master_Game;
    bool shopOpen = false;
    rt::GameObject* shop = nullptr;
    rt::GameObject* MMcanvas = nullptr;
    int32_t whenOpenRatePanel = 0;
    rt::GameObject* RatePanel = nullptr;
    rt::GameObject* GO = nullptr;
    rt::GameObject* Store = nullptr;
    rt::GameObject* Audio = nullptr;
    rt::GameObject* Prize = nullptr;
    rt::GameObject* Daily = nullptr;    // the DAILY entry (hidden with the main controls)
    rt::GameObject* Records = nullptr;  // the best-runs button (hidden with them too)
    bool buttonsON = true;

private:
    void HighScoreInform();
    void CheckAudio();
    void OpenRatePanel();
    // Both master volumes and the switch's sprite for sound on or off.
    void ApplySound(bool on);
};
