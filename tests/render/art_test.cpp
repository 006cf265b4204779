// The procedural art: mesh soundness, rigs, object trees the game logic relies on, sizes.
#include "procedural/art.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "render_test_util.h"

namespace {

using rt::GameObject;

// The name goes into SCOPED_TRACE, so a failure deep inside a shared loop says which piece it came
// from. The build function returns nothing, so whatever an art builder returns is dropped here.
struct Builder {
    const char* name;
    std::function<void(GameObject&)> build;
};

// The static table is made on the first call and shared by later ones, so the reference stays
// valid. A builder or variant that is not listed here is not covered by EveryMeshIsSound.
const std::vector<Builder>& AllBuilders() {
    static const std::vector<Builder> b = {
        {"Chicken", [](GameObject& r) { art::BuildChicken(r); }},
        {"Chef", [](GameObject& r) { art::BuildChef(r); }},
        {"GiantChef", [](GameObject& r) { art::BuildGiantChef(r); }},
        {"RoadBlock0", [](GameObject& r) { art::BuildRoadBlock(r, 0); }},
        {"RoadBlock1", [](GameObject& r) { art::BuildRoadBlock(r, 1); }},
        {"RoadBlock2", [](GameObject& r) { art::BuildRoadBlock(r, 2); }},
        {"Coin", [](GameObject& r) { art::BuildCoin(r); }},
        {"Low", [](GameObject& r) { art::BuildLowObstacle(r); }},
        {"High", [](GameObject& r) { art::BuildHighObstacle(r); }},
        {"Crates", [](GameObject& r) { art::BuildFullObstacle(r, 0); }},
        {"Van", [](GameObject& r) { art::BuildFullObstacle(r, 1); }},
        {"Wall", [](GameObject& r) { art::BuildWall(r, 6.0f); }},
        {"Car0", [](GameObject& r) { art::BuildCar(r, 0); }},
        {"Car4", [](GameObject& r) { art::BuildCar(r, 4); }},
        {"Pickup", [](GameObject& r) { art::BuildRocketPickup(r); }},
        {"Pack", [](GameObject& r) { art::BuildRocketPack(r); }},
        {"Stars", [](GameObject& r) { art::BuildDizzyStars(r); }},
        {"Flash", [](GameObject& r) { art::BuildCoinFlash(r); }},
        {"Aircraft", [](GameObject& r) { art::BuildAircraft(r); }},
        {"WindGenerator", [](GameObject& r) { art::BuildWindGenerator(r); }},
    };
    return b;
}

class ArtTest : public ::testing::Test {
protected:
    // Must stay declared before scene: members are constructed in order of declaration and
    // destroyed in reverse, and the scene is built on *runtime.
    std::unique_ptr<rt::Runtime> runtime = rtest::MakeRuntime();
    rt::Scene scene{*runtime, "Art"};  // never live: nothing activates

