/*
 * Builds the table of clothing items and puts an item on a chicken. Loading starts from the
 * built-in catalog and replaces one item for each good line of the text file, so a bad line or an
 * unreadable file still leaves ten usable items. Each line is checked against the catalog as it
 * stands so far, which makes the order of lines matter. The shared catalog is loaded on first use
 * and then kept.
 */
#include "menu/clothes_items.h"

#include <set>
#include <sstream>

#include "common/text_file.h"
#include "platform/assets.h"
#include "platform/render.h"
#include "platform/store.h"

namespace clothes {

namespace {

// Entry i is the price of item i + 1; the first item is free.
constexpr int32_t kPrices[kItemCount] = {0, 100, 250, 450, 700, 1000, 1500, 2200, 3000, 4000};

// Keys of the game's other saved values: a product key must not be one of them.
const std::set<std::string>& ReservedKeys() {
    static const std::set<std::string> k = {"FirstLaunch",   "NumberLaunch",    "NumberForADS",
                                            "HighScore",     "numberOfCoins",   "Audio",
                                            "LastChestOpen", "Clothing number", "CheckRockets"};
    return k;
}

// Takes digits only, so a sign or a decimal point is refused. Nine digits at most keep the value
// below the int32_t limit, and out is left alone on failure.
bool WholeNumber(const std::string& s, int32_t& out) {
    if (s.empty() || s.size() > 9) return false;
    int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

bool KeyName(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

std::string Quoted(const std::string& s) {
    return "\"" + text_file::QuoteForMessage(s) + "\"";
}

// Empty when the line is good (and then `item` holds it).
std::string ParseLine(const std::string& line, const Catalog& sofar, Item& item) {
    std::istringstream in(line);
    std::string number, name, price, key, extra;
    if (!(in >> number >> name >> price >> key)) return "needs a number, a name, a price and a key";
    if (in >> extra) return "has more than four fields";
    int32_t n = 0;
    if (!WholeNumber(number, n) || n < 1 || n > kItemCount)
        return "has item number " + Quoted(number) + ", not 1 to 10";
    // Starting from the current entry carries over the number and name, which the file can confirm
    // but not change.
    item = sofar.items[size_t(n - 1)];
    if (name != item.name)
        return "names item " + number + " " + Quoted(name) + ", not " + item.name;
    if (price == "free") {
        // The dash keeps the line at four fields, since a free item has no key to save.
        if (key != "-") return "gives a free item the key " + Quoted(key) + " instead of -";
        item.free = true;
        item.price = 0;
        item.productKey.clear();
        return "";
    }
    int32_t coins = 0;
    if (!WholeNumber(price, coins))
        return "has price " + Quoted(price) + ", not a whole number of coins or free";
    if (!KeyName(key)) return "has key " + Quoted(key) + ", not letters, digits and underscores";
    // A purchase is saved under this key, so sharing one would overwrite the game's own value.
    if (ReservedKeys().count(key)) return "uses the game's own key " + Quoted(key);
    // Later items still hold their built-in keys here, so giving item 2 the key Headphones_Bought
    // is refused unless an earlier line has already given item 3 another key. An item may repeat
    // its own key.
    for (const Item& other : sofar.items)
        if (other.number != n && other.productKey == key)
            return "reuses the key " + Quoted(key) + " of " + other.name;
    item.free = false;
    item.price = coins;
    item.productKey = key;
    return "";
}

}  // namespace

Catalog DefaultCatalog() {
    Catalog c;
    for (int i = 0; i < kItemCount; ++i) {
        Item& it = c.items[size_t(i)];
        it.number = i + 1;
        it.name = kItemNames[size_t(i)];
        it.free = i == 0;
        it.price = kPrices[i];
        // Item 2, for example, becomes Glasses at 100 coins with the key Glasses_Bought.
        it.productKey = i == 0 ? "" : it.name + "_Bought";
    }
    return c;
}

Catalog LoadCatalog(const std::string& path) {
    Catalog c = DefaultCatalog();
    // Without a slash, npos + 1 wraps to 0 and the whole path is used.
    const std::string shortName = text_file::QuotePath(path.substr(path.find_last_of('/') + 1));
    auto tell = [&](const std::string& sentence) {
        c.problems.push_back(sentence);
        text_file::ReportOnce(sentence, path);
    };
    const text_file::FileText file = text_file::ReadTextFile(path);
    if (!file.ok) {
        tell("clothes: cannot read " + text_file::QuotePath(path) + " (" + file.problem +
             "); the built-in prices are used");
        return c;
    }
    std::istringstream text(file.text);
    std::string line;
    for (int lineNo = 1; std::getline(text, line); ++lineNo) {
        // Counting the carriage return as blank lets empty lines with Windows endings be skipped;
        // skipped lines still advance lineNo.
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        Item item;
        // The item is copied into the catalog only when no reason comes back; if two good lines
        // name the same item, the later one wins.
        const std::string why = ParseLine(line, c, item);
        if (why.empty())
            c.items[size_t(item.number - 1)] = item;
        else
            tell("clothes: " + shortName + " line " + std::to_string(lineNo) + " " + why +
                 "; that item keeps its built-in price and key");
    }
    return c;
}

std::string DefaultCatalogPath() {
    return rt::AssetDir() + "/clothes.txt";
}

const Catalog& GetCatalog() {
    // Changes to the file after the first call are not seen until the next process.
    static const Catalog c = LoadCatalog(DefaultCatalogPath());
    return c;
}

int SavedItem(rt::Store& store) {
    if (!store.HasKey("Clothing number")) return 1;
    const int32_t n = store.GetInt("Clothing number");
    return n >= 1 && n <= kItemCount ? n : 0;
}

rt::GameObject& Dress(rt::Scene& scene, const rt::Prefab& item,
                      const rt::SkinnedMeshRenderer& chicken) {
    rt::GameObject& copy = scene.Instantiate(item);
    // The world placement is read before the parent changes and written back after, so the new
    // parent's transform does not shift the copy.
    const Vector3 pos = copy.position();
    const Quaternion rot = copy.rotation();
    copy.SetParent(chicken.gameObject().parent());
    copy.setPosition(pos);
    copy.setRotation(rot);
    std::vector<rt::SkinnedMeshRenderer*> skins;
    copy.GetComponentsInChildren(skins);
    for (rt::SkinnedMeshRenderer* s : skins) {
        // Sharing the chicken's bones makes the clothing follow its animation; the item's skin
        // weights must therefore refer to bones in the same order as the chicken's list.
        s->bones = chicken.bones;
        s->rootBone = chicken.rootBone;
    }
    return copy;
}

}  // namespace clothes
