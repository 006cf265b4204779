#pragma once
// The path of today's best daily try, kept in the store ("Daily ghost" on the day "Daily
// ghost date") for a later try to race.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A try someone shared, raced instead of the kept ghost while it is of the day being played
// (--ghost, the page's file picker). nullopt goes back to the kept one.
void SetSharedGhost(std::optional<GhostPath> path);
// Reads a shared ghost file of `today`; false with a one-line reason in `error` (another day,
// another game version, not a ghost file, damaged), and the shared ghost is left as it was.
bool LoadSharedGhost(const std::string& file, const std::string& today, std::string* error);
// The same from the file's bytes (the page's file picker).
bool LoadSharedGhostBytes(std::string_view bytes, const std::string& today, std::string* error);
// What the last LoadShared call came to, for the screen: "" before any, and a count that
// grows with each call.
struct SharedGhostNote {
    std::string text;
    int serial = 0;
};
SharedGhostNote LastSharedGhostNote();
// Its count alone (no copy of the text: cheap enough for every frame).
int SharedGhostNoteSerial();
// The score of the shared ghost of `today`; nullopt when none is chosen for that day.
std::optional<int64_t> SharedGhostScore(const std::string& today);
// The ghost a daily run on `today` races: the shared one of that day, else the kept one.
std::optional<GhostPath> GhostToRace(rt::Store& store, const std::string& today);
// Writes the kept ghost of `today` to `file` for sharing; false with a one-line reason.
bool WriteTodaysGhost(rt::Store& store, const std::string& today, const std::string& file,
                      std::string* error);

}  // namespace daily
