// The renderer: what a frame draws and costs, and the pictures it makes.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "engine/render/internal.h"
#include "procedural/art.h"
#include "procedural/art_mesh.h"
#include "render_test_util.h"

namespace {

using rt::GameObject;

rt::Camera& AddCamera(rt::Scene& s, const Vector3& pos, float pitch) {
    GameObject& o = s.CreateObject("Camera");
    o.setLocalPosition(pos);
    o.setLocalRotation(glm::angleAxis(glm::radians(pitch), Vector3(1, 0, 0)));
    return o.AddComponent<rt::Camera>();
}

TEST(ShaderGlobalsTest, SetGetAndTheBend) {
    rt::ShaderGlobals::SetFloat("_TestValue", 1.5f);
    EXPECT_FLOAT_EQ(rt::ShaderGlobals::GetFloat("_TestValue"), 1.5f);
    EXPECT_FLOAT_EQ(rt::ShaderGlobals::GetFloat("_NeverSet"), 0.0f);
    std::thread t([] { rt::ShaderGlobals::SetFloat("_TestValue", -2.0f); });
    t.join();
    EXPECT_FLOAT_EQ(rt::ShaderGlobals::GetFloat("_TestValue"), -2.0f);

    // Flat in front of the camera for trimming * 100 units, then falling away ever faster.
    EXPECT_FLOAT_EQ(rt::CurvatureDrop(5.0f, 2.0f, 0.06f), 0.0f);
    EXPECT_FLOAT_EQ(rt::CurvatureDrop(-50.0f, 2.0f, 0.06f), 0.0f);
    const float d30 = rt::CurvatureDrop(30.0f, 2.0f, 0.06f),
                d60 = rt::CurvatureDrop(60.0f, 2.0f, 0.06f);
    EXPECT_GT(d30, 0.2f);
    EXPECT_GT(d60, 3.0f * d30);
    EXPECT_FLOAT_EQ(rt::CurvatureDrop(60.0f, 0.0f, 0.06f), 0.0f);
}

// A long mesh in chunks keeps its triangles, in runs along z whose bounds hold them (each run
// in the order the triangles were built); a short mesh or one with submeshes stays whole.
TEST(MeshChunksTest, LongMeshesComeInChunksAlongZ) {
    art::MeshBuilder b("Row");
    for (int k = 0; k < 25; ++k) b.Box({0, 0.5f, 49.0f - 2.0f * k}, {1, 1, 1});
    const rt::MeshPtr row = b.Build();
    auto triangles = [](const rt::Mesh& m) {
        std::multiset<std::array<float, 9>> out;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            std::array<float, 9> corners;
            for (size_t k = 0; k < 9; ++k) corners[k] = m.positions[m.indices[t + k / 3]][k % 3];
            out.insert(corners);
        }
        return out;
    };
    const auto before = triangles(*row);
    const uint64_t version = row->version();
    row->MakeChunks(10.0f);
    EXPECT_EQ(row->Validate(), "");
    EXPECT_GT(row->version(), version);
    ASSERT_EQ(row->chunks.size(), 5u);
    EXPECT_EQ(triangles(*row), before);
    for (size_t i = 0; i < row->chunks.size(); ++i) {
        const rt::MeshChunk& c = row->chunks[i];
        if (i + 1 < row->chunks.size()) {
            EXPECT_LT(c.boundsMax.z, row->chunks[i + 1].boundsMin.z);
        }
        for (uint32_t k = c.firstIndex + 1; k < c.firstIndex + c.indexCount; ++k)
            ASSERT_LT(row->indices[k - 1], row->indices[k]) << "chunk " << i;
    }

    art::MeshBuilder one("Box");
    one.Box({0, 0, 0}, {1, 1, 1});
    const rt::MeshPtr box = one.Build();
    box->MakeChunks(10.0f);
    EXPECT_TRUE(box->chunks.empty());
    auto parts = std::make_shared<rt::Mesh>(*row);
    parts->chunks.clear();
    parts->submeshes = {{0, 36}, {36, static_cast<uint32_t>(parts->indices.size()) - 36}};
    parts->MakeChunks(10.0f);
    EXPECT_TRUE(parts->chunks.empty());

    // What the check finds wrong in chunks.
    const std::function<void(rt::Mesh&)> faults[] = {
        [](rt::Mesh& m) { m.chunks[1].firstIndex += 3; },
        [](rt::Mesh& m) { m.chunks[2].boundsMax.z -= 1.0f; },
        [](rt::Mesh& m) { m.chunks.pop_back(); },
        [](rt::Mesh& m) {
            m.submeshes = {{0, static_cast<uint32_t>(m.indices.size())}};
        },
    };
    for (const auto& fault : faults) {
        rt::Mesh broken(*row);
        fault(broken);
        EXPECT_NE(broken.Validate(), "");
    }
}

class NullRenderTest : public ::testing::Test {
protected:
    std::unique_ptr<rt::Runtime> runtime = rtest::MakeRuntime();
    rt::NullRenderer null;
};

