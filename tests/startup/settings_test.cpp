// The build's settings: the shipped file, a user file over it, and what a bad one gets.
#include "startup/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/data_files.h"
#include "platform/services.h"

namespace {

// Holds one settings.json with the given text and removes it when it goes out of scope. Each
// instance gets a folder of its own, so paths differ between cases. That matters because messages
// name the path and a repeated message is printed only once: with a shared path, one case could
// silence the line another case waits for.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& text) {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp writes the final name over the six X characters in place, so the template sits
        // in the member string's own buffer. A TMPDIR that is unset or empty gives /tmp.
        dir_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/coopdash-settings-XXXXXX";
        // The ASSERT macros return from the function they stand in, which a constructor does not
        // allow, so the failure is recorded without stopping here.
        if (mkdtemp(dir_.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
        path_ = dir_ + "/settings.json";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a test reads the file.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~ScratchFile() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, as a destructor needs.
        // Removing the whole folder also takes whatever a test put in the file's place or beside
        // it.
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

TEST(SettingsTest, TheShippedFileIsCompleteAndClean) {
    std::vector<std::string> problems;
    startup::Settings s = startup::LoadSettings(startup::ShippedSettingsPath(), "", &problems);
    // The streamed part runs only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // The store page address is left out of this loop because it may be empty, which is checked on
    // its own below.
    for (const std::string* url : {&s.termsUrl, &s.privacyUrl})
        EXPECT_TRUE(rt::Services::IsWebAddress(*url)) << *url;
    EXPECT_EQ(s.storePageUrl, "") << "no store listing yet: RATE opens nothing";
    EXPECT_FALSE(s.bannerAdId.empty());
    EXPECT_FALSE(s.interstitialAdId.empty());
    EXPECT_FALSE(s.rewardedAdId.empty());
}

// Each bad file, key or value gets one line naming the file (and the key), and the value
// from before it stays.
TEST(SettingsTest, ABadFileKeyOrValueIsToldInOneLineAndTheDefaultsStay) {
    // Each text has a single fault, so exactly one problem is expected, and `says` is only a
    // fragment to find in it. The faults go from the whole file, through unknown keys, to values
    // of the wrong type or form.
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
    const startup::Settings defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile f(c.text);
        std::vector<std::string> problems;
        testing::internal::CaptureStderr();
        startup::Settings s = startup::ReadSettingsFile(f.path(), defaults, true, &problems);
        // The capture ends before the first ASSERT, which would otherwise leave the test with
        // stderr still captured.
        const std::string err = testing::internal::GetCapturedStderr();
        // Fatal, since the lines below index problems[0].
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(f.path()), std::string::npos) << problems[0];
        // Equality, not a search: stderr must hold the reported problem and its newline and
        // nothing else.
        EXPECT_EQ(err, problems[0] + "\n");
        // All six values are compared in every case, so a bad entry that disturbed a neighbouring
        // setting would show too.
        EXPECT_EQ(s.termsUrl, defaults.termsUrl);
        EXPECT_EQ(s.privacyUrl, defaults.privacyUrl);
        EXPECT_EQ(s.storePageUrl, defaults.storePageUrl);
        EXPECT_EQ(s.bannerAdId, defaults.bannerAdId);
        EXPECT_EQ(s.interstitialAdId, defaults.interstitialAdId);
        EXPECT_EQ(s.rewardedAdId, defaults.rewardedAdId);
    }
}

// Four keys are given and only the mailto address is refused: the other three values are taken,
// and the refused one keeps its default.
TEST(SettingsTest, GoodValuesAreTakenAndABadOneDoesNotSpoilTheRest) {
    ScratchFile f(R"({"terms_url": "https://x.test/t", "store_page_url": "",
                      "privacy_url": "mailto:a@x.test", "rewarded_ad_id": "unit-7"})");
    std::vector<std::string> problems;
    testing::internal::CaptureStderr();
    startup::Settings s = startup::ReadSettingsFile(f.path(), startup::Settings{}, true, &problems);
    // The text is dropped; the call is here to end the capture and keep the expected message out
    // of the test's output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.termsUrl, "https://x.test/t");
    EXPECT_EQ(s.storePageUrl, "");  // an empty address opens nothing: allowed
    EXPECT_EQ(s.privacyUrl, startup::Settings{}.privacyUrl);
    EXPECT_EQ(s.rewardedAdId, "unit-7");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("\"privacy_url\""), std::string::npos);
}

