// The chicken and the chefs: skinned low-poly characters.
#include <cmath>

#include "procedural/art_internal.h"

namespace art {

namespace {

// Models the chicken and the chef in code and hangs them on skeletons. Each shape is modelled in
// model space and tied to bones by index, so the enum, names, parents and positions of a character
// are parallel lists that must change together. The public mesh getters run the modelling code
// through a cache, while each build call makes its own bone objects under the given root and
// points a renderer at them and the shared mesh. The ghost and the giant chef are the ordinary
// builds with a few settings changed afterwards.
enum ChickenBone {
    kHips,
    kSpine,
    kNeck,
    kHead,
    kBeak,
    kComb,
    kWingL,
    kWingR,
    kTail,
    kLegL,
    kLegR,
    kFootL,
    kFootR
};

// Entry i is the parent of bone i, and -1 hangs the hips on the root itself. Each parent stands
// earlier in the list than its children; keep it so when adding bones.
const std::vector<int>& ChickenParents() {
    static const std::vector<int> p = {-1,     kHips, kSpine, kNeck, kHead, kHead, kSpine,
                                       kSpine, kHips, kHips,  kHips, kLegL, kLegR};
    return p;
}

enum ChefBone { cHips, cSpine, cHead, cHat, cArmL, cArmR, cLegL, cLegR };

// The hat hangs on the head and the arms on the spine, so bending the spine carries all of them
// while the legs stay with the hips.
const std::vector<int>& ChefParents() {
    static const std::vector<int> p = {-1, cHips, cSpine, cHead, cSpine, cSpine, cHips, cHips};
    return p;
}

const std::vector<Vector3>& ChefBonePositions() {
    static const std::vector<Vector3> p = {
        {0, 0.95f, 0},      {0, 1.15f, 0},     {0, 1.5f, 0},       {0, 1.7f, 0},
        {-0.31f, 1.38f, 0}, {0.31f, 1.38f, 0}, {-0.13f, 0.92f, 0}, {0.13f, 0.92f, 0}};
    return p;
}

// Hips below, spine above, blended across the middle of the body.
void BodySkin(const Vector3& p, glm::u8vec4& idx, glm::vec4& w) {
    // Full hips weight up to y = 0.42 and full spine weight from 0.60; at 0.51, t is 0.5 and both
    // bones pull equally.
    const float t = glm::clamp((p.y - 0.42f) / 0.18f, 0.0f, 1.0f);
    // The last two slots name bone 0 but carry zero weight, so only two bones move the vertex. The
    // weights sum to 1.
    idx = glm::u8vec4(kHips, kSpine, 0, 0);
    w = glm::vec4(1.0f - t, t, 0.0f, 0.0f);
}

rt::MeshPtr MakeChicken() {
    MeshBuilder b("Chicken");
    b.SetFacetJitter(0.025f);
    const Color white = Rgb(255, 252, 244), cream = Rgb(255, 238, 196), yellow = Rgb(255, 214, 92);
    const Color orange = Rgb(255, 146, 28), red = Rgb(238, 48, 52), black = Rgb(28, 24, 30);

    // Body: white on top, warming to cream and yellow towards the belly.
    b.SetSkin(BodySkin);
    // No cream at y = 0.5 and above, full cream at 0.25. Surfaces facing backwards get 0.6 of it:
    // at y = 0.375 the mix is 0.5 in front but 0.3 behind.
    b.SetColorFn([&](const Vector3& c, const Vector3& n) {
        const float belly =
            glm::clamp((0.5f - c.y) / 0.25f, 0.0f, 1.0f) * (n.z > -0.2f ? 1.0f : 0.6f);
        return glm::mix(white, cream, belly);
    });
    b.Sphere({0, 0.5f, -0.03f}, {0.3f, 0.27f, 0.34f}, 1, 0.04f, 11);
    b.SetColorFn(nullptr);

    // Neck and head.
    b.SetBone(kNeck);
    b.SetColor(white);
    b.Sphere({0, 0.67f, 0.1f}, {0.17f, 0.15f, 0.16f}, 1, 0.03f, 12);
    b.SetBone(kHead);
    b.Sphere({0, 0.82f, 0.15f}, {0.19f, 0.18f, 0.19f}, 1, 0.04f, 13);
    for (float s : {-1.0f, 1.0f}) {
        b.SetColor(black);
        b.Sphere({s * 0.135f, 0.86f, 0.25f}, {0.035f, 0.045f, 0.035f}, 0);
        b.SetColor(Rgb(255, 255, 255));
        // Set 0.015 outwards, up and forward of the eye's centre, so the glint breaks through the
        // black surface.
        b.Sphere({s * 0.15f, 0.875f, 0.265f}, {0.012f, 0.012f, 0.012f}, 0);
        b.SetColor(Rgb(255, 150, 150));
        b.Sphere({s * 0.15f, 0.79f, 0.22f}, {0.03f, 0.022f, 0.03f}, 0);
    }
    // Wattle under the beak.
    b.SetColor(red);
    // The head bone is still selected here, so the wattle follows the head and not the beak.
    b.Sphere({0, 0.72f, 0.3f}, {0.035f, 0.055f, 0.035f}, 0);
    // Beak: a four-sided cone pointing forward.
    b.SetBone(kBeak);
    b.SetColor(orange);
    // Applied right to left: the cone is turned 45 degrees about its own axis, tipped from +y to
    // +z, then moved to the face.
    b.Push(Translate({0, 0.8f, 0.3f}) * RotateX(90.0f) * RotateY(45.0f));
    b.Cylinder({0, 0, 0}, 0.075f, 0.0f, 0.15f, 4);
    b.Pop();
    // Comb: three red bumps.
    b.SetBone(kComb);
    b.SetColor(red);
    b.Sphere({0, 0.985f, 0.21f}, {0.04f, 0.05f, 0.045f}, 0);
    b.Sphere({0, 1.02f, 0.14f}, {0.045f, 0.07f, 0.05f}, 0);
    b.Sphere({0, 0.99f, 0.07f}, {0.04f, 0.055f, 0.045f}, 0);

    // Wings, yellow at the tips.
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;
        b.SetBone(side == 0 ? kWingL : kWingR);
        b.SetColorFn([&](const Vector3& c, const Vector3&) {
            // Yellow starts below y = 0.5 and reaches its limit of 70 percent at 0.36.
            return glm::mix(cream, yellow, glm::clamp((0.5f - c.y) / 0.14f, 0.0f, 1.0f) * 0.7f);
        });
        // The side's sign mirrors both place and roll, so on either wing the top leans in and the
        // lower edge stands away from the body.
        b.Push(Translate({s * 0.29f, 0.52f, -0.05f}) * RotateZ(s * 12.0f));
        b.Sphere({0, 0, 0}, {0.07f, 0.17f, 0.23f}, 1, 0.05f, 20 + side);
        b.Pop();
        b.SetColorFn(nullptr);
    }

