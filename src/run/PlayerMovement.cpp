#include "run/PlayerMovement.h"

#include <algorithm>

#include "common/check.h"
#include "common/event_log.h"
#include "common/format.h"
#include "game_scene/MenuManager.h"
#include "game_scene/PlayerSettings.h"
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
// The children the runner expects (see the class).
constexpr int kChickenChild = 0;
constexpr int kRocketPackChild = 1;
constexpr int kManagerChild = 2;
constexpr int kStarsChild = 3;
constexpr int kGiantChefChild = 5;
constexpr int kCoinFlashChild = 6;

// The body while sliding, and where the coin flash goes then.
constexpr Vector3 kSlideCenter{0.0f, 0.375f, 0.15f};
constexpr float kSlideHeight = 0.75f;
constexpr Vector3 kCoinFlashSlide{0.139f, 0.08f, 0.176f};
constexpr double kSlideSeconds = 1.0;

// Lane changes: sideways speed, how long the hop flags stay up (on foot, in flight), and
// the x of a side box just past the middle lane.
constexpr float kLaneChangeSpeed = 16.0f;
constexpr double kJumpSideSeconds = 0.25974;
constexpr double kFlySideSeconds = 0.25;
constexpr float kSideBoxInnerX = 0.68f;

constexpr float kFastFallGravity = -250.0f;  // a swipe down in the air: straight down

// The rays, from the runner's origin: three ahead at the feet, the belly and the head (a
// slide ducks the upper two), and one to each side for walls.
constexpr Vector3 kFeetRay{0.0f, 0.35f, 0.267f};
constexpr Vector3 kBellyRay{0.0f, 0.7f, 0.267f};
constexpr Vector3 kHeadRay{0.0f, 1.05f, 0.267f};
constexpr Vector3 kWallRay{0.0f, 0.4f, 0.3f};

// A wall grazed: how long the hit pose lasts, then the dizzy stars a little longer.
constexpr double kHitSeconds = 0.333;
constexpr double kStarsAfterHitSeconds = 0.4;
// A wall bumped: the knock back into the lane, its speed and length.
constexpr float kKnockSpeed = 10.0f;
constexpr double kKnockSeconds = 0.15;

// The crash plays at normal speed whatever the ramp had reached.
constexpr float kCrashTimeScale = 1.0f;
// After the crash: the cry, then the results panel.
constexpr double kCryAfterCrashSeconds = 1.0;
constexpr double kPanelAfterCrySeconds = 2.0;
// After a crash the game music sinks this far, evenly in dB, over this long: past the
// results panel's opening (3 s), so its loop takes over from a bed that is still there.
constexpr float kCrashMusicFadeSeconds = 3.5f;
constexpr float kCrashMusicFadeDb = -30.0f;
// Stopped once the device, a buffer ahead, has played the glide to zero: no click.
constexpr double kMusicStopAfterFadeSeconds = 0.1;

// The flight: the climb's speed; after it the rockets sputter before the slow fall, and the
// flight's coins keep coming a while after the fall starts.
constexpr float kTakeOffSpeed = 2.0f;
constexpr double kSputterSeconds = 1.5;
constexpr double kCoinsAfterFallSeconds = 4.0;

constexpr double kScoreTickSeconds = 0.1;  // a point each

// The giant chef: a visit a minute; the music dips a step a frame to half before it and
// comes back after; it laughs a while after it shows, and goes a while after the laugh.
constexpr double kGiantChefEverySeconds = 60.0;
constexpr float kMusicDipVolume = 0.5f;
constexpr float kMusicFullVolume = 1.0f;
constexpr float kMusicStepPerFrame = 0.01f;
constexpr double kChefLaughAfterSeconds = 3.0;
constexpr double kChefGoesAfterLaughSeconds = 6.517;

// Child `index` of `parent`; null when either is missing.
rt::GameObject* ChildOf(rt::GameObject* parent, int index) {
    return parent ? parent->child(index) : nullptr;
}

