// The browser's side of saving and of opening addresses.
#include <emscripten.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "engine/window/web.h"

namespace {

// The page's script owns the copy to the browser's storage (it is asynchronous there); one
// copy takes every folder mounted on it.
EM_JS(void, SyncStoreFolder, (), {
    if (Module.coopdashSyncStore) Module.coopdashSyncStore();
});

EM_JS(int, OpenWindow, (const char* url), {
    try {
        window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
        return 1;
    } catch (e) {
        return 0;
    }
});

}  // namespace

namespace rt::web {

void WatchCommits(sqlite3* db) {
    // SQLite calls this once a commit is done and its locks are released.
    sqlite3_wal_hook(
        db,
        [](void*, sqlite3* conn, const char* schema, int) {
            // The copy takes whole files: with the log folded in, the file alone is current.
            int rc = sqlite3_wal_checkpoint_v2(conn, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                               nullptr);
            if (rc != SQLITE_OK)
                std::fprintf(stderr, "store: checkpoint failed (%s)\n", sqlite3_errstr(rc));
            SyncStoreFolder();
            return SQLITE_OK;
        },
        nullptr);
}

void SyncSavedFolders() {
    SyncStoreFolder();
}

bool OpenInBrowser(std::string_view url) {
    return OpenWindow(std::string(url).c_str()) != 0;
}

}  // namespace rt::web