    // Tail feathers fanned up and back.
    b.SetBone(kTail);
    for (int i = -1; i <= 1; ++i) {
        b.SetColor(white);
        // The roll fans the feathers first, then the pitch leans them back: 24 degrees for the
        // middle one, 32 for the outer two.
        b.Push(Translate({0.0f, 0.58f, -0.3f}) * RotateX(-24.0f - 8.0f * std::fabs(float(i))) *
               RotateZ(static_cast<float>(i) * 28.0f));
        // Centred at 0.14 with a height of 0.3, the feather starts at the pivot, so it fans out
        // from its root.
        b.TaperedBox({0, 0.14f, 0}, {0.13f, 0.3f, 0.08f}, 1.5f, 0.6f);
        b.Pop();
    }

    // Legs and feet.
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -0.11f : 0.11f;
        b.SetColor(orange);
        b.SetBone(side == 0 ? kLegL : kLegR);
        // Runs from the foot bone's height, 0.05, up to 0.35, which buries the top inside the
        // body.
        b.Cylinder({x, 0.05f, 0.0f}, 0.032f, 0.04f, 0.3f, 6);
        b.SetBone(side == 0 ? kFootL : kFootR);
        // Three toes spread from one point at the ankle; the box after the loop is the short one
        // behind.
        for (float a : {-28.0f, 0.0f, 28.0f}) {
            b.Push(Translate({x, 0.02f, 0.01f}) * RotateY(a));
            b.TaperedBox({0, 0, 0.075f}, {0.045f, 0.035f, 0.16f}, 0.8f, 1.0f);
            b.Pop();
        }
        b.Box({x, 0.02f, -0.04f}, {0.04f, 0.035f, 0.08f});
    }
    rt::MeshPtr m = b.Build();
    // Vertices store bone numbers, so these lists must be in enum order. The same positions place
    // the bone objects, which leaves the mesh undeformed at rest.
    detail::SetBindPoses(*m, ChickenBoneNames(), ChickenBonePositions());
    return m;
}

