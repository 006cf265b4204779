// The wardrobe, the shop entries and the items' rigging to the chicken's skeleton.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/data_files.h"
#include "../support/flow_fixture.h"
#include "game_scene/Game_Chicken_Clothes.h"
#include "menu/Buy_ProductsForCoins.h"
#include "menu/Chicken_Clothes.h"
#include "menu/MM_Manager.h"
#include "menu/clothes_items.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "procedural/art.h"
#include "procedural/clothes.h"
#include "scenes/game_scene.h"

namespace {

// The helpers go through `menu` and the object tree on each call and keep nothing between calls,
// so a test may open the menu several times and still read the current wardrobe.
class WardrobeTest : public FlowFixture {
protected:
    Chicken_Clothes& wardrobe() { return *menu.wardrobe; }
    // Numbers of the items whose select control is locked.
    std::vector<int> Locked() {
        // Item numbers start at 1 and are gathered in ascending order, so comparing the result
        // with a list checks both which controls are locked and that no others are. {7} fails if
        // item 1 stayed locked beside it.
        std::vector<int> out;
        for (int n = 1; n <= clothes::kItemCount; ++n)
            if (!wardrobe().SelectButton(n)->interactable()) out.push_back(n);
        return out;
    }
    std::string Worn() {
        // With nothing worn, objectOnScene is null. The placeholder matches no item name, so tests
        // can compare the result directly.
        return wardrobe().objectOnScene ? wardrobe().objectOnScene->name() : "<nothing>";
    }
    // Item copies under the chicken (its skeleton and its own renderer aside).
    int Copies() {
        // Dressing puts a copy beside the chicken's own renderer, under the same parent.
        // Everything there counts unless its name is one of the two below, so another permanent
        // child of the chicken would have to be excluded here too.
        int n = 0;
        for (const auto& ch : wardrobe().chicken_SkinMesh->gameObject().parent()->children())
            if (ch->name() != "ChickenMesh" && ch->name() != "Hips") ++n;
        return n;
    }
    std::string Label(std::string_view name) {
        // A missing object gives "<hidden>"; an object that is found must carry an rt::Text.
        rt::GameObject* o = Object(name);
        return o ? o->GetComponent<rt::Text>()->text() : "<hidden>";
    }
    // A failed ASSERT in here returns from this helper only. The calling test records the failure
    // but carries on with its next line.
    void OpenShop() {
        OpenMenu();
        Step();
        ASSERT_TRUE(Tap("Store"));
    }
};

TEST_F(WardrobeTest, AFreshInstallWearsItemOneWithOnlyItsControlLockedAndSavesIt) {
    OpenMenu();
    Step();
    EXPECT_EQ(Worn(), "Default_hat");
    EXPECT_EQ(Locked(), std::vector<int>{1});
    // No item number was stored beforehand, so this 1 was written by opening the menu.
    EXPECT_EQ(store().GetInt("Clothing number"), 1);
    EXPECT_EQ(Copies(), 1);
    EXPECT_EQ(wardrobe().objectOnScene->parent(),
              wardrobe().chicken_SkinMesh->gameObject().parent());
}

TEST_F(WardrobeTest, EverySavedItemIsWornAndOutOfRangeValuesWearNothingAndWriteNothing) {
    // Ordered by item number, so item n is names[n - 1].
    const char* names[] = {"Default_hat",   "Glasses",           "Headphones", "Mexican_skin",
                           "Viking_helmet", "Motorcycle_helmet", "Wizard_hat", "Fast_Chicken",
                           "Space_helmet",  "Shark_skin"};
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        // Stored before the menu opens, because the wardrobe takes the saved number while it is
        // being set up. Each round overwrites the number left by the previous one.
        store().SetInt("Clothing number", n);
        OpenMenu();
        Step();
        EXPECT_EQ(Worn(), names[n - 1]);
        EXPECT_EQ(Locked(), std::vector<int>{n});
    }
    // 0 and 11 are the nearest values outside 1 to 10, and the other two lie further out. None
    // falls back to item 1, unlike a store that has no number.
    for (int32_t bad : {0, 11, -1, 1000}) {
        SCOPED_TRACE(bad);
        store().SetInt("Clothing number", bad);
        OpenMenu();
        Step();
        EXPECT_EQ(Worn(), "<nothing>");
        EXPECT_EQ(Copies(), 0);
        EXPECT_TRUE(Locked().empty());
        // The bad number stays as it was; opening the menu does not replace it with a valid one.
        EXPECT_EQ(store().GetInt("Clothing number"), bad);
    }
}

