#pragma once
// What the browser build does differently (its files end in _web.cpp).
#include <string_view>

struct sqlite3;

namespace rt::web {

// After each commit on this store connection: folds the write-ahead log into the store's
// file and has the page copy the store's folder to the browser's storage.
void WatchCommits(sqlite3* db);
// Has the page copy its saved folders (the store's, the made sounds') to the browser's storage.
void SyncSavedFolders();
// Opens a web address in a new tab; false when the browser would not.
bool OpenInBrowser(std::string_view url);

}  // namespace rt::web
