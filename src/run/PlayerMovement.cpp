#include "run/PlayerMovement.h"

#include <algorithm>

#include "common/event_log.h"
#include "common/format.h"
#include "game_scene/MenuManager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/SwipeManager.h"
#include "track/Obs.h"
#include "track/Sound_GameScene.h"

namespace {
constexpr Vector3 kStandCenter{0.0f, 0.75f, 0.15f};
constexpr float kStandHeight = 1.5f;
constexpr Vector3 kSlideCenter{0.0f, 0.375f, 0.15f};
constexpr float kSlideHeight = 0.75f;
constexpr Vector3 kCoinFlashStand{0.0f, 0.6f, 0.4680023f};
constexpr Vector3 kCoinFlashSlide{0.139f, 0.08f, 0.176f};
// After a crash the game music sinks this far, evenly in dB, over this long: past the
// results panel's opening (3 s), so its loop takes over from a bed that is still there.
constexpr float kCrashMusicFadeSeconds = 3.5f;
constexpr float kCrashMusicFadeDb = -30.0f;

void Emit(const char* what, const rt::GameObject& o) {
    if (!events::Enabled()) return;
    const Vector3 p = o.position();
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s at z=%.2f x=%.2f y=%.2f", what, p.z, p.x, p.y);
    events::Emit(buf);
}
}  // namespace

// ---- start and per-frame step ----

void PlayerMovement::Start() {
    rt::GameObject& self = gameObject();
    cc = GetComponent<rt::CharacterBody>();
    anim = self.child(0)->GetComponentInChildren<rt::Animator>(true);
    rockets = self.child(1);
    // The pack may be inactive at start: its flames are found all the same.
    rocketFire1 = rockets->child(0)->child(1)->child(0)->GetComponentInChildren<rt::ParticleSystem>(true);
    rocketFire2 = rockets->child(0)->child(1)->child(1)->GetComponentInChildren<rt::ParticleSystem>(true);
    menuManager = self.child(2)->GetComponentInChildren<MenuManager>(true);
    music = self.child(2)->child(1)->GetComponentInChildren<rt::AudioSource>(true);
    stars = self.child(3);
    bigCook = self.child(5);
    StartSequence("ActiveBigCook", ActiveBigCook());
    coinLight = self.child(6)->GetComponentInChildren<rt::ParticleSystem>(true);
    coinLightTransform = self.child(6);
    Scores();
}

void PlayerMovement::Update() {
    Animations();
    ForwardMoving();
    InputManager();
    MovingBetweenLines();
    GravitationAndJump();
    EnvironmentCheck();
    GameInformation();
}

void PlayerMovement::Animations() {
    if (anim == nullptr) return;
    anim->SetBool("isGrounded", cc->isGrounded());
    anim->SetBool("isSliding", isSliding);
    anim->SetBool("isJumpLeft", isJumpLeft);
    anim->SetBool("isJumpRight", isJumpRight);
    anim->SetBool("isFlight", isFlight);
    anim->SetBool("isSurprise", isSurprise);
    anim->SetBool("isLanding", isLanding);
    anim->SetBool("isFlyLeft", isFlyLeft);
    anim->SetBool("isFlyRight", isFlyRight);
    anim->SetBool("isHit", isHit);
    anim->SetBool("isSmash", isSmash);
}

void PlayerMovement::ForwardMoving() {
    cc->Move(direction * runtime().time.deltaTime());
    direction.z = forwardSpeed;
    const Vector3 p = gameObject().position();
    LeftRightBoxs->setPosition(Vector3(0.0f, p.y, p.z));
}

void PlayerMovement::InputManager() {
    if (!globalCanMove) return;
    if (SwipeManager::swipeLeft && canMove && line > 0)
        MoveLeft();
    else if (SwipeManager::swipeRight && canMove && line < 2)
        MoveRight();
    if (SwipeManager::swipeDown && cc->isGrounded() && !isSliding) Sliding();
    if (SwipeManager::swipeDown && !cc->isGrounded() && gravity == -30.0f) {
        gravity = -250.0f;
        Emit("fast fall", gameObject());
    }
}