TEST_F(WardrobeTest, SelectingAnOwnedItemReplacesTheCopyAtTheEndOfTheFrameAndSavesIt) {
    // The key has to be there before the shop opens, so that entry 7 comes up with its select
    // control and without a buy control.
    store().SetInt("Wizard_hat_Bought", 1);
    OpenShop();
    EXPECT_FALSE(Showing("Buy7"));
    ASSERT_TRUE(Tap("Select7"));
    EXPECT_EQ(Worn(), "Wizard_hat");
    EXPECT_EQ(Copies(), 1);  // the hat's copy went at the end of the frame of the tap
    EXPECT_EQ(Locked(), std::vector<int>{7});
    EXPECT_EQ(store().GetInt("Clothing number"), 7);
    // The worn item's control is locked; another and back works.
    ASSERT_TRUE(Tap("Select7"));
    EXPECT_EQ(Locked(), std::vector<int>{7});
    // Item 1 can be selected although no bought key was ever stored for it.
    ASSERT_TRUE(Tap("Select1"));
    EXPECT_EQ(Locked(), std::vector<int>{1});
    ASSERT_TRUE(Tap("Select7"));
    EXPECT_EQ(Worn(), "Wizard_hat");
    EXPECT_EQ(Copies(), 1);
}

TEST_F(WardrobeTest, ABalanceOfExactlyThePriceBuysOneCoinLessDoesNothing) {
    // The catalog counts from 0 and the controls from 1: items[1] is the item behind Buy2, Price2
    // and Select2.
    const clothes::Item& glasses = clothes::GetCatalog().items[1];
    struct Case {
        const char* name;
        bool hasBalance;
        int32_t balance;
        bool bought;
    } cases[] = {{"exactly the price", true, glasses.price, true},
                 {"one coin less", true, glasses.price - 1, false},
                 {"no balance at all", false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves Glasses_Bought at 1. Without this wipe the second case would open
        // with the item already owned and find no Buy2.
        store().DeleteAll();
        if (c.hasBalance) store().SetInt("numberOfCoins", c.balance);
        OpenShop();
        EXPECT_TRUE(Showing("Buy2"));
        EXPECT_TRUE(Showing("Price2"));
        EXPECT_FALSE(Showing("Select2"));
        ASSERT_TRUE(Tap("Buy2"));
        Step();  // the shop's label settles a frame later
        EXPECT_EQ(Showing("Select2"), c.bought);
        EXPECT_EQ(Showing("Buy2"), !c.bought);
        EXPECT_EQ(Showing("Price2"), !c.bought);
        // A refused purchase must not create the balance key: in the third case it is absent
        // before the tap and has to be absent after it.
        EXPECT_EQ(store().HasKey("numberOfCoins"), c.hasBalance);
        // Paying the exact price p leaves p - p = 0. With p - 1 coins nothing is taken, so p - 1
        // remains.
        EXPECT_EQ(store().GetInt("numberOfCoins"), c.bought ? 0 : c.balance);
        EXPECT_EQ(store().GetInt("Glasses_Bought"), c.bought ? 1 : 0);
        if (c.hasBalance) {
            EXPECT_EQ(Label("ShopCoins"), std::to_string(c.bought ? 0 : c.balance));
        }
        EXPECT_EQ(Worn(), "Default_hat");  // a purchase only unlocks
    }
}

TEST_F(WardrobeTest, ABoughtEntryStaysBoughtAcrossAMenuReloadAndEraseSellsItAgain) {
    store().SetInt("numberOfCoins", 1000);
    OpenShop();
    ASSERT_TRUE(Tap("Buy3"));
    // Opening the menu again makes the entry find its state in the store, so the checks below
    // cover the saved purchase and not just what the tap changed on screen.
    OpenShop();
    EXPECT_TRUE(Showing("Select3"));
    EXPECT_FALSE(Showing("Buy3"));
    EXPECT_TRUE(Showing("Buy2"));  // the others are still for sale
    EXPECT_EQ(store().GetInt("numberOfCoins"), 1000 - clothes::GetCatalog().items[2].price);
    // Erasing changes nothing on screen; the entry reads the empty store when it shows again.
    menu.manager->ClearAllKeys();
    EXPECT_TRUE(Showing("Select3"));
    ASSERT_TRUE(Tap("ShopClose"));
    ASSERT_TRUE(Tap("Store"));
    EXPECT_TRUE(Showing("Buy3"));
    // A stored value other than 1 is not owned.
    store().SetInt("Headphones_Bought", 2);
    OpenShop();
    EXPECT_TRUE(Showing("Buy3"));
}

// For sale, owned and worn entries look different at a glance; only the worn one has the mark.
TEST_F(WardrobeTest, TheWornEntryIsMarkedAndOwnedOnesDifferFromThoseForSale) {
    // This gives one entry in each state: 2 is owned and worn, 1 is owned without a key, and 3 and
    // 4 are for sale.
    store().SetInt("Glasses_Bought", 1);
    store().SetInt("Clothing number", 2);
    OpenShop();
    Step();
    auto panel = [&](int n) {
        return Object("Entry" + std::to_string(n))->GetComponent<rt::Image>()->color();
    };
    // Looked up inside the entry's own subtree, since several entries hold an object named "Worn".
    // The mark is there even when it is not shown, so the test asks for activeSelf and not for its
    // presence.
    auto marked = [&](int n) {
        return rt::FindInTree(*Object("Entry" + std::to_string(n)), "Worn")->activeSelf();
    };
    EXPECT_TRUE(marked(2));
    EXPECT_FALSE(marked(1));
    EXPECT_FALSE(marked(3));
    EXPECT_NE(panel(1), panel(3));  // owned, not worn / for sale
    EXPECT_NE(panel(1), panel(2));  // owned / worn
    // Two entries in the same state share a colour, which shows that the differences above come
    // from the state and not from the entry's number.
    EXPECT_EQ(panel(3), panel(4));
    ASSERT_TRUE(Tap("Select1"));
    Step();
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(2));
}