    // Each call adds another root to the same scene, so a test can hold several results side by
    // side. Don't rely on the name "Root" afterwards, as a builder may rename its root
    // (BuildRocketPack does).
    GameObject& Make(const std::function<void(GameObject&)>& build) {
        GameObject& root = scene.CreateObject("Root");
        build(root);
        return root;
    }
};

// T can't be deduced from the argument, so callers spell it out. Asking for a base class such as
// rt::Component gathers the derived kinds too.
template <class T>
std::vector<T*> All(GameObject& root) {
    std::vector<T*> out;
    root.GetComponentsInChildren<T>(out, true);
    return out;
}

// Gives one entry per renderer that has a mesh, so a mesh drawn twice is listed twice. Tests that
// take entry 0 depend on the order in which the renderers are found.
std::vector<rt::MeshPtr> MeshesOf(GameObject& root) {
    std::vector<rt::MeshPtr> out;
    for (auto* r : All<rt::RenderComponent>(root))
        if (r->mesh) out.push_back(r->mesh);
    return out;
}

TEST_F(ArtTest, EveryMeshIsSound) {
    for (const Builder& b : AllBuilders()) {
        SCOPED_TRACE(b.name);
        GameObject& root = Make(b.build);
        for (const rt::MeshPtr& m : MeshesOf(root)) {
            SCOPED_TRACE(m->name);
            EXPECT_EQ(m->Validate(), "");
            // An ASSERT ends the whole test at its first failure, while an EXPECT notes it and
            // goes on. An empty mesh therefore stops the run here, before the remaining builders.
            ASSERT_GT(m->triangleCount(), 0u);
            for (size_t i = 0; i < m->vertexCount(); ++i) {
                const auto& p = m->positions[i];
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                ASSERT_NEAR(glm::length(m->normals[i]), 1.0f, 1e-3f);
            }
            // Weights that don't add up to 1 would pull a skinned vertex towards the origin or
            // push it away. A mesh without weights passes through the loop untouched.
            for (const auto& w : m->boneWeights) ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-4f);
            // Written as t + 2 < size because size() - 2 would wrap round to a huge unsigned
            // number for an empty index list.
            for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
                // Normals agree with the winding the renderer culls by.
                const auto& a = m->positions[m->indices[t]];
                const auto& b2 = m->positions[m->indices[t + 1]];
                const auto& c = m->positions[m->indices[t + 2]];
                // For corners (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1), so the
                // stored normal must point to +z. The comparison is strict, so a triangle with no
                // area fails as well. The normal of the first corner stands for the face.
                ASSERT_GT(glm::dot(glm::cross(b2 - a, c - a), m->normals[m->indices[t]]), 0.0f);
            }
            for (const glm::vec4& c : m->colors)
                ASSERT_TRUE(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1);
            EXPECT_LE(m->boundsMin.x, m->boundsMax.x);
        }
        // Builders add render components and children only: no logic, no colliders.
        for (auto* c : All<rt::Component>(root)) {
            // A failed dynamic_cast on a pointer gives null, so this is true just for these two
            // families. Any other component a builder adds fails the check below, which prints its
            // run-time type.
            const bool render =
                dynamic_cast<rt::RenderComponent*>(c) || dynamic_cast<rt::ParticleSystem*>(c);
            EXPECT_TRUE(render) << typeid(*c).name();
        }
    }
}