void PlayerMovement::MoveLeft() {
    targetLine = targetLine - 1;
    if (targetLine == 0) {
        Vector3 l = leftBox->position();
        Vector3 r = rightBox->position();
        leftBox->setPosition(Vector3(-2.68f, l.y, l.z));
        rightBox->setPosition(Vector3(0.68f, r.y, r.z));
    }
    direction.x = -16.0f;
    canMove = false;
    if (!isSliding && !isFlight && !isSurprise && !isLanding) {
        if (anim) anim->SetTrigger("isTjumpLeft");
        isJumpLeft = true;
        StartSequence("JumpLeft", JumpLeft());
    }
    if (isFlight) {
        isFlyLeft = true;
        StartSequence("FlyLeft", FlyLeft());
    }
    sound_game->PlaySound_RightLeft();
    Emit("lane change left", gameObject());
}

void PlayerMovement::MoveRight() {
    targetLine = targetLine + 1;
    if (targetLine == 2) {
        Vector3 l = leftBox->position();
        Vector3 r = rightBox->position();
        rightBox->setPosition(Vector3(2.68f, r.y, r.z));
        leftBox->setPosition(Vector3(-0.68f, l.y, l.z));
    }
    direction.x = 16.0f;
    canMove = false;
    if (!isSliding && !isFlight && !isSurprise && !isLanding) {
        if (anim) anim->SetTrigger("isTjumpRight");
        isJumpRight = true;
        StartSequence("JumpRight", JumpRight());
    }
    if (isFlight) {
        isFlyRight = true;
        StartSequence("FlyRight", FlyRight());
    }
    sound_game->PlaySound_RightLeft();
    Emit("lane change right", gameObject());
}

rt::Seq PlayerMovement::JumpLeft() {
    co_await rt::WaitSeconds(0.25974);
    isJumpLeft = false;
}

rt::Seq PlayerMovement::JumpRight() {
    co_await rt::WaitSeconds(0.25974);
    isJumpRight = false;
}

void PlayerMovement::MovingBetweenLines() {
    if (line == targetLine) return;
    const Vector3 p = gameObject().position();
    bool arrived = false;
    if (targetLine == 0)
        arrived = p.x < -2.0f;
    else if (targetLine == 1)
        arrived = (line == 2 && p.x < 0.0f) || (line == 0 && p.x > 0.0f);
    else if (targetLine == 2)
        arrived = p.x > 2.0f;
    if (!arrived) return;
    gameObject().setPosition(Vector3(world::kLaneX[std::clamp(targetLine, 0, 2)], p.y, p.z));
    direction.x = 0.0f;
    canMove = true;
    line = targetLine;
    Emit("arrived in lane", gameObject());
}

void PlayerMovement::GravitationAndJump() {
    const float dt = runtime().time.deltaTime();
    if (cc->isGrounded()) {
        gravity = -30.0f;
        verticalVelocity = -30.0f * dt;
        if (globalCanMove && SwipeManager::swipeUp && canMove) {
            sound_game->PlaySound_Jump();
            verticalVelocity = jumpHeight;
            Emit("jump", gameObject());
        }
        if (isLanding) isLanding = false;
    } else {
        verticalVelocity = verticalVelocity + gravity * dt;
    }
    if (!isFlight && !isSurprise) direction.y = verticalVelocity;
}

void PlayerMovement::Sliding() {
    sound_game->PlaySound_Slide();
    if (anim) anim->SetTrigger("TrSliding");
    Emit("slide", gameObject());
    StartSequence("StartSliding", StartSliding());
}

rt::Seq PlayerMovement::StartSliding() {
    isSliding = true;
    cc->center = kSlideCenter;
    cc->height = kSlideHeight;
    coinLightTransform->setLocalPosition(kCoinFlashSlide);
    co_await rt::WaitSeconds(1.0);
    cc->center = kStandCenter;
    cc->height = kStandHeight;
    isSliding = false;
    coinLightTransform->setLocalPosition(kCoinFlashStand);
}

// ---- obstacle sensing, knock-backs and losing ----

