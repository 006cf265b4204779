#include "menu/Chest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "common/check.h"
#include "common/event_log.h"
#include "common/format.h"
#include "menu/MM_Manager.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace {
constexpr float kRaysDegreesPerSecond = 70.0f;
constexpr float kPrizeRise = 130.0f;
constexpr int32_t kPrize = 200;

// Squashes the object to `squash` and back, each way in 0.15 s.
void Squash(rt::GameObject& obj, Vector3 squash) {
    // The resting scale is captured by value for the way back, so a squash must not start while
    // another is running on the same object, or it would return to a half-squashed size.
    const Vector3 start = obj.localScale();
    rt::Tween::ScaleTo(obj, squash, 0.15f, rt::Ease::Linear).OnComplete([&obj, start] {
        rt::Tween::ScaleTo(obj, start, 0.15f, rt::Ease::Linear);
    });
}

// Changes the world height only, over one second; x and z keep the values they have at the call.
void MoveHeight(rt::GameObject& obj, float y) {
    Vector3 p = obj.position();
    p.y = y;
    rt::Tween::MoveToWorld(obj, p, 1.0f);
}
}  // namespace

// There are 10,000 ticks in a millisecond. With a wait of 5000 ms and 20,000,000 ticks gone, 2000
// ms have elapsed and 3.0 s are left.
float Chest::LeftSeconds(uint64_t now, uint64_t lastOpen, float msToWait) {
    const float elapsedMs = static_cast<float>((now - lastOpen) / 10000u);
    return (msToWait - elapsedMs) / 1000.0f;
}

std::string Chest::Countdown(float leftSeconds) {
    // Whole seconds first, rounded up: "0s" only once the wait is over, never "60s".
    const float capped = std::min(leftSeconds, 1e12f);
    const int64_t total = capped > 0.0f ? static_cast<int64_t>(std::ceil(capped)) : 0;
    return fmt_label::Plain(total / 3600) + "h " + fmt_label::TwoDigits(total / 60 % 60) + "m " +
           fmt_label::TwoDigits(total % 60) + "s";
}