// The first T on `o` or under it, inactive ones too; null without `o`.
template <class T>
T* FoundIn(rt::GameObject* o) {
    return o ? o->GetComponentInChildren<T>(true) : nullptr;
}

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
    FindChildren();
    StartSequence("ActiveBigCook", ActiveBigCook());
    Scores();
}

void PlayerMovement::FindChildren() {
    rt::GameObject& self = gameObject();
    cc = GetComponent<rt::CharacterBody>();
    COOPDASH_CHECK(cc != nullptr, "the runner has no character body");
    rt::GameObject* chicken = self.child(kChickenChild);
    COOPDASH_CHECK(chicken != nullptr, "the runner has no chicken (child 0)");
    anim = FoundIn<rt::Animator>(chicken);
    rockets = self.child(kRocketPackChild);
    COOPDASH_CHECK(rockets != nullptr, "the runner has no rocket pack (child 1)");
    // The pack may be inactive at start: its flames are found all the same.
    rt::GameObject* nozzles = ChildOf(ChildOf(rockets, 0), 1);
    COOPDASH_CHECK(nozzles != nullptr, "the rocket pack has no nozzles (child 0, then 1)");
    rocketFire1 = FoundIn<rt::ParticleSystem>(ChildOf(nozzles, 0));
    rocketFire2 = FoundIn<rt::ParticleSystem>(ChildOf(nozzles, 1));
    COOPDASH_CHECK(rocketFire1 && rocketFire2, "the rocket pack's nozzles have no flames");
    rt::GameObject* manager = self.child(kManagerChild);
    menuManager = FoundIn<MenuManager>(manager);
    COOPDASH_CHECK(menuManager != nullptr, "the runner has no manager (child 2)");
    music = FoundIn<rt::AudioSource>(ChildOf(manager, 1));
    COOPDASH_CHECK(music != nullptr, "the manager has no music (child 1)");
    stars = self.child(kStarsChild);
    COOPDASH_CHECK(stars != nullptr, "the runner has no dizzy stars (child 3)");
    bigCook = self.child(kGiantChefChild);
    COOPDASH_CHECK(bigCook != nullptr, "the runner has no giant chef (child 5)");
    coinLightTransform = self.child(kCoinFlashChild);
    COOPDASH_CHECK(coinLightTransform != nullptr, "the runner has no coin flash (child 6)");
    coinLight = FoundIn<rt::ParticleSystem>(coinLightTransform);
}

void PlayerMovement::Update() {
    // Without a body there is no run to step.
    if (cc == nullptr) return;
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
    if (LeftRightBoxs) LeftRightBoxs->setPosition(Vector3(0.0f, p.y, p.z));
}

void PlayerMovement::InputManager() {
    if (!globalCanMove) return;
    if (SwipeManager::swipeLeft && canMove && line > 0)
        MoveLeft();
    else if (SwipeManager::swipeRight && canMove && line < 2)
        MoveRight();
    if (SwipeManager::swipeDown && cc->isGrounded() && !isSliding) Sliding();
    if (SwipeManager::swipeDown && !cc->isGrounded() && gravity == kGravity) {
        gravity = kFastFallGravity;
        Emit("fast fall", gameObject());
    }
}

void PlayerMovement::MoveLeft() {
    targetLine = targetLine - 1;
    if (targetLine == 0 && leftBox && rightBox) {
        Vector3 l = leftBox->position();
        Vector3 r = rightBox->position();
        leftBox->setPosition(Vector3(-kSideBoxOuterX, l.y, l.z));
        rightBox->setPosition(Vector3(kSideBoxInnerX, r.y, r.z));
    }
    direction.x = -kLaneChangeSpeed;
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
    if (targetLine == 2 && leftBox && rightBox) {
        Vector3 l = leftBox->position();
        Vector3 r = rightBox->position();
        rightBox->setPosition(Vector3(kSideBoxOuterX, r.y, r.z));
        leftBox->setPosition(Vector3(-kSideBoxInnerX, l.y, l.z));
    }
    direction.x = kLaneChangeSpeed;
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
    co_await rt::WaitSeconds(kJumpSideSeconds);
    isJumpLeft = false;
}

