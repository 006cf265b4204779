#pragma once
// The path of today's best daily try, kept in the store ("Daily ghost" on the day "Daily
// ghost date") for a later try to race.
#include <optional>
#include <string>

#include "run/GhostPath.h"

namespace rt {
class Store;
}

namespace daily {

inline constexpr const char* kGhostKey = "Daily ghost";
inline constexpr const char* kGhostDateKey = "Daily ghost date";

// Replaces the kept ghost with `path` (of the day path.Day()).
void SaveGhost(rt::Store& store, const GhostPath& path);
// The ghost of `today` (YYYY-MM-DD): one of another day is removed; a corrupt one gets a
// line on stderr and reads as none.
std::optional<GhostPath> LoadTodaysGhost(rt::Store& store, const std::string& today);

}  // namespace daily