// The user file replaces only the keys it names: terms_url comes from it, while banner_ad_id stays
// b-1 from the shipped file.
TEST(SettingsTest, TheUserFileGoesOverTheShippedOneAndMayBeMissing) {
    ScratchFile shipped(R"({"terms_url": "https://a.test/t", "banner_ad_id": "b-1"})");
    ScratchFile user(R"({"terms_url": "https://b.test/t"})");
    std::vector<std::string> problems;
    startup::Settings s = startup::LoadSettings(shipped.path(), user.path(), &problems);
    EXPECT_EQ(s.termsUrl, "https://b.test/t");
    EXPECT_EQ(s.bannerAdId, "b-1");
    EXPECT_TRUE(problems.empty());

    // A missing user file is no problem, whereas the missing shipped file further down is reported
    // and leaves the built-in defaults.
    s = startup::LoadSettings(shipped.path(), shipped.path() + ".absent", &problems);
    EXPECT_EQ(s.termsUrl, "https://a.test/t");
    EXPECT_TRUE(problems.empty());

    testing::internal::CaptureStderr();
    s = startup::LoadSettings(shipped.path() + ".absent", "", &problems);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("cannot read"), std::string::npos);
    EXPECT_EQ(s.termsUrl, startup::Settings{}.termsUrl);
}

// A settings file that is no regular file, or too large, is told in one line and its values
// are the ones before it; nothing waits on a pipe ($COOPDASH_SETTINGS a FIFO) or reads an
// endless device.
TEST(SettingsFileTest, AFileThatIsNoRegularFileOrOverTheCapKeepsTheValuesBefore) {
    startup::Settings before;
    // Differs from the built-in default, so falling back to the defaults instead of to the values
    // passed in would fail the test.
    before.termsUrl = "https://before.test/t";
    // The flag excuses only a missing file. One that exists but is of the wrong kind or too large
    // is reported either way.
    for (bool mustExist : {true, false}) {
        SCOPED_TRACE(mustExist ? "the shipped file" : "the user file");
        for (testsupport::NotAFile k : testsupport::kNotFiles) {
            SCOPED_TRACE(testsupport::NotAFileName(k));
            ScratchFile f("");
            testsupport::MakeNotAFile(k, f.path());
            // A fatal assertion inside a helper returns from the helper alone, so the test has to
            // ask for it and stop here itself.
            ASSERT_FALSE(HasFatalFailure());
            testsupport::FifoNet net(f.path());
            std::vector<std::string> problems;
            testing::internal::CaptureStderr();
            const startup::Settings s =
                startup::ReadSettingsFile(f.path(), before, mustExist, &problems);
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find("not a regular file"), std::string::npos) << problems[0];
            EXPECT_NE(problems[0].find(f.path()), std::string::npos) << problems[0];
            EXPECT_EQ(err, problems[0] + "\n");
            EXPECT_EQ(s.termsUrl, before.termsUrl);
        }
        ScratchFile f("");
        // 64 << 20 is 67,108,864 bytes, 64 times the 1 MiB the message speaks of.
        testsupport::MakeSparseFile(f.path(), 64 << 20);
        std::vector<std::string> problems;
        testing::internal::CaptureStderr();
        const startup::Settings s =
            startup::ReadSettingsFile(f.path(), before, mustExist, &problems);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("over 1 MiB"), std::string::npos) << problems[0];
        EXPECT_EQ(s.termsUrl, before.termsUrl);
    }
}

