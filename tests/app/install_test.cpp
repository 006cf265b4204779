// An installed game reads its data from beside its own place (<prefix>/share/coopdash/assets
// for <prefix>/bin/coopdash), not from the tree it was built in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_app.h"

namespace {

namespace fs = std::filesystem;

TEST(Installed, TheGameReadsTheDataInstalledBesideIt) {
    const fs::path prefix =
        fs::path(testing::TempDir()) / ("coopdash_prefix_" + std::to_string(getpid()));
    const fs::path assets = prefix / "share/coopdash/assets";
    fs::create_directories(prefix / "bin");
    fs::create_directories(assets);
    fs::copy(COOPDASH_BINARY, prefix / "bin/coopdash");
    const fs::path source = fs::path(COOPDASH_TEST_DATA) / "../../assets";
    fs::copy(source / "blocks", assets / "blocks");
    fs::copy(source / "fonts", assets / "fonts");
    fs::copy(source / "settings.json", assets / "settings.json");
    // A block only this copy has, and a bad one, so the run shows which folder it read.
    std::ofstream(assets / "blocks/zz_installed_only.txt") << "kind nonsense\n";

    app_test::Outcome o =
        app_test::RunApp({"--headless", "--frames", "3", "--scene", "Game_Scene", "--store",
                          (prefix / "progress.db").string()},
                         {"COOPDASH_ASSET_DIR="}, 60, (prefix / "bin/coopdash").string());
    fs::remove_all(prefix);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("zz_installed_only.txt"), std::string::npos)
        << "the installed blocks were read: " << o.err;
}

}  // namespace
