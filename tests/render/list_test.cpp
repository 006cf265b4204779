// The frame list: the order its batches come in, its timed steps and the curve handed to shaders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/internal.h"
#include "procedural/art.h"
#include "procedural/art_mesh.h"
#include "render_test_util.h"

namespace {

using rt::GameObject;

// Every "#define NAME VALUE" line of the curve's shader text, by name.
std::map<std::string, std::string> CurveDefines() {
    std::map<std::string, std::string> out;
    std::istringstream in(rt::detail::CurveGlsl());
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hash, name, value;
        // A line with fewer than three words fails the extraction and is skipped, and words after
        // the value are ignored: "#define A 1.5 x" gives A the text "1.5".
        if (words >> hash >> name >> value && hash == "#define") out[name] = value;
    }
    return out;
}

// The shaders bend the world by the very numbers the culling and the mesh drop use, written
// as float literals (GLSL ES turns no int into a float).
TEST(CurveGlslTest, TheShadersReadTheConstantsOfTheCpuSide) {
    const std::map<std::string, std::string> defines = CurveDefines();
    const std::pair<const char*, float> cases[] = {{"CURVE_DROP", rt::kCurveDrop},
                                                   {"CURVE_FLAT", rt::kCurveFlat}};
    // The count catches a define that the table lacks: one added to the shader text needs a row
    // here with its CPU constant.
    EXPECT_EQ(defines.size(), std::size(cases));
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        const auto it = defines.find(name);
        ASSERT_NE(it, defines.end());
        const std::string& text = it->second;
        EXPECT_NE(text.find('.'), std::string::npos) << text;
        char* end = nullptr;
        // The comparison is exact, so the text needs enough digits to give back the same float.
        // The parse must also end where the text does, so a suffix, as in "0.5f", fails the check
        // after it.
        EXPECT_EQ(std::strtof(text.c_str(), &end), value) << text;
        EXPECT_EQ(*end, '\0') << text;
    }
    // The drop the constants describe, at a point past the flat stretch.
    const float ahead = 0.06f * rt::kCurveFlat + 10.0f;
    // The point lies 10 units past a flat stretch of 0.06 * kCurveFlat, and the drop grows with
    // the square of that distance: 10 * 10 = 100, times the curvature 2 and kCurveDrop.
    EXPECT_FLOAT_EQ(rt::CurvatureDrop(ahead, 2.0f, 0.06f), 2.0f * rt::kCurveDrop * 100.0f);
}

// The bend is held in global shader values, not in the runtime, so it is zeroed both before and
// after each test. The runtime needs no such reset, as gtest makes a new fixture for each test.
class FrameListTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt::ShaderGlobals::SetFloat("_Curvature", 0.0f);
        rt::ShaderGlobals::SetFloat("_Trimming", 0.0f);
    }
    void TearDown() override { SetUp(); }
    std::unique_ptr<rt::Runtime> runtime = rtest::MakeRuntime();
};

// Opaque batches go by render queue, then nearest first, a run of one material and mesh as
// one batch at its nearest instance; transparent ones by queue, then farthest first, never
// merged.
TEST_F(FrameListTest, BatchesGoByQueueThenDistance) {
    struct Item {
        const char* material;
        int queue;
        bool transparent;
        float z;
    };
    // The Near boxes are listed apart and out of order, so merging neighbours as they are listed
    // would not give the single batch expected below.
    const Item items[] = {
        {"Near", 0, false, 10.0f}, {"Nearer", 0, false, 5.0f}, {"SkyLayer", -1, false, 30.0f},
        {"Near", 0, false, 20.0f}, {"Near", 0, false, 8.0f},   {"Glass", 0, true, 6.0f},
        {"Glass", 0, true, 12.0f}, {"Haze", 0, true, 15.0f},   {"Overlay", 1, true, 25.0f},
    };
    struct Batch {
        std::string material;
        uint32_t instances;
        float depth;
    };
    // SkyLayer is the farthest, but its queue of -1 puts it first. Near stands at 10, 20 and 8:
    // the nearest, 8, becomes the batch's depth and places it after Nearer at 5.
    const std::vector<Batch> opaque = {
        {"SkyLayer", 1, 30.0f}, {"Nearer", 1, 5.0f}, {"Near", 3, 8.0f}};
    // The two Glass boxes end up side by side with the same mesh and material, yet stay two
    // batches. Overlay is the farthest at 25 but comes last, by its queue of 1.
    const std::vector<Batch> transparent = {
        {"Haze", 1, 15.0f}, {"Glass", 1, 12.0f}, {"Glass", 1, 6.0f}, {"Overlay", 1, 25.0f}};

    // The camera is unturned and at the height of the boxes, so the z of each box is also its
    // depth.
    rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
        GameObject& cam = s.CreateObject("Camera");
        cam.setLocalPosition({0, 1, 0});
        cam.AddComponent<rt::Camera>();
        art::MeshBuilder b("Box");
        b.Box(Vector3(0), Vector3(0.5f));
        const rt::MeshPtr box = b.Build();
        std::map<std::string, rt::MaterialPtr> materials;
        for (const Item& it : items) {
            // The first item of a name makes the material and later ones reuse that object, which
            // is what lets the Near boxes merge.
            rt::MaterialPtr& m = materials[it.material];
            if (!m) {
                m = rt::Material::Make(it.material);
                m->renderQueue = it.queue;
                m->transparent = it.transparent;
            }
            GameObject& o = s.CreateObject(it.material);
            o.setLocalPosition({0, 1, it.z});
            o.AddComponent<rt::MeshRenderer>(box, m);
        }
    });
    runtime->Frame(1.0 / 60, {});
    rt::detail::FrameList list;
    rt::detail::BuildFrame(s, 540, 960, {}, list);
    ASSERT_EQ(list.passes.size(), 1u);
    const auto check = [](const std::vector<rt::detail::MeshBatch>& got,
                          const std::vector<Batch>& want, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].material->name, want[i].material);
            EXPECT_EQ(got[i].instanceCount, want[i].instances);
            EXPECT_NEAR(got[i].depth, want[i].depth, 1e-4f);
        }
    };
    check(list.passes[0].opaque, opaque, "opaque");
    check(list.passes[0].transparent, transparent, "transparent");
}

