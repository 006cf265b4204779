// Every screen a player can reach, from the loading bar to the rewarded video, at the phone,
// tablet and desktop shapes and densities a player may have: every control a player can tap
// lies whole on the screen and is big enough for a finger, every label fits its panel and
// keeps off the controls, and the menu chicken stays in view. With
// COOPDASH_LAYOUT_PICTURES=DIR the test also writes each screen it checked as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "../support/game_support.h"
#include "ads/AdMobScript_GameScene.h"
#include "game_scene/BestRuns.h"
#include "game_scene/DailyGhost.h"
#include "game_scene/DailyRun.h"
#include "game_scene/MenuManager.h"
#include "menu/BestRunsPanel.h"
#include "menu/Chest.h"
#include "menu/GameRate.h"
#include "menu/MM_Manager.h"
#include "menu/clothes_items.h"
#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "render_test_util.h"
#include "run/GhostRunner.h"
#include "run/PlayerMovement.h"
#include "scenes/game_scene.h"
#include "scenes/menu_scenes.h"
#include "scenes/scenes.h"
#include "startup/Intro_Story.h"
#include "startup/settings.h"

namespace {

struct ScreenSize {
    const char* name;
    int width, height;
    float dpiScale;
};

const ScreenSize kSizes[] = {
    {"Portrait540x960", 540, 960, 1.0f},      {"Portrait1080x2340", 1080, 2340, 1.0f},
    {"Phone390x844at3x", 1170, 2532, 3.0f},   {"Phone844x390at3x", 2532, 1170, 3.0f},
    {"Landscape1920x1080", 1920, 1080, 1.0f}, {"Landscape800x600", 800, 600, 1.0f},
    {"Landscape2560x1440", 2560, 1440, 1.0f},
};

// The smallest side of a control a finger hits reliably, in density-independent pixels.
constexpr float kMinTouchDp = 44.0f;
// Rounding of the layout: rects may stick out this many pixels.
constexpr float kSlack = 1.0f;
// A day in the 2020s on the wall clock, so the chest's countdown reads the same every run.
constexpr uint64_t kNow = 638'000'000'000'000'000ull;

class ScreensLayout;

// One screen a player can reach: how to get there, and whether the menu chicken is meant to
// be seen on it.
struct Screen {
    const char* name;
    std::function<void(ScreensLayout&)> reach;
    bool chickenInView = false;
};

void PrintTo(const ScreenSize& s, std::ostream* os) {
    *os << s.name;
}
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name;
}

// A laid-out UI object, with where it comes in the drawing: overlay canvases over camera
// ones, then the canvas's sort order, its place among the scene's roots and depth first.
struct Element {
    rt::GameObject* obj;
    rt::Rect rect;
    std::array<int, 4> order;
    bool covered = false;  // under a backdrop drawn after it: a dialog or an ad stands in front
};

std::string Path(const rt::GameObject& o) {
    return o.parent() ? Path(*o.parent()) + "/" + o.name() : o.name();
}

bool Within(const rt::GameObject& o, const rt::GameObject& maybeAncestor) {
    for (const rt::GameObject* p = &o; p; p = p->parent())
        if (p == &maybeAncestor) return true;
    return false;
}

std::string Describe(const rt::Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return s.str();
}

bool Overlap(const rt::Rect& a, const rt::Rect& b) {
    return a.xMax() > b.x + kSlack && b.xMax() > a.x + kSlack && a.yMax() > b.y + kSlack &&
           b.yMax() > a.y + kSlack;
}

bool Inside(const rt::Rect& inner, const rt::Rect& outer) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.xMax() <= outer.xMax() + kSlack && inner.yMax() <= outer.yMax() + kSlack;
}

// A button, toggle or slider that takes the pointer (a bar that only shows a value does not).
const rt::Selectable* Control(const rt::GameObject& o) {
    auto* s = o.GetComponent<rt::Selectable>();
    if (s == nullptr || !s->enabled()) return nullptr;
    if (auto* bar = dynamic_cast<const rt::Slider*>(s); bar && !bar->draggable) return nullptr;
    return s;
}

// A control a tap would press now.
bool Interactive(const rt::GameObject& o) {
    const rt::Selectable* s = Control(o);
    if (s == nullptr || !s->interactable()) return false;
    for (const rt::GameObject* p = &o; p; p = p->parent())
        if (auto* g = p->GetComponent<rt::UiGroup>(); g && g->enabled() && !g->interactable)
            return false;
    return true;
}

bool InsideControl(const rt::GameObject& o) {
    for (const rt::GameObject* p = &o; p; p = p->parent())
        if (Control(*p)) return true;
    return false;
}

