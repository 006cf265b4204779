// The store across processes: killed writers, two writers at once, and an unprivileged
// player meeting files it may not read or write. Child processes are this test program
// started again with COOPDASH_STORE_TEST_ROLE set.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "platform/store.h"
#include "store_test_util.h"

extern char** environ;

namespace {

using rt::Store;
using store_test::QueryText;
using store_test::ReadBytes;
using store_test::ScratchDir;

constexpr uid_t kNobody = 65534;
constexpr int kCannotDrop = 8;  // the opener could not become an unprivileged user

std::string Arg(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A count from the environment (a longer torture run), else `fallback`.
int EnvCount(const char* name, int fallback) {
    const int v = std::atoi(Arg(name).c_str());
    return v > 0 ? v : fallback;
}

// Writes increasing values, acknowledging each returned write on stdout, until killed.
int Writer() {
    auto store = Store::Open(Arg("COOPDASH_STORE_TEST_PATH"));
    if (store->inMemory()) return 3;
    int32_t v = store->GetInt("counter");
    store->SetString("text", std::to_string(v));  // a killed predecessor may have left it behind
    for (;;) {
        v = store->AddInt("counter", 1);
        store->SetString("text", std::to_string(v));
        if (write(STDOUT_FILENO, &v, sizeof v) != sizeof v) return 0;
    }
}

// Plays `count` runs the way the game saves them: its own keys, the coins added, the record
// raised, the runs counted. Prints the coins and the best score it saved.
int Game() {
    const std::string path = Arg("COOPDASH_STORE_TEST_PATH");
    const int id = std::atoi(Arg("COOPDASH_STORE_TEST_ID").c_str());
    const int count = std::atoi(Arg("COOPDASH_STORE_TEST_COUNT").c_str());
    auto store = Store::Open(path);
    if (store->inMemory()) return 3;
    long coins = 0;
    int32_t best = 0, runs = 0;
    for (int i = 0; i < count; ++i) {
        store->SetInt("p" + std::to_string(id) + "-" + std::to_string(i), i);
        const int32_t won = 1 + (id * 31 + i * 7) % 50, score = (id * 131 + i * 17) % 997;
        store->AddInt("numberOfCoins", won);
        coins += won;
        best = std::max(best, score);
        store->Update("HighScore", [score](std::optional<int32_t> stored) {
            return !stored || *stored < score ? std::optional<int32_t>(score) : std::nullopt;
        });
        const int32_t now = store->AddInt("runs", 1);
        if (now <= runs) return 6;  // the store reads what was committed, never older
        runs = now;
    }
    std::printf("%ld %d\n", coins, best);
    std::fflush(stdout);
    return store->inMemory() ? 7 : 0;
}

constexpr int32_t kPurse = 1'000'000;
constexpr int32_t kPrice = 50;

// Buys one item after another, each the price off the balance and the item counted in one
// transaction, acknowledging each returned purchase on stdout, until killed.
int Buyer() {
    auto store = Store::Open(Arg("COOPDASH_STORE_TEST_PATH"));
    if (store->inMemory()) return 3;
    for (;;) {
        const bool bought = store->Transact([](Store::Tx& tx) {
            if (!tx.HasKey("numberOfCoins")) tx.SetInt("numberOfCoins", kPurse);
            const int32_t coins = tx.GetInt("numberOfCoins");
            const int32_t items = tx.GetInt("items");
            if (coins < kPrice) return false;
            tx.SetInt("numberOfCoins", coins - kPrice);
            tx.SetInt("items", items + 1);
            tx.SetString("last", std::to_string(items + 1));
            return true;
        });
        if (!bought) return 5;
        const int32_t items = store->GetInt("items");
        if (write(STDOUT_FILENO, &items, sizeof items) != sizeof items) return 0;
    }
}

// Opens the store (as an unprivileged user when started as root) and reports what it found.
int Opener() {
    const std::string path = Arg("COOPDASH_STORE_TEST_PATH");
    if (geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            return kCannotDrop;
        }
    }
    std::string dir = path.substr(0, path.rfind('/'));
    if (access(dir.c_str(), X_OK) != 0) return kCannotDrop;  // a scratch folder out of reach
    auto store = Store::Open(path);
    std::printf("%d %d %s\n", store->inMemory() ? 1 : 0, store->GetInt("k", -1),
                store->GetString("t").c_str());
    std::fflush(stdout);
    store->SetInt("k", 9);
    return store->GetInt("k") == 9 ? 0 : 9;
}

[[maybe_unused]] const bool kChildRan = [] {
    const std::string role = Arg("COOPDASH_STORE_TEST_ROLE");
    if (role == "writer") _exit(Writer());
    if (role == "buyer") _exit(Buyer());
    if (role == "game") _exit(Game());
    if (role == "opener") _exit(Opener());
    return false;
}();

struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's stdout
};