rt::Seq PlayerMovement::JumpRight() {
    co_await rt::WaitSeconds(kJumpSideSeconds);
    isJumpRight = false;
}

void PlayerMovement::MovingBetweenLines() {
    if (line == targetLine) return;
    const Vector3 p = gameObject().position();
    bool arrived = false;
    if (targetLine == 0)
        arrived = p.x < world::kLaneX[0];
    else if (targetLine == 1)
        arrived = (line == 2 && p.x < world::kLaneX[1]) || (line == 0 && p.x > world::kLaneX[1]);
    else if (targetLine == 2)
        arrived = p.x > world::kLaneX[2];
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
        gravity = kGravity;
        // A step of gravity keeps the body pressed to the ground, so it stays grounded.
        verticalVelocity = kGravity * dt;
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
    if (coinLightTransform) coinLightTransform->setLocalPosition(kCoinFlashSlide);
    co_await rt::WaitSeconds(kSlideSeconds);
    cc->center = kStandCenter;
    cc->height = kStandHeight;
    isSliding = false;
    if (coinLightTransform) coinLightTransform->setLocalPosition(kCoinFlashStand);
}

// ---- obstacle sensing, knock-backs and losing ----

void PlayerMovement::EnvironmentCheck() {
    rt::PhysicsWorld& physics = scene().system<rt::PhysicsWorld>();
    const Vector3 p = gameObject().position();
    const Vector3 fwd(0, 0, 1), left(-1, 0, 0), right(1, 0, 0);
    isObstr = physics.Raycast(p + kFeetRay, fwd, obstrCheckMaxDistance, whatIsWall);
    if (isObstr) Lose();
    isObstr2 = physics.Raycast(p + kBellyRay, fwd, obstrCheckMaxDistance, whatIsWall);
    if (isObstr2 && !isSliding) Lose();
    isObstr3 = physics.Raycast(p + kHeadRay, fwd, obstrCheckMaxDistance, whatIsWall);
    if (isObstr3 && !isSliding) Lose();
    isWallLeft = physics.Raycast(p + kWallRay, left, wallCheckMaxDistance, whatIsWall);
    isWallRight = physics.Raycast(p + kWallRay, right, wallCheckMaxDistance, whatIsWall);
    if (isWallLeft || isWallRight) StartSequence("Hit", Hit());
}

rt::Seq PlayerMovement::Hit() {
    if (isSmash) co_return;
    if (!hitSound) {
        sound_game->PlaySound_HitObs();
        hitSound = true;
    }
    if (stars) stars->SetActive(true);
    isHit = true;
    co_await rt::WaitSeconds(kHitSeconds);
    hitSound = false;
    isHit = false;
    co_await rt::WaitSeconds(kStarsAfterHitSeconds);
    if (stars) stars->SetActive(false);
}

void PlayerMovement::OnBump(const rt::BumpHit& hit) {
    if (hit.gameObject == nullptr || !hit.gameObject->CompareTag(tags::kWall)) return;
    // The side comes from the rays last cast by EnvironmentCheck. With neither set the bump has no
    // effect here, and with both set the left wall wins.
    if (isWallLeft) {
        StartSequence("LeftKick_MoveRight", LeftKick_MoveRight());
    } else if (isWallRight) {
        StartSequence("RightKick_MoveLeft", RightKick_MoveLeft());
    }
}

rt::Seq PlayerMovement::LeftKick_MoveRight() {
    canMove = false;
    direction.x = kKnockSpeed;
    Emit("knocked right", gameObject());
    co_await rt::WaitSeconds(kKnockSeconds);
    direction.x = 0.0f;
    targetLine = line;
    canMove = true;
}