TEST_F(WardrobeTest, TheFirstItemIsNeverSold) {
    OpenShop();
    // shopEntries is indexed by item number minus one. Slot 0 exists but stays null, so code that
    // walks the array must allow for it.
    EXPECT_EQ(menu.shopEntries[0], nullptr);
    EXPECT_TRUE(Showing("Select1"));
    EXPECT_FALSE(Showing("Buy1"));
    for (int n = 2; n <= 10; ++n) EXPECT_NE(menu.shopEntries[size_t(n - 1)], nullptr) << n;
}

// The game scenes dress the runner in the saved item when they start, and write nothing.
TEST_F(WardrobeTest, TheGameScenesDressTheRunnerInTheSavedItem) {
    // The registered builders capture this by reference and refill it on each load, so it has to
    // outlive every LoadNow below, and pointers taken from it belong to the latest scene only.
    scenes::GameSceneRefs game;
    for (const char* name : {scenes::kGame, scenes::kFirstLaunchGame})
        runtime.scenes.Register(name, [&game](rt::Scene& s, const Progress& p) {
            // The checks read only the wardrobe and the player, and both are built with these
            // three options off.
            scenes::GameSceneOptions o;
            o.visuals = false;
            o.track = false;
            o.hud = false;
            game = scenes::BuildGameScene(s, o, p);
        });
    // `saved` is stored only when hasKey is true; in the first case its 0 merely appears in the
    // trace. A null `worn` means that the runner wears nothing, as for 12, which is past the last
    // item.
    struct Case {
        bool hasKey;
        int32_t saved;
        const char* worn;
    } cases[] = {{false, 0, "Default_hat"},
                 {true, 7, "Wizard_hat"},
                 {true, 10, "Shark_skin"},
                 {true, 12, nullptr}};
    for (const char* name : {scenes::kGame, scenes::kFirstLaunchGame})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(c.saved));
            // The order matters: clear the last case's number, store the new one, then load,
            // because the runner is dressed as the scene starts.
            store().DeleteAll();
            if (c.hasKey) store().SetInt("Clothing number", c.saved);
            runtime.scenes.LoadNow(name);
            Step();
            Game_Chicken_Clothes& w = *game.wardrobe;
            if (c.worn) {
                ASSERT_NE(w.objectOnScene, nullptr);
                EXPECT_EQ(w.objectOnScene->name(), c.worn);
                EXPECT_EQ(w.objectOnScene->parent(), game.player->child(0));
            } else {
                EXPECT_EQ(w.objectOnScene, nullptr);
            }
            // In the menu a missing number is filled in with 1. Here a missing key must still be
            // missing after the scene has started.
            EXPECT_EQ(store().HasKey("Clothing number"), c.hasKey);
        }
}

