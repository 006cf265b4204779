#include "game_scene/DailyGhost.h"

#include <cstdio>

#include "platform/store.h"

namespace daily {

void SaveGhost(rt::Store& store, const GhostPath& path) {
    store.Transact([text = path.ToText(), day = path.Day()](rt::Store::Tx& tx) {
        tx.SetString(kGhostKey, text);
        tx.SetString(kGhostDateKey, day);
        return true;
    });
}

std::optional<GhostPath> LoadTodaysGhost(rt::Store& store, const std::string& today) {
    // The store cannot drop a key: a removed ghost is an empty one.
    const std::string text = store.GetString(kGhostKey);
    if (text.empty()) return std::nullopt;
    if (store.GetString(kGhostDateKey) != today) {
        store.Transact([](rt::Store::Tx& tx) {
            tx.SetString(kGhostKey, "");
            tx.SetString(kGhostDateKey, "");
            return true;
        });
        return std::nullopt;
    }
    std::string error;
    std::optional<GhostPath> path = GhostPath::FromText(text, today, &error);
    if (!path) std::fprintf(stderr, "daily ghost: %s; none kept\n", error.c_str());
    return path;
}

}  // namespace daily