// Meshes and materials are compared by identity and depths exactly, so both lists must be built
// from the same unchanged scene.
void ExpectSameBatches(const std::vector<rt::detail::MeshBatch>& a,
                       const std::vector<rt::detail::MeshBatch>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].mesh, b[i].mesh);
        EXPECT_EQ(a[i].material, b[i].material);
        EXPECT_EQ(a[i].range.firstIndex, b[i].range.firstIndex);
        EXPECT_EQ(a[i].range.indexCount, b[i].range.indexCount);
        EXPECT_EQ(a[i].firstInstance, b[i].firstInstance);
        EXPECT_EQ(a[i].instanceCount, b[i].instanceCount);
        EXPECT_EQ(a[i].firstBone, b[i].firstBone);
        EXPECT_EQ(a[i].boneCount, b[i].boneCount);
        EXPECT_EQ(a[i].depth, b[i].depth);
        EXPECT_EQ(a[i].nearFade, b[i].nearFade);
    }
}

// Asking for the steps' times fills them and leaves the list as it is without them.
TEST_F(FrameListTest, TimingTheStepsChangesNothingInTheList) {
    rt::Scene& s = rtest::Install(*runtime, art::BuildRenderDemo);
    s.Find("Player")->GetComponentInChildren<rt::ParticleSystem>()->Play();
    for (int i = 0; i < 5; ++i) runtime->Frame(1.0 / 60, {});
    rt::detail::FrameList plain, timed;
    rt::detail::BuildTimes times;
    timed.times = &times;
    // No frame runs between the two builds, so any difference comes from the timing alone.
    rt::detail::BuildFrame(s, 540, 960, {}, plain);
    rt::detail::BuildFrame(s, 540, 960, {}, timed);
    ASSERT_EQ(plain.passes.size(), 1u);
    ASSERT_EQ(timed.passes.size(), 1u);
    const rt::detail::Pass &p = plain.passes[0], &t = timed.passes[0];
    // Two empty lists would compare equal, so these checks first make sure there is something to
    // compare.
    EXPECT_GT(p.opaque.size(), 5u);
    EXPECT_FALSE(p.shadows.empty());
    EXPECT_FALSE(p.particlesAdd.empty() && p.particlesAlpha.empty());
    ExpectSameBatches(p.opaque, t.opaque);
    ExpectSameBatches(p.transparent, t.transparent);
    EXPECT_EQ(p.shadows.size(), t.shadows.size());
    EXPECT_EQ(p.particlesAdd.size(), t.particlesAdd.size());
    EXPECT_EQ(p.particlesAlpha.size(), t.particlesAlpha.size());
    // The batches hold only offsets and counts; the instance and bone data they refer to is
    // compared here.
    EXPECT_EQ(plain.instances, timed.instances);
    EXPECT_EQ(plain.bones, timed.bones);
    EXPECT_EQ(plain.stats.meshItems, timed.stats.meshItems);
    EXPECT_EQ(plain.stats.culled, timed.stats.culled);
    EXPECT_EQ(plain.stats.triangles, timed.stats.triangles);
    EXPECT_EQ(plain.stats.particles, timed.stats.particles);
    // A single step may be too short for the clock to register, so each may be zero and only their
    // sum must be positive.
    for (const double step :
         {times.view, times.cull, times.collect, times.sort, times.batch, times.particles})
        EXPECT_GE(step, 0.0);
    EXPECT_GT(times.view + times.cull + times.collect + times.sort + times.batch + times.particles,
              0.0);
}

}  // namespace
