#pragma once
// The game's version, as the package names it.
#include <string_view>

namespace build_info {
// Equal to CPACK_PACKAGE_VERSION in CMakeLists.txt (tests/run/ghost_path_test.cpp compares them).
inline constexpr std::string_view kGameVersion = "0.1.0";
}  // namespace build_info