// Identical meshes with one material become one draw call however many there are: one for
// each level of detail of the coin seen.
TEST_F(NullRenderTest, RepeatedMeshesAreInstanced) {
    rt::Scene& s = rtest::Install(*runtime, [](rt::Scene& s) {
        AddCamera(s, {0, 2, -4}, 10.0f);
        for (int i = 0; i < 40; ++i) {
            GameObject& c = s.CreateObject("Coin");
            c.setLocalPosition(
                {static_cast<float>(i % 3 - 1) * 2.0f, 0.8f, 2.0f + static_cast<float>(i)});
            art::BuildCoin(c);
        }
    });
    null.Render(s, 540, 960);
    const rt::RenderStats& st = null.stats();
    rt::detail::FrameList list;
    rt::detail::BuildFrame(s, 540, 960, {}, list);
    ASSERT_EQ(list.passes.size(), 1u);
    int levels = 0, chain = 0, items = 0;
    int triangles = 2 * rt::detail::kSkyColumns * rt::detail::kSkyRows;
    for (const rt::Mesh* m = s.Find("Coin")->child(0)->GetComponent<rt::MeshRenderer>()->mesh.get();
         m != nullptr; m = m->farVariant.get()) {
        ++chain;
        int batches = 0;
        for (const rt::detail::MeshBatch& b : list.passes[0].opaque)
            if (b.mesh == m) {
                ++batches;
                items += static_cast<int>(b.instanceCount);
                triangles += static_cast<int>(b.instanceCount * m->triangleCount());
            }
        EXPECT_EQ(batches, 1) << m->name;
        levels += batches;
    }
    EXPECT_GT(chain, 1);
    EXPECT_EQ(levels, chain);
    EXPECT_EQ(st.batches, levels);
    EXPECT_EQ(st.drawCalls, 1 + levels);  // the sky and the coins
    EXPECT_EQ(st.meshItems, items);
    EXPECT_EQ(st.meshItems + st.culled, 40);
    EXPECT_GT(st.meshItems, 20);
    EXPECT_EQ(st.triangles, triangles);
}

TEST_F(NullRenderTest, CullingMaskLayersAndDisabledRenderers) {
    rt::MeshRenderer* hidden = nullptr;
    rt::Camera* cam = nullptr;
    rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
        cam = &AddCamera(s, {0, 2, -4}, 10.0f);
        GameObject& a = s.CreateObject("A");
        a.setLocalPosition({0, 0, 5});
        art::BuildLowObstacle(a);
        GameObject& b = s.CreateObject("B");
        b.setLocalPosition({2, 0, 8});
        b.setLayer(8);
        art::BuildHighObstacle(b);
        hidden = b.GetComponent<rt::MeshRenderer>();
    });
    null.Render(s, 540, 960);
    EXPECT_EQ(null.stats().meshItems, 2);
    cam->cullingMask = ~(1u << 8);
    null.Render(s, 540, 960);
    EXPECT_EQ(null.stats().meshItems, 1);
    cam->cullingMask = 0xffffffffu;
    hidden->setEnabled(false);
    null.Render(s, 540, 960);
    EXPECT_EQ(null.stats().meshItems, 1);
    hidden->setEnabled(true);
    hidden->gameObject().SetActive(false);
    null.Render(s, 540, 960);
    EXPECT_EQ(null.stats().meshItems, 1);
    hidden->gameObject().SetActive(true);
    null.Render(s, 540, 960);
    EXPECT_EQ(null.stats().meshItems, 2);
    // Behind the camera: culled, not drawn.
    hidden->gameObject().setLocalPosition({0, 0, -30});
    null.Render(s, 540, 960);
    EXPECT_EQ(null.stats().meshItems, 1);
    EXPECT_EQ(null.stats().culled, 1);
}

// A later camera draws the layers it sees whatever the cameras before it saw, and nothing of
// the world when it sees none of the layers in use, frame after frame as the layers change.
TEST_F(NullRenderTest, EachCameraDrawsItsOwnLayers) {
    rt::Camera *first = nullptr, *second = nullptr;
    GameObject* b = nullptr;
    rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
        first = &AddCamera(s, {0, 2, -4}, 10.0f);
        second = &AddCamera(s, {0, 2, -4}, 10.0f);
        second->depth = 1;
        second->clear = rt::Camera::Clear::Nothing;
        GameObject& a = s.CreateObject("A");
        a.setLocalPosition({0, 0, 5});
        art::BuildLowObstacle(a);
        b = &s.CreateObject("B");
        b->setLocalPosition({2, 0, 8});
        art::BuildHighObstacle(*b);
        b->setLayer(8);
    });
    struct Case {
        uint32_t firstMask, secondMask;
        int layerOfB;
        int items;  // drawn by both cameras
    };
    const Case cases[] = {
        {1u << 0, 1u << 8, 8, 2},  {1u << 0, 1u << 9, 8, 1}, {1u << 0, 1u << 9, 9, 2},
        {1u << 0, 0u, 9, 1},       {0u, 1u << 9, 9, 1},      {1u << 8, 1u << 0, 8, 2},
        {1u << 8, 1u << 8, 40, 0}, {~0u, ~0u, 8, 4},
    };
    for (const Case& c : cases) {
        first->cullingMask = c.firstMask;
        second->cullingMask = c.secondMask;
        b->setLayer(c.layerOfB);
        null.Render(s, 540, 960);
        EXPECT_EQ(null.stats().meshItems, c.items)
            << c.firstMask << " " << c.secondMask << " " << c.layerOfB;
    }
}

// Past the horizon of the bent world, what stays below the line of sight that grazes the road
// is not drawn; what rises above it is, and a flat world hides nothing.
TEST_F(NullRenderTest, TheBendHidesLowThingsPastTheHorizon) {
    struct Case {
        float curvature, y, z;
        bool drawn;
    } cases[] = {
        {2.0f, 0.75f, 20.0f, true},    // before the horizon
        {2.0f, 0.75f, 110.0f, false},  // low, far past it
        {2.0f, 12.0f, 110.0f, true},   // high enough to show over it
        {0.0f, 0.75f, 110.0f, true},   // no bend, no horizon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "curvature " << c.curvature << " at y " << c.y << ", z " << c.z);
        rt::ShaderGlobals::SetFloat("_Curvature", c.curvature);
        rt::ShaderGlobals::SetFloat("_Trimming", 0.06f);
        rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
            AddCamera(s, {0, 3.1f, 0}, 14.0f);
            GameObject& coin = s.CreateObject("Coin");
            coin.setLocalPosition({0, c.y, c.z});
            art::BuildCoin(coin);
        });
        null.Render(s, 540, 960);
        EXPECT_EQ(null.stats().meshItems, c.drawn ? 1 : 0);
        EXPECT_EQ(null.stats().culled, c.drawn ? 0 : 1);
    }
    rt::ShaderGlobals::SetFloat("_Curvature", 0.0f);
    rt::ShaderGlobals::SetFloat("_Trimming", 0.0f);
}