rt::Seq PlayerMovement::RightKick_MoveLeft() {
    canMove = false;
    direction.x = -kKnockSpeed;
    Emit("knocked left", gameObject());
    co_await rt::WaitSeconds(kKnockSeconds);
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
    if (menuManager) menuManager->ShakeCamera();
    globalCanMove = false;
    canMove = false;
    runtime().time.setTimeScale(kCrashTimeScale);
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
    music->setVolume(0.0f);
    co_await rt::WaitSeconds(kMusicStopAfterFadeSeconds);
    music->Stop();
}

rt::Seq PlayerMovement::LosePanel() {
    if (menuManager) menuManager->PlayUIoff();
    co_await rt::WaitSeconds(kCryAfterCrashSeconds);
    sound_game->PlaySound_Auch();
    co_await rt::WaitSeconds(kPanelAfterCrySeconds);
    if (menuManager) menuManager->LosePanelOn();
}

// ---- rocket flight ----

void PlayerMovement::OnTriggerEnter(rt::Collider& other) {
    rt::GameObject& o = other.gameObject();
    if (o.CompareTag(tags::kFlySkill) && !isSmash) {
        sound_game->PlaySound_Rockets();
        isFlight = true;
        if (rockets) rockets->SetActive(true);
        if (rocketFire1) rocketFire1->Play();
        if (rocketFire2) rocketFire2->Play();
        direction.y = kTakeOffSpeed;
        gravity = 0.0f;
        obsSpawner->flightMode = true;
        coinSpawner->SetActive(true);
        Emit("flight", gameObject());
        StartSequence("FlyTime", FlyTime());
    }
    if (o.CompareTag(tags::kCoin)) {
        // With reduced motion a coin makes no flash.
        if (coinLight && !settings::Current().reducedMotion) coinLight->Play();
    }
}

rt::Seq PlayerMovement::FlyLeft() {
    co_await rt::WaitSeconds(kFlySideSeconds);
    isFlyLeft = false;
}

rt::Seq PlayerMovement::FlyRight() {
    co_await rt::WaitSeconds(kFlySideSeconds);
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
    co_await rt::WaitSeconds(kSputterSeconds);
    isSurprise = false;
    if (rockets) rockets->SetActive(false);
    isLanding = true;
    gravity = landingSpeed;
    co_await rt::WaitSeconds(kCoinsAfterFallSeconds);
    coinSpawner->SetActive(false);
}

void PlayerMovement::FlightInterruption() {
    if (!isFlight) return;
    isFlight = false;
    obsSpawner->flightMode = false;
    isSurprise = false;
    isLanding = false;
    if (rockets) rockets->SetActive(false);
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
    co_await rt::WaitSeconds(kScoreTickSeconds);
    numberOfPlayScore = numberOfPlayScore + 1;
    StartSequence("AddScore", AddScore());
}

void PlayerMovement::GameInformation() {
    // Comparing the label pointer too means a newly assigned label is filled even when the number
    // has not changed.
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
    co_await rt::WaitSeconds(kGiantChefEverySeconds);
    if (isSmash) {
        StartSequence("ActiveBigCook", ActiveBigCook());
        co_return;
    }
    // A crash takes the music over (FadeOutMusic): the chef's dip and rise leave it then.
    while (music && music->volume() > kMusicDipVolume && !isSmash) {
        music->setVolume(music->volume() - kMusicStepPerFrame);
        co_await rt::NextFrame();
    }
    if (bigCook) bigCook->SetActive(true);
    bigCookOnScene = true;
    if (events::Enabled()) events::Emit("giant chef shown");
    co_await rt::WaitSeconds(kChefLaughAfterSeconds);
    sound_game->PlaySound_ChefLaugh();
    co_await rt::WaitSeconds(kChefGoesAfterLaughSeconds);
    if (bigCook) bigCook->SetActive(false);
    bigCookOnScene = false;
    if (isSmash) {
        StartSequence("ActiveBigCook", ActiveBigCook());
        co_return;
    }
    while (music && music->volume() < kMusicFullVolume && !isSmash) {
        music->setVolume(music->volume() + kMusicStepPerFrame);
        co_await rt::NextFrame();
    }
    StartSequence("ActiveBigCook", ActiveBigCook());
}