const rt::Image* ImageOf(const rt::GameObject& o) {
    auto* img = o.GetComponent<rt::Image>();
    return img && img->enabled() ? img : nullptr;
}

// A panel or a button a label may sit in; a picture (a simple sprite) is no box.
bool Box(const rt::GameObject& o) {
    const rt::Image* img = ImageOf(o);
    return Control(o) != nullptr ||
           (img != nullptr && (img->sprite == nullptr || img->type == rt::Image::Type::Sliced));
}

const rt::Text* TextOf(const rt::GameObject& o) {
    auto* t = o.GetComponent<rt::Text>();
    return t && t->enabled() && !t->text().empty() ? t : nullptr;
}

// The lines a wrapped label breaks into, greedily at spaces as the renderer does.
int WrappedLines(const rt::Font& font, const rt::Text& t, float widthEm) {
    int lines = 0;
    std::string_view rest = t.text();
    while (true) {
        const size_t nl = rest.find('\n');
        const std::string_view para = rest.substr(0, nl);
        std::string line;
        int inPara = 1;
        size_t i = 0;
        while (i < para.size()) {
            size_t end = para.find(' ', i);
            if (end == std::string_view::npos) end = para.size();
            const std::string_view word = para.substr(i, end - i);
            const std::string candidate =
                line.empty() ? std::string(word) : line + " " + std::string(word);
            if (!line.empty() && font.MeasureWidth(candidate) > widthEm) {
                ++inPara;
                line = std::string(word);
            } else {
                line = candidate;
            }
            i = end + 1;
        }
        lines += inPara;
        if (nl == std::string_view::npos) break;
        rest = rest.substr(nl + 1);
    }
    return lines;
}

class ScreensLayout : public ::testing::TestWithParam<std::tuple<ScreenSize, Screen>> {
public:
    void SetUp() override {
        REQUIRE_GL();
        runtime = rtest::MakeRuntime();
        runtime->screen.width = size().width;
        runtime->screen.height = size().height;
        runtime->screen.dpiScale = size().dpiScale;
        runtime->services.clock = [] { return kNow; };
        startup::UseSettings(*runtime, startup::Settings{});
        rt::AdSettings ads;
        ads.loadLatency = 0.5;
        runtime->SetService(std::make_unique<rt::AdService>(*runtime, ads));
        scenes::RegisterAll(runtime->scenes);
        runtime->scenes.Register(scenes::kLoading, [this](rt::Scene& s, const auto&) {
            loading = scenes::BuildLoadingScene(s);
        });
        runtime->scenes.Register(scenes::kFirstLaunch, [this](rt::Scene& s, const auto&) {
            intro = scenes::BuildIntroScene(s);
        });
        runtime->scenes.Register(scenes::kMainMenu, [this](rt::Scene& s, const auto& progress) {
            menu = scenes::BuildMainMenuScene(s, {}, progress);
        });
        // The runs without their track, on a flat ground: the HUD and the panels are the same.
        for (const char* name : {scenes::kGame, scenes::kFirstLaunchGame}) {
            runtime->scenes.Register(name, [this, name](rt::Scene& s, const auto&) {
                scenes::GameSceneOptions opt;
                opt.track = false;
                opt.lesson = std::string_view(name) == scenes::kFirstLaunchGame;
                game = scenes::BuildGameScene(s, opt);
                testsupport::AddGround(s, 10000.0f, 20200.0f);
            });
        }
    }