// Past the far fade of a camera that clears to the sky a surface has dissolved into what is
// behind it, and is left out, however tall; one kept out of the fade, or before another
// background (where it has the fog colour), is drawn.
TEST_F(NullRenderTest, FadedOutThingsAreLeftOut) {
    struct Case {
        const char* what;
        float z, height;
        bool fades, skyClear, drawn;
    } cases[] = {
        {"low, past the fade", 120.0f, 1.0f, true, true, false},
        {"tall, past the fade", 120.0f, 40.0f, true, true, false},
        {"low, before the fade", 60.0f, 1.0f, true, true, true},
        {"kept out of the fade", 120.0f, 1.0f, false, true, true},
        {"cleared to a colour", 120.0f, 1.0f, true, false, true},
    };
    art::MeshBuilder b("Cube");
    b.Box(Vector3(0, 0.5f, 0), Vector3(1));
    const rt::MeshPtr cube = b.Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
            auto& look = s.system<rt::RenderSettings>();
            look.farFadeStart = 52.0f;
            look.farFadeEnd = 80.0f;
            rt::Camera& cam = AddCamera(s, {0, 10, 0}, 14.0f);
            cam.farClip = 260.0f;
            if (!c.skyClear) cam.clear = rt::Camera::Clear::Color;
            auto mat = rt::Material::Make("Box");
            mat->farFade = c.fades;
            GameObject& o = s.CreateObject("Box");
            o.setLocalPosition({0, 0, c.z});
            o.setLocalScale({4, c.height, 4});
            o.AddComponent<rt::MeshRenderer>(cube, mat);
        });
        null.Render(s, 540, 960);
        EXPECT_EQ(null.stats().meshItems, c.drawn ? 1 : 0);
        EXPECT_EQ(null.stats().culled, c.drawn ? 0 : 1);
    }
}

// Only what may come inside the near fade is drawn by the shader that can leave pixels out:
// any part of it within reach, turned and stretched as it stands; a skinned mesh always, as
// its bones may carry it past its bounds.
TEST_F(NullRenderTest, NearFadeMarksWhatCanComeNearTheCamera) {
    struct Case {
        const char* what;
        Vector3 at, scale;
        float yaw;
        bool nearFade;
    } cases[] = {
        {"its end within reach", {0, 0, 6.3f}, {1, 1, 10}, 0.0f, true},
        {"turned, a corner within reach", {0, 0, 2.9f}, {2, 2, 2}, 45.0f, true},
        {"square on, just out of reach", {0, 0, 2.9f}, {2, 2, 2}, 0.0f, false},
        {"below the camera", {0, -1.0f, 1.5f}, {1, 1, 1}, 0.0f, true},
        {"far ahead", {0, 0, 20}, {1, 1, 1}, 0.0f, false},
    };
    for (const bool fadeOn : {true, false}) {
        rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
            auto& look = s.system<rt::RenderSettings>();
            look.nearFadeStart = fadeOn ? 0.8f : 0.0f;
            look.nearFadeEnd = fadeOn ? 1.5f : 0.0f;
            rt::Camera& cam = AddCamera(s, {0, 0, 0}, 0.0f);
            cam.nearClip = 0.1f;
            for (const Case& c : cases) {
                art::MeshBuilder b(c.what);
                b.Box(Vector3(0), Vector3(1));
                GameObject& o = s.CreateObject(c.what);
                o.setLocalPosition(c.at);
                o.setLocalScale(c.scale);
                o.setLocalRotation(glm::angleAxis(glm::radians(c.yaw), Vector3(0, 1, 0)));
                o.AddComponent<rt::MeshRenderer>(b.Build(), rt::Material::Make("Box"));
            }
            // A copy far off that goes in one batch with a near one.
            art::MeshBuilder b("Pair");
            b.Box(Vector3(0), Vector3(1));
            const rt::MeshPtr pair = b.Build();
            const rt::MaterialPtr mat = rt::Material::Make("Pair");
            for (const float z : {30.0f, 1.0f}) {
                GameObject& o = s.CreateObject("Pair");
                o.setLocalPosition({-0.5f, 0, z});
                o.AddComponent<rt::MeshRenderer>(pair, mat);
            }
            GameObject& chicken = s.CreateObject("Chicken");
            chicken.setLocalPosition({0, -1, 25});
            art::BuildChicken(chicken);
        });
        runtime->Frame(1.0 / 60, {});
        rt::detail::FrameList list;
        rt::detail::BuildFrame(s, 540, 960, {}, list);
        ASSERT_EQ(list.passes.size(), 1u);
        auto marked = [&](const std::string& name) -> std::optional<bool> {
            std::optional<bool> seen;
            for (const rt::detail::MeshBatch& m : list.passes[0].opaque)
                if (m.mesh->name == name) seen = seen.value_or(false) || m.nearFade;
            return seen;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fadeOn ? "" : ", no near fade"));
            ASSERT_TRUE(marked(c.what).has_value()) << "not drawn";
            EXPECT_EQ(*marked(c.what), fadeOn && c.nearFade);
        }
        SCOPED_TRACE(fadeOn ? "fade on" : "fade off");
        EXPECT_EQ(marked("Pair"), std::optional<bool>(fadeOn));
        const rt::Mesh& body =
            *s.Find("Chicken")->GetComponentInChildren<rt::SkinnedMeshRenderer>()->mesh;
        EXPECT_EQ(marked(body.name), std::optional<bool>(fadeOn));
    }
}

