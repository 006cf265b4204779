/*
 * Fills the main menu from the saved store and answers its buttons. On start it shows the best
 * score, applies the sound setting and, at one chosen launch, opens the rating panel. The sound,
 * shop and control switches each work from a flag recording what is on screen, so those flags must
 * match the scene when the menu starts.
 */
#include "menu/MM_Manager.h"

#include "common/format.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "scenes/scenes.h"

namespace {

constexpr float kMenuOnDb = 1.0f;
constexpr float kGameOnDb = 2.0f;

void SetMaster(const rt::AudioMixerGroup& group, const char* param, float dB) {
    if (group.mixer) group.mixer->SetFloat(param, dB);
}

}  // namespace

void MM_Manager::Start() {
    runtime().time.setTargetFrameRate(300);
    HighScoreInform();
    CheckAudio();
    OpenRatePanel();
}

void MM_Manager::HighScoreInform() {
    rt::Store& store = runtime().store();
    highScoreText->setText(
        store.HasKey("HighScore") ? fmt_label::SixDigits(store.GetInt("HighScore")) : "000000");
}

void MM_Manager::CheckAudio() {
    rt::Store& store = runtime().store();
    // A missing key counts as on, and a stored value other than 1 counts as off.
    const bool on = !(store.HasKey("Audio") && store.GetInt("Audio") != 1);
    ApplySound(on);
}

void MM_Manager::SoundOnOff() {
    // The store first, then the menu's volume, the game's, and the sprite last.
    runtime().store().SetInt("Audio", soundOn ? 0 : 1);
    // soundOn still holds the old state here, because ApplySound changes it last, so the stored
    // and the applied value agree: from on, 0 is stored and false applied.
    ApplySound(!soundOn);
}

void MM_Manager::ApplySound(bool on) {
    SetMaster(audio_Master_MM, "MMAudioMaster", on ? kMenuOnDb : rt::AudioMixer::kSilentDb);
    SetMaster(audio_Master_Game, "GameAudioMaster", on ? kGameOnDb : rt::AudioMixer::kSilentDb);
    if (auto* image = button_Sound->GetComponent<rt::Image>())
        image->sprite = on ? imageSoundOn : imageSoundOff;
    soundOn = on;
}

void MM_Manager::OpenRatePanel() {
    // An exact match: with 5 set, launch 5 opens the panel and launch 6 does not.
    if (runtime().store().GetInt("NumberLaunch") != whenOpenRatePanel) return;
    RatePanel->SetActive(true);
    // This is a flip, not a hide; it hides the controls because buttonsON is still true at start.
    Turn_ON_or_OFF_Buttons();
}

void MM_Manager::Turn_ON_or_OFF_Buttons() {
    const bool v = !buttonsON;
    GO->SetActive(v);
    Store->SetActive(v);
    Audio->SetActive(v);
    Prize->SetActive(v);
    // These two may be left unset; the four above must be assigned.
    for (rt::GameObject* extra : {Daily, Records})
        if (extra) extra->SetActive(v);
    buttonsON = v;
}

void MM_Manager::StartGame() {
    runtime().time.setTimeScale(1.0f);
    runtime().scenes.LoadSceneAsync(scenes::kGame);
}

void MM_Manager::PlayersPrize() {
    // A missing balance counts as 0: the prize alone is stored. One transaction, so a game
    // saving its coins at the same moment loses none.
    ShowCoins(runtime().store().AddInt("numberOfCoins", 200));
}

void MM_Manager::ShowCoins(int32_t balance) {
    numberOfCoinsText->setText(fmt_label::Plain(balance));
}

void MM_Manager::ClearAllKeys() {
    runtime().store().DeleteAll();
}

void MM_Manager::OpenOrCloseShop() {
    if (shopOpen) {
        shop->SetActive(false);
        MMcanvas->SetActive(true);
        shopOpen = false;
    } else {
        shop->SetActive(true);
        MMcanvas->SetActive(false);
        shopOpen = true;
    }
}