// Seen from a point inside the solid, an outward face has its normal pointing away from that
// point. This needs no list of expected normals, and it holds for the star as well, which is not
// convex.
TEST(MeshBuilderTest, ClosedShapesFaceOutwards) {
    struct Case {
        const char* name;
        std::function<void(art::MeshBuilder&)> add;
        Vector3 center;
    };
    const std::vector<Case> cases = {
        {"box",
         [](art::MeshBuilder& b) {
             b.Box({1, 2, 3}, {1, 2, 0.5f});
         },
         {1, 2, 3}},
        {"tapered",
         [](art::MeshBuilder& b) {
             b.TaperedBox({0, 0, 0}, {1, 1, 1}, 0.5f, 0.7f);
         },
         {0, 0, 0}},
        {"cylinder",
         [](art::MeshBuilder& b) {
             b.Cylinder({0, -1, 0}, 0.5f, 0.3f, 2.0f, 7);
         },
         {0, 0, 0}},
        {"cone",
         [](art::MeshBuilder& b) {
             b.Cylinder({0, -1, 0}, 0.5f, 0.0f, 2.0f, 5);
         },
         {0, -0.5f, 0}},
        {"sphere",
         [](art::MeshBuilder& b) {
             b.Sphere({0, 0, 0}, {1, 0.5f, 2}, 1, 0.1f, 3);
         },
         {0, 0, 0}},
        {"star",
         [](art::MeshBuilder& b) {
             b.Star({0, 0, 0}, 1.0f, 0.5f, 0.2f);
         },
         {0, 0, 0}},
        {"mirrored box",
         [](art::MeshBuilder& b) {
             // Scaling x by -1 turns the shape inside out unless the builder makes up for it,
             // which is what this case tries. Push and Pop must balance within the case.
             b.Push(art::Scale({-1, 1, 1}));
             b.Box({0, 0, 0}, {1, 1, 1});
             b.Pop();
         },
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        art::MeshBuilder b(c.name);
        c.add(b);
        rt::MeshPtr m = b.Build();
        ASSERT_GT(m->triangleCount(), 0u);
        // Positions and normals are read at t directly, not through indices. That relies on the
        // builder giving each triangle three vertices of its own, laid down in index order.
        for (size_t t = 0; t < m->indices.size(); t += 3) {
            const Vector3 centroid =
                (m->positions[t] + m->positions[t + 1] + m->positions[t + 2]) / 3.0f;
            // A face pointing to +x whose centroid lies 1 to the +x side of the centre gives 1;
            // turned inwards it would give -1. The small negative limit lets through a result of
            // zero blurred by rounding.
            EXPECT_GT(glm::dot(m->normals[t], centroid - c.center), -1e-4f) << "triangle " << t / 3;
        }
    }
}

// Bone names and parents, as the animation clips address them.
TEST_F(ArtTest, RigsFollowTheNamingConvention) {
    struct Rig {
        const char* what;
        // The lambdas below spell out their reference return type, since a deduced one would drop
        // the reference and hand back a copy instead of the renderer on the object.
        std::function<rt::SkinnedMeshRenderer&(GameObject&)> build;
        std::map<std::string, std::string> parents;  // bone -> parent ("" for under the root)
    };
    const std::vector<Rig> rigs = {
        {"chicken",
         [](GameObject& r) -> rt::SkinnedMeshRenderer& { return art::BuildChicken(r); },
         {{"Hips", ""},
          {"Spine", "Hips"},
          {"Neck", "Spine"},
          {"Head", "Neck"},
          {"Beak", "Head"},
          {"Comb", "Head"},
          {"Wing_L", "Spine"},
          {"Wing_R", "Spine"},
          {"Tail", "Hips"},
          {"Leg_L", "Hips"},
          {"Leg_R", "Hips"},
          {"Foot_L", "Leg_L"},
          {"Foot_R", "Leg_R"}}},
        {"chef",
         [](GameObject& r) -> rt::SkinnedMeshRenderer& { return art::BuildChef(r); },
         {{"Hips", ""},
          {"Spine", "Hips"},
          {"Head", "Spine"},
          {"Hat", "Head"},
          {"Arm_L", "Spine"},
          {"Arm_R", "Spine"},
          {"Leg_L", "Hips"},
          {"Leg_R", "Hips"}}},
    };
    for (const Rig& rig : rigs) {
        SCOPED_TRACE(rig.what);
        GameObject& root = scene.CreateObject("Model");
        rt::SkinnedMeshRenderer& smr = rig.build(root);
        const rt::Mesh& mesh = *smr.mesh;
        ASSERT_TRUE(mesh.skinned());
        // Bones, bind poses and bone names are parallel arrays: entry i of each speaks of the same
        // bone. The loop below indexes all three with one counter, so their sizes are settled
        // first.
        ASSERT_EQ(smr.bones.size(), mesh.bindPoses.size());
        ASSERT_EQ(mesh.boneNames.size(), rig.parents.size());
        EXPECT_EQ(smr.rootBone, smr.bones[0]);
        for (size_t i = 0; i < smr.bones.size(); ++i) {
            GameObject* bone = smr.bones[i];
            ASSERT_NE(bone, nullptr);
            EXPECT_EQ(bone->name(), mesh.boneNames[i]);
            // at() throws for a bone name that is not in the table, which fails the test. Together
            // with the equal counts above, an extra or renamed bone can't slip by.
            const std::string& want = rig.parents.at(bone->name());
            EXPECT_EQ(bone->parent() == &root ? std::string() : bone->parent()->name(), want)
                << bone->name();
            // In the bind pose a bone's own matrix undoes its bind pose.
            const glm::mat4 m = mesh.bindPoses[i] * glm::inverse(smr.gameObject().localToWorld()) *
                                bone->localToWorld();
            // With a bind pose of inverse(bone) * renderer, the renderer's matrix cancels against
            // its inverse and the product is the identity. Only the translation column is
            // compared, so a wrong rotation about the right point would not show here.
            EXPECT_NEAR(glm::length(glm::vec3(m[3])), 0.0f, 1e-4f) << bone->name();
        }
        // Rebinding by name finds the same bones in the same order (what the wardrobe does).
        const auto before = smr.bones;
        // The list in before is a copy, not a reference, so the comparison below is against the
        // bones as the builder left them, even if binding rewrites the renderer's own list.
        EXPECT_TRUE(smr.BindBonesByName(root));
        EXPECT_EQ(smr.bones, before);
        // Every vertex is moved by a bone that exists; every bone moves something.
        std::vector<int> used(mesh.bindPoses.size(), 0);
        // Slots with zero weight are skipped, as their index has no effect. For the others at()
        // throws on an index past the last bone instead of writing out of range.
        for (size_t v = 0; v < mesh.boneIndices.size(); ++v)
            for (int k = 0; k < 4; ++k)
                if (mesh.boneWeights[v][k] > 0.0f) ++used.at(mesh.boneIndices[v][k]);
        for (size_t i = 0; i < used.size(); ++i) EXPECT_GT(used[i], 0) << mesh.boneNames[i];
    }
}

TEST_F(ArtTest, ChickenAndChefSizes) {
    rt::MeshPtr chicken = art::ChickenMesh();
    EXPECT_NEAR(chicken->boundsMin.y, 0.0f, 0.03f);
    EXPECT_NEAR(chicken->boundsMax.y, 1.05f, 0.1f);
    EXPECT_LT(chicken->boundsMax.x - chicken->boundsMin.x, 0.9f);  // fits the 1.5 capsule loosely
    rt::MeshPtr chef = art::ChefMesh();
    EXPECT_NEAR(chef->boundsMin.y, 0.0f, 0.03f);
    EXPECT_NEAR(chef->boundsMax.y, 1.8f, 0.25f);
    GameObject& giant = scene.CreateObject("Giant");
    art::BuildGiantChef(giant);
    // The giant is measured by the scale on its root, not by its mesh bounds, which are in model
    // space and don't include that scale.
    EXPECT_FLOAT_EQ(giant.localScale().y, 3.0f);
}

// Heights the runner's rays depend on.
TEST_F(ArtTest, ObstacleHeights) {
    // The lambda returns a MeshPtr by value, which matters because the vector from MeshesOf is
    // gone at the end of the statement. at(0) throws if the builder made no mesh.
    auto mesh = [&](const std::function<void(GameObject&)>& b) { return MeshesOf(Make(b)).at(0); };
    rt::MeshPtr low = mesh([](GameObject& r) { art::BuildLowObstacle(r); });
    EXPECT_NEAR(low->boundsMax.y, 0.6f, 0.05f);
    rt::MeshPtr full0 = mesh([](GameObject& r) { art::BuildFullObstacle(r, 0); });
    rt::MeshPtr full1 = mesh([](GameObject& r) { art::BuildFullObstacle(r, 1); });
    EXPECT_NEAR(full0->boundsMax.y, 2.2f, 0.1f);
    EXPECT_NEAR(full1->boundsMax.y, 2.2f, 0.1f);
    for (const auto& m : {low, full0, full1}) EXPECT_LE(m->boundsMax.x - m->boundsMin.x, 2.0f);

    // The high bar: a clear slide gap under it inside the lane, the bar itself from 0.85 up.
    rt::MeshPtr high = mesh([](GameObject& r) { art::BuildHighObstacle(r); });
    // Starts well above any real bar, so if no triangle qualifies it stays at 10 and the check
    // after the loop fails.
    float barBottom = 10.0f;
    for (size_t t = 0; t < high->indices.size(); t += 3) {
        // The limits start inside out, so the first corner replaces both and the loop ends with
        // the triangle's own box.
        Vector3 lo(1e9f), hi(-1e9f);
        for (int k = 0; k < 3; ++k) {
            lo = glm::min(lo, high->positions[t + k]);
            hi = glm::max(hi, high->positions[t + k]);
        }
        // Skips a triangle only if it lies wholly to one side. One from x 1.0 to 1.1 is skipped,
        // while one from -1 to 1 crosses the lane and is kept, though both its ends are outside.
        if (hi.x < -0.9f || lo.x > 0.9f) continue;  // the posts, outside the runner's width
        // Tests for overlap with the band from 0.15 to 0.84. A face from 0.85 to 1.1 passes, and
        // so does one from 0 to 0.1; a brace from 0.1 to 0.9 fails.
        EXPECT_FALSE(lo.y < 0.84f && hi.y > 0.15f) << "something in the slide gap at y " << lo.y;
        // The 0.5 limit keeps low pieces near the ground from being taken for the underside of the
        // bar.
        if (lo.y > 0.5f) barBottom = std::min(barBottom, lo.y);
    }
    EXPECT_NEAR(barBottom, 0.85f, 0.02f);
    EXPECT_NEAR(high->boundsMax.y, 1.6f, 0.1f);
}

TEST_F(ArtTest, RoadBlocksLeaveTheLanesClear) {
    for (int v = 0; v < art::kRoadBlockVariants; ++v) {
        SCOPED_TRACE(v);
        GameObject& root = Make([v](GameObject& r) { art::BuildRoadBlock(r, v); });
        rt::MeshPtr road = root.child(0)->GetComponent<rt::MeshRenderer>()->mesh;
        // The two checks put the pivot at the middle of the block's length, so blocks placed one
        // kRoadBlockLength apart meet end to end within the tolerance.
        EXPECT_NEAR(road->boundsMin.z, -art::kRoadBlockLength / 2, 0.05f);
        EXPECT_NEAR(road->boundsMax.z, art::kRoadBlockLength / 2, 0.05f);
        for (const Vector3& p : road->positions) {
            if (std::fabs(p.x) < 3.0f) {
                ASSERT_LT(p.y, 0.02f) << "at x " << p.x << " z " << p.z;
            }
        }
        // Variants 0 and 1 must carry a wind generator, found by name among the direct children,
        // with its rotor as child 0. Nothing is asked of later variants.
        if (v < 2) {
            GameObject* gen = nullptr;
            for (auto& ch : root.children())
                if (ch->name() == "WindGenerator") gen = ch.get();
            ASSERT_NE(gen, nullptr);
            ASSERT_NE(gen->child(0), nullptr);
            EXPECT_EQ(gen->child(0)->name(), "Rotor");
        }
    }
}

// A far road block leaves out or simplifies small parts only: every face it shares with the
// near block (the road, the grass, the houses, the trunks) has the near face's colour, the
// facet jitter of the parts after a simplified one included.
TEST_F(ArtTest, AFarRoadBlockColoursTheFacesItSharesAsTheNearOneDoes) {
    for (int v = 0; v < art::kRoadBlockVariants; ++v) {
        SCOPED_TRACE(v);
        GameObject& root = Make([v](GameObject& r) { art::BuildRoadBlock(r, v); });
        const rt::MeshPtr near = root.child(0)->GetComponent<rt::MeshRenderer>()->mesh;
        ASSERT_NE(near->farVariant, nullptr);
        const rt::Mesh& far = *near->farVariant;
        // The key is the nine coordinates of a face, corner by corner: z of the second corner
        // lands in k[1 * 3 + 2], or k[5]. Floats are compared exactly, so a face counts as shared
        // only with the same corners in the same order.
        auto key = [](const rt::Mesh& m, size_t t) {
            std::array<float, 9> k;
            for (size_t c = 0; c < 3; ++c)
                for (int a = 0; a < 3; ++a) k[c * 3 + a] = m.positions[m.indices[t + c]][a];
            return k;
        };
        std::map<std::array<float, 9>, glm::vec4> nearColour;
        for (size_t t = 0; t + 2 < near->indices.size(); t += 3)
            nearColour[key(*near, t)] = near->colors[near->indices[t]];
        size_t shared = 0;
        for (size_t t = 0; t + 2 < far.indices.size(); t += 3) {
            const auto it = nearColour.find(key(far, t));
            // A face with no match belongs to a part that was simplified, so there is no near
            // colour to hold it to.
            if (it == nearColour.end()) continue;
            ++shared;
            ASSERT_EQ(far.colors[far.indices[t]], it->second) << "face " << t / 3;
        }
        // Keeps the colour check from passing because hardly anything matched. The integer sum
        // runs from the left: 1200 indices make 400 faces, and 400 * 3 / 4 asks for more than 300
        // shared ones.
        EXPECT_GT(shared, far.indices.size() / 3 * 3 / 4);
        EXPECT_LT(far.indices.size(), near->indices.size());
    }
}

// Where the game logic looks for things: child indices and names.
TEST_F(ArtTest, ObjectTreesTheLogicExpects) {
    GameObject& coin = Make([](GameObject& r) { art::BuildCoin(r); });
    ASSERT_NE(coin.child(0), nullptr);
    EXPECT_NE(coin.child(0)->GetComponent<rt::MeshRenderer>(), nullptr);

    GameObject& pickup = Make([](GameObject& r) { art::BuildRocketPickup(r); });
    EXPECT_EQ(pickup.child(0)->name(), "Rockets");
    EXPECT_EQ(pickup.child(1)->name(), "SunShine");

    GameObject& pack = Make([](GameObject& r) { art::BuildRocketPack(r); });
    // The nozzles are reached by index alone, as children 0 and 1 of the second child of the body,
    // so adding or reordering children in the builder breaks the path even if the names stay.
    for (int i = 0; i < 2; ++i) {
        GameObject* n = pack.child(0)->child(1)->child(i);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->name(), i == 0 ? "Nozzle_L" : "Nozzle_R");
        rt::ParticleSystem* flame = n->GetComponentInChildren<rt::ParticleSystem>(true);
        ASSERT_NE(flame, nullptr);
        EXPECT_FALSE(flame->playOnActivate);  // the flight starts them
    }
    EXPECT_EQ(pack.name(), "RocketPack");
    EXPECT_EQ(pack.child(0)->name(), "Body");

    GameObject& plane = Make([](GameObject& r) { art::BuildAircraft(r); });
    EXPECT_EQ(plane.child(1)->name(), "Propeller");

    GameObject& stars = Make([](GameObject& r) { art::BuildDizzyStars(r); });
    auto* sp = stars.GetComponent<rt::ParticleSystem>();
    ASSERT_NE(sp, nullptr);
    EXPECT_TRUE(sp->playOnActivate);

    // Built on a bare root, because the void function that Make takes would lose the materials
    // BuildCar returns.
    GameObject& car = Make([](GameObject&) {});
    art::CarMaterials m = art::BuildCar(car, 2);
    auto* r = car.GetComponent<rt::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->material(), m.plain);
    EXPECT_NE(m.plain, m.lightsOn);
    EXPECT_EQ(m.plain->glow, 0.0f);
    EXPECT_GT(m.lightsOn->glow, 0.0f);
    bool lamps = false;
    // One vertex with glow above zero is enough. The lamps are marked in the mesh itself, apart
    // from the glow value that differs between the two materials.
    for (float g : r->mesh->glow) lamps = lamps || g > 0.0f;
    EXPECT_TRUE(lamps);
}