rt::MeshPtr MakeChef() {
    MeshBuilder b("Chef");
    b.SetFacetJitter(0.02f);
    const Color coat = Rgb(248, 248, 252), skin = Rgb(255, 204, 164), trousers = Rgb(64, 70, 98);
    const Color dark = Rgb(40, 36, 40), red = Rgb(226, 44, 44), brown = Rgb(86, 54, 36);

    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;
        b.SetBone(side == 0 ? cLegL : cLegR);
        b.SetColor(trousers);
        b.TaperedBox({s * 0.13f, 0.52f, 0.0f}, {0.2f, 0.84f, 0.22f}, 1.15f, 1.1f);
        b.SetColor(dark);
        // The shoe shares the leg's bone, as the chef has no foot bones.
        b.Box({s * 0.13f, 0.06f, 0.05f}, {0.21f, 0.12f, 0.34f});
    }
    // Coat: the skirt moves with the hips, the chest with the spine.
    b.SetBone(cHips);
    b.SetColor(coat);
    b.TaperedBox({0, 0.88f, 0.0f}, {0.64f, 0.26f, 0.4f}, 0.92f, 0.92f);
    // The belly goes from hips at y = 0.95 to spine at 1.20, bridging the stiff skirt below and
    // the stiff chest above.
    b.SetSkin([](const Vector3& p, glm::u8vec4& idx, glm::vec4& w) {
        const float t = glm::clamp((p.y - 0.95f) / 0.25f, 0.0f, 1.0f);
        idx = glm::u8vec4(cHips, cSpine, 0, 0);
        w = glm::vec4(1.0f - t, t, 0, 0);
    });
    b.Sphere({0, 1.08f, 0.02f}, {0.31f, 0.3f, 0.23f}, 1, 0.02f, 31);
    b.SetBone(cSpine);
    b.TaperedBox({0, 1.26f, 0.0f}, {0.56f, 0.32f, 0.34f}, 1.05f, 0.95f);
    b.SetColor(Rgb(190, 190, 200));
    // Rows at y = 1.0, 1.11 and 1.22; the middle one sits 0.02 further forward to follow the
    // belly's bulge.
    for (int r = 0; r < 3; ++r)
        for (float x : {-0.08f, 0.08f})
            b.Box({x, 1.0f + 0.11f * r, 0.245f - 0.02f * std::fabs(r - 1.0f)},
                  {0.04f, 0.04f, 0.03f});
    // Neckerchief.
    b.SetColor(red);
    b.Box({0, 1.43f, 0.03f}, {0.3f, 0.07f, 0.28f});
    b.Push(Translate({0, 1.38f, 0.17f}) * RotateZ(45.0f));
    b.Box({0, 0, 0}, {0.09f, 0.09f, 0.05f});
    b.Pop();

    // Head.
    b.SetBone(cHead);
    b.SetColor(skin);
    b.Sphere({0, 1.57f, 0.0f}, {0.17f, 0.19f, 0.17f}, 1, 0.03f, 32);
    b.SetColor(Rgb(250, 170, 140));
    b.Sphere({0, 1.56f, 0.17f}, {0.045f, 0.04f, 0.045f}, 0);
    b.SetColor(Rgb(255, 150, 150));
    for (float s : {-1.0f, 1.0f}) b.Sphere({s * 0.105f, 1.53f, 0.12f}, {0.035f, 0.025f, 0.03f}, 0);
    b.SetColor(dark);
    for (float s : {-1.0f, 1.0f}) {
        b.Sphere({s * 0.065f, 1.62f, 0.145f}, {0.022f, 0.028f, 0.02f}, 0);
        // The mirrored roll makes the outer end of each moustache half droop.
        b.Push(Translate({s * 0.07f, 1.51f, 0.16f}) * RotateZ(s * -18.0f));
        b.TaperedBox({0, 0, 0}, {0.12f, 0.04f, 0.05f}, 0.6f, 0.8f);
        b.Pop();
        b.Box({s * 0.07f, 1.67f, 0.14f}, {0.07f, 0.018f, 0.02f});
    }
    // The tall hat.
    b.SetBone(cHat);
    b.SetColor(Rgb(255, 255, 255));
    // The band starts at 1.68, below the crown of the head at 1.76, so no gap shows between them.
    b.Cylinder({0, 1.68f, 0}, 0.17f, 0.19f, 0.16f, 10);
    b.Sphere({0, 1.9f, 0}, {0.23f, 0.15f, 0.23f}, 1, 0.1f, 33);

    // Arms with the sleeves, hands and a rolling pin in the right hand.
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;
        b.SetBone(side == 0 ? cArmL : cArmR);
        b.SetColor(coat);
        b.TaperedBox({s * 0.35f, 1.17f, 0.0f}, {0.15f, 0.46f, 0.17f}, 1.2f, 1.2f);
        b.SetColor(skin);
        b.Sphere({s * 0.36f, 0.9f, 0.02f}, {0.07f, 0.075f, 0.07f}, 0);
        if (side == 1) {
            b.SetColor(brown);
            // Lays the pin along z with its origin at the hand's centre.
            b.Push(Translate({0.36f, 0.9f, 0.02f}) * RotateX(90.0f));
            // Cylinders grow upwards from the given point: the roller covers -0.08 to 0.34, and
            // the handles meet it at exactly those ends.
            b.Cylinder({0, -0.08f, 0}, 0.05f, 0.05f, 0.42f, 8);
            b.Cylinder({0, -0.2f, 0}, 0.018f, 0.018f, 0.12f, 5);
            b.Cylinder({0, 0.34f, 0}, 0.018f, 0.018f, 0.12f, 5);
            b.Pop();
        }
    }
    rt::MeshPtr m = b.Build();
    detail::SetBindPoses(*m, ChefBoneNames(), ChefBonePositions());
    return m;
}

}  // namespace