TEST_F(NullRenderTest, CamerasByDepthAndUiLayers) {
    rt::Camera* main = nullptr;
    rt::Camera* ui = nullptr;
    rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
        main = &AddCamera(s, {0, 2, -4}, 10.0f);
        ui = &AddCamera(s, {0, 0, -10}, 0.0f);
        ui->depth = 5;
        ui->clear = rt::Camera::Clear::DepthOnly;
        ui->cullingMask = 1u << 5;
    });
    auto image = std::make_shared<rt::Bitmap>();
    image->width = image->height = 1;
    image->rgba = {255, 255, 255, 255};
    int calls = 0;
    null.SetUiSource([&](rt::Scene&, std::vector<rt::UiLayer>& out) {
        ++calls;
        rt::UiLayer overlay;
        overlay.sortOrder = 2;
        for (int i = 0; i < 6; ++i) {
            rt::UiQuad q;
            q.x1 = q.y1 = 10;
            q.image = (i >= 2 && i < 4) ? image : nullptr;  // plain, image, plain: three runs
            overlay.quads.push_back(q);
        }
        out.push_back(overlay);
        rt::UiLayer onCamera;
        onCamera.camera = ui;
        onCamera.layer = 5;
        onCamera.quads.resize(4);
        out.push_back(onCamera);
        rt::UiLayer notInMask = onCamera;
        notInMask.layer = 6;
        out.push_back(notInMask);
    });
    null.Render(s, 540, 960);
    EXPECT_EQ(calls, 1);
    const rt::RenderStats& st = null.stats();
    EXPECT_EQ(st.cameras, 2);
    EXPECT_EQ(st.uiQuads, 6 + 4);
    // Sky for the main camera, three overlay runs, one run on the UI camera.
    EXPECT_EQ(st.drawCalls, 1 + 3 + 1);
    ui->gameObject().SetActive(false);
    null.Render(s, 540, 960);
    EXPECT_EQ(null.stats().cameras, 1);
    EXPECT_EQ(null.stats().uiQuads, 6);
    main->gameObject().SetActive(false);
    null.Render(s, 540, 960);
    EXPECT_EQ(null.stats().cameras, 0);
    EXPECT_EQ(null.stats().drawCalls, 3) << "overlay UI still draws with no camera";
}

// A frame as busy as the game's: two road blocks, a dozen obstacles, coins, cars, chefs, the
// chicken with its effects and a HUD.
void BuildBusyScene(rt::Scene& s) {
    art::BuildRenderDemo(s);
    const float* lane = world::kLaneX;
    for (int i = 0; i < 8; ++i) {
        GameObject& o = s.CreateObject("Obstacle");
        o.setLocalPosition({lane[i % 3], 0, 60.0f + 7.0f * static_cast<float>(i)});
        switch (i % 4) {
            case 0:
                art::BuildLowObstacle(o);
                break;
            case 1:
                art::BuildHighObstacle(o);
                break;
            case 2:
                art::BuildFullObstacle(o, i / 4);
                break;
            default:
                art::BuildWall(o, 6.0f);
                break;
        }
    }
    for (int i = 0; i < 30; ++i) {
        GameObject& c = s.CreateObject("Coin");
        c.setLocalPosition({lane[(i / 10) % 3], 0.75f, 30.0f + 1.7f * static_cast<float>(i)});
        art::BuildCoin(c);
    }
    for (int i = 0; i < 4; ++i) {
        GameObject& c = s.CreateObject("Car");
        c.setLocalPosition({lane[i % 3], 0, 90.0f + 9.0f * static_cast<float>(i)});
        art::BuildCar(c, i);
        GameObject& chef = s.CreateObject("Cook");
        chef.setLocalPosition({lane[(i + 1) % 3], 0, 50.0f + 12.0f * static_cast<float>(i)});
        art::BuildChef(chef);
    }
}

void BusyHud(rt::Scene&, std::vector<rt::UiLayer>& out) {
    static auto font = [] {
        auto im = std::make_shared<rt::Bitmap>();
        im->width = im->height = 2;
        im->rgba.assign(16, 255);
        return im;
    }();
    rt::UiLayer hud;
    for (int i = 0; i < 40; ++i) {
        rt::UiQuad q;
        q.x0 = 10.0f + 12.0f * static_cast<float>(i);
        q.y0 = 900;
        q.x1 = q.x0 + 10;
        q.y1 = 930;
        q.image = i < 30 ? font : nullptr;
        hud.quads.push_back(q);
    }
    out.push_back(hud);
}

TEST_F(NullRenderTest, BusyGameFrameStaysUnderTheDrawCallBudget) {
    rt::Scene& s = rtest::Install(*runtime, BuildBusyScene);
    for (int i = 0; i < 5; ++i) runtime->Frame(1.0 / 60, {});
    null.SetUiSource(BusyHud);
    null.Render(s, 540, 960);
    EXPECT_LT(null.stats().drawCalls, 150);
    EXPECT_GT(null.stats().meshItems, 40);
    EXPECT_GT(null.stats().triangles, 10000);
}

// ---- With a GL context ----

class GlRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rtest::Gl::Get().renderer)
            GTEST_SKIP() << "no GL context can be made: " << rtest::Gl::Get().why;
        gl = rtest::Gl::Get().renderer.get();
        gl->SetUiSource({});
    }
    std::unique_ptr<rt::Runtime> runtime = rtest::MakeRuntime();
    rt::GlRenderer* gl = nullptr;
    std::vector<uint8_t> px;
    int w = 0, h = 0;

    glm::u8vec3 At(int x, int y) const {  // y from the top
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    // Where a world point lands in the picture (y from the top), outside the bend.
    glm::ivec2 Project(const rt::Camera& cam, const Vector3& p) const {
        const glm::vec4 c =
            cam.ProjectionMatrix(static_cast<float>(w) / h) * cam.ViewMatrix() * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * w),
                static_cast<int>((0.5f - ndc.y * 0.5f) * h)};
    }
};

bool Grey(const glm::u8vec3& c) {
    const int lo = std::min({c.r, c.g, c.b}), hi = std::max({c.r, c.g, c.b});
    return hi - lo < 40 && lo > 60 && hi < 200;
}

TEST_F(GlRenderTest, DemoFrameShowsRoadChickenAndSky) {
    rt::Scene& s = rtest::Install(*runtime, art::BuildRenderDemo);
    runtime->Frame(1.0 / 60, {});
    gl->Render(s, 540, 960);
    ASSERT_TRUE(gl->ReadPixels(px, w, h));
    ASSERT_EQ(w, 540);
    ASSERT_EQ(h, 960);

    std::set<uint32_t> colours;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) {
            const auto c = At(x, y);
            colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
        }
    EXPECT_GT(colours.size(), 100u) << "the frame is nearly blank";

    // Centre bottom: the road, grey.
    for (int dx : {-20, 0, 20}) EXPECT_TRUE(Grey(At(w / 2 + dx, h - 30))) << "x offset " << dx;
    // Top: a blue sky, bluer than it is red.
    const auto sky = At(w / 2, 10);
    EXPECT_GT(sky.b, 200);
    EXPECT_GT(sky.b, sky.r + 40);
    // The chicken's body: whitish where its centre projects.
    const rt::Camera& cam = *s.Find("CameraShake")->GetComponent<rt::Camera>();
    const glm::ivec2 body = Project(cam, {0, 0.5f, -0.1f});
    ASSERT_TRUE(body.x > 0 && body.x < w && body.y > 0 && body.y < h);
    const auto c = At(body.x, body.y);
    EXPECT_GT(std::min({c.r, c.g, c.b}), 170) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    // Grass beside the road, green.
    const glm::ivec2 verge = Project(cam, {-7.0f, 0.0f, 2.0f});
    if (verge.x >= 0 && verge.x < w && verge.y < h) {
        const auto g = At(verge.x, verge.y);
        EXPECT_GT(g.g, g.r + 30);
        EXPECT_GT(g.g, g.b + 30);
    }
}

// The GL renderer issues exactly the draw calls the headless one counts.
TEST_F(GlRenderTest, CountsMatchTheHeadlessRenderer) {
    rt::Scene& s = rtest::Install(*runtime, BuildBusyScene);
    rt::ShaderGlobals::SetFloat("_Curvature", 2.0f);
    rt::ShaderGlobals::SetFloat("_Trimming", 0.06f);
    s.Find("Player")->child(1)->SetActive(true);
    s.Find("Player")->child(3)->SetActive(true);
    for (int i = 0; i < 3; ++i) runtime->Frame(1.0 / 60, {});
    rt::NullRenderer null;
    null.SetUiSource(BusyHud);
    gl->SetUiSource(BusyHud);
    gl->Render(s, 540, 960);
    null.Render(s, 540, 960);
    EXPECT_EQ(gl->stats().drawCalls, null.stats().drawCalls);
    EXPECT_EQ(gl->stats().triangles, null.stats().triangles);
    EXPECT_LT(gl->stats().drawCalls, 150);
}

// Lights-on shows: the lamps of a car get brighter with the glowing material.
TEST_F(GlRenderTest, CarLightsOnMaterialBrightensTheLamps) {
    art::CarMaterials mats;
    rt::MeshRenderer* car = nullptr;
    rt::Camera* cam = nullptr;
    rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
        art::ApplyEnvironment(s);
        art::AddSunLight(s.CreateObject("Sun"));
        cam = &AddCamera(s, {0, 0.9f, -7.0f}, 0.0f);
        GameObject& c = s.CreateObject("Car");
        c.setLocalRotation(glm::angleAxis(glm::radians(180.0f), Vector3(0, 1, 0)));
        mats = art::BuildCar(c, 1);
        car = c.GetComponent<rt::MeshRenderer>();
    });
    auto lampBrightness = [&] {
        gl->Render(s, 540, 960);
        EXPECT_TRUE(gl->ReadPixels(px, w, h));
        int sum = 0;
        for (float x : {-0.58f, 0.58f}) {
            // The headlights face the camera here (the car is turned round).
            const glm::ivec2 p = Project(*cam, {x, 0.68f, -1.9f});
            const auto c = At(p.x, p.y);
            sum += c.r + c.g + c.b;
        }
        return sum;
    };
    const int plain = lampBrightness();
    car->setMaterial(mats.lightsOn);
    const int lit = lampBrightness();
    EXPECT_GT(lit, plain + 150);
}

