// The build's settings: the shipped file, a user file over it, and what a bad one gets.
#include "startup/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services.h"

namespace {

// Writes small JSON files into scratch folders, runs them through the settings code and compares
// the resulting fields and reported problems with the expected ones. ReadSettingsFile lays one
// file over a given set of values, LoadSettings stacks a user file on the shipped one,
// UserSettingsPath picks the user file from the environment, and OpenAddress passes an address on
// to a replaceable launcher. Problems come back in a vector and are printed to stderr as well, so
// tests that expect one capture stderr around the call.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& text) {
        // TMPDIR may be unset or empty; both fall back to /tmp.
        const char* tmp = std::getenv("TMPDIR");
        dir_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/coopdash-settings-XXXXXX";
        // mkdtemp overwrites the six X's in place, so it needs the string's own buffer, and path_
        // can be built only afterwards.
        if (mkdtemp(dir_.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
        path_ = dir_ + "/settings.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a test reads it. Binary mode keeps the bytes as given.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~ScratchFile() {
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

TEST(SettingsTest, TheShippedFileIsCompleteAndClean) {
    std::vector<std::string> problems;
    // The empty second path means no user file, so the result depends on the shipped file alone.
    startup::Settings s = startup::LoadSettings(startup::ShippedSettingsPath(), "", &problems);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (const std::string* url : {&s.termsUrl, &s.privacyUrl, &s.storePageUrl})
        EXPECT_TRUE(rt::Services::IsWebAddress(*url)) << *url;
    EXPECT_FALSE(s.bannerAdId.empty());
    EXPECT_FALSE(s.interstitialAdId.empty());
    EXPECT_FALSE(s.rewardedAdId.empty());
}

// Each bad file, key or value gets one line naming the file (and the key), and the value
// from before it stays.
TEST(SettingsTest, ABadFileKeyOrValueIsToldInOneLineAndTheDefaultsStay) {
    struct Case {
        const char* name;
        const char* text;
        const char* says;  // "" : no problem expected
    } cases[] = {
        {"not JSON", "{\"terms_url\": ", "is not valid JSON"},
        {"not an object", "[\"https://x.test\"]", "must hold one JSON object"},
        {"empty file", "", "is not valid JSON"},
        {"unknown key", "{\"colour\": \"red\"}", "unknown key \"colour\""},
        {"a key in the wrong case", "{\"Terms_URL\": \"https://x.test\"}",
         "unknown key \"Terms_URL\""},
        {"a number for an address", "{\"terms_url\": 5}", "\"terms_url\" must be text"},
        {"null for an address", "{\"privacy_url\": null}", "\"privacy_url\" must be text"},
        {"ftp address", "{\"privacy_url\": \"ftp://x.test/p\"}",
         "\"privacy_url\" is not an http or https"},
        {"script address", "{\"store_page_url\": \"javascript:alert(1)\"}",
         "\"store_page_url\" is not an http"},
        {"local file", "{\"terms_url\": \"file:///etc/passwd\"}", "\"terms_url\" is not an http"},
        {"an option for the opener", "{\"terms_url\": \"--help\"}", "\"terms_url\" is not an http"},
        {"a space in an address", "{\"terms_url\": \"https://x.test/a b\"}",
         "\"terms_url\" is not an http"},
        {"empty ad unit", "{\"banner_ad_id\": \"\"}", "\"banner_ad_id\" is not an ad unit"},
        {"ad unit with a space", "{\"rewarded_ad_id\": \"a b\"}",
         "\"rewarded_ad_id\" is not an ad unit"},
        {"ad unit as a number", "{\"interstitial_ad_id\": 12}",
         "\"interstitial_ad_id\" must be text"},
    };
    // Serves both as the base handed to the reader and as the expected result, so a row passes
    // only if the bad entry changed nothing.
    const startup::Settings defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile f(c.text);
        std::vector<std::string> problems;
        testing::internal::CaptureStderr();
        startup::Settings s = startup::ReadSettingsFile(f.path(), defaults, true, &problems);
        const std::string err = testing::internal::GetCapturedStderr();
        // Has to be fatal, because the checks below index problems[0].
        ASSERT_EQ(problems.size(), 1u);
        // Just a fragment is compared, so the wording around it may change. For {"colour": "red"}
        // the line must contain: unknown key "colour".
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(f.path()), std::string::npos) << problems[0];
        // Stderr must hold exactly the reported line and one newline, so a second message or a
        // missing one fails here.
        EXPECT_EQ(err, problems[0] + "\n");
        // All six fields are compared, not just the one the row names, to catch a value that lands
        // in the wrong field.
        EXPECT_EQ(s.termsUrl, defaults.termsUrl);
        EXPECT_EQ(s.privacyUrl, defaults.privacyUrl);
        EXPECT_EQ(s.storePageUrl, defaults.storePageUrl);
        EXPECT_EQ(s.bannerAdId, defaults.bannerAdId);
        EXPECT_EQ(s.interstitialAdId, defaults.interstitialAdId);
        EXPECT_EQ(s.rewardedAdId, defaults.rewardedAdId);
    }
}

TEST(SettingsTest, GoodValuesAreTakenAndABadOneDoesNotSpoilTheRest) {
    // The rejected privacy_url stands before rewarded_ad_id, so getting unit-7 shows that reading
    // goes on after a bad value.
    ScratchFile f(R"({"terms_url": "https://x.test/t", "store_page_url": "",
                      "privacy_url": "mailto:a@x.test", "rewarded_ad_id": "unit-7"})");
    std::vector<std::string> problems;
    testing::internal::CaptureStderr();
    startup::Settings s = startup::ReadSettingsFile(f.path(), startup::Settings{}, true, &problems);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.termsUrl, "https://x.test/t");
    EXPECT_EQ(s.storePageUrl, "");  // an empty address opens nothing: allowed
    // A mailto address is not a web address, so the value from the base settings stays.
    EXPECT_EQ(s.privacyUrl, startup::Settings{}.privacyUrl);
    EXPECT_EQ(s.rewardedAdId, "unit-7");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("\"privacy_url\""), std::string::npos);
}