// Each item's wear operation, in both wardrobes, wears that item: the templates the builders
// fill by number land in the fields the operations read.
TEST_F(WardrobeTest, EachWearOperationOfBothWardrobesWearsItsOwnItem) {
    // The rows follow the item numbers, because the menu loop takes cases[n - 1] and expects
    // control n to be locked and n to be saved.
    struct Case {
        const char* item;
        void (Chicken_Clothes::*menuWear)();
        void (Game_Chicken_Clothes::*gameWear)();
    } cases[] = {
        {"Default_hat", &Chicken_Clothes::Default_hat, &Game_Chicken_Clothes::Default_hat},
        {"Glasses", &Chicken_Clothes::Glasses, &Game_Chicken_Clothes::Glasses},
        {"Headphones", &Chicken_Clothes::Headphones, &Game_Chicken_Clothes::Headphones},
        {"Mexican_skin", &Chicken_Clothes::Mexican_skin, &Game_Chicken_Clothes::Mexican_skin},
        {"Viking_helmet", &Chicken_Clothes::Viking_helmet, &Game_Chicken_Clothes::Viking_helmet},
        {"Motorcycle_helmet", &Chicken_Clothes::Motorcycle_helmet,
         &Game_Chicken_Clothes::Motorcycle_helmet},
        {"Wizard_hat", &Chicken_Clothes::Wizard_hat, &Game_Chicken_Clothes::Wizard_hat},
        {"Fast_Chicken", &Chicken_Clothes::Fast_Chicken, &Game_Chicken_Clothes::Fast_Chicken},
        {"Space_helmet", &Chicken_Clothes::Space_helmet, &Game_Chicken_Clothes::Space_helmet},
        {"Shark_skin", &Chicken_Clothes::Shark_skin, &Game_Chicken_Clothes::Shark_skin},
    };
    OpenMenu();
    Step();
    for (int n = 1; n <= 10; ++n) {
        const Case& c = cases[n - 1];
        SCOPED_TRACE(c.item);
        (wardrobe().*c.menuWear)();
        // The operation is called directly and no frame is stepped, so only the newly worn object
        // is checked. Counting copies here would go wrong, as the replaced one goes only at the
        // end of a frame.
        EXPECT_EQ(Worn(), c.item);
        EXPECT_EQ(Locked(), std::vector<int>{n});
        EXPECT_EQ(store().GetInt("Clothing number"), n);
    }
    scenes::GameSceneRefs game;
    runtime.scenes.Register(scenes::kGame, [&game](rt::Scene& s, const Progress& p) {
        scenes::GameSceneOptions o;
        o.visuals = false;
        o.track = false;
        o.hud = false;
        game = scenes::BuildGameScene(s, o, p);
    });
    runtime.scenes.LoadNow(scenes::kGame);
    Step();
    // In the game scene only the worn object and its parent are checked; the locked controls and
    // the saved number belong to the menu half above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        (game.wardrobe->*c.gameWear)();
        ASSERT_NE(game.wardrobe->objectOnScene, nullptr);
        EXPECT_EQ(game.wardrobe->objectOnScene->name(), c.item);
        EXPECT_EQ(game.wardrobe->objectOnScene->parent(), game.player->child(0));
    }
}

