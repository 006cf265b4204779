#pragma once
// Whole-file writes that say when they did not reach the file.
#include <string>
#include <string_view>

namespace files {

// Writes `bytes` to `path` (created or truncated). False with the system's reason in `error`
// when any write or the close fails: a full disk is not reported as written.
bool WriteAll(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace files