// A game-like view down three road blocks, with crates near, at the far fade and past it.
class RoadViewTest : public GlRenderTest {
protected:
    void SetUp() override {
        GlRenderTest::SetUp();
        rt::ShaderGlobals::SetFloat("_Curvature", 2.0f);
        rt::ShaderGlobals::SetFloat("_Trimming", 0.06f);
    }
    void TearDown() override {
        rt::ShaderGlobals::SetFloat("_Curvature", 0.0f);
        rt::ShaderGlobals::SetFloat("_Trimming", 0.0f);
        GlRenderTest::TearDown();
    }
    rt::Scene& Build() {
        rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
            art::ApplyEnvironment(s);
            art::AddSunLight(s.CreateObject("Sun"));
            auto& look = s.system<rt::RenderSettings>();
            look.farFadeStart = 52.0f;
            look.farFadeEnd = 80.0f;
            rt::Camera& cam = AddCamera(s, {0, 3.1f, -25.0f}, 14.0f);
            cam.fieldOfView = 62.0f;
            cam.farClip = 260.0f;
            for (int k = 0; k < 3; ++k) {
                GameObject& block = s.CreateObject("Block");
                block.setLocalPosition({0, 0, art::kRoadBlockLength * static_cast<float>(k)});
                art::BuildRoadBlock(block, k);
            }
            for (float z : {10.0f, 70.0f, 120.0f}) {
                GameObject& crates = s.CreateObject("Crates");
                crates.setLocalPosition({2, 0, z});
                art::BuildFullObstacle(crates, 0);
            }
            for (float z : {-10.0f, 5.0f, 30.0f, 60.0f}) {
                GameObject& coin = s.CreateObject("Coin");
                coin.setLocalPosition({-2, 1, z});
                art::BuildCoin(coin);
            }
        });
        runtime->Frame(1.0 / 60, {});
        return s;
    }
    std::vector<uint8_t> Draw(rt::Scene& s, int& triangles) {
        gl->Render(s, 270, 480);
        EXPECT_TRUE(gl->ReadPixels(px, w, h));
        triangles = gl->stats().triangles;
        return px;
    }
    // Every renderer of the scene gets a copy of its mesh, changed by `change`: a copy has no
    // far variants.
    template <class Change>
    static void CopyMeshes(rt::Scene& s, Change change) {
        std::vector<rt::MeshRenderer*> renderers;
        for (const auto& root : s.roots()) root->GetComponentsInChildren(renderers, true);
        for (rt::MeshRenderer* r : renderers) {
            auto copy = std::make_shared<rt::Mesh>(*r->mesh);
            change(*copy);
            r->mesh = copy;
        }
    }
};

// Leaving out the road chunks the camera cannot see (behind it, past the horizon or faded
// out) changes no pixel of a game-like view, and draws much less.
TEST_F(RoadViewTest, CullingLeavesThePictureAlone) {
    rt::Scene& s = Build();
    CopyMeshes(s, [](rt::Mesh&) {});
    int culled = 0, whole = 0;
    const std::vector<uint8_t> picture = Draw(s, culled);
    // Copies without chunks are drawn whole, with what is behind the camera, past the horizon
    // or faded out.
    CopyMeshes(s, [](rt::Mesh& m) { m.chunks.clear(); });
    EXPECT_EQ(Draw(s, whole), picture);
    EXPECT_LT(culled, whole * 3 / 4);
}

// Far coins and the far chunks of the road come in less detail: a few pixels change, at the
// coins' rims and where the road has begun to fade, and far fewer triangles are drawn.
TEST_F(RoadViewTest, FarDetailChangesAFewPixelsAndDrawsLess) {
    rt::Scene& s = Build();
    int lighter = 0, full = 0;
    const std::vector<uint8_t> picture = Draw(s, lighter);
    CopyMeshes(s, [](rt::Mesh&) {});
    const std::vector<uint8_t> detailed = Draw(s, full);
    ASSERT_EQ(picture.size(), detailed.size());
    int changed = 0;
    for (size_t i = 0; i < picture.size(); i += 4)
        changed += std::memcmp(&picture[i], &detailed[i], 3) != 0;
    EXPECT_LT(changed, w * h / 200);
    EXPECT_LT(lighter, full * 9 / 10);
}

// Seen from behind, a two-sided surface is lit as the side it shows: as bright as a one-sided
// surface facing the camera, not as dark as the side turned from the sun.
TEST_F(GlRenderTest, TwoSidedSurfacesAreLitOnTheSideShown) {
    rt::Camera* cam = nullptr;
    rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
        art::ApplyEnvironment(s);
        art::AddSunLight(s.CreateObject("Sun"));
        cam = &AddCamera(s, {0, 0, 0}, 0.0f);
        cam->clear = rt::Camera::Clear::Color;
        cam->clearColor = glm::vec4(0, 0, 0, 1);
        // Left: one-sided, facing the camera. Right: two-sided, facing away from it.
        for (bool twoSided : {false, true}) {
            art::MeshBuilder b(twoSided ? "Back" : "Front");
            b.SetColor(art::Rgb(200, 120, 60));
            const Vector3 p0(-1, -1, 0), p1(-1, 1, 0), p2(1, 1, 0), p3(1, -1, 0);
            if (twoSided)
                b.Quad(p3, p2, p1, p0);
            else
                b.Quad(p0, p1, p2, p3);
            auto mat = rt::Material::Make("Paint");
            mat->doubleSided = twoSided;
            GameObject& o = s.CreateObject(twoSided ? "Back" : "Front");
            o.setLocalPosition({twoSided ? 1.5f : -1.5f, 0, 6});
            o.AddComponent<rt::MeshRenderer>(b.Build(), mat);
        }
    });
    runtime->Frame(1.0 / 60, {});
    gl->Render(s, 540, 960);
    ASSERT_TRUE(gl->ReadPixels(px, w, h));
    const glm::ivec2 front = Project(*cam, {-1.5f, 0, 6}), back = Project(*cam, {1.5f, 0, 6});
    const auto f = At(front.x, front.y), b = At(back.x, back.y);
    EXPECT_GT(f.r, 100) << "the one-sided quad is not drawn";
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], b[k], 3) << "channel " << k;
    // The headless renderer counts the extra draw of the back faces too.
    rt::NullRenderer null;
    null.Render(s, 540, 960);
    EXPECT_EQ(gl->stats().drawCalls, null.stats().drawCalls);
    EXPECT_EQ(gl->stats().triangles, null.stats().triangles);
}