// Where a skinned vertex lands with the bones as they are now.
Vector3 Skinned(const rt::SkinnedMeshRenderer& r, size_t v) {
    // Linear blend skinning: for each bone, the bind pose takes the vertex into the bone's space
    // and localToWorld takes it out to the bone's present place. The results are mixed by weight,
    // so weights 0.75 and 0.25 give 0.75 of the first place plus 0.25 of the second.
    const rt::Mesh& m = *r.mesh;
    // All four components start at zero, w included. With weights that sum to 1, w ends at 1 and
    // can be dropped on return.
    glm::vec4 p(0.0f);
    for (int k = 0; k < 4; ++k) {
        const float w = m.boneWeights[v][k];
        // A slot without weight adds nothing, and its bone index is not followed, so it need not
        // name a real bone.
        if (w == 0.0f) continue;
        const size_t b = m.boneIndices[v][k];
        p += w * (r.bones[b]->localToWorld() * m.bindPoses[b] * glm::vec4(m.positions[v], 1.0f));
    }
    return Vector3(p);
}

// Every item, dressed on a chicken, moves with the chicken's bones: a posed head carries the
// hats, a bent spine the costumes.
TEST(ClothesRigTest, EveryItemFollowsTheChickensBonesWhenTheyArePosed) {
    rt::Runtime runtime(testsupport::RunOptions(3));
    rt::SkinnedMeshRenderer* chicken = nullptr;
    std::vector<rt::GameObject*> copies;
    runtime.scenes.Register("Rig", [&](rt::Scene& s, const auto&) {
        chicken = &art::BuildChicken(s.CreateObject("Chicken"));
    });
    runtime.scenes.LoadNow("Rig");
    runtime.Frame(1.0 / 60, {});
    // All ten items are worn at once on the same skeleton, so posing a bone moves every copy, and
    // each part must leave the bones unposed for the next.
    for (int n = 1; n <= 10; ++n)
        copies.push_back(&clothes::Dress(runtime.scene(), art::ClothesTemplate(n, true), *chicken));
    const auto& names = art::ChickenBoneNames();
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(copies[size_t(n - 1)]->name());
        std::vector<rt::SkinnedMeshRenderer*> parts;
        copies[size_t(n - 1)]->GetComponentsInChildren(parts);
        ASSERT_EQ(parts.size(), size_t(art::ClothesParts(n)));
        for (rt::SkinnedMeshRenderer* part : parts) {
            const rt::Mesh& m = *part->mesh;
            EXPECT_EQ(m.Validate(), "");
            EXPECT_EQ(m.boneNames, names);  // the chicken's bones in the chicken's order
            // The same bone objects in the same order, not merely equal names. Skinned looks bones
            // up by index, so the measurements below would mean nothing if this failed, hence the
            // ASSERT.
            ASSERT_EQ(part->bones, chicken->bones);
            EXPECT_EQ(part->rootBone, chicken->rootBone);
            ASSERT_TRUE(m.skinned());

            std::vector<Vector3> rest;
            // Measured before any bone is turned; these are the places that the posed vertices are
            // compared with.
            for (size_t v = 0; v < m.vertexCount(); ++v) rest.push_back(Skinned(*part, v));
            // Lean the whole chicken forward at the hips and tip its head back.
            rt::GameObject* hips = chicken->bones[0];
            // Index 3 is used again below, for the head-bound vertices and the head's rest
            // position. The name check on the next line stops the test if the bone order ever
            // changes.
            rt::GameObject* head = chicken->bones[3];
            ASSERT_EQ(head->name(), "Head");
            hips->setLocalRotation(glm::angleAxis(glm::radians(25.0f), Vector3(1, 0, 0)));
            head->setLocalRotation(glm::angleAxis(glm::radians(-30.0f), Vector3(1, 0, 0)));
            size_t moved = 0;
            for (size_t v = 0; v < m.vertexCount(); ++v) {
                const Vector3 now = Skinned(*part, v);
                // The threshold separates real movement from rounding. A vertex carried by the
                // hips alone, at distance r from their turning axis, moves 2r sin(12.5°), about
                // 0.43r, so it counts from roughly 0.05 away.
                if (glm::length(now - rest[v]) > 0.02f) ++moved;
                // Head-bound vertices keep their place in the head's frame.
                if (m.boneWeights[v][0] == 1.0f && m.boneIndices[v][0] == 3) {
                    // Undoing the head's transform leaves the vertex in the head's own frame.
                    // There it must sit at its mesh position minus the head's rest position,
                    // however the bones are posed.
                    const Vector3 inHead =
                        Vector3(glm::inverse(head->localToWorld()) * glm::vec4(now, 1));
                    EXPECT_NEAR(
                        glm::length(inHead - (m.positions[v] - art::ChickenBonePositions()[3])),
                        0.0f, 1e-4f);
                }
            }
            EXPECT_EQ(moved, m.vertexCount());  // nothing stays behind in the old pose
            // In this constructor w comes first, so (1, 0, 0, 0) is no rotation. Without the
            // reset, the next part would take its rest positions from a posed chicken and then not
            // move at all.
            hips->setLocalRotation(Quaternion(1, 0, 0, 0));
            head->setLocalRotation(Quaternion(1, 0, 0, 0));
        }
    }
}