    const ScreenSize& size() const { return std::get<0>(GetParam()); }
    const Screen& screen() const { return std::get<1>(GetParam()); }
    rt::Scene& scene() { return runtime->scene(); }
    rt::UiSystem& ui() { return scene().system<rt::UiSystem>(); }
    rt::AdService& ads() { return *runtime->service<rt::AdService>(); }
    rt::Store& store() { return runtime->store(); }
    float width() const { return float(size().width); }
    float height() const { return float(size().height); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.0 / 60.0, rt::InputFrame{});
    }
    // Steps until `done` holds, for at most `maxFrames`.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) Frames(1);
        return done();
    }

    // ---- the ways to the screens ----

    // The menu once the chicken has landed and the banner has come.
    void OpenMenu() {
        runtime->scenes.LoadNow(scenes::kMainMenu);
        Frames(90);
        ASSERT_TRUE(StepUntil([this] { return ads().visibleBanner() != nullptr; }));
    }
    // A long run's widest numbers, with the banner up.
    void StartRun(const char* name) {
        runtime->scenes.LoadNow(name);
        Frames(3);
        ASSERT_TRUE(StepUntil([this] { return ads().visibleBanner() != nullptr; }));
        game.runner->numberOfPlayScore = 9999999;
        game.runner->numberOfCoins = 99999;
        Frames(2);
    }
    // The results panel of a record run, with the rewarded video ready or not.
    void OpenResults(bool video) {
        StartRun(scenes::kGame);
        ASSERT_TRUE(StepUntil([this] { return game.ads->IsRewardedLoaded(); }));
        if (!video) game.ads->rewardedAd->Destroy();
        game.runner->NewRecord = true;
        game.manager->LosePanelOn();
        Frames(60);  // the record badge has popped in
        ASSERT_TRUE(game.manager->LosePanel->activeInHierarchy());
        ASSERT_EQ(game.manager->RewardedButton->interactable(), video);
    }
    void ShowPage(size_t page) {
        runtime->scenes.LoadNow(scenes::kFirstLaunch);
        Frames(3);
        auto& story = *scene().Find("IntroCanvas")->GetComponent<Intro_Story>();
        ASSERT_LT(page, story.pages.size());
        for (size_t i = 0; i < story.pages.size(); ++i) story.pages[i]->SetActive(i == page);
        Frames(1);
    }
    void ShowHint(const char* hint) {
        StartRun(scenes::kFirstLaunchGame);
        rt::GameObject* lesson = scene().Find("ControlLesson");
        ASSERT_NE(lesson, nullptr);
        rt::GameObject* o = rt::FindInTree(*lesson, hint);
        ASSERT_NE(o, nullptr);
        o->SetActive(true);
        Frames(1);
    }
    void OpenShop(bool owner) {
        if (owner) {
            store().SetInt("numberOfCoins", 99999);
            for (const clothes::Item& item : clothes::GetCatalog().items)
                if (!item.free && item.number % 2 == 0) store().SetInt(item.productKey, 1);
            store().SetInt("Clothing number", 6);
        }
        OpenMenu();
        if (HasFatalFailure()) return;
        menu.manager->OpenOrCloseShop();
        Frames(3);
        ASSERT_TRUE(menu.manager->shop->activeInHierarchy());
    }
    void ShowFullScreenAd(bool rewarded) {
        if (rewarded) {
            OpenResults(true);
            if (HasFatalFailure()) return;
            game.ads->ShowRewardedAd();
        } else {
            store().SetInt("NumberForADS", 2);  // this run's leave is due an interstitial
            OpenResults(true);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(StepUntil([this] { return game.ads->interstitial->IsLoaded(); }));
            game.manager->GoToMM();
        }
        Frames(1);
        ASSERT_TRUE(ads().showingFullScreen());
    }

    // ---- what is on the screen ----

    std::vector<Element> Shown() {
        std::vector<Element> out;
        const auto& roots = scene().roots();
        for (size_t i = 0; i < roots.size(); ++i) {
            rt::GameObject& root = *roots[i];
            auto* canvas = root.GetComponent<rt::Canvas>();
            if (canvas == nullptr || !canvas->isActiveAndEnabled()) continue;
            const bool overlay =
                canvas->renderMode == rt::RenderMode::Overlay || canvas->camera == nullptr;
            int next = 0;
            Collect(root, {overlay ? 1 : 0, canvas->sortOrder, int(i), 0}, next, out);
        }
        for (Element& e : out)
            for (const Element& b : out)
                if (b.order > e.order && !Within(*e.obj, *b.obj) && Backdrop(b)) e.covered = true;
        return out;
    }
    void Collect(rt::GameObject& o, std::array<int, 4> order, int& next,
                 std::vector<Element>& out) {
        if (!o.activeInHierarchy()) return;
        order[3] = next++;
        rt::Rect r;
        if (ui().ScreenRect(o, r)) out.push_back({&o, r, order});
        for (const auto& c : o.children()) Collect(*c, order, next, out);
    }
    const rt::Rect* RectOf(const std::vector<Element>& shown, const rt::GameObject& o) {
        for (const Element& e : shown)
            if (e.obj == &o) return &e.rect;
        return nullptr;
    }
    bool FullScreen(const rt::Rect& r) const {
        const float x0 = std::max(r.x, 0.0f), x1 = std::min(r.xMax(), width());
        const float y0 = std::max(r.y, 0.0f), y1 = std::min(r.yMax(), height());
        return x1 - x0 >= 0.85f * width() && y1 - y0 >= 0.85f * height();
    }
    // A dimming or opaque page over (nearly) the whole screen that shields what is under it.
    bool Backdrop(const Element& e) const {
        const rt::Image* img = ImageOf(*e.obj);
        return img && img->raycastTarget && img->color().a >= 0.3f && FullScreen(e.rect);
    }
    std::string Where() const {
        return std::string(" in ") + screen().name + " on the " + size().name + " screen";
    }
    // Pixels per canvas unit at a UI object, every scale above it included: measured on a
    // square of 100 units laid out inside it.
    Vector2 Scale(rt::GameObject& o) {
        rt::GameObject& probe = o.CreateChild("ScaleProbe");
        probe.AddComponent<rt::UiRect>().Place({0.5f, 0.5f}, {0.0f, 0.0f}, {100.0f, 100.0f});
        rt::Rect r;
        const bool placed = ui().ScreenRect(probe, r);
        probe.SetActive(false);
        scene().Destroy(probe);
        return placed ? Vector2(r.width, r.height) / 100.0f : Vector2(0.0f);
    }
    // Where a label's letters go on screen, in pixels.
    struct Letters {
        rt::Rect box;         // as drawn
        float narrowest = 0;  // the width of its widest line at the smallest it may shrink to
    };
    bool Lay(const Element& e, const rt::Text& t, Letters& out) {
        rt::Font* font = rt::Font::Get(t.bold);
        const Vector2 s = Scale(*e.obj);
        if (font == nullptr || s.x <= 0.0f || s.y <= 0.0f) return false;
        const rt::Rect& r = e.rect;
        const float em = t.fontSize;
        int lines = 1 + int(std::count(t.text().begin(), t.text().end(), '\n'));
        float w = t.PreferredWidth() * s.x;
        if (t.wrap) {
            lines = WrappedLines(*font, t, r.width / (s.x * em));
            w = std::min(w, r.width);
        }
        float h = (font->ascent() + font->descent() +
                   font->lineHeight() * t.lineSpacing * float(lines - 1)) *
                  em * s.y;
        out.narrowest = w * (t.shrinkToFit ? 0.4f : 1.0f);
        if (t.shrinkToFit && w > 0.0f && h > 0.0f) {
            const float k = std::max(0.4f, std::min({1.0f, r.width / w, r.height / h}));
            w *= k;
            h *= k;
        }
        const int align = static_cast<int>(t.alignment);
        const int col = align % 3, row = align / 3;  // 0 left/top, 1 centre, 2 right/bottom
        const float x = col == 0 ? r.x : col == 1 ? r.center().x - w * 0.5f : r.xMax() - w;
        const float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + h * 0.5f : r.y + h;
        out.box = {x, top - h, w, h};
        return true;
    }

    // ---- the checks ----

    // Every control a player can see lies whole on the screen, is big enough for a finger
    // and takes a tap at its middle.
    void ExpectControlsTappable(const std::vector<Element>& shown) {
        const float minSide = kMinTouchDp * size().dpiScale;
        const rt::Rect screenRect{0.0f, 0.0f, width(), height()};
        for (const Element& e : shown) {
            if (!Interactive(*e.obj) || e.covered) continue;
            const std::string what = Path(*e.obj) + Where();
            const rt::Rect& r = e.rect;
            EXPECT_TRUE(Inside(r, screenRect))
                << what << ": the control " << Describe(r) << " is not wholly on the screen";
            EXPECT_TRUE(r.width >= minSide - kSlack && r.height >= minSide - kSlack)
                << what << ": the control " << Describe(r) << " is smaller than " << kMinTouchDp
                << " dp (" << minSide << " px) a side";
            if (!screenRect.Contains(r.center())) continue;
            const rt::GameObject* top = ui().HitTest(r.center());
            EXPECT_TRUE(top != nullptr && Within(*top, *e.obj))
                << what << ": a tap at its middle lands on "
                << (top ? Path(*top) : std::string("nothing"));
        }
    }

    // Every label lies on the screen, inside its panel or button, and fits its rect's width.
    void ExpectTextsFit(const std::vector<Element>& shown) {
        const rt::Rect screenRect{0.0f, 0.0f, width(), height()};
        for (const Element& e : shown) {
            const rt::Text* t = TextOf(*e.obj);
            Letters letters;
            if (t == nullptr || e.covered || !Lay(e, *t, letters)) continue;
            const std::string what = Path(*e.obj) + " \"" + t->text() + "\"" + Where();
            EXPECT_TRUE(t->wrap || letters.narrowest <= e.rect.width + kSlack)
                << what << ": the text is " << letters.narrowest << " px wide"
                << (t->shrinkToFit ? " shrunk as far as it goes" : "") << ", more than its rect "
                << Describe(e.rect) << " holds";
            const rt::GameObject* panel = e.obj->parent();
            while (panel != nullptr && !Box(*panel)) panel = panel->parent();
            const rt::Rect* around = panel ? RectOf(shown, *panel) : nullptr;
            if (!Inside(letters.box, screenRect)) {
                ADD_FAILURE() << what << ": the text " << Describe(letters.box)
                              << " leaves the screen";
            } else if (around != nullptr && !Inside(letters.box, *around)) {
                ADD_FAILURE() << what << ": the text " << Describe(letters.box) << " spills out of "
                              << Path(*panel) << " " << Describe(*around);
            }
        }
    }

    // A label that is not part of a control keeps off every control.
    void ExpectTextsClearOfControls(const std::vector<Element>& shown) {
        for (const Element& e : shown) {
            const rt::Text* t = TextOf(*e.obj);
            Letters letters;
            if (t == nullptr || InsideControl(*e.obj) || e.covered || !Lay(e, *t, letters))
                continue;
            const rt::Rect& box = letters.box;
            for (const Element& c : shown) {
                // A control over the whole screen ("tap anywhere") lies under every label.
                if (!Interactive(*c.obj) || FullScreen(c.rect) || c.covered) continue;
                EXPECT_FALSE(Overlap(box, c.rect))
                    << Path(*e.obj) << " \"" << t->text() << "\"" << Where() << ": the text "
                    << Describe(box) << " overlaps the control " << Path(*c.obj) << " "
                    << Describe(c.rect);
            }
        }
    }

    // The menu chicken's head and body on screen, in pixels: its skinned mesh's vertices
    // (legs and feet left out) through the scene's camera.
    bool ChickenRect(rt::Rect& out) {
        rt::GameObject* chicken = scene().Find("MenuChicken");
        rt::GameObject* camObj = scene().Find("MainCamera");
        auto* cam = camObj ? camObj->GetComponent<rt::Camera>() : nullptr;
        if (chicken == nullptr || cam == nullptr) return false;
        const glm::mat4 viewProj = cam->ProjectionMatrix(width() / height()) * cam->ViewMatrix();
        Vector2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        std::vector<rt::SkinnedMeshRenderer*> skins;
        chicken->GetComponentsInChildren(skins);
        for (const rt::SkinnedMeshRenderer* skin : skins) {
            const rt::Mesh* mesh = skin->mesh.get();
            if (mesh == nullptr || !mesh->skinned()) continue;
            std::vector<glm::mat4> pose(mesh->bindPoses.size(), glm::mat4(1.0f));
            for (size_t b = 0; b < pose.size() && b < skin->bones.size(); ++b)
                if (skin->bones[b]) pose[b] = skin->bones[b]->localToWorld() * mesh->bindPoses[b];
            for (size_t v = 0; v < mesh->positions.size(); ++v) {
                const glm::u8vec4 slots = mesh->boneIndices[v];
                const glm::vec4 weights = mesh->boneWeights[v];
                int main = 0;
                for (int k = 1; k < 4; ++k)
                    if (weights[k] > weights[main]) main = k;
                const std::string& bone = mesh->boneNames[slots[main]];
                if (bone.rfind("Leg", 0) == 0 || bone.rfind("Foot", 0) == 0) continue;
                glm::vec4 world(0.0f);
                for (int k = 0; k < 4; ++k)
                    world += weights[k] * (pose[slots[k]] * glm::vec4(mesh->positions[v], 1.0f));
                const glm::vec4 clip = viewProj * world;
                if (clip.w <= 0.0f) continue;
                const Vector2 p((clip.x / clip.w * 0.5f + 0.5f) * width(),
                                (clip.y / clip.w * 0.5f + 0.5f) * height());
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        }
        if (lo.x > hi.x) return false;
        out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        return true;
    }

    // The chicken's head and body are on the screen, and no panel, picture or control other
    // than a full-screen one is drawn over them.
    void ExpectChickenInView(const std::vector<Element>& shown) {
        rt::Rect chicken;
        ASSERT_TRUE(ChickenRect(chicken)) << "no menu chicken" << Where();
        EXPECT_TRUE(Inside(chicken, {0.0f, 0.0f, width(), height()}))
            << "the menu chicken " << Describe(chicken) << " leaves the screen" << Where();
        std::vector<const rt::GameObject*> over;  // told once, with what lies on it
        for (const Element& e : shown) {
            const rt::Image* img = ImageOf(*e.obj);
            const bool opaque = img != nullptr && img->color().a >= 0.5f;
            if (!(opaque || Control(*e.obj)) || FullScreen(e.rect) || e.covered) continue;
            if (!Overlap(e.rect, chicken)) continue;
            if (std::any_of(over.begin(), over.end(),
                            [&](const rt::GameObject* o) { return Within(*e.obj, *o); }))
                continue;
            over.push_back(e.obj);
            ADD_FAILURE() << Path(*e.obj) << Where() << ": " << Describe(e.rect)
                          << " covers the menu chicken " << Describe(chicken);
        }
    }

    void Picture() {
        const char* dir = std::getenv("COOPDASH_LAYOUT_PICTURES");
        if (dir == nullptr) return;
        const std::string path =
            std::string(dir) + "/" + size().name + "_" + screen().name + ".png";
        std::string err;
        EXPECT_TRUE(rt::RenderSceneToPng(*runtime, path, size().width, size().height, &err,
                                         rt::BuildUiLayers))
            << err;
    }

    std::unique_ptr<rt::Runtime> runtime;
    scenes::LoadingSceneRefs loading;
    scenes::IntroSceneRefs intro;
    scenes::MainMenuRefs menu;
    scenes::GameSceneRefs game;
};

