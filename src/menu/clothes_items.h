#pragma once
// The ten clothing items: their names and shop data (assets/clothes.txt), the saved choice,
// and dressing a chicken in a copy of an item's template.
//
//   const clothes::Catalog& c = clothes::GetCatalog();
//   clothes::Dress(scene, *template, chickenMesh);  // the copy, bound to the chicken's bones
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/object.h"

namespace rt {
class SkinnedMeshRenderer;
class Store;
}  // namespace rt

namespace clothes {

inline constexpr int kItemCount = 10;

// The one list of the items, in the wardrobes' order: X(name) for item 1 to 10. A name also
// names the item's template, its mesh, and in both wardrobes its wear operation `name()` and
// template field `name_p`, which they declare from this list.
// clang-format off
#define COOPDASH_CLOTHES_ITEMS(X)                                                   \
    X(Default_hat) X(Glasses) X(Headphones) X(Mexican_skin) X(Viking_helmet)       \
    X(Motorcycle_helmet) X(Wizard_hat) X(Fast_Chicken) X(Space_helmet) X(Shark_skin)
// clang-format on

// The wear operation and the template field of each item, for a wardrobe's class body.
#define COOPDASH_WARDROBE_WEAR(name) void name();
#define COOPDASH_WARDROBE_FIELD(name) const rt::Prefab* name##_p = nullptr;

// kItemNames[n - 1] is item n's name.
#define COOPDASH_CLOTHES_NAME(name) #name,
inline constexpr std::array<const char*, kItemCount> kItemNames = {
    COOPDASH_CLOTHES_ITEMS(COOPDASH_CLOTHES_NAME)};
#undef COOPDASH_CLOTHES_NAME

// A wardrobe's template fields in item order: w.*TemplateFields<W>()[n - 1] holds item n's
// template.
template <class Wardrobe>
constexpr std::array<const rt::Prefab * Wardrobe::*, kItemCount> TemplateFields() {
#define COOPDASH_CLOTHES_FIELD(name) &Wardrobe::name##_p,
    return {COOPDASH_CLOTHES_ITEMS(COOPDASH_CLOTHES_FIELD)};
#undef COOPDASH_CLOTHES_FIELD
}

struct Item {
    int number = 0;          // 1..10, the saved choice
    std::string name;        // "Default_hat" ... "Shark_skin"
    bool free = false;       // owned by everyone: not in the shop
    int32_t price = 0;       // coins
    std::string productKey;  // saved as 1 once bought; "" when free
};

struct Catalog {
    std::array<Item, kItemCount> items;  // items[n - 1] is item n
    std::vector<std::string> problems;   // one sentence per bad line
};

// The built-in prices and keys (what the shipped file says).
Catalog DefaultCatalog();
// The file over the built-in data; a bad line is told in one sentence (also on stderr, once
// per process) and its item keeps the built-in values. A file that cannot be read (missing, no
// regular file, over 1 MiB) is one problem.
Catalog LoadCatalog(const std::string& path);
// clothes.txt in the game's asset folder (rt::AssetDir).
std::string DefaultCatalogPath();
// The shipped file, read once per process.
const Catalog& GetCatalog();

// "Clothing number": a missing key means item 1; 1 to 10 that item; anything else 0 (none).
int SavedItem(rt::Store& store);

// A fresh copy of the template, moved under the parent of the chicken mesh's object with
// its world placement kept; every skinned mesh on it and its active descendants gets the
// chicken's bone list and root bone.
rt::GameObject& Dress(rt::Scene& scene, const rt::Prefab& item,
                      const rt::SkinnedMeshRenderer& chicken);

}  // namespace clothes