// Track pieces arrive with their named children already made: the art dresses those.
TEST_F(ArtTest, BuildersDressChildrenThatAreAlreadyThere) {
    GameObject& coin = scene.CreateObject("Coin");
    GameObject& model = coin.CreateChild("CoinModel");
    art::BuildCoin(coin);
    // A count of 1 shows that the builder used the child it found and did not add a second model
    // beside it.
    EXPECT_EQ(coin.childCount(), 1);
    EXPECT_NE(model.GetComponent<rt::MeshRenderer>(), nullptr);

    GameObject& pickup = scene.CreateObject("Rocket");
    GameObject& rockets = pickup.CreateChild("Rockets");
    // Set before the builder runs, and away from zero, so that a builder resetting the position
    // would be noticed.
    rockets.setLocalPosition({0, 0.45f, 0});
    GameObject& shine = pickup.CreateChild("SunShine");
    art::BuildRocketPickup(pickup);
    EXPECT_EQ(pickup.childCount(), 2);
    EXPECT_EQ(rockets.localPosition(), Vector3(0, 0.45f, 0)) << "the caller's placement stays";
    EXPECT_NE(rockets.GetComponent<rt::MeshRenderer>(), nullptr);
    EXPECT_NE(shine.GetComponent<rt::MeshRenderer>(), nullptr);

    GameObject& nozzle = scene.CreateObject("Nozzle_L");
    auto& own = nozzle.CreateChild("Flame").AddComponent<rt::ParticleSystem>();
    rt::ParticleSystem& flame = art::AddRocketFlame(nozzle);
    // Compares addresses: the flame must be the very system already on the child, now set up, not
    // a second one.
    EXPECT_EQ(&flame, &own);
    EXPECT_TRUE(flame.additive);
    EXPECT_GT(flame.rate, 0.0f);
    // Here the system sits on the nozzle itself, so it is reused in place and no child is made for
    // it.
    GameObject& bare = scene.CreateObject("Nozzle_R");
    auto& onNozzle = bare.AddComponent<rt::ParticleSystem>();
    EXPECT_EQ(&art::AddRocketFlame(bare), &onNozzle);
    EXPECT_EQ(bare.childCount(), 0);
}

