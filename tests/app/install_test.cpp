// An installed game reads its data from beside its own place (<prefix>/share/coopdash/assets
// for <prefix>/bin/coopdash), not from the tree it was built in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run_app.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the game from another folder, so that no path relative to the test's own reaches data.
class InFolder {
public:
    explicit InFolder(const fs::path& dir) : back_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(back_); }

private:
    fs::path back_;
};

// Each installed data file differs from the source tree's in a way the game tells, so what it
// says shows which copy it read: a block of its own, a clothes line and a settings key it
// rejects, and a bold face it cannot use.
TEST(Installed, EveryDataFileTheGameReadsIsTheInstalledOne) {
    const fs::path prefix =
        fs::path(testing::TempDir()) / ("coopdash_prefix_" + std::to_string(getpid()));
    const fs::path assets = prefix / "share/coopdash/assets";
    fs::remove_all(prefix);
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "elsewhere");
    fs::create_directories(assets);
    fs::copy(COOPDASH_BINARY, prefix / "bin/coopdash");
    const fs::path source = fs::canonical(fs::path(COOPDASH_TEST_DATA) / "../../assets");
    fs::copy(source / "blocks", assets / "blocks");
    fs::copy(source / "fonts", assets / "fonts");
    std::ofstream(assets / "blocks/zz_installed_only.txt") << "kind nonsense\n";
    std::ofstream(assets / "clothes.txt")
        << ReadAll(source / "clothes.txt") << "11 Installed_only 5 Installed_Key\n";
    std::string settings = ReadAll(source / "settings.json");
    ASSERT_NE(settings.find('{'), std::string::npos);
    settings.insert(settings.find('{') + 1, "\"zz_installed_only\": \"\",");
    std::ofstream(assets / "settings.json") << settings;
    std::ofstream(assets / "fonts/DejaVuSans-Bold.ttf", std::ios::trunc) << "not a font";

    // No settings, fonts or data of this user's reach the run.
    const std::vector<std::string> env = {
        "COOPDASH_ASSET_DIR=",
        "COOPDASH_FONT_DIR=",
        "COOPDASH_SETTINGS=" + (prefix / "no-user-settings.json").string(),
        "HOME=" + (prefix / "elsewhere").string(),
        "XDG_DATA_HOME=" + (prefix / "elsewhere").string(),
        "XDG_CONFIG_HOME=" + (prefix / "elsewhere").string(),
    };
    std::string said;
    for (const char* scene : {"Game_Scene", "MainMenu_Scene"}) {
        SCOPED_TRACE(scene);
        InFolder in(prefix / "elsewhere");
        app_test::Outcome o =
            app_test::RunApp({"--headless", "--frames", "3", "--scene", scene, "--store",
                              (prefix / (std::string(scene) + ".db")).string()},
                             env, 60, (prefix / "bin/coopdash").string());
        EXPECT_EQ(o.status, 0) << o.err;
        said += o.err;
    }
    fs::remove_all(prefix);
    EXPECT_NE(said.find("zz_installed_only.txt"), std::string::npos) << "blocks: " << said;
    EXPECT_NE(said.find("has item number \"11\""), std::string::npos) << "clothes: " << said;
    EXPECT_NE(
        said.find((assets / "settings.json").string() + ": unknown key \"zz_installed_only\""),
        std::string::npos)
        << "settings: " << said;
    EXPECT_NE(said.find((assets / "fonts/DejaVuSans-Bold.ttf").string() + " is damaged"),
              std::string::npos)
        << "fonts: " << said;
    EXPECT_EQ(said.find("cannot read"), std::string::npos) << said;
    EXPECT_EQ(said.find(source.string()), std::string::npos) << "the source tree: " << said;
}

}  // namespace