Child Spawn(const std::map<std::string, std::string>& vars, const std::string& errFile = "") {
    Child child;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (!errFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& [name, value] : vars)
        env.push_back("COOPDASH_STORE_TEST_" + name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char name[] = "test_store";
    char* argv[] = {name, nullptr};
    if (posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr, argv, envp.data()) != 0) {
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    child.out = fds[0];
    return child;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    close(fd);
    return text;
}

TEST(StoreProcesses, AKilledWriterLosesNoWriteThatReturned) {
    ScratchDir dir;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::string path;
    int32_t lastAck = 0;
    long totalAcks = 0;
    int corrupt = 0, lost = 0, writing = 0;
    const int rounds = EnvCount("COOPDASH_STORE_KILLS", 200);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % 50 == 0) {  // now and then a new file, to be killed while creating it
            path = dir / ("progress" + std::to_string(round) + ".db");
            lastAck = 0;
        }
        Child child = Spawn({{"ROLE", "writer"}, {"PATH", path}});
        ASSERT_GT(child.pid, 0);
        // Kill at a random moment from the start (while opening or creating the file), after
        // some acknowledged writes, or at a random moment after the first one (mid-save).
        using Clock = std::chrono::steady_clock;
        const int mode = static_cast<int>(rng() % 3);
        const int wantAcks = 1 + static_cast<int>(rng() % 3);
        const auto afterFirst = std::chrono::microseconds(rng() % 3'000);
        auto deadline = Clock::now() + (mode == 0 ? std::chrono::microseconds(rng() % 12'000)
                                                  : std::chrono::microseconds(2'000'000));
        int acks = 0;
        std::string pending;
        auto take = [&](const char* bytes, size_t n) {
            pending.append(bytes, n);
            while (pending.size() >= sizeof(int32_t)) {
                int32_t v;
                std::memcpy(&v, pending.data(), sizeof v);
                pending.erase(0, sizeof v);
                EXPECT_GT(v, lastAck) << "acknowledged values only grow";
                lastAck = v;
                ++acks;
            }
        };
        while (!(mode == 1 && acks >= wantAcks) && Clock::now() < deadline) {
            pollfd p{child.out, POLLIN, 0};
            if (poll(&p, 1, 1) > 0) {
                char bytes[256];
                ssize_t n = read(child.out, bytes, sizeof bytes);
                if (n <= 0) break;
                const bool first = acks == 0;
                take(bytes, n);
                if (mode == 2 && first && acks > 0) deadline = Clock::now() + afterFirst;
            }
        }
        kill(child.pid, SIGKILL);
        EXPECT_EQ(Wait(child.pid), 128 + SIGKILL) << "the writer ran until killed";
        std::string rest = ReadAll(child.out);  // written before the kill: those returned too
        take(rest.data(), rest.size());
        totalAcks += acks;
        writing += acks > 0;

        if (access(path.c_str(), F_OK) != 0) {
            EXPECT_EQ(lastAck, 0) << "no file, yet a write was acknowledged";
            continue;
        }
        const std::string integrity = QueryText(path, "PRAGMA integrity_check");
        EXPECT_EQ(integrity, "ok");
        corrupt += integrity != "ok";
        ::testing::internal::CaptureStderr();
        auto store = Store::Open(path);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_FALSE(store->inMemory());
        int32_t counter = store->GetInt("counter");
        EXPECT_GE(counter, lastAck);
        lost += counter < lastAck;
        // The text is written right after the int: it holds the same value or the one before.
        std::string text = store->GetString("text");
        int32_t textValue = text.empty() ? 0 : std::stoi(text);
        EXPECT_TRUE(textValue == counter || textValue == counter - 1)
            << "counter " << counter << " text '" << text << "'";
    }
    EXPECT_GE(writing, rounds / 2) << "most writers were killed while saving";
    std::printf(
        "%d writers killed (%d while saving): %d corrupt stores, %d acknowledged values "
        "lost, %ld acks\n",
        rounds, writing, corrupt, lost, totalAcks);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos)
            << "nothing was ever found damaged: " << entry.path();
    }
}