TEST(SettingsTest, TheUserFileGoesOverTheShippedOneAndMayBeMissing) {
    ScratchFile shipped(R"({"terms_url": "https://a.test/t", "banner_ad_id": "b-1"})");
    ScratchFile user(R"({"terms_url": "https://b.test/t"})");
    std::vector<std::string> problems;
    // The overlay works key by key: terms_url is in both files and the user's wins, banner_ad_id
    // is in the shipped one alone and survives.
    startup::Settings s = startup::LoadSettings(shipped.path(), user.path(), &problems);
    EXPECT_EQ(s.termsUrl, "https://b.test/t");
    EXPECT_EQ(s.bannerAdId, "b-1");
    EXPECT_TRUE(problems.empty());

    // A missing user file is normal and adds no problem. The name lies inside the scratch folder,
    // so nothing else can have created it.
    s = startup::LoadSettings(shipped.path(), shipped.path() + ".absent", &problems);
    EXPECT_EQ(s.termsUrl, "https://a.test/t");
    EXPECT_TRUE(problems.empty());

    testing::internal::CaptureStderr();
    // A missing shipped file is a problem, unlike a missing user file, and the built-in values
    // remain. The vector is shared with the calls above, so the count of 1 relies on those having
    // added nothing.
    s = startup::LoadSettings(shipped.path() + ".absent", "", &problems);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("cannot read"), std::string::npos);
    EXPECT_EQ(s.termsUrl, startup::Settings{}.termsUrl);
}

// The order is COOPDASH_SETTINGS, then XDG_CONFIG_HOME, then .config under HOME. A relative
// XDG_CONFIG_HOME is passed over, so the third row gives /h/.config/coopdash/settings.json, and
// with nothing set the path is empty.
TEST(SettingsTest, TheUserFileIsFoundThroughTheEnvironment) {
    struct Case {
        const char* settings;
        const char* config;
        const char* home;
        std::string want;
    } cases[] = {
        {"/s/mine.json", "/c", "/h", "/s/mine.json"},
        {"", "/c", "/h", "/c/coopdash/settings.json"},
        {"", "relative", "/h", "/h/.config/coopdash/settings.json"},
        {"", "", "", ""},
    };
    // An empty string in a row stands for an unset variable. Every row goes through this for all
    // three names, so no value carries over from the row before.
    auto set = [](const char* name, const char* v) {
        if (*v)
            setenv(name, v, 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        set("COOPDASH_SETTINGS", c.settings);
        set("XDG_CONFIG_HOME", c.config);
        set("HOME", c.home);
        EXPECT_EQ(startup::UserSettingsPath(), c.want);
    }
}

TEST(SettingsTest, OnlyWebAddressesAreOpened) {
    rt::Services services;
    std::vector<std::string> handed;
    services.launcher = [&](const std::vector<std::string>& argv) {
        // The address is the last argument of the command, so this records what would be opened
        // without starting a program.
        handed.push_back(argv.back());
        return true;
    };
    EXPECT_TRUE(startup::OpenAddress(services, "https://x.test/terms", "terms_url"));
    // An empty address opens nothing and returns false. Stderr is not captured here, as no message
    // is checked.
    EXPECT_FALSE(startup::OpenAddress(services, "", "store_page_url"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startup::OpenAddress(services, "file:///etc/passwd", "terms_url"));
    const std::string err = testing::internal::GetCapturedStderr();
    // The message has to name the setting, so that a user can find the entry to change.
    EXPECT_NE(err.find("terms_url"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(handed, std::vector<std::string>{"https://x.test/terms"});
}

}  // namespace