const Screen kScreens[] = {
    {"Loading",
     [](ScreensLayout& t) {
         t.store().SetInt("FirstLaunch", 1);
         t.runtime->scenes.LoadNow(scenes::kLoading);
         t.Frames(20);
         ASSERT_FALSE(t.loading.conditionsPanel->activeSelf());
     }},
    {"Consent",
     [](ScreensLayout& t) {
         t.runtime->scenes.LoadNow(scenes::kLoading);
         t.Frames(5);
         ASSERT_TRUE(t.loading.conditionsPanel->activeInHierarchy());
     }},
    {"IntroPage1", [](ScreensLayout& t) { t.ShowPage(0); }, true},
    {"IntroPage2", [](ScreensLayout& t) { t.ShowPage(1); }, true},
    {"IntroPage3", [](ScreensLayout& t) { t.ShowPage(2); }, true},
    {"Run", [](ScreensLayout& t) { t.StartRun(scenes::kGame); }},
    {"LessonLeftRight", [](ScreensLayout& t) { t.ShowHint("LeftRight"); }},
    {"LessonUpDown", [](ScreensLayout& t) { t.ShowHint("UpDown"); }},
    {"MenuChestReady",
     [](ScreensLayout& t) {
         t.store().SetInt("HighScore", 999999);
         t.store().SetInt("numberOfCoins", 99999);
         t.OpenMenu();
         ASSERT_TRUE(t.menu.chest->chestButton->interactable());
     },
     true},
    {"ChestOpening",
     [](ScreensLayout& t) {
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         t.menu.chest->ChestClick();
         t.Frames(50);  // the prize is rising
         ASSERT_TRUE(t.menu.chest->prizeCoins->activeInHierarchy());
     },
     true},
    {"ChestWaiting",
     [](ScreensLayout& t) {
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         t.menu.chest->ChestClick();
         t.Frames(150);  // the opening is over
         ASSERT_FALSE(t.menu.chest->chestTimer->text().empty());
     },
     true},
    // The wardrobe is a dialog over the menu: its card may cover the chicken.
    {"Shop", [](ScreensLayout& t) { t.OpenShop(false); }},
    {"ShopOwned", [](ScreensLayout& t) { t.OpenShop(true); }},
    {"RatePanel",
     [](ScreensLayout& t) {
         t.store().SetInt("NumberLaunch", 3);
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         ASSERT_TRUE(t.menu.manager->RatePanel->activeInHierarchy());
         t.menu.rate->RateApplication(4);  // the rate control can be pressed
         t.Frames(2);
     }},
    {"EraseDialog",
     [](ScreensLayout& t) {
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         t.menu.confirmClear->SetActive(true);
         t.Frames(2);
     }},
    {"BestRunsFull",
     [](ScreensLayout& t) {
         std::vector<BestRun> runs;
         for (int i = 0; i < int(BestRuns::kKept); ++i)
             runs.push_back({9999999 - i, 99999, "2027-12-28", i % 3 == 0});
         t.store().SetString("Best runs", BestRuns::Format(runs));
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         t.menu.bestRuns->Open();
         t.Frames(2);
         ASSERT_TRUE(t.menu.bestRuns->panel->activeInHierarchy());
     }},
    // Where files can be shared (the browser), the panel has its sharing controls.
    {"BestRunsSharing",
     [](ScreensLayout& t) {
         std::vector<BestRun> runs(BestRuns::kKept, {9999999, 99999, "2027-12-28", true});
         t.store().SetString("Best runs", BestRuns::Format(runs));
         t.runtime->services.offerFile = [](const std::string&, std::string_view) { return true; };
         t.runtime->services.askForFile = [](std::function<void(std::string)>) {};
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         t.menu.bestRuns->Open();
         t.menu.bestRuns->statusText->setText(
             "A ghost of score 9999999 is chosen: race it in DAILY RUN");
         t.Frames(2);
         ASSERT_TRUE(t.menu.bestRuns->raceButton->activeInHierarchy());
     }},
    {"BestRunsEmpty",
     [](ScreensLayout& t) {
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         t.menu.bestRuns->Open();
         t.Frames(2);
         ASSERT_TRUE(t.menu.bestRuns->emptyText->activeInHierarchy());
     }},
    // Opened by its corner control, on the defaults and with every choice moved.
    {"Settings",
     [](ScreensLayout& t) {
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         t.runtime->scene().Find("Settings")->GetComponent<rt::Button>()->Click();
         t.Frames(2);
         ASSERT_NE(t.runtime->scene().Find("SettingsClose"), nullptr);
     }},
    {"SettingsChanged",
     [](ScreensLayout& t) {
         for (const char* key : {"Reduced motion", "High contrast"}) t.store().SetInt(key, 1);
         t.store().SetInt("Music volume", 0);
         t.store().SetInt("Swipe threshold", 2);
         t.OpenMenu();
         if (t.HasFatalFailure()) return;
         t.runtime->scene().Find("Settings")->GetComponent<rt::Button>()->Click();
         t.Frames(2);
         ASSERT_NE(t.runtime->scene().Find("SettingsClose"), nullptr);
     }},
    {"DailyRunWithGhost",
     [](ScreensLayout& t) {
         daily::FixDate(daily::Date{2027, 1, 4});
         GhostPath path("2027-01-04", 1234);
         for (int i = 0; i <= 100; ++i) path.Add(i * 0.1, 2.0f, 0.0f, 9.0f * float(i));
         daily::SaveGhost(t.store(), path);
         t.store().SetInt(daily::kDailyRunKey, 1);
         t.StartRun(scenes::kGame);
         daily::FixDate(std::nullopt);
         if (t.HasFatalFailure()) return;
         ASSERT_TRUE(t.game.ghost->Racing());
         ASSERT_TRUE(t.game.ghost->gapPanel->activeInHierarchy());
         t.game.ghost->gapText->setText("99999 m BEHIND");  // the widest it shows
     }},
    {"Pause",
     [](ScreensLayout& t) {
         t.StartRun(scenes::kGame);
         if (t.HasFatalFailure()) return;
         t.game.manager->PauseOn();
         t.Frames(2);
     }},
    {"Results", [](ScreensLayout& t) { t.OpenResults(true); }},
    {"ResultsDoubled",
     [](ScreensLayout& t) {
         t.OpenResults(true);
         if (t.HasFatalFailure()) return;
         t.game.manager->RewardedX2Coins();
         t.Frames(30);
         ASSERT_TRUE(t.game.manager->x2Text->activeInHierarchy());
     }},
    {"NoVideo", [](ScreensLayout& t) { t.OpenResults(false); }},
    {"InterstitialCountdown", [](ScreensLayout& t) { t.ShowFullScreenAd(false); }},
    {"InterstitialClose",
     [](ScreensLayout& t) {
         t.ShowFullScreenAd(false);
         if (t.HasFatalFailure()) return;
         ASSERT_TRUE(t.StepUntil([&t] { return t.scene().Find("AdClose") != nullptr; }));
     }},
    {"RewardedProgress",
     [](ScreensLayout& t) {
         t.ShowFullScreenAd(true);
         t.Frames(90);
     }},
    {"RewardedEarned",
     [](ScreensLayout& t) {
         t.ShowFullScreenAd(true);
         if (t.HasFatalFailure()) return;
         ASSERT_TRUE(t.StepUntil([&t] { return t.scene().Find("AdClose") != nullptr; }));
         t.Frames(30);  // the doubled coins count up behind it
     }},
};