// Killed at random moments of buying: every item in the store was paid for, and every
// purchase that returned is there.
TEST(StoreProcesses, AKilledBuyerPaysForEveryItemItHasAndNoMore) {
    ScratchDir dir;
    const std::string path = dir / "progress.db";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    int32_t acked = 0;
    int buying = 0;
    const int rounds = EnvCount("COOPDASH_STORE_KILLS", 200) / 2;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Child child = Spawn({{"ROLE", "buyer"}, {"PATH", path}});
        ASSERT_GT(child.pid, 0);
        // Wait for a first purchase, then kill a random moment later (mid-purchase).
        char bytes[4096];
        std::string got;
        pollfd p{child.out, POLLIN, 0};
        if (poll(&p, 1, 2000) > 0) {
            ssize_t n = read(child.out, bytes, sizeof bytes);
            if (n > 0) got.append(bytes, n);
        }
        usleep(rng() % 3000);
        kill(child.pid, SIGKILL);
        EXPECT_EQ(Wait(child.pid), 128 + SIGKILL) << "the buyer ran until killed";
        got += ReadAll(child.out);
        for (size_t i = 0; i + sizeof(int32_t) <= got.size(); i += sizeof(int32_t)) {
            int32_t v;
            std::memcpy(&v, got.data() + i, sizeof v);
            acked = std::max(acked, v);
        }
        buying += !got.empty();

        const int32_t coins =
            std::stoi(QueryText(path, "SELECT value FROM kv WHERE key = 'numberOfCoins'"));
        const int32_t items =
            std::stoi(QueryText(path, "SELECT value FROM kv WHERE key = 'items'"));
        EXPECT_EQ(coins + kPrice * items, kPurse) << "every item paid for, once";
        EXPECT_GE(items, acked) << "no purchase that returned is lost";
        EXPECT_EQ(QueryText(path, "SELECT value FROM kv WHERE key = 'last'"),
                  std::to_string(items));
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GE(buying, rounds / 2) << "most buyers were killed while buying";
}

TEST(StoreProcesses, FourGamesAtOnceLoseNoCoin) {
    ScratchDir dir;
    const std::string path = dir / "progress.db";
    const int games = EnvCount("COOPDASH_STORE_GAMES", 4);
    const int runs = EnvCount("COOPDASH_STORE_RUNS", 25);
    std::vector<Child> children;
    for (int id = 0; id < games; ++id) {
        children.push_back(Spawn({{"ROLE", "game"},
                                  {"PATH", path},
                                  {"ID", std::to_string(id)},
                                  {"COUNT", std::to_string(runs)}}));
        ASSERT_GT(children.back().pid, 0);
    }
    long coins = 0;
    int32_t best = 0;
    for (Child& child : children) {
        std::string out = ReadAll(child.out);
        EXPECT_EQ(Wait(child.pid), 0);
        long c = 0;
        int b = 0;
        EXPECT_EQ(std::sscanf(out.c_str(), "%ld %d", &c, &b), 2) << out;
        coins += c;
        best = std::max(best, b);
    }
    auto store = Store::Open(path);
    ASSERT_FALSE(store->inMemory());
    EXPECT_EQ(store->GetInt("numberOfCoins"), coins) << "the sum of every game's runs";
    EXPECT_EQ(store->GetInt("HighScore"), best);
    EXPECT_EQ(store->GetInt("runs"), games * runs);
    for (int id = 0; id < games; ++id) {
        for (int i = 0; i < runs; ++i) {
            std::string key = "p" + std::to_string(id) + "-" + std::to_string(i);
            EXPECT_EQ(store->GetInt(key, -1), i) << key;
        }
    }
    std::printf("%d games x %d runs on one store: %ld coins saved, %d stored\n", games, runs, coins,
                store->GetInt("numberOfCoins"));
}

