// System services: tick arithmetic, the local clock under fixed zones, random numbers and
// which addresses reach the opener.
#include "platform/services.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "store_test_util.h"

namespace {

// Checks tick values against fixed dates, the local clock under chosen TZ strings, random draws
// from fixed seeds, and the route from an address to the opener program. A tick is 100 ns, counted
// from the first day of year 1, so a second is ten million of them. The address tests mostly
// replace the launcher with a function that records its arguments; two use the real one with an
// altered PATH, to see how the process is started, reaped or found missing. TZ and PATH belong to
// the whole process, so the tests that change them put them back.
constexpr uint64_t kTicksPerSecond = 10'000'000;

TEST(Ticks, FromCivilMatchesKnownDates) {
    struct Case {
        int y, mo, d, h, mi, s;
        uint64_t ticks;
    };
    // 31 December of year 1 is 364 days after the start: 364 * 86,400 s * 10,000,000 gives
    // 314,496,000,000,000. Parts out of range carry over, so 30 February 2024 equals 1 March 2024
    // and month 13 is the next January; a date before year 1 gives 0.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0},
        {1, 1, 1, 0, 0, 1, 10'000'000},
        {1, 12, 31, 0, 0, 0, 314'496'000'000'000},
        {1900, 3, 1, 0, 0, 0, 599'317'056'000'000'000},  // 1900 has no 29 February
        {1970, 1, 1, 0, 0, 0, 621'355'968'000'000'000},
        {2000, 2, 29, 0, 0, 0, 630'873'792'000'000'000},
        {2024, 3, 1, 0, 0, 0, 638'448'480'000'000'000},
        {2026, 12, 23, 12, 0, 0, 639'336'240'000'000'000},
        {9999, 12, 31, 23, 59, 59, 3'155'378'975'990'000'000},
        {2024, 13, 1, 0, 0, 0, rt::TicksFromCivil(2025, 1, 1, 0, 0, 0)},  // month carries
        {2024, 2, 30, 0, 0, 0, 638'448'480'000'000'000},                  // day carries
        {0, 12, 31, 0, 0, 0, 0},                                          // before year 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::TicksFromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s), c.ticks)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
}

// Sets TZ for one test and restores it.
class Zone : public ::testing::Test {
protected:
    Zone() {
        // Copied into a string, because the pointer from getenv may no longer hold after setenv.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    ~Zone() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library keeps the zone it parsed last, so restoring the variable has to be
        // followed by tzset.
        tzset();
    }
    // Leaves the process in the given zone; the destructor puts the old one back after the test.
    static uint64_t NowIn(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
        return rt::LocalTicksNow();
    }
    // Empty when TZ was not set at all, which differs from being set to an empty string.
    std::optional<std::string> saved_;
};

TEST_F(Zone, LocalTicksApplyTheZoneOffset) {
    uint64_t utc = NowIn("UTC");
    uint64_t unixTicks =
        621'355'968'000'000'000ull + uint64_t(std::time(nullptr)) * kTicksPerSecond;
    // Two seconds allow for time() dropping the fraction and for the two clocks being read at
    // different moments. Near 6.4e17 a double is exact to 128 ticks, about 13 microseconds, which
    // is far below that.
    EXPECT_NEAR(double(utc), double(unixTicks), double(2 * kTicksPerSecond));

    struct Case {
        const char* tz;
        int64_t offsetMinutes;
    };
    // POSIX zone strings count westward, so the sign is reversed: JST-9 is 540 minutes ahead of
    // UTC and EST5 is 300 behind.
    std::vector<Case> cases = {{"JST-9", 9 * 60}, {"EST5", -5 * 60}, {"<+0545>-5:45", 5 * 60 + 45}};
    // A named zone needs the system's zone files, so this row is added where they are installed;
    // the strings above need none.
    if (access("/usr/share/zoneinfo/Asia/Tokyo", R_OK) == 0) cases.push_back({"Asia/Tokyo", 540});
    for (const Case& c : cases) {
        uint64_t base = NowIn("UTC");
        // For a zone behind UTC the unsigned subtraction wraps, and the cast turns it back into a
        // negative number: EST5 gives about -180,000,000,000 ticks.
        int64_t diff = int64_t(NowIn(c.tz) - base);
        EXPECT_NEAR(double(diff), double(c.offsetMinutes * 60 * int64_t(kTicksPerSecond)),
                    double(kTicksPerSecond))
            << c.tz;
    }
}

TEST(RandomNumbers, RangeCoversTheClosedRangeOnly) {
    rt::Random random(7);
    std::set<int> seen;
    // With five possible values, 2000 draws leave practically no chance of missing one, and the
    // fixed seed makes each run the same.
    for (int i = 0; i < 2000; ++i) {
        int v = random.Range(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(9, 3), 9) << "lo when hi < lo";
    // This range holds 2^32 values, a count that wraps to 0 in 32 bits.
    EXPECT_GE(random.Range(INT32_MIN, INT32_MAX), INT32_MIN) << "the full range is allowed";

    float lowest = 1, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        float f = random.Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    // Of 100,000 even draws about 100 fall in each outer thousandth, so both ends should be
    // reached.
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

TEST(RandomNumbers, ASeedReproducesTheSequence) {
    auto draw = [](rt::Random& r) {
        std::vector<int> v;
        for (int i = 0; i < 50; ++i) v.push_back(r.Range(0, 1000));
        // The float is scaled to an integer so that it fits in the compared vector; drawing it
        // last also covers Value() following Range() on the same generator.
        v.push_back(static_cast<int>(r.Value() * 1e6f));
        return v;
    };
    rt::Random a(1234), b(1234), c(4321);
    std::vector<int> first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    // c has already made 51 draws from another seed, and none of that may show after Seed().
    c.Seed(1234);
    EXPECT_EQ(first, draw(c)) << "reseeding starts over";
}

TEST(OpenURL, OnlyWebAddressesReachTheOpener) {
    struct Case {
        // A std::string can hold the row with a zero byte inside: its 22 characters are the 20 of
        // the address, the zero and an x. A plain C string would end at 20 and look like a valid
        // address.
        std::string url;
        bool handed;
    };
    // Accepted rows have an http or https scheme in any letter case, a host that is not empty once
    // user and port are taken off, and no spaces or control characters.
    const Case cases[] = {
        {"https://example.org/app?id=1", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/Path", true},
        {"hTtP://host:8080/x#frag", true},
        {"https://user@host/", true},
        {"http://[::1]:8080/", true},
        {"https://host/;touch$(id)`x`&&|", true},  // shell characters are plain text here
        {"https://host/\xc3\xa4", true},
        {"", false},
        {"example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"mailto:a@b.c", false},
        {"-x", false},
        {"--help https://example.org", false},
        {"https://", false},
        {"http:///path", false},
        {"https://@/", false},
        {"https://:443/", false},
        {"https://[]/", false},
        {"https:/example.org", false},
        {"https://exa mple.org", false},
        {"https://example.org/\n--help", false},
        {"https://example.org/\t", false},
        {"https://example.org/\x7f", false},
        {std::string("https://example.org/\0x", 22), false},
        {" https://example.org", false},
    };
    for (const Case& c : cases) {
        rt::Services services;
        std::vector<std::vector<std::string>> calls;
        services.launcher = [&](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return true;
        };
        EXPECT_EQ(services.OpenURL(c.url), c.handed) << c.url;
        // The check and the opener must agree on each row, since other code may ask IsWebAddress
        // without opening anything.
        EXPECT_EQ(rt::Services::IsWebAddress(c.url), c.handed) << c.url;
        if (c.handed) {
            ASSERT_EQ(calls.size(), 1u) << c.url;
            // The address arrives unchanged as one argument, with its letter case and shell
            // characters intact.
            EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", c.url}));
        } else {
            EXPECT_TRUE(calls.empty()) << c.url;
        }
    }
}

TEST(OpenURL, AFailingLauncherIsReported) {
    rt::Services services;
    services.launcher = [](const std::vector<std::string>&) { return false; };
    EXPECT_FALSE(services.OpenURL("https://example.org"));
}

TEST(OpenURL, ClockCanBeReplaced) {
    rt::Services services;
    services.clock = [] { return uint64_t{42}; };
    EXPECT_EQ(services.LocalTicks(), 42u);
    // With no replacement set, LocalTicks goes back to the system clock, which the next line
    // checks against the start of 2020.
    services.clock = nullptr;
    EXPECT_GT(services.LocalTicks(), rt::TicksFromCivil(2020, 1, 1, 0, 0, 0));
}

// Children of this process that have exited but were not reaped.
int Zombies() {
    // Any thread of this process may own children: gather them from every task.
    std::set<std::string> kids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* e = readdir(tasks)) {
            // The kernel lists children per thread, so reading the main thread's list alone could
            // miss one started elsewhere.
            std::ifstream list(std::string("/proc/self/task/") + e->d_name + "/children");
            std::string pid;
            while (list >> pid) kids.insert(pid);
        }
        closedir(tasks);
    }
    int count = 0;
    for (const std::string& kid : kids) {
        std::ifstream stat("/proc/" + kid + "/stat");
        std::string line;
        std::getline(stat, line);
        // The program name stands in brackets and may itself contain spaces or brackets, so the
        // search starts from the end. In "123 (sh) Z" the last bracket is at 7 and the state
        // letter at 9. A child that has gone meanwhile gives an empty line and is not counted.
        size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
            ++count;
        }
    }
    return count;
}

TEST(OpenURL, StartsTheOpenerWithTheAddressAsOneArgument) {
    store_test::ScratchDir dir;
    std::string out = dir / "args";
    // A stand-in opener found first on PATH; it writes its arguments, one per line.
    std::string fake = dir / "xdg-open";
    // The script writes to a .tmp file and renames it, so the loop waiting for the file never
    // reads a half-written one. Its first line is the argument count.
    store_test::WriteBytes(fake, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + out +
                                     ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n");
    chmod(fake.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    // The scratch folder is put in front and the old PATH kept, because the script itself still
    // needs mv.
    setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);

    // If a shell interpreted this address, the part in $(...) would create the file pwned, with
    // ${IFS} standing in for a space.
    const std::string url = "https://example.org/a;b$(touch${IFS}" + dir.path() + "/pwned)";
    rt::Services services;
    bool handed = services.OpenURL(url);
    // Restored before the assertion, which would leave the test at once on failure.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(handed);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (access(out.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(store_test::ReadBytes(out), "1\n" + url + "\n");
    EXPECT_NE(access((dir / "pwned").c_str(), F_OK), 0) << "no shell saw the address";

    // The opener may finish after its output appears, so reaping is polled for too, under the same
    // ten-second deadline.
    while (Zombies() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Zombies(), 0) << "the opener is reaped";
}

TEST(OpenURL, AMissingOpenerIsNotHandedOver) {
    const char* oldPath = std::getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    store_test::ScratchDir empty;
    // PATH holds nothing but an empty folder, so the opener cannot be found even where it is
    // installed.
    setenv("PATH", empty.path().c_str(), 1);
    rt::Services services;
    ::testing::internal::CaptureStderr();
    bool handed = services.OpenURL("https://example.org");
    std::string said = ::testing::internal::GetCapturedStderr();
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(handed);
    // Besides returning false, the call must name the missing program on stderr.
    EXPECT_NE(said.find("xdg-open"), std::string::npos) << said;
}

}  // namespace