const std::vector<std::string>& ChickenBoneNames() {
    static const std::vector<std::string> n = {"Hips",  "Spine",  "Neck",   "Head", "Beak",
                                               "Comb",  "Wing_L", "Wing_R", "Tail", "Leg_L",
                                               "Leg_R", "Foot_L", "Foot_R"};
    return n;
}

const std::vector<Vector3>& ChickenBonePositions() {
    static const std::vector<Vector3> p = {
        {0, 0.42f, -0.02f},   {0, 0.55f, 0.0f},      {0, 0.66f, 0.1f},       {0, 0.78f, 0.15f},
        {0, 0.8f, 0.3f},      {0, 0.97f, 0.14f},     {-0.28f, 0.6f, -0.03f}, {0.28f, 0.6f, -0.03f},
        {0, 0.55f, -0.3f},    {-0.11f, 0.32f, 0.0f}, {0.11f, 0.32f, 0.0f},   {-0.11f, 0.05f, 0.01f},
        {0.11f, 0.05f, 0.01f}};
    return p;
}

const std::vector<std::string>& ChefBoneNames() {
    static const std::vector<std::string> n = {"Hips",  "Spine", "Head",  "Hat",
                                               "Arm_L", "Arm_R", "Leg_L", "Leg_R"};
    return n;
}

// The key identifies the mesh in the cache, so another mesh needs a key of its own or it would get
// this one.
rt::MeshPtr ChickenMesh() {
    return detail::CachedMesh("Chicken", MakeChicken);
}
rt::MeshPtr ChefMesh() {
    return detail::CachedMesh("Chef", MakeChef);
}

rt::SkinnedMeshRenderer& BuildChicken(rt::GameObject& root) {
    rt::ObjectList bones =
        detail::MakeBones(root, ChickenBoneNames(), ChickenParents(), ChickenBonePositions());
    rt::GameObject& meshObj = root.CreateChild("ChickenMesh");
    auto& smr = meshObj.AddComponent<rt::SkinnedMeshRenderer>(ChickenMesh(), VertexColorMaterial());
    // Read the hips before the next line moves the list away.
    smr.rootBone = bones[0];
    smr.bones = std::move(bones);
    smr.shadowRadius = 0.42f;
    return smr;
}

rt::SkinnedMeshRenderer& BuildGhostChicken(rt::GameObject& root) {
    rt::SkinnedMeshRenderer& smr = BuildChicken(root);
    // Swaps the material on this renderer only; the shared vertex-colour material stays as it is,
    // so ordinary chickens remain opaque.
    smr.setMaterial(detail::CachedMaterial("GhostChicken", [] {
        auto m = rt::Material::Make("GhostChicken", glm::vec4(0.62f, 0.8f, 1.0f, 0.42f));
        m->transparent = true;
        m->emissive = glm::vec3(0.16f, 0.22f, 0.34f);
        return m;
    }));
    smr.shadowRadius = 0.0f;
    return smr;
}

rt::SkinnedMeshRenderer& BuildChef(rt::GameObject& root) {
    rt::ObjectList bones =
        detail::MakeBones(root, ChefBoneNames(), ChefParents(), ChefBonePositions());
    rt::GameObject& meshObj = root.CreateChild("ChefMesh");
    auto& smr = meshObj.AddComponent<rt::SkinnedMeshRenderer>(ChefMesh(), VertexColorMaterial());
    smr.rootBone = bones[0];
    smr.bones = std::move(bones);
    smr.shadowRadius = 0.5f;
    return smr;
}

rt::SkinnedMeshRenderer& BuildGiantChef(rt::GameObject& root) {
    rt::SkinnedMeshRenderer& smr = BuildChef(root);
    // Bones and mesh object are both below the root, so one scale enlarges everything, from about
    // 1.8 to 5.4 units. A caller that sets the root's scale later replaces the 3.
    root.setLocalScale(Vector3(3.0f));
    return smr;
}

}  // namespace art