TEST_F(ArtTest, WallSizes) {
    for (float len : {2.0f, 6.0f, 13.5f}) {
        SCOPED_TRACE(len);
        GameObject& w = Make([len](GameObject& r) { art::BuildWall(r, len); });
        const rt::Mesh& m = *w.GetComponent<rt::MeshRenderer>()->mesh;
        // The length runs along z. The tolerance is a fixed 0.3 for the short and the long wall
        // alike, so any overhang must not grow with the length.
        EXPECT_NEAR(m.boundsMax.z - m.boundsMin.z, len, 0.3f);
        EXPECT_NEAR(m.boundsMax.y, 2.0f, 0.1f);
        EXPECT_LT(m.boundsMax.x - m.boundsMin.x, 0.8f);
    }
}

TEST_F(ArtTest, MeshesAreSharedAcrossCopiesAndThreads) {
    GameObject& a = Make([](GameObject& r) { art::BuildCoin(r); });
    GameObject& b = Make([](GameObject& r) { art::BuildCoin(r); });
    // Pointer equality, not equal content: both coins must hold the same mesh object.
    EXPECT_EQ(MeshesOf(a)[0], MeshesOf(b)[0]);

    // Loader threads building their own scenes at once share the one mesh made for them.
    rt::MeshPtr got[4];
    std::vector<std::thread> threads;
    // A local reference lets the threads capture just what they use, without this. The counter i
    // is captured by value because the loop changes it while threads run.
    rt::Runtime& rtm = *runtime;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&got, &rtm, i] {
            rt::Scene s(rtm, "Loader");
            GameObject& w = s.CreateObject("Wall");
            // No other test here asks for a wall of 7.3, so the threads compete to create the mesh
            // instead of finding one made earlier.
            art::BuildWall(w, 7.3f);
            // Each thread writes a slot of its own, so no lock is needed, and the pointer keeps
            // the mesh after the thread's scene is gone.
            got[i] = w.GetComponent<rt::MeshRenderer>()->mesh;
        });
    // Every thread must be joined before got is read, and before the vector is destroyed, since
    // destroying a joinable std::thread ends the program.
    for (auto& t : threads) t.join();
    for (int i = 1; i < 4; ++i) EXPECT_EQ(got[i], got[0]);
}

}  // namespace