void PlayerMovement::EnvironmentCheck() {
    rt::PhysicsWorld& physics = scene().system<rt::PhysicsWorld>();
    const Vector3 p = gameObject().position();
    const Vector3 fwd(0, 0, 1), left(-1, 0, 0), right(1, 0, 0);
    isObstr = physics.Raycast(p + Vector3(0, 0.35f, 0.267f), fwd, obstrCheckMaxDistance, whatIsWall);
    if (isObstr) Lose();
    isObstr2 = physics.Raycast(p + Vector3(0, 0.7f, 0.267f), fwd, obstrCheckMaxDistance, whatIsWall);
    if (isObstr2 && !isSliding) Lose();
    isObstr3 = physics.Raycast(p + Vector3(0, 1.05f, 0.267f), fwd, obstrCheckMaxDistance, whatIsWall);
    if (isObstr3 && !isSliding) Lose();
    isWallLeft = physics.Raycast(p + Vector3(0, 0.4f, 0.3f), left, wallCheckMaxDistance, whatIsWall);
    isWallRight = physics.Raycast(p + Vector3(0, 0.4f, 0.3f), right, wallCheckMaxDistance, whatIsWall);
    if (isWallLeft || isWallRight) StartSequence("Hit", Hit());
}

rt::Seq PlayerMovement::Hit() {
    if (isSmash) co_return;
    if (!hitSound) {
        sound_game->PlaySound_HitObs();
        hitSound = true;
    }
    stars->SetActive(true);
    isHit = true;
    co_await rt::WaitSeconds(0.333);
    hitSound = false;
    isHit = false;
    co_await rt::WaitSeconds(0.4);
    stars->SetActive(false);
}

void PlayerMovement::OnBump(const rt::BumpHit& hit) {
    if (hit.gameObject == nullptr || !hit.gameObject->CompareTag(tags::kWall)) return;
    if (isWallLeft) {
        StartSequence("LeftKick_MoveRight", LeftKick_MoveRight());
    } else if (isWallRight) {
        StartSequence("RightKick_MoveLeft", RightKick_MoveLeft());
    }
}

rt::Seq PlayerMovement::LeftKick_MoveRight() {
    canMove = false;
    direction.x = 10.0f;
    Emit("knocked right", gameObject());
    co_await rt::WaitSeconds(0.15);
    direction.x = 0.0f;
    targetLine = line;
    canMove = true;
}

rt::Seq PlayerMovement::RightKick_MoveLeft() {
    canMove = false;
    direction.x = -10.0f;
    Emit("knocked left", gameObject());
    co_await rt::WaitSeconds(0.15);
    direction.x = 0.0f;
    targetLine = line;
    canMove = true;
}

void PlayerMovement::Lose() {
    if (!loseSound) {
        sound_game->PlaySound_HitObs();
        loseSound = true;
        Emit("crash", gameObject());
    }
    menuManager->ShakeCamera();
    globalCanMove = false;
    canMove = false;
    runtime().time.setTimeScale(1.0f);
    isSmash = true;
    forwardSpeed = 0.0f;
    FlightInterruption();
    if (!activeLosePanel) {
        activeLosePanel = true;
        StartSequence("LosePanel", LosePanel());
        if (music) StartSequence("FadeOutMusic", FadeOutMusic());
    }
}

rt::Seq PlayerMovement::FadeOutMusic() {
    const float from = music->volume();
    for (float t = 0.0f; t < kCrashMusicFadeSeconds; t += runtime().time.deltaTime()) {
        music->setVolume(
            from * rt::AudioMixer::DecibelsToGain(kCrashMusicFadeDb * t / kCrashMusicFadeSeconds));
        co_await rt::NextFrame();
    }
    // Stopped once the device, a buffer ahead, has played the glide to zero: no click.
    music->setVolume(0.0f);
    co_await rt::WaitSeconds(0.1);
    music->Stop();
}

rt::Seq PlayerMovement::LosePanel() {
    menuManager->PlayUIoff();
    co_await rt::WaitSeconds(1.0);
    sound_game->PlaySound_Auch();
    co_await rt::WaitSeconds(2.0);
    menuManager->LosePanelOn();
}

// ---- rocket flight ----

void PlayerMovement::OnTriggerEnter(rt::Collider& other) {
    rt::GameObject& o = other.gameObject();
    if (o.CompareTag(tags::kFlySkill) && !isSmash) {
        sound_game->PlaySound_Rockets();
        isFlight = true;
        rockets->SetActive(true);
        if (rocketFire1) rocketFire1->Play();
        if (rocketFire2) rocketFire2->Play();
        direction.y = 2.0f;
        gravity = 0.0f;
        obsSpawner->flightMode = true;
        coinSpawner->SetActive(true);
        Emit("flight", gameObject());
        StartSequence("FlyTime", FlyTime());
    }
    if (o.CompareTag(tags::kCoin)) {
        if (coinLight) coinLight->Play();
    }
}