TEST_F(GlRenderTest, ScreenshotIsAReadablePng) {
    rt::Scene& s = rtest::Install(*runtime, art::BuildRenderDemo);
    gl->Render(s, 540, 960);
    const std::string path =
        (std::filesystem::temp_directory_path() / "coopdash_render_test.png").string();
    ASSERT_TRUE(gl->SaveScreenshot(path));
    int iw = 0, ih = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &iw, &ih, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(iw, 540);
    EXPECT_EQ(ih, 960);
    ASSERT_TRUE(gl->ReadPixels(px, w, h));
    // The first row of the file is the top of the picture.
    EXPECT_EQ(0, std::memcmp(data, px.data(), static_cast<size_t>(iw) * 4));
    EXPECT_EQ(0, std::memcmp(data + static_cast<size_t>(ih - 1) * iw * 4,
                             px.data() + static_cast<size_t>(ih - 1) * iw * 4,
                             static_cast<size_t>(iw) * 4));
    stbi_image_free(data);
    std::filesystem::remove(path);
    EXPECT_FALSE(gl->SaveScreenshot("/nonexistent-dir/x.png"));
}

TEST_F(GlRenderTest, RenderSceneToPngWritesThePicture) {
    rtest::Install(*runtime, art::BuildRenderDemo);
    const std::string path =
        (std::filesystem::temp_directory_path() / "coopdash_scene.png").string();
    std::string err;
    ASSERT_TRUE(rt::RenderSceneToPng(*runtime, path, 270, 480, &err)) << err;
    int iw = 0, ih = 0, n = 0;
    ASSERT_EQ(stbi_info(path.c_str(), &iw, &ih, &n), 1);
    EXPECT_EQ(iw, 270);
    EXPECT_EQ(ih, 480);
    std::filesystem::remove(path);
    EXPECT_FALSE(rt::RenderSceneToPng(*runtime, path, 0, 10, &err));
    EXPECT_FALSE(err.empty());
}

// Meshes dropped by every scene give their GPU buffers back; drawing goes on.
TEST_F(GlRenderTest, SceneChangesKeepDrawing) {
    for (int round = 0; round < 3; ++round) {
        rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
            AddCamera(s, {0, 2, -4}, 10.0f);
            art::MeshBuilder b("Temp");
            b.SetColor(art::Rgb(255, 0, 0));
            b.Box({0, 0.5f, 0}, {1, 1, 1});
            s.CreateObject("Box").AddComponent<rt::MeshRenderer>(b.Build());
        });
        for (int i = 0; i < 130; ++i) gl->Render(s, 64, 64);
        ASSERT_TRUE(gl->ReadPixels(px, w, h));
        const auto c = At(32, 40);
        EXPECT_GT(c.r, 150);
        EXPECT_LT(c.g, 80);
    }
}

}  // namespace

namespace {

// The same shaders run on a desktop core context (their first line swapped).
TEST(GlProfileTest, DesktopCoreContextDrawsTheDemo) {
    REQUIRE_GL();
    rt::WindowOptions o;
    o.hidden = true;
    o.width = 270;
    o.height = 480;
    o.desktopGL = true;
    std::string err;
    {
        auto window = rt::Window::Create(o, &err);
        ASSERT_NE(window, nullptr) << err;
        EXPECT_FALSE(window->glES());
        auto gl = rt::GlRenderer::Create(&err);
        ASSERT_NE(gl, nullptr) << err;
        EXPECT_NE(gl->contextDescription().find("Core"), std::string::npos)
            << gl->contextDescription();
        auto runtime = rtest::MakeRuntime();
        rt::Scene& s = rtest::Install(*runtime, art::BuildRenderDemo);
        gl->Render(s, 270, 480);
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(gl->ReadPixels(px, w, h));
        std::set<uint32_t> colours;
        for (size_t i = 0; i < px.size(); i += 4 * 37)
            colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        EXPECT_GT(colours.size(), 50u);
        window->MakeCurrent();  // the renderer goes with its own context
    }
    rtest::Gl::Get().window->MakeCurrent();
}

}  // namespace