std::optional<uint64_t> Chest::ParseTicks(std::string_view text) {
    // The largest 64-bit value has 20 digits, so longer text is refused at once.
    if (text.empty() || text.size() > 20) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Checks before multiplying that v * 10 + d still fits, since unsigned overflow would wrap
        // silently.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// Called from both Start and OnActivate, so neither relies on the other having run first.
void Chest::TakeControl() {
    chestButton = GetComponent<rt::Button>();
    for (const auto& child : gameObject().children())
        if (child->name() == "ChestImage") chestImage_ = child->GetComponent<rt::Image>();
}

void Chest::Start() {
    TakeControl();
    sunShine = gameObject().child(0);
    COOPDASH_CHECK(sunShine != nullptr, "the chest has no ray burst (child 0)");
    rt::Store& store = runtime().store();
    // A saved moment that is no number (a damaged store) counts as never opened.
    const std::optional<uint64_t> saved =
        store.HasKey("LastChestOpen") ? ParseTicks(store.GetString("LastChestOpen")) : std::nullopt;
    if (!saved) {
        chestButton->setInteractable(true);
        chestTimer->setText("");
        return;
    }
    lastChestOpen = *saved;
    if (!IsChestReady()) chestButton->setInteractable(false);
}

void Chest::OnActivate() {
    TakeControl();
    if (chestButton->interactable()) return;
    // An opening cut short by a deactivation: back to the closed look.
    prizeCoins->SetActive(false);
    ShowSprite(chestClose);
    SetTimerAlpha(1.0f);
}

void Chest::Update() {
    if (!chestButton->interactable()) {
        // Readiness needs a time left below zero; at exactly zero the chest still waits. The rays
        // appear on the next frame, because this branch returns early.
        if (IsChestReady()) {
            chestButton->setInteractable(true);
            return;
        }
        TimerChest();
    }
    SunShine();
}

// Also clears the countdown text once the wait is over.
bool Chest::IsChestReady() {
    if (LeftSeconds(runtime().services.LocalTicks(), lastChestOpen, msToWait) < 0.0f) {
        chestTimer->setText("");
        return true;
    }
    return false;
}

void Chest::TimerChest() {
    chestTimer->setText(
        Countdown(LeftSeconds(runtime().services.LocalTicks(), lastChestOpen, msToWait)));
}

void Chest::SunShine() {
    if (sunShine == nullptr) return;
    if (!chestButton->interactable()) {
        sunShine->SetActive(false);
        return;
    }
    sunShine->SetActive(true);
    sunShine->Rotate(Vector3(0, 0, 1), kRaysDegreesPerSecond * runtime().time.deltaTime());
}

void Chest::ChestClick() {
    struct Seen {
        std::optional<uint64_t> now;   // the tap's moment, read once the store is held
        std::optional<uint64_t> last;  // the saved moment, when it is a number
        int32_t coins = 0;             // the balance with the prize
    };
    auto seen = std::make_shared<Seen>();
    const rt::Services* services = &runtime().services;
    const float wait = msToWait;
    // Checked again at the tap, with the prize and the moment saved together: another game
    // on the same store may have opened the chest since this menu read the moment. The clock
    // is read once the store is held: read before, an opening by another game while this one
    // waited would look saved in the future, which counts as no wait. A write-back keeps the
    // tap's moment.
    const bool paid = runtime().store().Transact([seen, services, wait](rt::Store::Tx& tx) {
        if (!seen->now) seen->now = services->LocalTicks();
        const uint64_t now = *seen->now;
        seen->last.reset();
        if (tx.HasKey("LastChestOpen")) seen->last = ParseTicks(tx.GetString("LastChestOpen"));
        if (seen->last && LeftSeconds(now, *seen->last, wait) >= 0.0f) return false;
        // A missing balance counts as 0; a full one stays at the largest int.
        const int64_t coins = int64_t{tx.GetInt("numberOfCoins")} + kPrize;
        seen->coins = static_cast<int32_t>(std::min<int64_t>(coins, INT32_MAX));
        tx.SetInt("numberOfCoins", seen->coins);
        tx.SetString("LastChestOpen", std::to_string(now));
        return true;
    });
    const uint64_t now = seen->now ? *seen->now : runtime().services.LocalTicks();
    chestButton->setInteractable(false);
    if (!paid) {
        // Opened elsewhere first: its wait shows instead.
        lastChestOpen = seen->last.value_or(now);
        events::Emitf("chest not paid: opened at %llu",
                      static_cast<unsigned long long>(lastChestOpen));
        return;
    }
    lastChestOpen = now;
    if (seen->last) {
        events::Emitf("chest prize %d, last opened at %llu", kPrize,
                      static_cast<unsigned long long>(*seen->last));
    } else {
        events::Emitf("chest prize %d, never opened before", kPrize);
    }
    mm_manager->ShowCoins(seen->coins);
    StartSequence("OpenChest", OpenChest());
}

rt::Seq Chest::OpenChest() {
    rt::GameObject& self = gameObject();
    SetTimerAlpha(0.0f);
    Squash(self, Vector3(0.9f, 0.7f, 1.0f));
    co_await rt::WaitSeconds(0.2);

    ShowSprite(chestOpen);
    prizeCoins->SetActive(true);
    // The rise takes 1 s but the prize is hidden after 0.9 s, so it vanishes just before reaching
    // the top.
    MoveHeight(*prizeCoins, self.position().y + kPrizeRise);
    co_await rt::WaitSeconds(0.9);

    prizeCoins->SetActive(false);
    co_await rt::WaitSeconds(0.6);

    // The prize goes back down while hidden, ready for the next opening.
    MoveHeight(*prizeCoins, self.position().y);
    Squash(self, Vector3(1.2f, 0.7f, 1.0f));
    co_await rt::WaitSeconds(0.2);

    ShowSprite(chestClose);
    SetTimerAlpha(1.0f);
}

void Chest::ShowSprite(const rt::ImagePtr& sprite) {
    if (chestImage_) chestImage_->sprite = sprite;
}

void Chest::SetTimerAlpha(float alpha) {
    chestTimer->setColor(glm::vec4(1.0f, 1.0f, 1.0f, alpha));
}