TEST(ClothesCatalogTest, TheShippedFileMatchesTheBuiltInDataAndPricesClimb) {
    const clothes::Catalog shipped = clothes::LoadCatalog(clothes::DefaultCatalogPath());
    // The message after << is evaluated only if the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(shipped.problems.empty()) << shipped.problems.front();
    const clothes::Catalog builtIn = clothes::DefaultCatalog();
    for (int i = 0; i < clothes::kItemCount; ++i) {
        EXPECT_EQ(shipped.items[size_t(i)].price, builtIn.items[size_t(i)].price) << i + 1;
        EXPECT_EQ(shipped.items[size_t(i)].productKey, builtIn.items[size_t(i)].productKey);
        // The first comparison is items[2] against items[1], since items[0] is the free one.
        // Prices must climb strictly; two equal neighbours fail.
        if (i > 1) {
            EXPECT_GT(shipped.items[size_t(i)].price, shipped.items[size_t(i - 1)].price);
        }
    }
    EXPECT_TRUE(shipped.items[0].free);
}

TEST(ClothesCatalogTest, ABadLineIsToldInOneSentenceAndItsItemKeepsTheBuiltInData) {
    // Each line breaks one rule for item 2 or names an item that does not exist. The last price is
    // all digits but far above the int32_t maximum of 2,147,483,647, and it is reported in the
    // same words as "lots".
    struct Case {
        const char* line;
        const char* told;  // part of the sentence
    } cases[] = {{"2 Glasses lots Glasses_Bought", "not a whole number"},
                 {"2 Glasses 120", "needs a number, a name, a price and a key"},
                 {"11 Glasses 120 K", "not 1 to 10"},
                 {"2 Headphones 120 K", "not Glasses"},
                 {"2 Glasses 120 numberOfCoins", "the game's own key"},
                 {"2 Glasses 120 Phones_Key", "reuses the key"},
                 {"2 Glasses 120 bad-key", "not letters"},
                 {"2 Glasses 120 K extra", "more than four fields"},
                 {"2 Glasses 99999999999 K", "not a whole number"}};
    // The process id keeps test processes that run side by side from writing to the same file.
    const std::string path =
        ::testing::TempDir() + "coopdash_clothes_" + std::to_string(getpid()) + ".txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(path) << "# items\n\n3 Headphones 7 Phones_Key\n" << c.line << "\n";
        const clothes::Catalog cat = clothes::LoadCatalog(path);
        ASSERT_EQ(cat.problems.size(), 1u);
        EXPECT_NE(cat.problems[0].find("line 4"), std::string::npos) << cat.problems[0];
        EXPECT_NE(cat.problems[0].find(c.told), std::string::npos) << cat.problems[0];
        // A bad line is dropped whole: even when only its key is wrong, its price is not taken
        // either.
        EXPECT_EQ(cat.items[1].price, clothes::DefaultCatalog().items[1].price);
        EXPECT_EQ(cat.items[1].productKey, "Glasses_Bought");
        EXPECT_EQ(cat.items[2].price, 7);  // the good line counts
    }
    std::remove(path.c_str());
    EXPECT_EQ(clothes::LoadCatalog(path).problems.size(), 1u);  // a missing file
}