// Files the player's account may not read or write. Run as root, the child drops to an
// unprivileged user, so permissions matter again.
class Permissions : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_ / "progress.db";
        auto store = Store::Open(path_);
        store->SetInt("k", 5);
        store->SetString("t", "hello");
        store.reset();
        ASSERT_EQ(access((path_ + "-wal").c_str(), F_OK), -1) << "closed cleanly, log folded in";
        bytes_ = ReadBytes(path_);
        GiveAway(dir_.path());
        GiveAway(path_);
    }
    static void GiveAway(const std::string& path) {
        if (geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        }
    }
    // What the child printed: "<in memory> <k> <t>"; nullopt when it could not drop privileges.
    std::optional<std::string> RunOpener(std::string* said) {
        std::string errFile = logs_ / "child.err";
        Child child = Spawn({{"ROLE", "opener"}, {"PATH", path_}}, errFile);
        std::string out = ReadAll(child.out);
        int status = Wait(child.pid);
        *said = ReadBytes(errFile);
        std::remove(errFile.c_str());
        if (status == kCannotDrop) return std::nullopt;
        EXPECT_EQ(status, 0) << *said;
        return out;
    }
    static bool OneLine(const std::string& text) {
        return !text.empty() && text.find('\n') == text.size() - 1;
    }

    ScratchDir dir_;
    ScratchDir logs_;  // the child's stderr, apart from the folder under test
    std::string path_;
    std::string bytes_;
};

// Another owner's file beside the store that the player may not read.
void Unreadable(const std::string& path) {
    if (access(path.c_str(), F_OK) != 0) store_test::WriteBytes(path, "");
    ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

struct Obstacle {
    const char* name;
    void (*make)(const std::string& dir, const std::string& path);
    const char* expected;  // what the opener printed: "<in memory> <k> <t>"
};

// None of these is damage: the file stays where and as it is, the session plays on what
// could be read, and it says so in one line.
const Obstacle kObstacles[] = {
    {"UnreadableFile", [](const std::string&, const std::string& p) { chmod(p.c_str(), 0); },
     "1 -1 \n"},
    {"ReadOnlyFile", [](const std::string&, const std::string& p) { chmod(p.c_str(), 0444); },
     "1 5 hello\n"},
    {"ReadOnlyFolder", [](const std::string& d, const std::string&) { chmod(d.c_str(), 0555); },
     "1 5 hello\n"},
    {"UnreadableLog", [](const std::string&, const std::string& p) { Unreadable(p + "-wal"); },
     "1 5 hello\n"},
    {"UnreadableIndex", [](const std::string&, const std::string& p) { Unreadable(p + "-shm"); },
     "1 5 hello\n"},
};

class Obstacles : public Permissions, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(Obstacles, KeepTheFileAndPlayOnWhatCouldBeRead) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play an unprivileged player";
    GetParam().make(dir_.path(), path_);
    std::string said;
    auto out = RunOpener(&said);
    chmod(dir_.path().c_str(), 0700);
    if (!out) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*out, GetParam().expected);
    EXPECT_TRUE(OneLine(said)) << said;
    EXPECT_NE(said.find(path_), std::string::npos) << said;
    EXPECT_NE(said.find("written back"), std::string::npos) << said;
    chmod(path_.c_str(), 0600);
    EXPECT_EQ(ReadBytes(path_), bytes_);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Store, Obstacles, ::testing::ValuesIn(kObstacles),
                         [](const auto& info) { return info.param.name; });

}  // namespace
