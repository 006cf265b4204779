#pragma once
// Whole-file writes that say when they did not reach the file, and leave no half-written file
// under the name asked for.
#include <string>
#include <string_view>

namespace files {

// Writes `bytes` to `path` (created or truncated). False with the system's reason in `error`
// when any write or the close fails: a full disk is not reported as written.
// The bytes go to a file beside it that is renamed over `path` once complete.
bool WriteAll(const std::string& path, std::string_view bytes, std::string* error);

// The name to write `path` under until it is complete: a hidden name beside it, or `path`
// itself when that exists and is no regular file (a device or a pipe is written in place).
std::string PartName(const std::string& path);
// Puts the completed part in place of `path` (nothing to do when they are one name); false
// with the system's reason, the part then removed.
bool Commit(const std::string& part, const std::string& path, std::string* error);
// Removes an incomplete part (never `path` itself).
void Discard(const std::string& part, const std::string& path);

}  // namespace files