rt::Seq PlayerMovement::FlyLeft() {
    co_await rt::WaitSeconds(0.25);
    isFlyLeft = false;
}

rt::Seq PlayerMovement::FlyRight() {
    co_await rt::WaitSeconds(0.25);
    isFlyRight = false;
}

rt::Seq PlayerMovement::FlyTime() {
    if (isSmash) co_return;
    co_await rt::WaitSeconds(flightTime);
    isFlight = false;
    obsSpawner->flightMode = false;
    StartSequence("SC_Landing", SC_Landing());
}

rt::Seq PlayerMovement::SC_Landing() {
    if (isSmash) co_return;
    isSurprise = true;
    if (rocketFire1) rocketFire1->Stop();
    if (rocketFire2) rocketFire2->Stop();
    co_await rt::WaitSeconds(1.5);
    isSurprise = false;
    rockets->SetActive(false);
    isLanding = true;
    gravity = landingSpeed;
    co_await rt::WaitSeconds(4.0);
    coinSpawner->SetActive(false);
}

void PlayerMovement::FlightInterruption() {
    if (!isFlight) return;
    isFlight = false;
    obsSpawner->flightMode = false;
    isSurprise = false;
    isLanding = false;
    rockets->SetActive(false);
}

// ---- score and coins ----

void PlayerMovement::Scores() {
    numberOfPlayScore = 0;
    numberOfCoins = 0;
    StartSequence("AddScore", AddScore());
    if (highScoreText)
        highScoreText->setText(fmt_label::SixDigits(runtime().store().GetInt("HighScore", 0)));
}

rt::Seq PlayerMovement::AddScore() {
    if (isSmash) {
        // Raised in one transaction; a missing record counts as 0.
        const int32_t score = numberOfPlayScore;
        const rt::Store::IntChange record =
            runtime().store().Update("HighScore", [score](std::optional<int32_t> stored) {
                return stored.value_or(0) < score ? std::optional<int32_t>(score) : std::nullopt;
            });
        if (record.after != record.before) {
            if (highScoreText) highScoreText->setText(fmt_label::SixDigits(numberOfPlayScore));
            NewRecord = true;
        }
        co_return;
    }
    co_await rt::WaitSeconds(0.1);
    numberOfPlayScore = numberOfPlayScore + 1;
    StartSequence("AddScore", AddScore());
}

void PlayerMovement::GameInformation() {
    if (coinText && (coinsShown.label != coinText || coinsShown.value != numberOfCoins)) {
        coinText->setText(fmt_label::Plain(numberOfCoins));
        coinsShown = {coinText, numberOfCoins};
    }
    if (playScoreText &&
        (scoreShown.label != playScoreText || scoreShown.value != numberOfPlayScore)) {
        playScoreText->setText(fmt_label::SixDigits(numberOfPlayScore));
        scoreShown = {playScoreText, numberOfPlayScore};
    }
}

// ---- the giant chef ----

rt::Seq PlayerMovement::ActiveBigCook() {
    co_await rt::WaitSeconds(60.0);
    if (isSmash) {
        StartSequence("ActiveBigCook", ActiveBigCook());
        co_return;
    }
    // A crash takes the music over (FadeOutMusic): the chef's dip and rise leave it then.
    while (music && music->volume() > 0.5f && !isSmash) {
        music->setVolume(music->volume() - 0.01f);
        co_await rt::NextFrame();
    }
    bigCook->SetActive(true);
    bigCookOnScene = true;
    if (events::Enabled()) events::Emit("giant chef shown");
    co_await rt::WaitSeconds(3.0);
    sound_game->PlaySound_ChefLaugh();
    co_await rt::WaitSeconds(6.517);
    bigCook->SetActive(false);
    bigCookOnScene = false;
    if (isSmash) {
        StartSequence("ActiveBigCook", ActiveBigCook());
        co_return;
    }
    while (music && music->volume() < 1.0f && !isSmash) {
        music->setVolume(music->volume() + 0.01f);
        co_await rt::NextFrame();
    }
    StartSequence("ActiveBigCook", ActiveBigCook());
}
