/*
 * Keeps the ghost a daily run races in two places: a text and its day in the store, and one
 * process-wide slot for a ghost someone shared. GhostToRace takes the slot when its day matches
 * and otherwise falls back on the store. Both shared loaders parse first, then post a note and
 * fill the slot, so a failed load changes only the note. The slot and the note share one mutex,
 * taken by each function that touches them.
 */
#include "game_scene/DailyGhost.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/store.h"

namespace daily {

namespace {

// Set from the command line or the page, read as a run starts: both on the frame thread,
// but the page's picker is a callback of its own, so the slot is guarded.
std::mutex sharedMutex;
// Built on first use. The reference leads to guarded state, so callers hold sharedMutex for as
// long as they use it.
std::optional<GhostPath>& Shared() {
    static std::optional<GhostPath> shared;
    return shared;
}
SharedGhostNote& Note() {
    static SharedGhostNote note;
    return note;
}

// Takes sharedMutex itself, and that mutex is not recursive, so call it without the lock. Text and
// serial change under one lock: a reader never pairs a new count with the old text.
void Tell(std::string text) {
    std::lock_guard<std::mutex> lock(sharedMutex);
    Note().text = std::move(text);
    ++Note().serial;
}

std::string Chosen(const GhostPath& path) {
    return "A ghost of score " + std::to_string(path.Score()) + " is chosen: race it in DAILY RUN";
}

}  // namespace

void SaveGhost(rt::Store& store, const GhostPath& path) {
    // One transaction writes both keys, so a ghost's text cannot end up beside another ghost's
    // day.
    store.Transact([text = path.ToText(), day = path.Day()](rt::Store::Tx& tx) {
        tx.SetString(kGhostKey, text);
        tx.SetString(kGhostDateKey, day);
        return true;
    });
}

std::optional<GhostPath> LoadTodaysGhost(rt::Store& store, const std::string& today) {
    // The store cannot drop a key: a removed ghost is an empty one.
    const std::string text = store.GetString(kGhostKey);
    // Tested before the date, so a store with no ghost costs no transaction.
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
    // A text that fails to parse stays in the store, so the line is printed again on each load
    // until a new ghost is saved or the day changes.
    std::optional<GhostPath> path = GhostPath::FromText(text, today, &error);
    if (!path) std::fprintf(stderr, "daily ghost: %s; none kept\n", error.c_str());
    return path;
}

void SetSharedGhost(std::optional<GhostPath> path) {
    std::lock_guard<std::mutex> lock(sharedMutex);
    Shared() = std::move(path);
}

bool LoadSharedGhost(const std::string& file, const std::string& today, std::string* error) {
    std::string why;
    std::optional<GhostPath> path = GhostPath::Load(file, today, &why);
    // Overwrites the caller's error on success too, while LoadSharedGhostBytes touches it only on
    // failure.
    if (error) *error = why;
    if (!path) {
        Tell("No ghost: " + why);
        return false;
    }
    // The note is made before the move below, since Chosen reads the score out of the path.
    Tell(Chosen(*path));
    SetSharedGhost(std::move(path));
    return true;
}

bool LoadSharedGhostBytes(std::string_view bytes, const std::string& today, std::string* error) {
    std::string why;
    std::optional<GhostPath> path = GhostPath::FromBytes(bytes, today, &why);
    if (!path) {
        if (error) *error = "ghost: " + why;
        Tell("No ghost: " + why);
        return false;
    }
    Tell(Chosen(*path));
    SetSharedGhost(std::move(path));
    return true;
}

std::optional<int64_t> SharedGhostScore(const std::string& today) {
    std::lock_guard<std::mutex> lock(sharedMutex);
    // A ghost of another day is not cleared from the slot, only ignored; it is replaced at the
    // next SetSharedGhost.
    if (!Shared() || Shared()->Day() != today) return std::nullopt;
    return Shared()->Score();
}

int SharedGhostNoteSerial() {
    std::lock_guard<std::mutex> lock(sharedMutex);
    return Note().serial;
}

SharedGhostNote LastSharedGhostNote() {
    std::lock_guard<std::mutex> lock(sharedMutex);
    return Note();
}

std::optional<GhostPath> GhostToRace(rt::Store& store, const std::string& today) {
    {
        std::lock_guard<std::mutex> lock(sharedMutex);
        // The returned copy is made while the lock is held. The block then ends it, so the store
        // is read without it.
        if (Shared() && Shared()->Day() == today) return Shared();
    }
    return LoadTodaysGhost(store, today);
}

bool WriteTodaysGhost(rt::Store& store, const std::string& today, const std::string& file,
                      std::string* error) {
    // Only the kept ghost is written, not the shared one. Loading also clears a ghost of another
    // day, and a corrupt one ends in the same reason as none.
    const std::optional<GhostPath> path = LoadTodaysGhost(store, today);
    if (!path) {
        if (error) *error = "no daily try of " + today + " is kept to write";
        return false;
    }
    return path->Save(file, error);
}

}  // namespace daily
