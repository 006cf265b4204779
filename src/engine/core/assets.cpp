/*
 * Picks the asset directory: the environment variable first, then the installed layout, then a
 * path fixed at build time or the relative "assets".
 */
#include "platform/assets.h"

#include <cstdlib>
#include <filesystem>

namespace rt {

namespace {

// The installed layout, found from the running executable itself.
std::string InstalledDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Two parents up drop the file name and its directory: /opt/x/bin/game gives
    // /opt/x/share/coopdash/assets.
    const fs::path dir = exe.parent_path().parent_path() / "share" / "coopdash" / "assets";
    return fs::is_directory(dir, ec) ? dir.string() : std::string();
}

}  // namespace

std::string AssetDir() {
    if (const char* env = std::getenv("COOPDASH_ASSET_DIR"); env && *env) return env;
    // Looked up once per run; the environment is read again at each call.
    static const std::string installed = InstalledDir();
    if (!installed.empty()) return installed;
#ifdef COOPDASH_ASSET_DIR
    return COOPDASH_ASSET_DIR;
#else
    return "assets";
#endif
}

}  // namespace rt
