// The ghost's path: what it keeps of a run and how close, its cap, and its file and store text,
// which refuse every damaged or foreign input with one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "run/GhostPath.h"

namespace {

// Tests paths built from a formula for the runner's position, so what a path gives back can be
// held against the exact value. RunnerAt gives the position, Record feeds it to a GhostPath frame
// by frame, and the tests read it with At or send it through bytes, file or text and compare with
// ExpectSamePath. The refusal tests start from a good recording and damage it; Reseal redoes the
// checksum where a check other than the checksum is meant to answer.
constexpr char kToday[] = "2027-01-04";
constexpr double kFrame = 1.0 / 60.0;
// Not a whole number of millimetres a sample: rounding each rise alone would drift.
constexpr double kSpeed = 16.3337;

// The process id in the name keeps test processes that run side by side from writing over each
// other's files.
std::string Temp(const std::string& name) {
    return ::testing::TempDir() + "coopdash_ghost_" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test loads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A run that changes lane every 2 s and jumps every 3 s, all between frame times, so adding
// it frame by frame loses nothing before quantizing.
struct Runner {
    double x, y, z;
};
Runner RunnerAt(double t) {
    const double lanes[] = {0.0, 2.0, 0.0, -2.0};
    const int leg = int(t / 2.0);
    // The lane change takes the first 0.3 s of a leg, then the clamp holds the new lane. At t =
    // 2.15 the leg is 1 and `into` is 0.5, so x is halfway from 2 to 0, at 1.
    const double into = std::min((t - 2.0 * leg) / 0.3, 1.0);
    const double from = lanes[leg % 4], to = lanes[(leg + 1) % 4];
    const double hop = std::fmod(t, 3.0);
    // Height climbs in a straight line for half a second and then falls to 0 at once: 0.25 s into
    // a hop it is 0.925.
    return {from + (to - from) * into, hop < 0.5 ? 3.7 * hop : 0.0, 2.0 + kSpeed * t};
}

GhostPath Record(double seconds, int64_t score = 4321) {
    GhostPath path(kToday, score);
    // Each time is computed from the frame number, so rounding does not pile up. The 1e-9 keeps
    // the last frame when its product lands a hair above `seconds`; without it a 600 s run could
    // miss its final sample.
    for (int i = 0; i * kFrame <= seconds + 1e-9; ++i) {
        const Runner r = RunnerAt(i * kFrame);
        path.Add(i * kFrame, float(r.x), float(r.y), float(r.z));
    }
    return path;
}

void ExpectSamePath(const GhostPath& a, const GhostPath& b) {
    // Stops here on a mismatch, since the loop below reads both paths at the first one's sample
    // times. An ASSERT leaves only this helper, so the calling test goes on.
    ASSERT_EQ(a.SampleCount(), b.SampleCount());
    EXPECT_EQ(a.LengthSeconds(), b.LengthSeconds());
    EXPECT_EQ(a.Score(), b.Score());
    EXPECT_EQ(a.Day(), b.Day());
    EXPECT_EQ(a.Capped(), b.Capped());
    for (size_t k = 0; k < a.SampleCount(); ++k) {
        const double t = k / double(GhostPath::kRate);
        // Exact equality, not a tolerance: storing and reading back may not move a sample at all.
        ASSERT_EQ(a.At(t), b.At(t)) << "sample " << k;
    }
}

TEST(GhostPathTest, TheGameVersionIsThePackagesVersion) {
    std::ifstream in(std::string(COOPDASH_TEST_DATA) + "/../../CMakeLists.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    // The trailing space keeps longer names that begin the same way from matching.
    const std::string key = "set(CPACK_PACKAGE_VERSION ";
    const size_t at = ss.str().find(key);
    ASSERT_NE(at, std::string::npos);
    const size_t end = ss.str().find(')', at);
    EXPECT_EQ(ss.str().substr(at + key.size(), end - at - key.size()), build_info::kGameVersion);
}

TEST(GhostPathTest, ATenMinuteRunKeepsEverySampleWithinTheTolerance) {
    const GhostPath path = Record(600.0);
    ASSERT_EQ(path.SampleCount(), GhostPath::kMaxSamples);
    double worstXy = 0.0, worstZ = 0.0;
    for (size_t k = 0; k < path.SampleCount(); ++k) {
        const double t = k / double(GhostPath::kRate);
        const Runner r = RunnerAt(t);
        const Vector3 p = path.At(t);
        worstXy = std::max({worstXy, std::abs(p.x - r.x), std::abs(p.y - r.y)});
        // The float itself holds distance to an ulp: about 1 mm at 10 km.
        const double err = std::abs(p.z - r.z) - r.z * FLT_EPSILON;
        worstZ = std::max(worstZ, err);
        // Checked at every sample, so an error that grows along the run fails at the first sample
        // past half a millimetre.
        ASSERT_LE(err, 0.0005) << "distance at sample " << k;
    }
    EXPECT_LE(worstXy, 0.005 + 1e-6);
    std::printf("worst: %.2f mm in x or height, %.3f mm in distance past the float's own\n",
                worstXy * 1000.0, worstZ * 1000.0);
    // Subtracting the zero-second recording takes away the header, the checksum and the first
    // sample, which leaves the 600 samples of a minute at ten a second.
    const size_t minute = Record(60.0).ToBytes().size() - Record(0.0).ToBytes().size();
    std::printf("a minute of run: %zu bytes in a file, %zu as store text\n", minute,
                minute * 4 / 3);
    EXPECT_LE(minute, 600 * GhostPath::kBytesPerSample);
}

TEST(GhostPathTest, AtIsLinearBetweenSamplesAndHeldBeyondThem) {
    GhostPath path(kToday);
    EXPECT_EQ(path.At(1.0), Vector3(0.0f));
    // Frames at 0 and 0.25 s: the samples at 0.1 and 0.2 s lie between them.
    path.Add(0.0, 0.0f, 0.0f, 10.0f);
    // The sample at 0.1 s lies 0.4 of the way to this frame, which gives (0.8, 0.4, 12); the one
    // at 0.2 s gives (1.6, 0.8, 14).
    path.Add(0.25, 2.0f, 1.0f, 15.0f);
    path.Add(0.2, 9.0f, 9.0f, 99.0f);  // back in time: dropped
    path.Add(0.3, NAN, 0.0f, 0.0f);
    path.Add(INFINITY, 0.0f, 0.0f, 0.0f);
    // The three bad frames before this one must leave no trace: the sample at 0.3 s lies halfway
    // between the frames at 0.25 and 0.35 s, so it is (0, 0.5, 15.7).
    path.Add(0.35, -2.0f, 0.0f, 16.4f);
    ASSERT_EQ(path.SampleCount(), 4u);
    // The length is the last frame's time, not the last sample's 0.3 s. At still holds the 0.3 s
    // sample beyond it.
    EXPECT_NEAR(path.LengthSeconds(), 0.35, 1e-9);
    struct Case {
        double t;
        Vector3 want;
    } cases[] = {
        {-5.0, {0.0f, 0.0f, 10.0f}},       {NAN, {0.0f, 0.0f, 10.0f}},
        {0.0, {0.0f, 0.0f, 10.0f}},        {0.05, {0.4f, 0.2f, 11.0f}},
        {0.1 - 1e-6, {0.8f, 0.4f, 12.0f}}, {0.1, {0.8f, 0.4f, 12.0f}},
        {0.1 + 1e-6, {0.8f, 0.4f, 12.0f}}, {0.2, {1.6f, 0.8f, 14.0f}},
        {0.15, {1.2f, 0.6f, 13.0f}},       {0.3 - 1e-6, {0.0f, 0.5f, 15.7f}},
        {0.3, {0.0f, 0.5f, 15.7f}},        {0.3 + 1e-6, {0.0f, 0.5f, 15.7f}},
        {1e9, {0.0f, 0.5f, 15.7f}},
    };
    for (const Case& c : cases) {
        const Vector3 p = path.At(c.t);
        // The times a microsecond either side of a sample catch a wrong choice of neighbours; at
        // these speeds the position moves less than the tolerance in that time.
        EXPECT_NEAR(p.x, c.want.x, 1e-4) << "t " << c.t;
        EXPECT_NEAR(p.y, c.want.y, 1e-4) << "t " << c.t;
        EXPECT_NEAR(p.z, c.want.z, 1e-4) << "t " << c.t;
    }
}

TEST(GhostPathTest, TheCapDropsLaterSamplesAndSaysSo) {
    GhostPath path = Record(599.9);
    EXPECT_FALSE(path.Capped());
    // Only the sample at 600.0 s still fits, so the frames after it must change neither the count,
    // the length nor the held position.
    for (double t = 599.9; t < 660.0; t += kFrame) path.Add(t, 2.0f, 0.0f, float(RunnerAt(t).z));
    EXPECT_TRUE(path.Capped());
    EXPECT_EQ(path.SampleCount(), GhostPath::kMaxSamples);
    EXPECT_EQ(path.LengthSeconds(), 600.0);
    EXPECT_NEAR(path.At(650.0).z, RunnerAt(600.0).z, 0.002);
    EXPECT_LE(path.ToBytes().size(), GhostPath::kMaxFileBytes);
}

TEST(GhostPathTest, TheFileAndTheStoreTextGiveBackTheSamePath) {
    const std::string file = Temp("round.ghost");
    // In turn: no samples at all, a single sample, an end between two samples, and a full path.
    for (double seconds : {-1.0, 0.0, 7.35, 600.0}) {
        SCOPED_TRACE(seconds);
        const GhostPath path = seconds < 0 ? GhostPath(kToday, 5) : Record(seconds);
        std::string error;
        ASSERT_TRUE(path.Save(file, &error)) << error;
        const std::optional<GhostPath> loaded = GhostPath::Load(file, kToday, &error);
        ASSERT_TRUE(loaded) << error;
        ExpectSamePath(path, *loaded);
        const std::optional<GhostPath> fromText =
            GhostPath::FromText(path.ToText(), kToday, &error);
        ASSERT_TRUE(fromText) << error;
        ExpectSamePath(path, *fromText);
    }
    std::remove(file.c_str());
    std::string error;
    // A day without zero padding is refused on saving, so it never becomes a file that Load could
    // not match.
    EXPECT_FALSE(GhostPath("2027-1-4").Save(file, &error));
    EXPECT_NE(error.find("no YYYY-MM-DD"), std::string::npos) << error;
    EXPECT_FALSE(Record(1.0).Save(Temp("no_such_folder") + "/a.ghost", &error));
}

// The checksum made again over a changed header, as another build's writer would.
std::string Reseal(std::string bytes) {
    uint32_t h = 2166136261u;
    // This is 32-bit FNV-1a over all but the last four bytes, which hold the sum, low byte first.
    // The cast stops bytes from 0x80 up being sign-extended. It has to stay the same as the sum
    // ToBytes writes.
    for (size_t i = 0; i + 4 < bytes.size(); ++i) h = (h ^ uint8_t(bytes[i])) * 16777619u;
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = char(h >> (8 * i));
    return bytes;
}

TEST(GhostPathTest, EachBadFileIsRefusedWithItsOneLine) {
    const std::string good = Record(3.0).ToBytes();
    // The header is 56 bytes, so the sample count sits at byte 48 and the length in milliseconds
    // just before it, at 44.
    const size_t count = GhostPath::kHeaderBytes - 8;
    const std::string big = Temp("big.ghost");
    WriteFile(big, std::string(2 * GhostPath::kMaxFileBytes + 1, 'x'));
    // Cases left unsealed also fix the order of the checks: format and sample count must be
    // refused before the checksum is looked at. The length case is resealed, so only the mismatch
    // is left to find: bytes 10 27 00 00 read as 10000 ms, where 31 samples span 3000.
    struct Case {
        const char* name;
        std::function<std::string()> bytes;  // none: `file` is read as it is
        std::string file, day, want;
    } cases[] = {
        {"empty", [] { return ""; }, "", kToday, ": empty"},
        {"wrong magic", [&] { return "COOPSAVE" + good.substr(8); }, "", kToday,
         "not a ghost file"},
        {"text", [] { return std::string("hello\n"); }, "", kToday, "not a ghost file"},
        {"other format", [&] { return good.substr(0, 8) + '\2' + good.substr(9); }, "", kToday,
         "ghost format 2, this game reads 1"},
        {"other game version",
         [&] { return Reseal(good.substr(0, 10) + "9.9.9" + good.substr(15)); }, "", kToday,
         "a ghost of game version 9.9.9, this is 0.1.0"},
        {"other day", [&] { return good; }, "", "2027-01-05",
         "the ghost is of 2027-01-04, today is 2027-01-05"},
        {"cut in the magic", [&] { return good.substr(0, 4); }, "", kToday, "truncated"},
        {"cut in the header", [&] { return good.substr(0, 30); }, "", kToday, "truncated"},
        {"cut after the header", [&] { return good.substr(0, GhostPath::kHeaderBytes + 4); }, "",
         kToday, "truncated: 60 bytes for 31 samples"},
        {"cut in the checksum", [&] { return good.substr(0, good.size() - 1); }, "", kToday,
         "truncated"},
        {"a byte more", [&] { return good + 'x'; }, "", kToday, "too long"},
        {"a flipped byte", [&] { return std::string(good).replace(70, 1, 1, good[70] ^ 0x10); }, "",
         kToday, "damaged (checksum mismatch)"},
        {"absurd count", [&] { return std::string(good).replace(count, 4, "\xff\xff\xff\xff"); },
         "", kToday, "4294967295 samples, over the 6001 of a 10-minute run"},
        {"length against count",
         [&] { return Reseal(std::string(good).replace(count - 4, 4, "\x10\x27\0\0", 4)); }, "",
         kToday, "its length of 10000 ms does not fit 31 samples"},
        {"a folder", nullptr, ::testing::TempDir(), kToday, "not a regular file"},
        {"over big", nullptr, big, kToday, "over"},
        {"missing", nullptr, Temp("missing.ghost"), kToday, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.file;
        // The assignment inside the call also points `file` at the bytes just written; cases
        // without bytes keep their own path.
        if (c.bytes) WriteFile(file = Temp("bad.ghost"), c.bytes());
        std::string error;
        EXPECT_FALSE(GhostPath::Load(file, c.day, &error));
        EXPECT_NE(error.find(c.want), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        std::printf("%-22s %s\n", c.name, error.c_str());
    }
    std::remove(Temp("bad.ghost").c_str());
    std::remove(big.c_str());
}

TEST(GhostPathTest, EveryCutAndEveryFlippedBitIsRefused) {
    const std::string good = Record(1.0).ToBytes();
    std::string error;
    // The undamaged bytes must load first, or every refusal below would prove nothing.
    ASSERT_TRUE(GhostPath::FromBytes(good, kToday, &error)) << error;
    for (size_t n = 0; n < good.size(); ++n)
        ASSERT_FALSE(GhostPath::FromBytes(good.substr(0, n), kToday, &error)) << n;
    for (size_t i = 0; i < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string bad = good;
            // The flips reach the checksum's own bytes too. One changed byte always changes an
            // FNV-1a sum, as each of its steps can be undone, so no flip can slip through.
            bad[i] = char(bad[i] ^ (1 << bit));
            ASSERT_FALSE(GhostPath::FromBytes(bad, kToday, &error)) << "byte " << i;
        }
    }
}

TEST(GhostPathTest, BadStoreTextGetsItsOneLine) {
    const std::string good = Record(2.0).ToText();
    // Dropping 3 characters breaks a group of four, while dropping 8 leaves valid base64 that
    // decodes too short. Letter 100 begins the group for byte 75, past the header, so only the
    // checksum can notice it. The NUL case passes its length, or the string would end at the NUL.
    struct Case {
        const char* name;
        std::string text, want;
    } cases[] = {
        {"empty", "", "empty"},
        {"not base64", "Q09PUEdIU1Q*" + good.substr(12), "not base64"},
        {"a NUL", std::string("Q09P\0EdI", 8), "not base64"},
        {"cut mid group", good.substr(0, good.size() - 3), "not base64"},
        {"cut at a group", good.substr(0, good.size() - 8), "truncated"},
        {"padding inside", "Q0==" + good.substr(4), "not base64"},
        {"a changed letter", std::string(good).replace(100, 1, good[100] == 'A' ? "B" : "A"),
         "checksum mismatch"},
        {"too big", std::string(200000, 'A'), "over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(GhostPath::FromText(c.text, kToday, &error));
        EXPECT_NE(error.find(c.want), std::string::npos) << error;
    }
}

}  // namespace