TEST(SettingsFileTest, AByteOrderMarkIsAllowed) {
    // EF BB BF is the UTF-8 byte order mark. The last hex escape ends at the brace, which is no
    // hex digit.
    ScratchFile f("\xEF\xBB\xBF{\"terms_url\": \"https://x.test/t\"}");
    std::vector<std::string> problems;
    const startup::Settings s =
        startup::ReadSettingsFile(f.path(), startup::Settings{}, true, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(s.termsUrl, "https://x.test/t");
}

TEST(SettingsFileTest, ABadKeyIsPrintedOnceHoweverOftenTheFileIsRead) {
    ScratchFile f(R"({"colour": "red"})");
    std::vector<std::string> problems;
    testing::internal::CaptureStderr();
    startup::ReadSettingsFile(f.path(), startup::Settings{}, true, &problems);
    startup::ReadSettingsFile(f.path(), startup::Settings{}, true, &problems);
    const std::string err = testing::internal::GetCapturedStderr();
    // The once-only rule covers stderr alone: the caller's list gets an entry from both reads,
    // while stderr holds one line.
    ASSERT_EQ(problems.size(), 2u);  // each read still says what it found
    EXPECT_EQ(problems[1], problems[0]);
    EXPECT_EQ(err, problems[0] + "\n");
}

// A key, a value or the file's name is quoted with its control bytes shown and cut short.
TEST(SettingsFileTest, AMessageQuotingTheFileIsOneBoundedLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string shows;
    } cases[] = {
        {"a newline in a key", R"({"terms\nurl": "x"})", "\"terms\\nurl\""},
        {"an escape sequence in a key", R"({"\u001b[2J\u001b]0;title\u0007": 1})",
         "\"\\x1b[2J\\x1b]0;title\\x07\""},
        {"a 10 KB key", "{\"" + std::string(10000, 'k') + "\": 1}", "kkk...\""},
        {"the 8-bit escape in a key", R"({"\u009b31m": 1})", "\"\\xc2\\x9b31m\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile f(c.text);
        std::vector<std::string> problems;
        testing::internal::CaptureStderr();
        startup::ReadSettingsFile(f.path(), startup::Settings{}, true, &problems);
        const std::string err = testing::internal::GetCapturedStderr();
        // The helper returns an empty string when the text passes, otherwise what is wrong with
        // it. The 10,000-character key alone exceeds 300, so it passes only if the key is cut.
        EXPECT_EQ(testsupport::NotOneBoundedLine(err, 300), "");
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.shows), std::string::npos) << problems[0];
    }
    // $COOPDASH_SETTINGS is anything the environment says.
    ScratchFile f("");
    // The two 200-character folders alone bring the path past the 400 allowed below, so the name
    // must be shortened. They are two because common file systems limit a single name to 255
    // bytes. All of it lies in the scratch folder and goes with it.
    const std::filesystem::path odd = std::filesystem::path(f.path()).parent_path() /
                                      "line\n\x1b[2J" / std::string(200, 'p') /
                                      std::string(200, 'p') / "settings.json";
    std::filesystem::create_directories(odd.parent_path());
    // Valid JSON but not an object, which provokes a message that has to quote the path.
    std::ofstream(odd) << "[]";
    std::vector<std::string> problems;
    testing::internal::CaptureStderr();
    // The empty shipped path adds no problem of its own, so the single one expected is the user
    // file's.
    startup::LoadSettings("", odd.string(), &problems);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::NotOneBoundedLine(err, 400), "");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line\\n\\x1b[2J/ppp"), std::string::npos) << problems[0];
}

// The cases go down the order of precedence: COOPDASH_SETTINGS is used as it is, then an absolute
// XDG_CONFIG_HOME, then .config under HOME. A relative XDG_CONFIG_HOME is passed over, and with
// nothing set the path is empty.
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
    // An empty string in the table means the variable is absent, so it is unset rather than set to
    // nothing.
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
    // Stands in for the real opener, so no browser starts. It keeps the last argument, where the
    // address is expected, and reports success.
    services.launcher = [&](const std::vector<std::string>& argv) {
        handed.push_back(argv.back());
        return true;
    };
    EXPECT_TRUE(startup::OpenAddress(services, "https://x.test/terms", "terms_url"));
    EXPECT_FALSE(startup::OpenAddress(services, "", "store_page_url"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startup::OpenAddress(services, "file:///etc/passwd", "terms_url"));
    const std::string err = testing::internal::GetCapturedStderr();
    // The third argument of OpenAddress is the setting's name, and the message must carry it.
    EXPECT_NE(err.find("terms_url"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // One entry shows that the empty and the file address were refused before the launcher was
    // called.
    EXPECT_EQ(handed, std::vector<std::string>{"https://x.test/terms"});
}

}  // namespace