namespace {

rt::MeshPtr UnitCube() {
    art::MeshBuilder b("Cube");
    b.Box(Vector3(0), Vector3(1));
    return b.Build();
}

// One unlit colour on a straight world, so a pixel shows the colour and the fades alone.
rt::MaterialPtr Flat(const char* name, const glm::vec4& color, bool fog) {
    auto m = rt::Material::Make(name, color);
    m->unlit = true;
    m->curved = false;
    m->fog = fog;
    return m;
}

// Surfaces very near the camera dissolve, and under a camera that clears to a colour everything
// past the far fade, fogged material or not, is the fog colour: nothing is cut open by the near
// plane or pops in far away.
TEST_F(GlRenderTest, NearAndFarFades) {
    const glm::vec3 fogColor(1.0f, 0.0f, 1.0f);
    const rt::MeshPtr cube = UnitCube();
    const rt::MaterialPtr green = Flat("Green", glm::vec4(0, 1, 0, 1), true);
    const rt::MaterialPtr unfogged = Flat("GreenNoFog", glm::vec4(0, 1, 0, 1), false);
    struct Box {
        const char* what;
        Vector3 at;
        float size;
        rt::MaterialPtr material;
        bool green;  // else the background or the fog colour
    };
    const Box boxes[] = {
        {"close to the camera", {-0.12f, 0.0f, 0.5f}, 0.1f, green, false},
        {"in the middle", {0.0f, 0.0f, 10.0f}, 2.0f, green, true},
        {"past the far fade", {20.0f, 0.0f, 100.0f}, 20.0f, green, false},
        {"past the far fade, unfogged", {-20.0f, 0.0f, 100.0f}, 20.0f, unfogged, false},
    };
    rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
        auto& look = s.system<rt::RenderSettings>();
        look.fog = false;
        look.fogColor = fogColor;
        look.nearFadeStart = 0.8f;
        look.nearFadeEnd = 1.5f;
        look.farFadeStart = 50.0f;
        look.farFadeEnd = 80.0f;
        auto& cam = AddCamera(s, {0, 0, 0}, 0.0f);
        cam.clear = rt::Camera::Clear::Color;
        cam.clearColor = glm::vec4(0, 0, 0, 1);
        cam.nearClip = 0.1f;
        cam.farClip = 300.0f;
        for (const Box& box : boxes) {
            GameObject& o = s.CreateObject(box.what);
            o.setLocalPosition(box.at);
            o.setLocalScale(Vector3(box.size));
            o.AddComponent<rt::MeshRenderer>(cube, box.material);
        }
    });
    runtime->Frame(1.0 / 60, {});
    gl->Render(s, 540, 960);
    ASSERT_TRUE(gl->ReadPixels(px, w, h));
    const rt::Camera& cam = *s.Find("Camera")->GetComponent<rt::Camera>();
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.what);
        const glm::ivec2 p = Project(cam, box.at - Vector3(0, 0, box.size * 0.5f));
        ASSERT_TRUE(p.x > 0 && p.x < w && p.y > 0 && p.y < h);
        const auto c = At(p.x, p.y);
        if (box.green) {
            EXPECT_GT(c.g, 200);
            EXPECT_LT(c.r, 40);
        } else {
            EXPECT_LT(c.g, 40) << "still drawn: " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }
        if (box.at.z > 50.0f) {
            EXPECT_GT(c.r, 200);
            EXPECT_GT(c.b, 200);
        }
    }
}

// Past the far fade a surface is what is behind it: the sky, bluer than the fog up high, or a
// far cloud that stands beyond the fade, drawn whole. A far tower leaves no shape of its own on
// either. Nearer, a surface shows.
TEST_F(GlRenderTest, PastTheFarFadeIsWhatIsBehindIt) {
    const rt::MeshPtr cube = UnitCube();
    const rt::MaterialPtr white = Flat("White", glm::vec4(1), true);
    const rt::MaterialPtr unfogged = Flat("WhiteNoFog", glm::vec4(1), false);
    const rt::MaterialPtr red = Flat("Red", glm::vec4(1, 0, 0, 1), true);
    const rt::MaterialPtr skyLayer = Flat("FarCloud", glm::vec4(1), false);
    skyLayer->farFade = false;
    skyLayer->renderQueue = -1;
    struct Box {
        const char* what;
        Vector3 at;
        Vector3 size;
        rt::MaterialPtr material;
        bool fadesOut;  // else it shows against the sky
    };
    const Box boxes[] = {
        {"a cloud high up", {10.0f, 45.0f, 100.0f}, Vector3(6.0f), unfogged, true},
        {"a tower's top", {-15.0f, 22.0f, 95.0f}, Vector3(6.0f), white, true},
        {"on the horizon", {0.0f, 3.0f, 110.0f}, Vector3(6.0f), white, true},
        {"halfway into the fade", {0.0f, 20.0f, 60.0f}, Vector3(6.0f), unfogged, false},
        {"a far cloud", {26.0f, 51.0f, 200.0f}, {30.0f, 14.0f, 2.0f}, skyLayer, false},
        {"a tower's top before it", {12.0f, 25.0f, 95.0f}, Vector3(6.0f), red, true},
    };
    std::vector<rt::MeshRenderer*> renderers;
    rt::Scene& s = rtest::Install(*runtime, [&](rt::Scene& s) {
        auto& look = s.system<rt::RenderSettings>();
        look.skyTopColor = glm::vec3(0.2f, 0.4f, 0.9f);
        look.skyHorizonColor = look.fogColor = glm::vec3(0.8f, 0.9f, 1.0f);
        look.fogStart = 40.0f;
        look.fogEnd = 125.0f;
        look.farFadeStart = 50.0f;
        look.farFadeEnd = 80.0f;
        AddCamera(s, {0, 3, 0}, 0.0f).farClip = 300.0f;
        for (const Box& box : boxes) {
            GameObject& o = s.CreateObject(box.what);
            o.setLocalPosition(box.at);
            o.setLocalScale(box.size);
            renderers.push_back(&o.AddComponent<rt::MeshRenderer>(cube, box.material));
        }
    });
    runtime->Frame(1.0 / 60, {});
    // Everything; without what fades out; the sky alone.
    std::vector<uint8_t> pictures[3];
    for (int k = 0; k < 3; ++k) {
        for (size_t b = 0; b < renderers.size(); ++b)
            renderers[b]->setEnabled(k == 0 || (k == 1 && !boxes[b].fadesOut));
        gl->Render(s, 540, 960);
        ASSERT_TRUE(gl->ReadPixels(px, w, h));
        pictures[k] = px;
    }
    const rt::Camera& cam = *s.Find("Camera")->GetComponent<rt::Camera>();
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.what);
        const glm::ivec2 p = Project(cam, box.at - Vector3(0, 0, box.size.z * 0.5f));
        ASSERT_TRUE(p.x > 0 && p.x < w && p.y > 0 && p.y < h);
        const std::vector<uint8_t>& behind = pictures[box.fadesOut ? 1 : 2];
        const size_t i = (static_cast<size_t>(p.y) * w + p.x) * 4;
        int most = 0;
        for (size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(pictures[0][i + c] - behind[i + c]));
        if (box.fadesOut)
            EXPECT_LE(most, 3) << "stands out by " << most;
        else
            EXPECT_GT(most, 20) << "not drawn";
    }
}

}  // namespace
