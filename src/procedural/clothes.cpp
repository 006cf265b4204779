// The clothing items: low-poly meshes skinned to the chicken's skeleton. Sizes follow the
// chicken's model space: head centre (0, 0.82, 0.15), about 0.19 in radius; body centre
// (0, 0.5, -0.03); the chicken faces +z with its feet at y = 0.
#include "procedural/clothes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "menu/clothes_items.h"
#include "procedural/art_internal.h"

namespace art {

namespace {

// Converts a bone name to its position in ChickenBoneNames, the same list Rigged passes to
// SetBindPoses, so vertex indices and bind poses agree. The name must be in that list: a miss
// gives the list's size, one past the last bone, and not -1.
int BoneIndex(const char* name) {
    const auto& names = ChickenBoneNames();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Hips below, spine above, as the chicken's own body.
void TorsoSkin(const Vector3& p, glm::u8vec4& idx, glm::vec4& w) {
    // The blend runs from y = 0.42 (all Hips) to y = 0.60 (all Spine). At y = 0.51, t is 0.09 /
    // 0.18 = 0.5, an even share. The clamp keeps weights within 0 to 1 for vertices beyond that
    // range.
    const float t = glm::clamp((p.y - 0.42f) / 0.18f, 0.0f, 1.0f);
    // The last two slots name bone 0 but carry zero weight, so only two bones pull on a vertex and
    // the weights sum to 1.
    idx = glm::u8vec4(BoneIndex("Hips"), BoneIndex("Spine"), 0, 0);
    w = glm::vec4(1.0f - t, t, 0.0f, 0.0f);
}

// Last step of each maker: builds the mesh, then attaches bind poses for the whole skeleton, even
// if the item uses one bone. Names and positions are passed as a pair, so the two lists must stay
// in the same order.
rt::MeshPtr Rigged(MeshBuilder& b) {
    rt::MeshPtr m = b.Build();
    detail::SetBindPoses(*m, ChickenBoneNames(), ChickenBonePositions());
    return m;
}

// Binds the geometry that follows rigidly to the head. Makers that mix head and body parts switch
// between this and SetSkin just before the parts concerned, so moving a shape across such a call
// changes which bones carry it.
void Head(MeshBuilder& b) {
    b.SetBone(BoneIndex("Head"));
}

// A short row of boxes along an arc in the xy plane about `c` (for bands and horns).
void Arc(MeshBuilder& b, Vector3 c, float r, float from, float to, int steps, Vector3 size) {
    for (int i = 0; i < steps; ++i) {
        // The half step puts each box at the middle of its slice: 12 steps over 0 to 180 degrees
        // give 7.5, 22.5 and so on up to 172.5.
        const float a = glm::radians(from + (to - from) * (i + 0.5f) / steps);
        // Taking off 90 degrees leaves the box at the top of the arc unrotated, so size.x runs
        // along the arc and size.y points away from the centre.
        b.Push(Translate(c + Vector3(r * std::cos(a), r * std::sin(a), 0)) *
               RotateZ(glm::degrees(a) - 90.0f));
        b.Box(Vector3(0), size);
        b.Pop();
    }
}

rt::MeshPtr DefaultHat() {
    MeshBuilder b("Default_hat");
    Head(b);
    const Color red = Rgb(226, 52, 48), white = Rgb(255, 255, 255);
    b.SetColor(red);
    b.Sphere({0, 0.95f, 0.13f}, {0.215f, 0.17f, 0.215f}, 1, 0.0f);
    // The band's radius is slightly more than the dome's 0.215, so it stands proud of the surface
    // instead of sinking into it.
    b.Cylinder({0, 0.9f, 0.13f}, 0.222f, 0.222f, 0.05f, 14);
    // The visor, tipped down a little.
    b.SetColor(Rgb(196, 36, 36));
    b.Push(Translate({0, 0.935f, 0.36f}) * RotateX(10.0f));
    b.TaperedBox({0, 0, 0}, {0.3f, 0.03f, 0.2f}, 0.8f, 0.9f);
    b.Pop();
    b.SetColor(white);
    b.Sphere({0, 1.12f, 0.13f}, {0.035f, 0.025f, 0.035f}, 0);
    b.Box({0, 0.99f, 0.33f}, {0.12f, 0.07f, 0.02f});
    return Rigged(b);
}

rt::MeshPtr Glasses() {
    MeshBuilder b("Glasses");
    Head(b);
    const Color frame = Rgb(30, 28, 36), lens = Rgb(40, 70, 150), shine = Rgb(170, 220, 255);
    for (float s : {-1.0f, 1.0f}) {
        b.SetColor(frame);
        b.Box({s * 0.115f, 0.87f, 0.315f}, {0.16f, 0.12f, 0.03f});
        b.SetColor(lens);
        // Each layer pokes out past the one behind: the frame's front is at z = 0.33, the lens's
        // at 0.339 and the shine's at 0.344. Equal depths would make the faces flicker against
        // each other.
        b.Box({s * 0.115f, 0.87f, 0.333f}, {0.13f, 0.09f, 0.012f});
        b.SetColor(shine);
        // The offset of -0.03 is not multiplied by s, so both glints sit on the same side of their
        // lens, as from one light.
        b.Box({s * 0.115f - 0.03f, 0.89f, 0.341f}, {0.025f, 0.045f, 0.006f});
        // The arm back to the ear.
        b.SetColor(frame);
        b.Box({s * 0.2f, 0.88f, 0.19f}, {0.025f, 0.025f, 0.25f});
    }
    b.SetColor(frame);
    b.Box({0, 0.885f, 0.33f}, {0.08f, 0.025f, 0.03f});
    return Rigged(b);
}

rt::MeshPtr Headphones() {
    MeshBuilder b("Headphones");
    Head(b);
    const Color band = Rgb(40, 40, 52), cup = Rgb(236, 64, 150), pad = Rgb(60, 56, 70);
    b.SetColor(band);
    // Boxes are 0.07 long but spaced about 0.059 apart (0.225 times 15 degrees in radians), so
    // they overlap and the band has no gaps.
    Arc(b, {0, 0.84f, 0.12f}, 0.225f, 0.0f, 180.0f, 12, {0.07f, 0.045f, 0.08f});
    for (float s : {-1.0f, 1.0f}) {
        b.Push(Translate({s * 0.2f, 0.82f, 0.12f}) * RotateZ(90.0f));
        b.SetColor(pad);
        b.Cylinder({0, -0.03f, 0}, 0.085f, 0.085f, 0.06f, 12);
        b.SetColor(cup);
        // The 90 degree turn sends local +y to -x on both sides, so the outward direction differs
        // in sign. The right cup spans local y -0.07 to -0.01, which is x = 0.21 to 0.27; the left
        // one starts at 0.01 and mirrors it.
        b.Cylinder({0, s > 0 ? -0.07f : 0.01f, 0}, 0.1f, 0.1f, 0.06f, 12);
        b.Pop();
    }
    return Rigged(b);
}

rt::MeshPtr MexicanSkin() {
    MeshBuilder b("Mexican_skin");
    // The poncho: bands of colour over the body.
    const Color bands[] = {Rgb(232, 60, 60), Rgb(255, 196, 40), Rgb(60, 170, 90),
                           Rgb(255, 250, 240), Rgb(40, 120, 200)};
    b.SetSkin(TorsoSkin);
    b.SetColorFn([&](const Vector3& c, const Vector3&) {
        // Bands are 0.07 high, counted up from the hem at y = 0.3: y = 0.47 gives 2, the green.
        // The poncho reaches y = 0.74, where the index would be 6, so the clamp extends the last
        // colour to the neck.
        const int i = static_cast<int>(std::floor((c.y - 0.3f) / 0.07f));
        return bands[std::clamp(i, 0, 4)];
    });
    // The scale is applied before the move, so the poncho becomes deeper front to back while
    // staying centred on the body's z = -0.03.
    b.Push(Translate({0, 0.3f, -0.03f}) * Scale({1.0f, 1.0f, 1.18f}));
    b.Cylinder({0, 0, 0}, 0.37f, 0.19f, 0.44f, 12);
    b.Pop();
    // Ends the banding before the hat, which uses flat colours. The callback also refers to the
    // local array by reference, so it must not be used after this function returns.
    b.SetColorFn(nullptr);
    // The sombrero: a wide straw brim, a tall crown and a red band.
    Head(b);
    const Color straw = Rgb(236, 190, 96), dark = Rgb(200, 150, 64);
    b.SetColor(straw);
    b.Cylinder({0, 0.98f, 0.12f}, 0.46f, 0.42f, 0.04f, 18);
    b.SetColor(dark);
    b.Cylinder({0, 1.02f, 0.12f}, 0.4f, 0.44f, 0.03f, 18);
    b.SetColor(straw);
    b.Cylinder({0, 1.02f, 0.12f}, 0.16f, 0.1f, 0.2f, 12);
    b.Sphere({0, 1.22f, 0.12f}, {0.1f, 0.04f, 0.1f}, 0);
    b.SetColor(Rgb(220, 40, 40));
    // The radii follow the crown's taper: the crown is 0.154 wide in radius at y = 1.04 and about
    // 0.1405 at y = 1.085, so the band stays some 0.004 outside it.
    b.Cylinder({0, 1.04f, 0.12f}, 0.158f, 0.145f, 0.045f, 12);
    // A moustache under the beak's root.
    b.SetColor(Rgb(40, 28, 24));
    for (float s : {-1.0f, 1.0f}) {
        b.Push(Translate({s * 0.06f, 0.76f, 0.33f}) * RotateZ(s * 20.0f));
        b.TaperedBox({0, 0, 0}, {0.1f, 0.035f, 0.04f}, 0.5f, 1.0f);
        b.Pop();
    }
    return Rigged(b);
}

rt::MeshPtr VikingHelmet() {
    MeshBuilder b("Viking_helmet");
    Head(b);
    const Color iron = Rgb(150, 156, 170), gold = Rgb(232, 176, 40), horn = Rgb(250, 240, 214);
    b.SetColor(iron);
    b.Sphere({0, 0.93f, 0.14f}, {0.22f, 0.19f, 0.22f}, 1, 0.0f);
    b.SetColor(gold);
    b.Cylinder({0, 0.88f, 0.14f}, 0.226f, 0.226f, 0.06f, 14);
    b.Box({0, 1.0f, 0.35f}, {0.04f, 0.14f, 0.03f});  // the nose guard's top
    b.Box({0, 0.88f, 0.365f}, {0.035f, 0.12f, 0.03f});
    // Horns, curving out and up.
    for (float s : {-1.0f, 1.0f}) {
        b.SetColor(horn);
        for (int i = 0; i < 4; ++i) {
            // Runs from 0 at the root to 1 at the tip, which shrinks the radius from 0.06 to
            // 0.018.
            const float t = i / 3.0f;
            const float r = 0.06f * (1.0f - 0.7f * t);
            // The segments step outwards evenly while their height grows with the square of i: x =
            // 0.22, 0.31, 0.40, 0.49 and y = 0.98, 1.005, 1.08, 1.205. The tilt goes from -70
            // degrees, nearly flat, to 5, nearly upright. Multiplying x and the angle by s mirrors
            // the horn.
            b.Push(Translate({s * (0.22f + 0.09f * i), 0.98f + 0.05f * i * i * 0.5f, 0.14f}) *
                   RotateZ(s * (-70.0f + 25.0f * i)));
            b.Cylinder({0, 0, 0}, r, r * 0.75f, 0.11f, 6);
            b.Pop();
        }
    }
    return Rigged(b);
}

rt::MeshPtr MotorcycleHelmet() {
    MeshBuilder b("Motorcycle_helmet");
    Head(b);
    const Color shell = Rgb(30, 110, 220), stripe = Rgb(255, 255, 255), visor = Rgb(24, 26, 34);
    b.SetColor(shell);
    b.Sphere({0, 0.86f, 0.13f}, {0.25f, 0.24f, 0.25f}, 2, 0.0f);
    b.SetColor(stripe);
    b.Box({0, 1.06f, 0.1f}, {0.07f, 0.06f, 0.34f});
    // The visor and its frame.
    b.SetColor(visor);
    b.Push(Translate({0, 0.88f, 0.345f}) * RotateX(-8.0f));
    b.Box({0, 0, 0}, {0.34f, 0.13f, 0.06f});
    b.Pop();
    b.SetColor(Rgb(120, 200, 255));
    b.Box({-0.08f, 0.91f, 0.378f}, {0.08f, 0.025f, 0.01f});
    b.SetColor(shell);
    b.Box({0, 0.72f, 0.24f}, {0.3f, 0.06f, 0.22f});  // chin guard
    return Rigged(b);
}

rt::MeshPtr WizardHat() {
    MeshBuilder b("Wizard_hat");
    Head(b);
    const Color cloth = Rgb(110, 60, 200), gold = Rgb(255, 214, 60);
    b.SetColor(cloth);
    b.Cylinder({0, 0.96f, 0.12f}, 0.34f, 0.31f, 0.035f, 16);
    // The cone, in three tilting pieces: the tip flops backwards.
    b.Cylinder({0, 0.99f, 0.12f}, 0.2f, 0.14f, 0.2f, 12);
    // Each piece starts at the end of the one below with the same radius, so the joints close:
    // 0.99 + 0.2 = 1.19 here, and 0.18 up in this tilted frame for the tip. The nested push adds
    // its tilt to this one, so the tip leans 44 degrees in all. Change a height and the next
    // offset must follow.
    b.Push(Translate({0, 1.19f, 0.11f}) * RotateX(-14.0f));
    b.Cylinder({0, 0, 0}, 0.14f, 0.08f, 0.18f, 12);
    b.Push(Translate({0, 0.18f, 0}) * RotateX(-30.0f));
    b.Cylinder({0, 0, 0}, 0.08f, 0.0f, 0.17f, 12);
    b.Pop();
    b.Pop();
    b.SetColor(gold);
    b.Cylinder({0, 0.995f, 0.12f}, 0.205f, 0.2f, 0.04f, 12);
    b.Push(Translate({0, 1.12f, 0.285f}) * RotateX(-12.0f));
    b.Star({0, 0, 0}, 0.06f, 0.026f, 0.02f);
    b.Pop();
    b.Push(Translate({0.2f, 1.02f, 0.3f}) * RotateY(35.0f));
    b.Star({0, 0, 0}, 0.04f, 0.017f, 0.015f);
    b.Pop();
    return Rigged(b);
}

rt::MeshPtr FastChicken() {
    MeshBuilder b("Fast_Chicken");
    const Color cape = Rgb(230, 36, 48), bolt = Rgb(255, 214, 40), band = Rgb(230, 36, 48);
    // The cape hangs from the shoulders down the back and flares out.
    b.SetSkin(TorsoSkin);
    b.SetColor(cape);
    // The positive tilt brings the top edge forward to the shoulders and sends the hem back, away
    // from the legs.
    b.Push(Translate({0, 0.48f, -0.4f}) * RotateX(16.0f));
    b.TaperedBox({0, 0, 0}, {0.88f, 0.5f, 0.03f}, 0.48f, 1.0f);
    b.Pop();
    b.Box({0, 0.73f, -0.25f}, {0.38f, 0.04f, 0.2f});
    // A lightning bolt on the chest.
    b.SetColor(bolt);
    b.Push(Translate({0, 0.52f, 0.3f}) * RotateX(-20.0f));
    // This inner turn slants only the two strokes. Its pop leaves the chest's tilt in force for
    // the crossbar.
    b.Push(RotateZ(-25.0f));
    b.Box({0.02f, 0.05f, 0}, {0.05f, 0.12f, 0.02f});
    b.Box({-0.02f, -0.05f, 0}, {0.05f, 0.12f, 0.02f});
    b.Pop();
    b.Box({0, 0, 0}, {0.09f, 0.03f, 0.02f});
    b.Pop();
    // A headband with two tails streaming back.
    Head(b);
    b.SetColor(band);
    b.Cylinder({0, 0.9f, 0.15f}, 0.187f, 0.17f, 0.06f, 14, false);
    b.Cylinder({0, 0.9f, 0.15f}, 0.181f, 0.164f, 0.06f, 14, false);
    for (float s : {-1.0f, 1.0f}) {
        // Set again on each pass because the goggles below leave another colour behind.
        b.SetColor(band);
        b.Push(Translate({s * 0.04f, 0.9f, -0.1f}) * RotateY(s * 15.0f) * RotateX(-20.0f));
        b.Box({0, 0, -0.06f}, {0.05f, 0.02f, 0.14f});
        b.Pop();
        // Racing goggles pushed up on the band.
        b.SetColor(Rgb(40, 36, 44));
        b.Box({s * 0.075f, 0.955f, 0.285f}, {0.12f, 0.08f, 0.04f});
        b.SetColor(Rgb(255, 150, 30));
        b.Box({s * 0.075f, 0.955f, 0.303f}, {0.09f, 0.055f, 0.012f});
    }
    return Rigged(b);
}

rt::MeshPtr SpaceHelmet() {
    MeshBuilder b("Space_helmet");
    Head(b);
    const Color white = Rgb(245, 246, 250), grey = Rgb(150, 156, 170);
    b.SetColor(white);
    b.Cylinder({0, 0.58f, 0.1f}, 0.27f, 0.25f, 0.09f, 16);
    b.SetColor(grey);
    b.Cylinder({0, 0.665f, 0.1f}, 0.25f, 0.24f, 0.025f, 16);
    // The antenna with its light.
    b.SetColor(grey);
    b.Cylinder({0.14f, 1.04f, 0.06f}, 0.012f, 0.012f, 0.14f, 5);
    b.SetColor(Rgb(255, 60, 60));
    // Glow stays on until reset, so it is switched off straight after the lamp to keep the air
    // pack from glowing.
    b.SetGlow(1.0f);
    b.Sphere({0.14f, 1.19f, 0.06f}, {0.03f, 0.03f, 0.03f}, 0);
    b.SetGlow(0.0f);
    // The air pack on the back.
    b.SetSkin(TorsoSkin);
    b.SetColor(white);
    b.Box({0, 0.52f, -0.38f}, {0.3f, 0.3f, 0.12f});
    b.SetColor(Rgb(60, 170, 255));
    b.Box({0, 0.56f, -0.445f}, {0.16f, 0.05f, 0.01f});
    return Rigged(b);
}

rt::MeshPtr SpaceGlass() {
    MeshBuilder b("Space_helmet_glass");
    Head(b);
    // The alpha of 0.35 travels in the vertex colour; GlassMaterial turns on blending but sets no
    // opacity of its own.
    b.SetColor(Rgb(190, 230, 255, 0.35f));
    b.Sphere({0, 0.86f, 0.13f}, {0.29f, 0.29f, 0.29f}, 2, 0.0f);
    return Rigged(b);
}

rt::MeshPtr SharkSkin() {
    MeshBuilder b("Shark_skin");
    Head(b);
    const Color blue = Rgb(96, 130, 168), belly = Rgb(236, 240, 246), dark = Rgb(30, 32, 40);
    // The shark's head sits on the chicken's like a hood, jaws open over the eyes.
    b.SetColorFn([&](const Vector3& c, const Vector3& n) {
        // Both tests must hold for the pale colour: low on the head and not facing upwards. Upper
        // faces therefore stay blue even below y = 0.98.
        return c.y < 0.98f && n.y < 0.2f ? belly : blue;
    });
    b.Sphere({0, 1.0f, 0.09f}, {0.235f, 0.15f, 0.33f}, 2, 0.0f);
    b.SetColorFn(nullptr);
    b.SetColor(blue);
    b.Push(Translate({0, 1.1f, 0.02f}) * RotateX(-25.0f));
    b.TaperedBox({0, 0.08f, 0}, {0.04f, 0.2f, 0.2f}, 0.5f, 0.25f);
    b.Pop();
    // Teeth along the jaw's front edge.
    b.SetColor(Rgb(255, 255, 255));
    for (int i = -3; i <= 3; ++i) {
        // Seven teeth, 17 degrees apart, from -51 to 51. The ellipse puts the middle one furthest
        // forward at z = 0.37 and the outer ones at about z = 0.27. The half turn below makes the
        // points hang down.
        const float a = glm::radians(i * 17.0f);
        b.Push(Translate({0.2f * std::sin(a), 0.905f, 0.09f + 0.28f * std::cos(a)}) *
               RotateX(180.0f));
        b.Cylinder({0, 0, 0}, 0.022f, 0.0f, 0.05f, 3);
        b.Pop();
    }
    for (float s : {-1.0f, 1.0f}) {
        b.SetColor(dark);
        b.Sphere({s * 0.19f, 1.03f, 0.27f}, {0.028f, 0.028f, 0.028f}, 0);
        b.SetColor(Rgb(255, 255, 255));
        b.Sphere({s * 0.2f, 1.04f, 0.285f}, {0.009f, 0.009f, 0.009f}, 0);
    }
    // The suit: a dorsal fin on the back and a tail fin over the chicken's tail.
    b.SetSkin(TorsoSkin);
    b.SetColor(blue);
    b.Push(Translate({0, 0.66f, -0.2f}) * RotateX(-30.0f));
    b.TaperedBox({0, 0.08f, 0}, {0.04f, 0.18f, 0.2f}, 0.4f, 0.25f);
    b.Pop();
    // Replaces the torso blend so that the fin moves with the tail.
    b.SetBone(BoneIndex("Tail"));
    for (float s : {-1.0f, 1.0f}) {
        // Gives -60 and 20 degrees, two lobes 80 degrees apart that share one root.
        b.Push(Translate({0, 0.62f, -0.42f}) * RotateX(s * 40.0f - 20.0f));
        b.TaperedBox({0, 0.1f, 0}, {0.04f, 0.22f, 0.12f}, 0.5f, 0.3f);
        b.Pop();
    }
    return Rigged(b);
}

using Maker = rt::MeshPtr (*)();
// In the order of clothes::kItemNames.
constexpr Maker kMakers[clothes::kItemCount] = {
    DefaultHat,       Glasses,   Headphones,  MexicanSkin, VikingHelmet,
    MotorcycleHelmet, WizardHat, FastChicken, SpaceHelmet, SharkSkin};
// Item numbers start at 1, so this is kMakers[8]. It must change along with the table if
// SpaceHelmet moves.
constexpr int kSpaceHelmet = 9;  // the one item with a second mesh, its glass

// Brings an out-of-range item number to the nearest valid one: 0 becomes 1, and anything above
// kItemCount becomes the last item.
int Clamp(int n) {
    return std::clamp(n, 1, clothes::kItemCount);
}

// Expects a number already within 1 to kItemCount, since it does no clamping; 0 would wrap to a
// huge index.
const char* NameOf(int n) {
    return clothes::kItemNames[size_t(n - 1)];
}

rt::MaterialPtr GlassMaterial() {
    return detail::CachedMaterial("ClothesGlass", [] {
        auto m = rt::Material::Make("ClothesGlass");
        m->transparent = true;
        m->doubleSided = false;
        return m;
    });
}

}  // namespace

int ClothesParts(int n) {
    return Clamp(n) == kSpaceHelmet ? 2 : 1;
}

// Part 1 matters only for the space helmet; any other combination returns the item's main mesh.
// The glass has its own cache key, so the two meshes of that item do not replace each other.
rt::MeshPtr ClothesMesh(int n, int part) {
    n = Clamp(n);
    if (n == kSpaceHelmet && part == 1)
        return detail::CachedMesh("Clothes_Space_glass", SpaceGlass);
    return detail::CachedMesh(std::string("Clothes_") + NameOf(n), kMakers[n - 1]);
}

const rt::Prefab& ClothesTemplate(int n, bool visuals) {
    // Two prefabs per item, without and with visuals, side by side. They are static, so the
    // returned reference stays valid, and call_once makes concurrent first callers wait until the
    // table is filled.
    static std::array<rt::Prefab, 2 * clothes::kItemCount> prefabs;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 1; i <= clothes::kItemCount; ++i)
            for (int v = 0; v < 2; ++v) {
                rt::Prefab& p = prefabs[size_t((i - 1) * 2 + v)];
                p.name = NameOf(i);
                // Captures i and v by value because the build runs after the loops have ended.
                // Meshes are thus requested when a prefab is built, not when the table is filled.
                p.build = [i, v](rt::GameObject& root) {
                    for (int part = 0; part < ClothesParts(i); ++part) {
                        rt::GameObject& o = root.CreateChild(part == 0 ? "Mesh" : "Glass");
                        auto& smr = o.AddComponent<rt::SkinnedMeshRenderer>();
                        // Without visuals the children and renderers are still created, so both
                        // variants have the same hierarchy, but no mesh or material is requested.
                        if (v == 1) {
                            smr.mesh = ClothesMesh(i, part);
                            smr.setMaterial(part == 0 ? VertexColorMaterial() : GlassMaterial());
                        }
                    }
                };
            }
    });
    // Item 9 with visuals gives (9 - 1) * 2 + 1 = 17, matching the layout used when filling.
    return prefabs[size_t((Clamp(n) - 1) * 2 + (visuals ? 1 : 0))];
}

}  // namespace art