TEST_P(ScreensLayout, ControlsAndLabelsFitAndTheChickenShows) {
    screen().reach(*this);
    if (HasFatalFailure()) return;
    Picture();
    const std::vector<Element> shown = Shown();
    ASSERT_FALSE(shown.empty()) << "nothing on screen" << Where();
    ExpectControlsTappable(shown);
    ExpectTextsFit(shown);
    ExpectTextsClearOfControls(shown);
    if (screen().chickenInView) ExpectChickenInView(shown);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensLayout,
                         ::testing::Combine(::testing::ValuesIn(kSizes),
                                            ::testing::ValuesIn(kScreens)),
                         [](const ::testing::TestParamInfo<std::tuple<ScreenSize, Screen>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The keys and the pad on the same screens: the focus visits every control a tap could press,
// each once, in reading order, and where a control goes back Escape (on the portrait screen)
// and a pad's B (on the landscape one) press it.
class ScreensFocus : public ScreensLayout {
public:
    void Press(const rt::InputFrame& f) { runtime->Frame(1.0 / 60.0, f); }
    void PressKey(rt::Key k) {
        rt::InputFrame f;
        f.keysDown = f.keysHeld = rt::KeyBit(k);
        Press(f);
    }
    void PressPad(rt::Pad b) {
        rt::InputFrame f;
        f.padDown = f.padHeld = rt::PadBit(b);
        f.padAttached = true;
        Press(f);
    }
    // What a tap could press now: shown, pressable, on top at its middle.
    std::vector<const rt::Selectable*> Tappable() {
        std::vector<const rt::Selectable*> out;
        for (const Element& e : Shown()) {
            if (!Interactive(*e.obj) || e.covered) continue;
            const rt::Rect screenRect{0.0f, 0.0f, width(), height()};
            if (!screenRect.Contains(e.rect.center())) continue;
            const rt::GameObject* top = ui().HitTest(e.rect.center());
            if (top && Within(*top, *e.obj)) out.push_back(Control(*e.obj));
        }
        return out;
    }
};

const ScreenSize kFocusSizes[] = {
    {"Portrait540x960", 540, 960, 1.0f},
    {"Landscape1920x1080", 1920, 1080, 1.0f},
};

TEST_P(ScreensFocus, KeysVisitEveryControlOnceInReadingOrderAndGoBack) {
    screen().reach(*this);
    if (HasFatalFailure()) return;
    const std::vector<rt::Selectable*> order = ui().FocusOrder();
    std::vector<const rt::Selectable*> tappable = Tappable();
    std::vector<const rt::Selectable*> visited(order.begin(), order.end());
    std::sort(tappable.begin(), tappable.end());
    std::sort(visited.begin(), visited.end());
    EXPECT_TRUE(std::adjacent_find(visited.begin(), visited.end()) == visited.end())
        << "a control visited twice" << Where();
    EXPECT_EQ(visited, tappable) << "the focus visits what a tap could press" << Where();
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        rt::Rect a, b;
        ASSERT_TRUE(ui().ScreenRect(order[i]->gameObject(), a));
        ASSERT_TRUE(ui().ScreenRect(order[i + 1]->gameObject(), b));
        const bool sameLine = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y) >=
                              0.5f * std::min(a.height, b.height);
        EXPECT_TRUE(sameLine ? a.x < b.x : b.yMax() < a.yMax())
            << Path(order[i]->gameObject()) << " then " << Path(order[i + 1]->gameObject())
            << " is not reading order" << Where();
    }
    if (!ui().navigation || order.empty()) return;  // a live run: the keys steer

    // Tab walks the order and comes round to the start.
    const std::vector<rt::Selectable*> before = order;
    std::vector<rt::Selectable*> walked;
    for (size_t i = 0; i <= before.size(); ++i) {
        PressKey(rt::Key::Tab);
        walked.push_back(ui().focused());
    }
    if (ui().FocusOrder() == before) {
        EXPECT_TRUE(ui().focusShown());
        EXPECT_EQ(std::vector<rt::Selectable*>(walked.begin(), walked.end() - 1), before)
            << Where();
        EXPECT_EQ(walked.back(), before.front()) << Where();
    }

    // Back: the top-most control marked so.
    rt::Selectable* back = nullptr;
    for (rt::Selectable* s : ui().FocusOrder())
        if (s->back) back = s;
    if (back == nullptr) return;
    const uint64_t installed = runtime->scenesInstalled();
    if (size().width < size().height)
        PressKey(rt::Key::Escape);
    else
        PressPad(rt::Pad::B);
    Frames(2);
    const bool gone = runtime->scenesInstalled() != installed ||
                      (runtime->scenes.pending() && !runtime->scenes.pending()->isDone()) ||
                      std::find(ui().FocusOrder().begin(), ui().FocusOrder().end(), back) ==
                          ui().FocusOrder().end();
    EXPECT_TRUE(gone) << Path(back->gameObject()) << " was not pressed" << Where();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensFocus,
                         ::testing::Combine(::testing::ValuesIn(kFocusSizes),
                                            ::testing::ValuesIn(kScreens)),
                         [](const ::testing::TestParamInfo<std::tuple<ScreenSize, Screen>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
