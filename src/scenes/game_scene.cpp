#include "scenes/game_scene.h"

#include "ads/AdMobScript.h"
#include "ads/AdMobScript_GameScene.h"
#include "common/check.h"
#include "common/types.h"
#include "game_scene/Game_Chicken_Clothes.h"
#include "game_scene/MenuManager.h"
#include "menu/clothes_items.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "procedural/anim_characters.h"
#include "procedural/art.h"
#include "procedural/clothes.h"
#include "procedural/sounds.h"
#include "run/GhostRecorder.h"
#include "run/GhostRunner.h"
#include "run/GiantChefFraming.h"
#include "run/Item_Rockets.h"
#include "run/PlayerMovement.h"
#include "run/SwipeManager.h"
#include "scenes/game_parts.h"
#include "track/Obs.h"
#include "track/Sound_GameScene.h"

namespace scenes {

namespace {

void AddCuePlayer(rt::Scene& scene, GameSceneRefs& r) {
    auto& obj = scene.CreateObject(names::kSoundGameScene);
    auto& source = obj.AddComponent<rt::AudioSource>();
    source.output = kGroupGameEffects;
    auto& cues = obj.AddComponent<Sound_GameScene>();
    // Made ahead while the loading scene showed; made here only for a run started directly.
    GameSoundBank().Need(SoundSet::Run);
    const GameSounds s = GameSoundBank().Made();
    cues.audioSource = &source;
    cues.sound_CoinAndItem = s.coinAndItem;
    cues.sound_HitObs = s.hitObs;
    cues.sound_Jump = s.jump;
    cues.sound_Slide = s.slide;
    cues.sound_Rockets = s.rockets;
    cues.sound_RightLeft = s.rightLeft;
    cues.sound_Auch = s.auch;
    cues.sound_ChefLaugh = s.chefLaugh;
    cues.sound_1_ShortRoarChef = s.roar[0];
    cues.sound_2_ShortRoarChef = s.roar[1];
    cues.sound_3_ShortRoarChef = s.roar[2];
    cues.sound_4_ShortRoarChef = s.roar[3];
    cues.sound_Score = s.score;
    cues.sound_NewRecord = s.newRecord;
    cues.sound_Reward_X2Coins = s.rewardX2;
    r.sound = &cues;
}

// A particle effect the logic can play; with visuals, the art gives it its look.
void AddEffect(rt::GameObject& o, bool visuals, rt::ParticleSystem& (*look)(rt::GameObject&)) {
    // Either branch gives the object its effect: the look function returns the particle system it
    // sets up, and without visuals a plain one stands in for code that plays it.
    if (visuals)
        look(o);
    else
        o.AddComponent<rt::ParticleSystem>();
}

// The runner's character body, standing.
void AddRunnerBody(rt::GameObject& player) {
    auto& body = player.AddComponent<rt::CharacterBody>();
    body.radius = kBodyRadius;
    body.height = PlayerMovement::kStandHeight;
    body.center = PlayerMovement::kStandCenter;
    body.skinWidth = kBodySkin;
    body.stepOffset = 0.2f;
    body.slopeLimit = 45.0f;
    body.collisionMask = layers::Bit(layers::kDefault) | layers::Bit(layers::kObstacle) |
                         layers::Bit(layers::kSideBox) | layers::Bit(layers::kCeiling);
}

// Child 0: the chicken model, with the stars its crash pose grows.
void AddChicken(rt::GameObject& player, const GameSceneOptions& opt) {
    auto& chicken = player.CreateChild("Chicken");
    auto& chickenAnim = chicken.AddComponent<rt::Animator>();
    chickenAnim.setController(ChickenController());
    // The skeleton and its skinned renderer always (the wardrobe dresses it); the mesh only
    // with visuals.
    AddChickenLook(chicken);
    if (!opt.visuals) {
        auto* skin = chicken.GetComponentInChildren<rt::SkinnedMeshRenderer>(true);
        COOPDASH_CHECK(skin != nullptr, "the chicken's look has no skinned renderer");
        if (skin) skin->mesh = nullptr;
    }
    // Stars over the crashed chicken, grown by its crash pose (kept tiny until then).
    auto& crashStars = chicken.CreateChild(anim::kCrashStars);
    crashStars.setLocalPosition(Vector3(0.0f, 0.95f, -0.45f));
    crashStars.setLocalScale(Vector3(1.0f / anim::kCrashStarsGrowth));
    if (opt.visuals) AddDizzyStarsLook(crashStars);
}

// Child 1: the rocket pack, worn only in flight; flames under child 0 -> child 1.
void AddRocketPack(rt::GameObject& player, const GameSceneOptions& opt) {
    auto& pack = player.CreateChild("RocketPack");
    pack.setLocalPosition(Vector3(0.0f, 0.55f, -0.28f));
    auto& rig = pack.CreateChild("Rig");
    auto& packBody = rig.CreateChild("Body");
    auto& nozzles = rig.CreateChild("Nozzles");
    auto& flameL = nozzles.CreateChild("Nozzle_L");
    flameL.setLocalPosition(Vector3(-0.16f, -0.25f, -0.05f));
    auto& flameR = nozzles.CreateChild("Nozzle_R");
    flameR.setLocalPosition(Vector3(0.16f, -0.25f, -0.05f));
    AddEffect(flameL, opt.visuals, art::AddRocketFlame);
    AddEffect(flameR, opt.visuals, art::AddRocketFlame);
    if (opt.visuals) AddRocketPackLook(packBody);
    auto& packAnim = pack.AddComponent<rt::Animator>();
    packAnim.setController(RocketPackController());
    pack.AddComponent<RocketsControl>();
    pack.SetActive(false);
}

// Child 2: the manager and the camera animator over the shaken camera; its child 1 plays the
// music. Returns the camera.
rt::Camera& AddGameManager(rt::GameObject& player, GameSceneRefs& r) {
    auto& manager = player.CreateChild("GameManager");
    auto& camAnim = manager.AddComponent<rt::Animator>();
    camAnim.setController(CameraController());
    auto& shake = manager.CreateChild("CameraShake");
    auto& cameraObj = shake.CreateChild("MainCamera");
    cameraObj.setLocalPosition(Vector3(0.0f, 3.1f, -5.2f));
    cameraObj.setLocalRotation(glm::angleAxis(glm::radians(14.0f), Vector3(1, 0, 0)));
    auto& cam = cameraObj.AddComponent<rt::Camera>();
    cam.fieldOfView = 62.0f;
    cam.nearClip = 0.3f;
    cam.farClip = 260.0f;
    cam.cullingMask = ~layers::Bit(layers::kUI);
    auto& musicObj = manager.CreateChild("Music");
    auto& music = musicObj.AddComponent<rt::AudioSource>();
    GameSoundBank().Need(SoundSet::Run);
    music.clip = GameSoundBank().Clip(Sound::GameMusic);
    music.setLoop(true);
    music.playOnAwake = true;
    music.output = kGroupGameMusic;
    r.manager = &manager.AddComponent<MenuManager>();
    return cam;
}

// Child 3: dizzy stars after a wall bump; child 4: the blob shadow (not used by the logic).
void AddStarsAndShadow(rt::GameObject& player, const GameSceneOptions& opt) {
    auto& stars = player.CreateChild("DizzyStars");
    stars.setLocalPosition(Vector3(0.0f, 1.45f, 0.1f));
    if (opt.visuals) AddDizzyStarsLook(stars);
    stars.SetActive(false);
    auto& shadow = player.CreateChild("Shadow");
    if (opt.visuals) AddShadowLook(shadow);
}

// Child 5: the giant chef, shown every minute, kept whole in the camera's view.
void AddGiantChef(rt::GameObject& player, rt::Camera& cam, const GameSceneOptions& opt) {
    auto& giant = player.CreateChild("GiantChef");
    // Beside the road a little ahead of the chicken, turned toward the camera; a view too
    // narrow for it there sees it further ahead, whole.
    const Vector3 giantHome(4.3f, 0.0f, 9.5f);
    giant.setLocalPosition(giantHome);
    giant.setLocalRotation(glm::angleAxis(glm::radians(-140.0f), Vector3(0, 1, 0)));
    giant.AddComponent<rt::Animator>().setController(GiantChefController());
    if (opt.visuals) AddGiantChefLook(giant);
    auto& framing = giant.AddComponent<GiantChefFraming>();
    framing.camera = &cam;
    framing.home = giantHome;
    giant.SetActive(false);
}

// Child 6: the coin flash.
void AddCoinFlash(rt::GameObject& player, const GameSceneOptions& opt) {
    auto& flash = player.CreateChild("CoinFlash");
    flash.setLocalPosition(PlayerMovement::kCoinFlashStand);
    AddEffect(flash, opt.visuals, art::BuildCoinFlash);
}

// One of the side boxes that keep the runner on the road.
rt::GameObject& AddSideBox(rt::GameObject& carrier, const char* name, float x) {
    auto& box = carrier.CreateChild(name);
    box.setLayer(layers::kSideBox);
    box.setLocalPosition(Vector3(x, 1.0f, 0.0f));
    box.AddComponent<rt::Collider>(
        rt::ColliderShape::Box(Vector3(0.0f), Vector3(0.3f, 3.0f, 4.0f)));
    return box;
}

// The side boxes travel with the runner; the runner sets only their x.
void AddSideBoxes(rt::Scene& scene, PlayerMovement& runner, GameSceneRefs& r) {
    auto& carrier = scene.CreateObject("LeftRightBoxs");
    auto& left = AddSideBox(carrier, "LeftBox", -PlayerMovement::kSideBoxOuterX);
    auto& right = AddSideBox(carrier, "RightBox", PlayerMovement::kSideBoxOuterX);
    runner.LeftRightBoxs = &carrier;
    runner.leftBox = &left;
    runner.rightBox = &right;
    r.leftBox = &left;
    r.rightBox = &right;
}

// The player object: its body, its children in the order PlayerMovement expects, the runner
// itself and its side boxes.
void AddRunner(rt::Scene& scene, GameSceneRefs& r, const GameSceneOptions& opt) {
    auto& player = scene.CreateObject(names::kPlayer);
    player.setTag(tags::kPlayer);
    player.setLayer(layers::kPlayer);
    AddRunnerBody(player);
    AddChicken(player, opt);
    AddRocketPack(player, opt);
    rt::Camera& cam = AddGameManager(player, r);
    AddStarsAndShadow(player, opt);
    AddGiantChef(player, cam, opt);
    AddCoinFlash(player, opt);

    auto& runner = player.AddComponent<PlayerMovement>();
    runner.whatIsWall = layers::Bit(layers::kObstacle);
    player.AddComponent<GhostRecorder>();
    r.player = &player;
    r.runner = &runner;
    AddSideBoxes(scene, runner, r);
    runner.sound_game = r.sound;
}

// The ghost of the day's best try: a chicken of its own, with no body, no collider and no
// part in the runner's tree, so nothing it passes through can tell it is there.
void AddGhost(rt::Scene& scene, GameSceneRefs& r, const GameSceneOptions& opt) {
    auto& ghost = scene.CreateObject("Ghost");
    auto& chicken = ghost.CreateChild("Chicken");
    auto& anim = chicken.AddComponent<rt::Animator>();
    anim.setController(ChickenController());
    rt::SkinnedMeshRenderer& skin = art::BuildGhostChicken(chicken);
    if (!opt.visuals) skin.mesh = nullptr;
    auto& runner = ghost.AddComponent<GhostRunner>();
    runner.runner = r.runner;
    runner.anim = &anim;
    runner.model = &chicken;
    r.ghost = &runner;
}

// Links the ads and the manager in both directions and hands the manager its sounds. It
// dereferences r.manager, so AddRunner must have run.
void AddAds(rt::Scene& scene, GameSceneRefs& r) {
    auto& obj = scene.CreateObject("AdMob_GameScene");
    auto& ads = obj.AddComponent<AdMobScript_GameScene>();
    ads.whenShowInterstitialAD = 3;
    ads.menuManager = r.manager;
    r.ads = &ads;
    r.manager->adMobScript_GameScene = &ads;
    r.manager->sounds_afterGame = r.sound;
    scene.CreateObject("AdMob_Banner").AddComponent<AdMobScript>();
}

// Dresses the runner in the saved item when the scene starts.
void AddWardrobe(rt::Scene& scene, GameSceneRefs& r, const GameSceneOptions& opt) {
    auto& wardrobe =
        scene.CreateObject("Game_Chicken_Clothes").AddComponent<Game_Chicken_Clothes>();
    rt::GameObject* chicken = r.player->child(0);
    COOPDASH_CHECK(chicken != nullptr, "the runner has no chicken to dress (child 0)");
    wardrobe.chicken_SkinMesh =
        chicken ? chicken->GetComponentInChildren<rt::SkinnedMeshRenderer>(true) : nullptr;
    for (int n = 1; n <= clothes::kItemCount; ++n)
        wardrobe.Template(n) = &art::ClothesTemplate(n, opt.visuals);
    r.wardrobe = &wardrobe;
}

}  // namespace

GameSceneRefs BuildGameScene(rt::Scene& scene, const GameSceneOptions& options,
                             const std::function<void(float)>& progress) {
    auto report = [&](float p) {
        if (progress) progress(p);
    };
    GameSceneRefs r;
    AddCuePlayer(scene, r);
    scene.CreateObject("SwipeManager").AddComponent<SwipeManager>();
    report(0.1f);
    AddRunner(scene, r, options);
    AddGhost(scene, r, options);
    AddWardrobe(scene, r, options);
    report(0.3f);
    AddAds(scene, r);
    AddTrack(scene, r, options);
    report(0.7f);
    AddHud(scene, r, options);
    if (options.hud && options.lesson) AddControlLesson(scene);
    if (options.hud && options.visuals) scene.system<rt::UiSystem>().PrewarmText();
    report(0.85f);
    if (options.visuals) AddWorld(scene, r);
    report(1.0f);
    return r;
}

}  // namespace scenes