// Gives each test a scratch folder of its own, and captures what a load prints so that it can be
// compared with the problems the catalog lists.
class ClothesFileTest : public ::testing::Test {
protected:
    ClothesFileTest() {
        // mkdtemp creates the folder and replaces the X's in place, so from here on dir_ holds the
        // real name.
        dir_ = ::testing::TempDir() + "coopdash-clothes-XXXXXX";
        // The ASSERT macros cannot be used in a constructor, so a failure is only recorded here.
        if (mkdtemp(dir_.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
    }
    ~ClothesFileTest() override {
        // With an error code, remove_all reports a failure through it instead of throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        // Binary mode writes the bytes exactly as given, which the tests with a byte order mark or
        // control characters depend on.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The catalog of `path` and what its load printed.
    clothes::Catalog Load(const std::string& path, std::string* err) {
        // Only one capture of stderr can be open at a time, so it is started and ended around this
        // single load.
        testing::internal::CaptureStderr();
        clothes::Catalog c = clothes::LoadCatalog(path);
        *err = testing::internal::GetCapturedStderr();
        return c;
    }
    static void ExpectBuiltIn(const clothes::Catalog& c) {
        const clothes::Catalog builtIn = clothes::DefaultCatalog();
        for (size_t i = 0; i < builtIn.items.size(); ++i) {
            EXPECT_EQ(c.items[i].price, builtIn.items[i].price) << i + 1;
            EXPECT_EQ(c.items[i].productKey, builtIn.items[i].productKey) << i + 1;
        }
    }
    std::string dir_;
};

// A clothes.txt that is no regular file, or too large, gives the built-in data and one line;
// nothing waits on a pipe or reads an endless device.
TEST_F(ClothesFileTest, AFileThatIsNoRegularFileOrOverTheCapGivesTheBuiltInData) {
    for (testsupport::NotAFile k : testsupport::kNotFiles) {
        SCOPED_TRACE(testsupport::NotAFileName(k));
        const std::string path = dir_ + "/odd" + std::to_string(static_cast<int>(k)) + ".txt";
        testsupport::MakeNotAFile(k, path);
        // A fatal failure inside the helper returns from the helper only; this stops the test
        // before it loads something that was never made.
        ASSERT_FALSE(HasFatalFailure());
        testsupport::FifoNet net(path);
        std::string err;
        const clothes::Catalog c = Load(path, &err);
        ASSERT_EQ(c.problems.size(), 1u);
        EXPECT_NE(c.problems[0].find("not a regular file"), std::string::npos) << c.problems[0];
        // Equality, not a search: the problem and its newline are all that may be printed.
        EXPECT_EQ(err, c.problems[0] + "\n");
        ExpectBuiltIn(c);
    }
    const std::string huge = dir_ + "/huge.txt";
    // 64 << 20 is 67,108,864 bytes, 64 times the 1 MiB limit named in the message.
    testsupport::MakeSparseFile(huge, 64 << 20);
    std::string err;
    const clothes::Catalog c = Load(huge, &err);
    ASSERT_EQ(c.problems.size(), 1u);
    EXPECT_NE(c.problems[0].find("over 1 MiB"), std::string::npos) << c.problems[0];
    ExpectBuiltIn(c);
}

TEST_F(ClothesFileTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
    std::string err;
    // The text is split after the mark because 2 is a hex digit: written together, \xBF2 would be
    // read as one escape.
    const clothes::Catalog c = Load(Write("clothes.txt",
                                          "\xEF\xBB\xBF"
                                          "2 Glasses 120 Specs\n"),
                                    &err);
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
    EXPECT_EQ(c.items[1].price, 120);
    EXPECT_EQ(c.items[1].productKey, "Specs");
}

TEST_F(ClothesFileTest, ABadLineIsPrintedOnceHoweverOftenTheFileIsRead) {
    const std::string path = Write("clothes.txt", "2 Glasses lots Glasses_Bought\n");
    std::string first, second;
    const clothes::Catalog a = Load(path, &first);
    const clothes::Catalog b = Load(path, &second);
    ASSERT_EQ(a.problems.size(), 1u);
    // Only the printing is held back the second time; the catalog still lists the problem on each
    // load.
    EXPECT_EQ(b.problems, a.problems);
    EXPECT_EQ(first, a.problems[0] + "\n");
    EXPECT_EQ(second, "");
}

// What a line holds, or the file's name, is quoted with its control bytes shown and cut short.
TEST_F(ClothesFileTest, AMessageQuotingTheFileIsOneBoundedLine) {
    // `line` holds raw bytes and `shows` the escaped form expected in the message. In the long
    // case, the final '-' makes the 10,001-character key invalid, and its quote must be cut to end
    // in "...". The newline in the last file name must come out as a backslash and an n, or the
    // message would take two lines.
    struct Case {
        const char* name;
        std::string line;
        std::string shows;
    } cases[] = {
        {"price.txt", "2 Glasses \x1b[2J K", "price \"\\x1b[2J\""},
        {"number.txt", "\x1b]0;title\a Glasses 1 K", "number \"\\x1b]0;title\\x07\""},
        {"name.txt",
         "2 Gl\x7f"
         "asses 1 K",
         "\"Gl\\x7fasses\""},
        {"long.txt", "2 Glasses 1 " + std::string(10000, 'k') + "-", "kkk...\""},
        {"new\nline.txt", "2 Glasses lots K", "new\\nline.txt line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        std::string err;
        const clothes::Catalog cat = Load(Write(c.name, c.line + "\n"), &err);
        // An empty string means that the printed text passed as one line within the limit of 300;
        // otherwise the returned text appears in the failure.
        EXPECT_EQ(testsupport::NotOneBoundedLine(err, 300), "");
        ASSERT_EQ(cat.problems.size(), 1u);
        EXPECT_NE(cat.problems[0].find(c.shows), std::string::npos) << cat.problems[0];
    }
    std::string err;
    // This file is never written, so the message has to quote the path itself, and the escape byte
    // and newline in it must not reach the output raw.
    Load(dir_ + "/no\x1bsuch\nfile.txt", &err);  // a missing file names its path
    EXPECT_EQ(testsupport::NotOneBoundedLine(err, 300), "");
}

}  // namespace
