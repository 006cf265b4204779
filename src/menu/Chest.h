#pragma once
// The reward chest: opens once per waiting period for 200 coins, with rays while ready, a
// countdown while it waits and a short opening animation. The last opening is saved as
// wall-clock ticks under "LastChestOpen", so the wait runs on across launches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image.h"
#include "platform/object.h"

namespace rt {
class Button;
class Image;
class Text;
}  // namespace rt
class MM_Manager;

class Chest : public rt::Component {
public:
    void Start() override;
    void OnActivate() override;
    void Update() override;

    // The tap: reads the saved moment again and, with the wait over, pays the prize and saves
    // the moment in one transaction and plays the opening. Opened by another game first, it
    // shows that opening's wait.
    void ChestClick();

    rt::Button* chestButton = nullptr;  // on the own object; its image is child "ChestImage"
    uint64_t lastChestOpen = 0;
    float msToWait = 5000.0f;
    rt::Text* chestTimer = nullptr;
    rt::ImagePtr chestClose;
    rt::ImagePtr chestOpen;
    rt::GameObject* prizeCoins = nullptr;
    MM_Manager* mm_manager = nullptr;
    rt::GameObject* sunShine = nullptr;  // child 0

    // Seconds left of the wait at `now`; the tick difference is unsigned, so a clock that
    // reads earlier than the last opening gives a huge elapsed time (ready).
    static float LeftSeconds(uint64_t now, uint64_t lastOpen, float msToWait);
    // "Hh MMm SSs" of the time left rounded up to whole seconds: at most a second above it,
    // "0h 00m 00s" from no time left on (and for a negative or NaN time).
    static std::string Countdown(float leftSeconds);
    // Plain decimal digits that fit 64 bits; anything else is no number.
    static std::optional<uint64_t> ParseTicks(std::string_view text);

private:
    bool IsChestReady();
    void TimerChest();
    void SunShine();
    rt::Seq OpenChest();
    void TakeControl();
    void ShowSprite(const rt::ImagePtr& sprite);
    void SetTimerAlpha(float alpha);

    rt::Image* chestImage_ = nullptr;
};
