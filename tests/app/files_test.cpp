// Files the game reads and writes on the player's word: a bad replay gets one line (and a
// non-zero exit when nothing in it is usable); output that did not reach its file is never
// reported as written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_app.h"

namespace {

using app_test::OneLine;
using app_test::RunApp;

// Gives each test a folder of its own for its input, output and saved progress. The path depends
// only on the process id, so processes running at once stay apart, while tests in one process
// reuse the same path and rely on TearDown having emptied it.
class Scratch : public testing::Test {
protected:
    void SetUp() override {
        dir_ = testing::TempDir() + "coopdash_files_" + std::to_string(getpid());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The temporary stream closes at the end of its statement, so the bytes are on file before a
    // caller starts the game. An existing file of that name is truncated.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Runs within one test share the same progress.db. The 20 frames reach past frames 3 and 9,
    // which the usable replay lines name.
    app_test::Outcome Replay(const std::string& path) {
        return RunApp({"--headless", "--frames", "20", "--store", dir_ + "/progress.db", "--scene",
                       "Game_Scene", "--replay", path});
    }
    std::string dir_;
};

// A frame number, a colon and eight fields; several bad cases are this line with one part spoiled.
const std::string kGoodLine = "3: 1 0 1 100 200 0 0 0\n";

// A linear congruential generator with a fixed start, so a failure repeats with the same bytes.
// Unsigned overflow wraps by definition, and the shift skips the low bits, which cycle quickly.
// From 7 the first state is 3429651764, whose shifted low byte is 108, the letter l.
std::string RandomBytes(size_t n) {
    std::string s(n, '\0');
    unsigned x = 7;
    for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    return s;
}

// The name also serves as the file's name in the scratch folder, and said is a part of the
// expected error line.
struct BadReplay {
    const char* name;
    std::string bytes;  // written to the file; "<dir>" makes a folder instead
    int status;         // 2: refused; 0: played with what was usable
    const char* said;
};

TEST_F(Scratch, BadReplaysGetOneLine) {
    // The counts are of lines dropped: someBad has two good lines around junk, hence 1 of 3. In
    // outOfOrder frame 3 comes after frame 9, so one of two well-formed lines is lost for its
    // position alone.
    const BadReplay cases[] = {
        {"folder", "<dir>", 2, "not a regular file"},
        {"random", RandomBytes(20000), 2, "no recorded frame"},
        {"noColon", "hello\nworld\n", 2, "no recorded frame"},
        {"trailingJunk", "3: 1 0 1 100 200 0 0 0 junk\n", 2, "no recorded frame"},
        {"negativeFrame", "-3: 1 0 1 100 200 0 0 0\n", 2, "no recorded frame"},
        {"hugeFrame", "99999999999999999999: 1 0 1 100 200 0 0 0\n", 2, "no recorded frame"},
        {"longLine", "3: " + std::string(100000, '1') + "\n", 2, "no recorded frame"},
        {"someBad", kGoodLine + "junk\n" + "9: 0 1 0 100 200 0 0 0\n", 0, "1 of 3 lines"},
        {"outOfOrder", "9: 0 1 0 100 200 0 0 0\n" + kGoodLine, 0, "1 of 2 lines"},
    };
    for (const BadReplay& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_ + "/" + c.name;
        if (c.bytes == "<dir>") {
            std::filesystem::create_directory(path);
        } else {
            Write(c.name, c.bytes);
        }
        app_test::Outcome o = Replay(path);
        EXPECT_FALSE(o.timedOut);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_TRUE(OneLine(o.err)) << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(path), std::string::npos) << o.err;
    }
}

TEST_F(Scratch, GoodReplaysSayNothing) {
    // An empty file, a comment and a blank line are no errors, unlike text that fails to parse.
    for (const std::string& bytes : {std::string(), "# a comment\n\n" + kGoodLine}) {
        app_test::Outcome o = Replay(Write("good", bytes));
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
    }
}

// /dev/full takes the file open and refuses every byte, as a full disk does.
TEST_F(Scratch, OutputOntoAFullDiskIsAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    const std::string store = dir_ + "/progress.db";
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--screenshot", "/dev/full", "--frames", "2"}, "/dev/full"},
        {{"--headless", "--bot", "--scene", "Game_Scene", "--frames", "600", "--record",
          "/dev/full"},
         "/dev/full"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--store", store, "--seed", "3"});
        app_test::Outcome o = RunApp(args, {}, 120);
        EXPECT_NE(o.status, 0) << o.err;
        EXPECT_EQ(o.out.find("wrote"), std::string::npos) << o.out;
        EXPECT_TRUE(OneLine(o.err)) << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        // Matches the system's text for a full disk, "No space left on device".
        EXPECT_NE(o.err.find("space"), std::string::npos) << "the reason: " << o.err;
    }
}

// A file size limit stops a write part-way, as a disk that fills during it does: nothing is
// left under the name asked for, nor a half-written part beside it.
TEST_F(Scratch, OutputCutShortLeavesNoFileBehind) {
    const std::string store = dir_ + "/progress.db";
    struct Case {
        std::vector<std::string> args;
        const char* file;
    };
    const Case cases[] = {
        {{"--screenshot", dir_ + "/shot.png", "--frames", "2", "--size", "1080x2340"}, "shot.png"},
        {{"--headless", "--bot", "--scene", "Game_Scene", "--frames", "3000", "--record",
          dir_ + "/run.rec"},
         "run.rec"},
    };
    for (const Case& c : cases) {
        // Bash takes the argument after the script as $0, so exec replaces the shell with the game
        // and the status is the game's own. The limit is one 1024-byte block per file. The ignored
        // XFSZ signal stays ignored across exec, so a write past the limit returns an error
        // instead of killing the process.
        std::vector<std::string> args = {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
                                         COOPDASH_BINARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--store", store, "--seed", "3"});
        app_test::Outcome o = RunApp(args, {}, 120, "/bin/bash");
        SCOPED_TRACE(c.file);
        EXPECT_NE(o.status, 0) << o.err;
        EXPECT_NE(o.err.find(c.file), std::string::npos) << "the failure is told: " << o.err;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // A substring match also catches a partial file with something added before or after
            // the name, such as shot.png.tmp, yet lets progress.db stay.
            EXPECT_EQ(name.find(c.file), std::string::npos) << name << " was left behind";
        }
    }
}

}  // namespace
