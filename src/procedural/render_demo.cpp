// A still scene for looking at the art and the renderer.
#include <cmath>

#include "procedural/art.h"

namespace art {

namespace {
// Lays out one fixed scene: environment and sun, the runner, the camera, two road blocks, then
// obstacles, coins, cars and background. Place makes a named object at a local position with an
// optional turn about the vertical axis, and a Build function then fills it in. Objects that need
// a tag, a material or a turned child get it around that call.
rt::GameObject& Place(rt::Scene& scene, const std::string& name, const Vector3& pos,
                      float yawDegrees = 0.0f, rt::GameObject* parent = nullptr) {
    rt::GameObject& o = scene.CreateObject(name, parent);
    o.setLocalPosition(pos);
    if (yawDegrees != 0.0f)
        o.setLocalRotation(glm::angleAxis(glm::radians(yawDegrees), Vector3(0, 1, 0)));
    return o;
}
}  // namespace

// Only adds objects, so a second call on the same scene would put a second set on top of the
// first. The two shader values are global, not part of the scene.
void BuildRenderDemo(rt::Scene& scene) {
    ApplyEnvironment(scene);
    rt::ShaderGlobals::SetFloat("_Curvature", 2.0f);
    rt::ShaderGlobals::SetFloat("_Trimming", 0.06f);

    AddSunLight(Place(scene, "Sun", {0, 20, 0}));

    // The runner with its children in the game's order.
    rt::GameObject& player = Place(scene, "Player", {0, 0, 0});
    player.setTag(tags::kPlayer);
    BuildChicken(player.CreateChild("Chicken"));
    rt::GameObject& pack = player.CreateChild("Rockets");
    BuildRocketPack(pack);
    // Built in full but hidden, like the stars and the giant below.
    pack.SetActive(false);
    // Left empty, yet it takes up a child index: without it the children after it would move up.
    player.CreateChild("GameManager");
    rt::GameObject& stars = player.CreateChild("DizzyStars");
    stars.setLocalPosition({0, 1.15f, 0.1f});
    BuildDizzyStars(stars);
    stars.SetActive(false);
    player.CreateChild("Spare");
    rt::GameObject& giant = player.CreateChild("BigCook");
    BuildGiantChef(giant);
    giant.setLocalPosition({0, 0, -9});
    giant.SetActive(false);
    rt::GameObject& flash = player.CreateChild("CoinFlash");
    flash.setLocalPosition({0, 0.6f, 0.468f});
    BuildCoinFlash(flash);

    // The camera rig behind and above the runner.
    rt::GameObject& rig = Place(scene, "CameraRig", {0, 3.6f, -5.6f});
    // The tilt is on the rig and the camera on a child, so the child's own local transform stays
    // free.
    rig.setLocalRotation(glm::angleAxis(glm::radians(15.0f), Vector3(1, 0, 0)));
    rt::GameObject& shake = rig.CreateChild("CameraShake");
    auto& cam = shake.AddComponent<rt::Camera>();
    cam.fieldOfView = 62.0f;
    cam.farClip = 320.0f;

    BuildRoadBlock(Place(scene, "RoadBlock0", {0, 0, 0}), 0);
    // Starts one block length further on, so the road continues where the first block ends.
    BuildRoadBlock(Place(scene, "RoadBlock1", {0, 0, kRoadBlockLength}), 1);

    const float* lane = world::kLaneX;
    BuildLowObstacle(Place(scene, "LowObstacle", {lane[0], 0, 14}));
    BuildHighObstacle(Place(scene, "HighObstacle", {lane[1], 0, 22}));
    BuildFullObstacle(Place(scene, "Crates", {lane[2], 0, 30}), 0);
    BuildFullObstacle(Place(scene, "Van", {lane[0], 0, 42}), 1);
    rt::GameObject& wall = Place(scene, "Wall", {3.0f, 0, 52});
    wall.setTag(tags::kWall);
    BuildWall(wall, 8.0f);

    for (int i = 0; i < 6; ++i) {
        rt::GameObject& c =
            Place(scene, "Coin", {lane[1], 0.75f, 3.5f + 1.7f * static_cast<float>(i)});
        c.setTag(tags::kCoin);
        BuildCoin(c);
        // Has to follow BuildCoin, which makes the child. Each coin is turned 25 degrees more than
        // the last, from 0 to 125, to show it from several sides.
        c.child(0)->setLocalRotation(
            glm::angleAxis(glm::radians(25.0f * static_cast<float>(i)), Vector3(0, 1, 0)));
    }
    for (int i = 0; i < 5; ++i) {
        rt::GameObject& c =
            Place(scene, "Coin", {lane[2], 0.75f, 15.0f + 1.7f * static_cast<float>(i)});
        c.setTag(tags::kCoin);
        BuildCoin(c);
    }

    // The near car with its lights on, the far one plain.
    rt::GameObject& car = Place(scene, "Car", {lane[1], 0, 62}, 180.0f);
    CarMaterials m = BuildCar(car, 1);
    // Uses the material BuildCar returned, and needs a MeshRenderer on the car's root object.
    car.GetComponent<rt::MeshRenderer>()->setMaterial(m.lightsOn);
    BuildCar(Place(scene, "Car", {lane[2], 0, 74}, 180.0f), 0);

    BuildChef(Place(scene, "Cook", {lane[0], 0, 27}, 180.0f));
    rt::GameObject& pickup = Place(scene, "RocketPickup", {lane[1], 0, 36});
    pickup.setTag(tags::kFlySkill);
    BuildRocketPickup(pickup);

    BuildAircraft(Place(scene, "Aircraft", {-14.0f, 17.0f, 75.0f}, 70.0f));

    // Far clouds low over the horizon, turned to face the camera.
    const Vector3 clouds[] = {
        {-70.0f, 15.0f, 180.0f}, {8.0f, 20.0f, 200.0f}, {75.0f, 13.0f, 185.0f}};
    for (const Vector3& at : clouds) {
        // The yaw is the cloud's bearing from the world origin: for x = -70, z = 180 it is about
        // -21 degrees, which points the cloud's local +Z away from the origin.
        rt::GameObject& c = Place(scene, "Cloud", at, glm::degrees(std::atan2(at.x, at.z)));
        c.setLocalScale(Vector3(40.0f, 34.0f, 40.0f));
        BuildSkyCloud(c);
    }
}

}  // namespace art
