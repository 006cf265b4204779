/*
 * Builds the 3D stage behind the menu scenes and the small UI pieces they share. AddMenuStage
 * assembles the scene and returns the chicken's outer object; the meshes and surroundings are
 * added only with visuals, while the camera, skeleton and animator are made either way. The two
 * mesh functions build once and hand out the same mesh afterwards. StageFraming is the one part
 * that runs per frame, shifting the camera as the screen's shape changes. The UI builders derive
 * radii, insets and shadows from the height of the given place, so they scale with it.
 */
#include "scenes/menu_parts.h"

#include <algorithm>
#include <cmath>

#include "platform/animation.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "procedural/anim_characters.h"
#include "procedural/art.h"
#include "track/CurvedWorld.h"

namespace scenes {

namespace {

// Three stacked tiers, each starting where the one below ends: 0 to 0.34, to 0.40, to 0.56.
// AddMenuStage stands the chicken at y 0.56, so a change of these heights must be carried over
// there.
rt::MeshPtr PodiumMesh() {
    static const rt::MeshPtr mesh = [] {
        art::MeshBuilder b("Podium");
        b.SetColor(art::Rgb(206, 62, 58));
        b.Cylinder(Vector3(0, 0, 0), 1.25f, 1.2f, 0.34f, 28);
        b.SetColor(art::Rgb(255, 246, 230));
        b.Cylinder(Vector3(0, 0.34f, 0), 1.16f, 1.16f, 0.06f, 28);
        b.SetColor(art::Rgb(255, 196, 40));
        b.Cylinder(Vector3(0, 0.4f, 0), 1.0f, 0.96f, 0.16f, 28);
        return b.Build();
    }();
    return mesh;
}

// The disc is 0.2 thick and starts at -0.2, which puts the grass at y 0, level with the podium's
// foot. The fixed seed gives the same flowers on each run.
rt::MeshPtr LawnMesh() {
    static const rt::MeshPtr mesh = [] {
        art::MeshBuilder b("Lawn");
        b.SetColor(art::Rgb(118, 196, 82));
        b.SetFacetJitter(0.04f);
        b.Cylinder(Vector3(0, -0.2f, 0), 60.0f, 60.0f, 0.2f, 40);
        // A ring of flowers about the podium.
        art::Rng rng(11);
        for (int i = 0; i < 40; ++i) {
            // The angle is drawn before the radius; swapping them would change the whole layout.
            // The smallest radius, 1.6, keeps the flowers clear of the podium's 1.25.
            const float a = rng.Range(0.0f, 6.2831853f), r = rng.Range(1.6f, 4.0f);
            const Vector3 at(r * std::cos(a), 0.0f, r * std::sin(a));
            b.SetColor(i % 3 == 0
                           ? art::Rgb(255, 255, 255)
                           : (i % 3 == 1 ? art::Rgb(255, 214, 64) : art::Rgb(240, 110, 150)));
            b.Sphere(at + Vector3(0, 0.03f, 0), Vector3(0.05f, 0.04f, 0.05f), 0);
        }
        return b.Build();
    }();
    return mesh;
}

void AddMesh(rt::GameObject& obj, const rt::MeshPtr& mesh) {
    obj.AddComponent<rt::MeshRenderer>(mesh, art::VertexColorMaterial());
}

// On a landscape screen the menu's buttons take the middle: the camera slides so the chicken
// stands in the free space to their right. Portrait keeps it in the middle.
class StageFraming : public rt::Component {
public:
    // Update uses this without a check, so it must be set before the first frame; AddMenuStage
    // does so as it adds the component.
    rt::Camera* camera = nullptr;
    // Must agree with the camera's z in AddMenuStage, as the chicken stands at z 0.
    float distance = 8.2f;  // from the camera to the chicken
    void Update() override {
        const rt::ScreenInfo& s = runtime().screen;
        const float aspect = s.height > 0 ? static_cast<float>(s.width) / s.height : 1.0f;
        // Half the width seen at the chicken's distance, taking the field of view as the full
        // vertical angle. With 38 degrees and a 16:9 screen: tan(19°) * 1.78 * 8.2, about 5.0.
        const float halfWidth =
            std::tan(glm::radians(camera->fieldOfView) * 0.5f) * aspect * distance;
        // The shift grows from nothing at a square screen to its full size at aspect 1.33, so
        // resizing causes no jump. At 16:9 the clamp gives 1 and the camera moves about 3.1 units.
        const float side = std::clamp((aspect - 1.0f) / 0.33f, 0.0f, 1.0f) * 0.62f * halfWidth;
        Vector3 p = gameObject().localPosition();
        // The same screen size yields the same value, so the transform is written only after a
        // change.
        if (p.x == side) return;
        p.x = side;
        gameObject().setLocalPosition(p);
    }
};

}  // namespace

rt::GameObject& AddMenuStage(rt::Scene& scene, bool visuals) {
    scene.CreateObject("CurvedWorld").AddComponent<CurvedWorld>().curvature = 0.0f;
    if (visuals) {
        art::ApplyEnvironment(scene);
        art::AddSunLight(scene.CreateObject("Sun"));
    }
    // The camera looks back along -z at the chicken, which faces it.
    auto& camObj = scene.CreateObject("MainCamera");
    camObj.setLocalPosition(Vector3(0.0f, 2.5f, 8.2f));
    // The pitch applies first, then the half turn. The other order would tilt the view up instead
    // of down. From height 2.5 the view falls about 1.5 over 8.2 units, so it centres near y 1, on
    // the chicken's body.
    camObj.setLocalRotation(glm::angleAxis(glm::radians(180.0f), Vector3(0, 1, 0)) *
                            glm::angleAxis(glm::radians(10.5f), Vector3(1, 0, 0)));
    auto& cam = camObj.AddComponent<rt::Camera>();
    cam.fieldOfView = 38.0f;
    cam.cullingMask = ~layers::Bit(layers::kUI);
    camObj.AddComponent<StageFraming>().camera = &cam;

    // Created without visuals too, but then it stays empty.
    rt::GameObject& podium = scene.CreateObject("Podium");
    rt::GameObject& chicken = scene.CreateObject("MenuChicken");
    chicken.setLocalPosition(Vector3(0, 0.56f, 0));
    rt::GameObject& model = chicken.CreateChild("Chicken");
    model.setLocalScale(Vector3(1.5f));
    model.AddComponent<rt::Animator>().setController(anim::MenuChickenController());
    // The skeleton and its skinned renderer always (the wardrobe dresses it); the mesh only
    // with visuals.
    rt::SkinnedMeshRenderer& skin = art::BuildChicken(model);
    if (!visuals) skin.mesh = nullptr;
    if (visuals) {
        AddMesh(scene.CreateObject("Lawn"), LawnMesh());
        AddMesh(podium, PodiumMesh());
        auto& village = scene.CreateObject("Village");
        // Far behind the chicken as the camera sees it; the origin is still within the lawn's
        // radius of 60.
        village.setLocalPosition(Vector3(6.0f, 0, -58.0f));
        village.setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
        art::BuildRoadBlock(village, 0);
    }
    return chicken;
}

// The corner radius is half the height, so the button is a circle only if the place is square. The
// Button sits on the background's own object.
rt::Button& RoundIconButton(rt::GameObject& parent, const std::string& name, rt::ImagePtr icon,
                            const rt::ui::Place& place, glm::vec4 color,
                            std::function<void()> onClick) {
    const float s = place.size.y;
    rt::Image& bg = rt::ui::Panel(parent, name, place, color, 0.5f * s, false);
    // The first shadow is a sharp, darker copy of the button's colour that reads as its thick
    // edge; the second is a soft one on the ground. At height 100 they drop 7 and 12 units.
    bg.AddShadow(Vector2(0.0f, -0.07f * s), 0.0f, rt::ui::Shade(color, 0.6f));
    bg.AddShadow(Vector2(0.0f, -0.12f * s), 0.2f * s, glm::vec4(0, 0, 0, 0.3f));
    rt::GameObject& o = bg.gameObject();
    // At height 100 the inset of 6 leaves 88 across, and the radius 44 is half of that, so the
    // ring stays round.
    auto& ring = rt::ui::Panel(o, "Ring", rt::ui::Fill(0.06f * s), glm::vec4(1, 1, 1, 0.18f),
                               0.44f * s, false);
    ring.raycastTarget = false;
    rt::GameObject& iconObj = rt::ui::Group(
        o, "Icon", rt::ui::At(rt::ui::Anchor::Center, {0, 0}, {0.56f * s, 0.56f * s}));
    auto& img = iconObj.AddComponent<rt::Image>(std::move(icon), rt::ui::colors::kWhite);
    img.preserveAspect = true;
    img.raycastTarget = false;
    auto& b = o.AddComponent<rt::Button>();
    // An empty function must not be added, since calling it would throw. The caller can add a
    // listener later, as AddSettingsPanel does with its opener.
    if (onClick) b.AddListener(std::move(onClick));
    return b;
}

// The dialog comes back active, with the backdrop and card as siblings under the root. Hiding the
// root hides both.
Dialog AddDialog(rt::GameObject& parent, const std::string& name, Vector2 cardSize,
                 Vector2 cardOffset) {
    rt::GameObject& root = rt::ui::Group(parent, name, rt::ui::Fill());
    rt::ui::Panel(root, "Dim", rt::ui::Fill(), rt::ui::colors::kDim, 0.0f, false);
    // Takes the panel colour but forces alpha to 1, so the dimmed scene does not show through the
    // card.
    const glm::vec4 opaque(glm::vec3(rt::ui::colors::kPanel), 1.0f);
    auto& card = rt::ui::Panel(
        root, "Card", rt::ui::At(rt::ui::Anchor::Center, cardOffset, cardSize), opaque, 60.0f);
    rt::ui::FitInParent(card.gameObject(), 24.0f);
    return {root, card.gameObject()};
}

void CoinIcon(rt::GameObject& parent, const rt::ui::Place& place) {
    const float s = place.size.y;
    auto& coin = rt::ui::Panel(parent, "CoinIcon", place, rt::ui::colors::kYellow, 0.5f * s, false);
    coin.raycastTarget = false;
    coin.AddShadow(Vector2(0, -0.06f * s), 0.0f, rt::ui::Hex(0xC07A00));
    // At height 100 the face is 68 across with radius 34, round like the coin when the place is
    // square.
    auto& inner = rt::ui::Panel(coin.gameObject(), "Face", rt::ui::Fill(0.16f * s),
                                rt::ui::Hex(0xFFB300), 0.34f * s, false);
    inner.raycastTarget = false;
    rt::ui::Label(inner.gameObject(), "Mark", "C", rt::ui::Fill(), 0.5f * s, rt::ui::Hex(0xFFE680),
                  rt::TextAlign::Center, true, false);
}

}  // namespace scenes
