// The key-value store in one process: values and their types, reopening, where the file
// lives, and what happens with a damaged file or an unwritable place.
#include "platform/store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/runtime.h"
#include "store_test_util.h"

namespace {

using rt::Store;
using store_test::QueryText;
using store_test::ReadBytes;
using store_test::ScratchDir;
using store_test::WriteBytes;

// Checks a key-value store that lives in a SQLite file or purely in memory, through its public
// calls and, for the file, through SQL queries on a second connection. Each test gets a scratch
// folder and a path in it where nothing exists until the test or the store puts something there.
// Tests open stores while capturing stderr, because what is said, and how many lines, is part of
// the behaviour checked. Later tests damage, block, fill up or lock the file, then check that play
// goes on in memory and what reaches the file afterwards.
class StoreFile : public ::testing::Test {
protected:
    // Stderr is captured only around the opening, so anything a later call prints is not checked
    // here. Googletest allows one stderr capture at a time, so this must not be called while a
    // test holds its own.
    std::unique_ptr<Store> OpenQuietly() {
        ::testing::internal::CaptureStderr();
        auto store = Store::Open(path_);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "") << "opening a good store says nothing";
        return store;
    }
    // Opens and returns what was said on stderr.
    std::unique_ptr<Store> OpenNoting(const std::string& path, std::string* said) {
        ::testing::internal::CaptureStderr();
        auto store = Store::Open(path);
        *said = ::testing::internal::GetCapturedStderr();
        return store;
    }
    // Gives the full paths of the copies set aside for progress.db, one per damaged store. The
    // -wal and -shm files moved along with a copy are left out, so a copy with both companions
    // still counts as one.
    std::vector<std::string> MovedAside() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            std::string name = entry.path().filename().string();
            // The length test comes first because size() - 4 would wrap around on a shorter name,
            // and compare() throws when its start lies past the end.
            bool companion = name.size() > 4 && (name.compare(name.size() - 4, 4, "-wal") == 0 ||
                                                 name.compare(name.size() - 4, 4, "-shm") == 0);
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            if (name.rfind("progress.db.corrupt-", 0) == 0 && !companion) {
                names.push_back(entry.path().string());
            }
        }
        // A directory iterator promises no order, so sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay declared before path_, whose initialiser uses it; members are initialised in
    // declaration order.
    ScratchDir dir_;
    std::string path_ = dir_ / "progress.db";
};

// True when the only newline is the last character. For "a\nb\n" the first newline is at 1 but the
// last index is 3, so it fails. The empty test guards back(), which is undefined on an empty
// string.
bool OneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Both kinds of store must behave alike.
class StoreKinds : public StoreFile, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter is true for the in-memory store and false for one on path_. The file kind
    // therefore also checks that every opening through here is silent.
    std::unique_ptr<Store> Make() { return GetParam() ? Store::InMemory() : OpenQuietly(); }
};

TEST_P(StoreKinds, KeepsTheTypeOfEachValue) {
    auto store = Make();
    // Without this, a file store that had fallen back to memory would pass the rest, and the file
    // kind would go untested.
    ASSERT_EQ(store->inMemory(), GetParam());
    store->SetInt("HighScore", 120);
    store->SetString("LastChestOpen", "639336240000000000");
    store->SetString("five", "5");

    EXPECT_TRUE(store->HasKey("HighScore"));
    EXPECT_EQ(store->GetInt("HighScore"), 120);
    EXPECT_EQ(store->GetString("HighScore"), "") << "an int reads as missing text";
    EXPECT_TRUE(store->HasKey("LastChestOpen"));
    EXPECT_EQ(store->GetString("LastChestOpen"), "639336240000000000");
    // A fallback other than 0 tells a value reported as missing from one converted or stored as 0.
    EXPECT_EQ(store->GetInt("LastChestOpen", -7), -7) << "a text reads as a missing int";
    EXPECT_EQ(store->GetInt("five"), 0) << "digits in a text are not converted";

    EXPECT_FALSE(store->HasKey("numberOfCoins"));
    EXPECT_EQ(store->GetInt("numberOfCoins"), 0);
    EXPECT_EQ(store->GetInt("numberOfCoins", 200), 200);
    EXPECT_EQ(store->GetString("numberOfCoins"), "");
}

TEST_P(StoreKinds, ASetReplacesTheValueWhateverItsType) {
    auto store = Make();
    store->SetString("k", "text");
    // The value changes type in place. The old text must be gone too, otherwise one key would
    // answer to both GetInt and GetString.
    store->SetInt("k", 3);
    EXPECT_EQ(store->GetInt("k"), 3);
    EXPECT_EQ(store->GetString("k"), "");
    store->SetString("k", "again");
    EXPECT_EQ(store->GetString("k"), "again");
    EXPECT_EQ(store->GetInt("k", -1), -1);
    store->SetInt("k", 4);
    store->SetInt("k", 5);
    EXPECT_EQ(store->GetInt("k"), 5);
}

TEST_P(StoreKinds, KeysAreComparedExactly) {
    auto store = Make();
    // These keys differ only by case, spacing or a tab, or hold an empty name, SQL quoting, an
    // embedded NUL or non-ASCII bytes. The two NUL keys need explicit lengths, since building them
    // from a plain literal would stop at the NUL and make both "nul".
    const std::vector<std::string> keys = {"Clothing number",
                                           "clothing number",
                                           "Clothing  number",
                                           "Clothing number ",
                                           " Clothing number",
                                           "Clothing\tnumber",
                                           "",
                                           "a'); DELETE FROM kv; --",
                                           std::string("nul\0inside", 10),
                                           std::string("nul\0other", 9),
                                           "Kleidung Nr. \xc3\xa4"};
    // All keys are written before any is read, so if two were treated as equal the later write
    // would show up under the earlier key. Values start at 1 because 0 is what a missing key reads
    // as.
    for (size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int32_t>(i + 1));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store->GetInt(keys[i]), static_cast<int32_t>(i + 1)) << "key #" << i;
    }
    EXPECT_FALSE(store->HasKey("CLOTHING NUMBER"));
    // Would be true if keys were cut at the first NUL, as two of those stored begin with these
    // three letters.
    EXPECT_FALSE(store->HasKey("nul"));
}

TEST_P(StoreKinds, RoundTripsEdgeValues) {
    auto store = Make();
    const std::vector<int32_t> ints = {INT32_MIN, -1, 0, 1, INT32_MAX};
    for (int32_t v : ints) {
        store->SetInt("i", v);
        // The fallback 12345 is not among the values tried, so a lost value cannot pass for a
        // stored one; with the default fallback, 0 would.
        EXPECT_EQ(store->GetInt("i", 12345), v);
    }
    // The NUL string is given its length of 3 so that the "b" after the NUL is part of the value.
    // The last text is 100000 bytes, far more than one 4096-byte page.
    const std::vector<std::string> texts = {"",
                                            "0",
                                            "line\nbreak",
                                            std::string("a\0b", 3),
                                            "\xf0\x9f\x90\x94",
                                            std::string(100000, 'x')};
    for (const std::string& t : texts) {
        store->SetString("s", t);
        // Needed for the empty text, which GetString returns for a missing key as well; only
        // HasKey tells the two apart.
        EXPECT_TRUE(store->HasKey("s"));
        EXPECT_EQ(store->GetString("s"), t);
    }
}

TEST_P(StoreKinds, DeleteAllRemovesEveryKey) {
    auto store = Make();
    store->SetInt("FirstLaunch", 1);
    store->SetString("LastChestOpen", "1");
    store->SetInt("product.hat", 1);
    store->DeleteAll();
    for (const char* key : {"FirstLaunch", "LastChestOpen", "product.hat"}) {
        EXPECT_FALSE(store->HasKey(key)) << key;
    }
    store->SetInt("FirstLaunch", 1);
    EXPECT_EQ(store->GetInt("FirstLaunch"), 1) << "usable after clearing";
}

// Covers every StoreKinds test, including the transaction tests further down, since googletest
// does not care whether they are defined before or after this. The lambda's result becomes part of
// the test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Store, StoreKinds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InMemory" : "File"; });

TEST_F(StoreFile, EmptyPathIsInMemory) {
    std::unique_ptr<Store> stores[] = {Store::Open(""), Store::InMemory()};
    for (auto& store : stores) {
        EXPECT_TRUE(store->inMemory());
        EXPECT_EQ(store->path(), "");
        store->SetInt("a", 1);
        EXPECT_EQ(store->GetInt("a"), 1);
    }
    // Both stores above are still alive and hold a = 1, so a shared memory database would show up
    // here as 1 instead of the fallback.
    EXPECT_NE(Store::InMemory()->GetInt("a", -1), 1) << "each in-memory store is its own";
}

TEST_F(StoreFile, ValuesSurviveReopening) {
    {
        auto store = OpenQuietly();
        EXPECT_FALSE(store->inMemory());
        EXPECT_EQ(store->path(), path_);
        store->SetInt("Clothing number", 7);
        store->SetString("LastChestOpen", "638448480000000000");
        store->SetInt("gone", 1);
        store->SetInt("typed", 1);
        // The last write changes the type, so the reopened file must hold the text and no trace of
        // the int.
        store->SetString("typed", "now text");
    }
    auto store = OpenQuietly();
    EXPECT_EQ(store->GetInt("Clothing number"), 7);
    EXPECT_EQ(store->GetString("LastChestOpen"), "638448480000000000");
    EXPECT_EQ(store->GetString("typed"), "now text");
    EXPECT_EQ(store->GetInt("typed", -1), -1);
    store->DeleteAll();
    // Closes the store before the next opening. Assigning directly would open the second one while
    // the first was still alive, and the check would not show what survives a close.
    store.reset();
    store = OpenQuietly();
    EXPECT_FALSE(store->HasKey("gone")) << "clearing is saved too";
}

// A window's runtime opens its store on a thread of its own. What it then reads is what the
// last run saved, whichever thread asks first; a runtime gone before asking still waits for
// the opening.
TEST_F(StoreFile, OpenedInTheBackgroundHoldsTheSavedProgress) {
    // Builds without worker threads cannot open a store in the background, so there is nothing to
    // test there.
    if (!rt::kWorkerThreads) GTEST_SKIP() << "no threads in this build";
    rt::RuntimeOptions o;
    o.storePath = path_;
    o.openStoreInBackground = true;
    { rt::Runtime gone(o); }
    {
        // The inner scope ends this runtime, and with it its store, before the next one opens the
        // same file.
        rt::Runtime first(o);
        first.store().SetInt("Coins", 7);
    }
    rt::Runtime runtime(o);
    // Each thread writes its own slot, and the loader is joined before slot 0 is read, so the only
    // thing raced for is the first call to store(). Equal pointers show that both callers got one
    // store.
    Store* seen[2] = {nullptr, nullptr};
    std::thread loader([&] { seen[0] = &runtime.store(); });
    seen[1] = &runtime.store();
    loader.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(runtime.store().GetInt("Coins"), 7);
    // Rules out a fallback store in memory standing in for the file.
    EXPECT_FALSE(runtime.store().inMemory());
}

TEST_F(StoreFile, EachWriteIsCommittedBeforeItReturns) {
    auto store = OpenQuietly();
    store->SetInt("NumberLaunch", 1);
    // Another connection sees it at once: nothing is held back in an open transaction.
    EXPECT_EQ(QueryText(path_, "SELECT value FROM kv WHERE key = 'NumberLaunch'"), "1");
    store->SetString("LastChestOpen", "42");
    // typeof(value) comes back in front of the value, so "text42" shows that digits set as a
    // string are stored as text and not turned into an integer.
    EXPECT_EQ(QueryText(path_, "SELECT typeof(value) || value FROM kv WHERE key = 'LastChestOpen'"),
              "text42");
    store->DeleteAll();
    EXPECT_EQ(QueryText(path_, "SELECT count(*) FROM kv"), "0");
    // WAL mode is recorded in the database file itself, which is why a separate connection can
    // report it.
    EXPECT_EQ(QueryText(path_, "PRAGMA journal_mode"), "wal");
}

TEST_F(StoreFile, CreatesMissingFoldersPrivately) {
    std::string nested = dir_ / "data/coopdash/progress.db";
    std::string said;
    auto store = OpenNoting(nested, &said);
    ASSERT_FALSE(store->inMemory());
    store->SetInt("a", 1);
    for (const char* sub : {"data", "data/coopdash"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir_ / sub).c_str(), &st), 0) << sub;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask drops the file type bits and keeps the permissions. Both created levels must be
        // open to the owner alone, not just the innermost one.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
    }
}

// Environment variables set for one test and restored after it.
class Environment : public ::testing::Test {
protected:
    // A null value unsets the variable, which is a different case from setting it to an empty
    // string.
    void Set(const char* name, const char* value) {
        // Only the first call for a name saves the old value. A test that sets the same variable
        // in a loop would otherwise restore one of its own values at the end.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // The text is copied because a later setenv may invalidate the pointer getenv
            // returned. An empty optional records that the variable was not set at all.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Restoring in the destructor also covers a test that an ASSERT ends early.
    ~Environment() override {
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(Environment, DefaultPathFollowsTheVariables) {
    struct Case {
        const char* store;
        const char* dataHome;
        const char* home;
        std::string expected;
    };
    // The rows fix the order of choice: a non-empty COOPDASH_STORE is taken as it is, then an
    // absolute XDG_DATA_HOME, then .local/share under HOME. Empty counts as unset for the first
    // two, and a relative XDG_DATA_HOME is passed over.
    const Case cases[] = {
        {"/saves/mine.db", "/xdg", "/home/u", "/saves/mine.db"},
        {"", "/xdg", "/home/u", "/xdg/coopdash/progress.db"},
        {nullptr, "/xdg", "/home/u", "/xdg/coopdash/progress.db"},
        {nullptr, "", "/home/u", "/home/u/.local/share/coopdash/progress.db"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/coopdash/progress.db"},
        {nullptr, "relative/dir", "/home/u", "/home/u/.local/share/coopdash/progress.db"},
    };
    for (const Case& c : cases) {
        Set("COOPDASH_STORE", c.store);
        Set("XDG_DATA_HOME", c.dataHome);
        Set("HOME", c.home);
        EXPECT_EQ(Store::DefaultPath(), c.expected)
            << "COOPDASH_STORE=" << (c.store ? c.store : "(unset)")
            << " XDG_DATA_HOME=" << (c.dataHome ? c.dataHome : "(unset)");
    }
}

// A file SQLite finds damaged: moved aside byte for byte, a fresh one used.
struct Damage {
    const char* name;
    // Puts the damaged file (and any companions) at `path`; `good` is a valid store's bytes.
    void (*make)(const std::string& path, const std::string& good);
};

// The same seed gives the same bytes on every run, so a failure can be repeated. The cast keeps
// the low 8 bits of each 32-bit number.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    return bytes;
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// Damage. The 40-byte file is shorter than SQLite's 100-byte header, while the one-page file has a
// whole header that describes pages no longer there.
const Damage kDamages[] = {
    {"RandomBytes",
     [](const std::string& p, const std::string&) { WriteBytes(p, RandomBytes(8192, 1)); }},
    {"TruncatedHeader",
     [](const std::string& p, const std::string& good) { WriteBytes(p, good.substr(0, 40)); }},
    {"OnlyTheFirstPage",
     [](const std::string& p, const std::string& good) { WriteBytes(p, good.substr(0, 4096)); }},
    {"ScrambledPage",
     [](const std::string& p, const std::string& good) {
         std::string bytes = good;
         // Overwrites bytes 4096 to 8191, the second page, and leaves the header page intact.
         // replace() throws if the file is shorter than 4096 bytes; the size check in the test
         // below rules that out.
         bytes.replace(4096, 4096, RandomBytes(4096, 2));
         WriteBytes(p, bytes);
     }},
    {"GarbageWithLogAndIndex",
     [](const std::string& p, const std::string&) {
         WriteBytes(p, RandomBytes(4096, 3));
         WriteBytes(p + "-wal", RandomBytes(5000, 4));
         WriteBytes(p + "-shm", RandomBytes(32768, 5));
     }},
};

// Runs its test once for each entry of kDamages, with the damaged file at path_.
class DamagedFile : public StoreFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsMovedAsideIntactAndAFreshStoreUsed) {
    std::string good;
    {
        std::string goodPath = dir_ / "good.db";
        auto store = Store::Open(goodPath);
        // 400 values of 40 bytes are 16000 bytes before keys and overhead, which is more than the
        // 3 * 4096 = 12288 asserted below.
        for (int i = 0; i < 400; ++i)
            store->SetString("key" + std::to_string(i), std::string(40, 'v'));
        // Closing the last connection folds the write-ahead log into the main file. Read earlier,
        // the bytes could lack rows that were still in the log.
        store.reset();
        good = ReadBytes(goodPath);
        ASSERT_GT(good.size(), 3u * 4096) << "several pages";
    }
    GetParam().make(path_, good);
    // Records only the files the damage left behind: the main file in each case, and the log and
    // index just for the case that makes them. The loop after opening then compares exactly these.
    std::map<std::string, std::string> before;  // suffix -> bytes
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        if (stat((path_ + suffix).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            before[suffix] = ReadBytes(path_ + suffix);
        }
    }

    std::string said;
    auto store = OpenNoting(path_, &said);
    std::vector<std::string> moved = MovedAside();
    ASSERT_EQ(moved.size(), 1u) << said;
    EXPECT_TRUE(OneLine(said)) << said;
    EXPECT_NE(said.find(path_), std::string::npos) << said;
    // The one line has to name the original path and the place the copy went, so a player can find
    // the old file.
    EXPECT_NE(said.find(moved[0]), std::string::npos) << said;
    for (const auto& [suffix, bytes] : before) {
        EXPECT_EQ(ReadBytes(moved[0] + suffix), bytes) << "moved" << suffix << " changed";
    }

    ASSERT_FALSE(store->inMemory());
    EXPECT_EQ(store->path(), path_);
    // The valid store had this key, so finding it here would mean that old content leaked into the
    // fresh one.
    EXPECT_FALSE(store->HasKey("key1"));
    store->SetInt("Audio", 0);
    store.reset();
    store = OpenQuietly();
    // The saved 0 is read with a fallback of 1, so a lost write would be noticed.
    EXPECT_EQ(store->GetInt("Audio", 1), 0) << "the fresh store keeps what it is given";
    EXPECT_EQ(MovedAside().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Store, DamagedFile, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return info.param.name; });

TEST_F(StoreFile, EmptyFileIsAFreshStore) {
    // A file of zero bytes is a valid empty database to SQLite, so it must be opened in silence
    // and not moved aside as damaged.
    WriteBytes(path_, "");
    auto store = OpenQuietly();
    EXPECT_FALSE(store->inMemory());
    store->SetInt("a", 1);
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(StoreFile, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    std::vector<std::string> garbage;
    for (unsigned i = 0; i < 3; ++i) {
        // Seeds 10, 11 and 12 give three different contents, so a copy overwritten by a later one
        // would be missed in the comparison.
        garbage.push_back(RandomBytes(2048, 10 + i));
        WriteBytes(path_, garbage.back());
        std::string said;
        // The returned store is dropped at once, which closes the file before the next round
        // writes garbage over it.
        OpenNoting(path_, &said);
        EXPECT_TRUE(OneLine(said)) << said;
    }
    std::vector<std::string> moved = MovedAside();
    ASSERT_EQ(moved.size(), 3u);
    std::vector<std::string> kept;
    for (const std::string& name : moved) kept.push_back(ReadBytes(name));
    // Both lists are sorted by content, because the names of the copies need not sort in the order
    // the damage was done.
    std::sort(kept.begin(), kept.end());
    std::sort(garbage.begin(), garbage.end());
    EXPECT_EQ(kept, garbage);
}

TEST_F(StoreFile, UnwritablePlaceGivesAWorkingStoreInMemory) {
    WriteBytes(dir_ / "plain", "a regular file");
    // Both paths lead through a regular file, so no folder can be made or entered there. Unlike a
    // permission bit, this also stops root.
    for (const std::string& path : {dir_ / "plain/progress.db", dir_ / "plain/sub/progress.db"}) {
        std::string said;
        auto store = OpenNoting(path, &said);
        EXPECT_TRUE(OneLine(said)) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        ASSERT_TRUE(store->inMemory()) << path;
        EXPECT_EQ(store->path(), "");
        store->SetInt("numberOfCoins", 200);
        store->SetString("LastChestOpen", "1");
        EXPECT_EQ(store->GetInt("numberOfCoins"), 200);
        EXPECT_EQ(store->GetString("LastChestOpen"), "1");
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("numberOfCoins"));
    }
    EXPECT_EQ(ReadBytes(dir_ / "plain"), "a regular file");
}

// Fills the disk (a file size limit stands in for it) while `body` runs.
template <typename Body>
void WithFullDisk(off_t room, Body body) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write just fails with an error, as it would on a full disk.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    // Only the soft limit is lowered, so the process may raise it again without privileges. It
    // bounds the size of every file the process writes, not the total, so files can still be
    // changed below that size.
    full.rlim_cur = static_cast<rlim_t>(room);
    setrlimit(RLIMIT_FSIZE, &full);
    body();
    // The limit goes back up before the old signal handler does, so no write can meet the limit
    // while the signal is deadly again.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
}

TEST_F(StoreFile, AWriteThatFailsLaterKeepsTheSessionInMemoryAndWritesBack) {
    auto store = OpenQuietly();
    store->SetInt("numberOfCoins", 50);
    store->SetString("LastChestOpen", "9");
    // The disk fills up under the running game: the log cannot grow any more.
    struct stat wal {};
    // The store must still be open here, because the log is normally removed when the last
    // connection closes. Its present size becomes the limit, so nothing can be appended.
    ASSERT_EQ(stat((path_ + "-wal").c_str(), &wal), 0);
    ::testing::internal::CaptureStderr();
    WithFullDisk(wal.st_size, [&] {
        store->SetInt("HighScore", 10);
        // By now the first write has failed. The sum must come from the balance carried into
        // memory: 50 + 3 = 53.
        store->AddInt("numberOfCoins", 3);
        store->SetInt("Audio", 0);
    });
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(OneLine(said)) << said;
    EXPECT_NE(said.find(path_), std::string::npos) << said;
    EXPECT_TRUE(store->inMemory());
    EXPECT_EQ(store->GetInt("numberOfCoins"), 53) << "what was there is carried over";
    EXPECT_EQ(store->GetString("LastChestOpen"), "9");
    EXPECT_EQ(store->GetInt("HighScore"), 10) << "the failed write is not lost";
    EXPECT_EQ(store->GetInt("Audio", 1), 0);
    // Read while the store is still alive and in memory, so the file must show the last commit and
    // not the 53 the session sees.
    EXPECT_EQ(QueryText(path_, "SELECT value FROM kv WHERE key = 'numberOfCoins'"), "50")
        << "nothing half-written";
    store.reset();  // space is back: closing writes back
    EXPECT_EQ(QueryText(path_, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QueryText(path_, "SELECT value FROM kv WHERE key = 'numberOfCoins'"), "53");
    EXPECT_EQ(QueryText(path_, "SELECT value FROM kv WHERE key = 'HighScore'"), "10");
    EXPECT_TRUE(MovedAside().empty());
}

// What lies at the path when it is not a file SQLite finds damaged. The game never moves,
// changes or writes through it: one line, and the session plays in memory.
struct Occupant {
    const char* name;
    // Puts it at `path`; false when this machine cannot make one (the case is skipped).
    bool (*make)(const std::string& path, const std::string& elsewhere);
};

// Each entry is something the store must refuse, even where it could technically be opened, such
// as a link to a good store. None of them counts as damage, so nothing may be moved aside either.
const Occupant kOccupants[] = {
    {"FolderWithFiles",  // `--store ~` by mistake
     [](const std::string& p, const std::string&) {
         std::filesystem::create_directory(p);
         WriteBytes(p + "/notes.txt", "keep me");
         return true;
     }},
    {"LinkToAStore",
     [](const std::string& p, const std::string& elsewhere) {
         // The temporary store is closed at the end of this statement, so the target is complete
         // before the link to it is made.
         Store::Open(elsewhere)->SetInt("k", 5);
         return symlink(elsewhere.c_str(), p.c_str()) == 0;
     }},
    {"LinkToNowhere",
     [](const std::string& p, const std::string& elsewhere) {
         // The target is never created, so a store that followed the link would make a new file
         // there; the test would notice because it describes that place too.
         return symlink(elsewhere.c_str(), p.c_str()) == 0;
     }},
    {"Fifo", [](const std::string& p, const std::string&) { return mkfifo(p.c_str(), 0600) == 0; }},
    {"DeviceNode",  // what /dev/null is; only root may make one
     [](const std::string& p, const std::string&) {
         // Returns false without the needed privilege, and the test then skips this case.
         return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
     }},
    {"AnotherProgramsDatabase",
     [](const std::string& p, const std::string&) {
         // Builds a sound SQLite file that holds someone else's table, so the refusal has to rest
         // on the content and not on the file being unreadable.
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         int rc = sqlite3_exec(db,
                               "CREATE TABLE scores(name, points); INSERT INTO scores "
                               "VALUES('a', 1)",
                               nullptr, nullptr, nullptr);
         sqlite3_close(db);
         return rc == SQLITE_OK;
     }},
};

// The kind and, for a regular file or a folder, the bytes of what lies at a path.
std::string Describe(const std::string& path) {
    struct stat st {};
    // lstat looks at a link itself and not at its target. With stat, a link to nowhere would be
    // described as nothing.
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    std::string kind = std::to_string(st.st_mode & S_IFMT);
    if (S_ISREG(st.st_mode)) return kind + ":" + ReadBytes(path);
    if (S_ISLNK(st.st_mode)) return kind + ":" + std::filesystem::read_symlink(path).string();
    if (S_ISDIR(st.st_mode)) {
        // The names of the files in the folder are included, so a database or log created inside
        // it changes the description as much as an edited file does.
        for (const auto& e : std::filesystem::directory_iterator(path))
            kind += ":" + e.path().filename().string() + "=" + ReadBytes(e.path().string());
    }
    // A FIFO or device is described by its type alone; opening a FIFO to read would block until
    // someone wrote to it.
    return kind;
}

class LeftAlone : public StoreFile, public ::testing::WithParamInterface<Occupant> {};

TEST_P(LeftAlone, IsRefusedAndNeverTouched) {
    const std::string elsewhere = dir_ / "elsewhere.db";
    if (!GetParam().make(path_, elsewhere)) GTEST_SKIP() << "cannot make one here";
    // For the cases that put nothing at elsewhere, this is "nothing" and must still be so at the
    // end.
    const std::string before = Describe(path_), elsewhereBefore = Describe(elsewhere);
    std::string said;
    auto store = OpenNoting(path_, &said);
    EXPECT_TRUE(OneLine(said)) << said;
    EXPECT_NE(said.find(path_), std::string::npos) << said;
    EXPECT_NE(said.find("left as it is"), std::string::npos) << said;
    ASSERT_TRUE(store->inMemory());
    store->SetInt("numberOfCoins", 10);
    EXPECT_EQ(store->AddInt("numberOfCoins", 5), 15);
    store->WriteBack();
    EXPECT_TRUE(store->inMemory()) << "nothing goes back to it";
    // Closing is another moment at which a session in memory writes back, so the two places are
    // described only after it.
    store.reset();
    EXPECT_EQ(Describe(path_), before);
    EXPECT_EQ(Describe(elsewhere), elsewhereBefore) << "nothing written through a link";
    EXPECT_TRUE(MovedAside().empty());
}

INSTANTIATE_TEST_SUITE_P(Store, LeftAlone, ::testing::ValuesIn(kOccupants),
                         [](const auto& info) { return info.param.name; });

TEST_F(StoreFile, AFullDiskAtStartKeepsTheFileAndWritesBackLater) {
    {
        auto store = OpenQuietly();
        store->SetInt("numberOfCoins", 134);
        store->SetString("LastChestOpen", "7");
    }
    const std::string bytes = ReadBytes(path_);
    std::unique_ptr<Store> store;
    std::string said;
    // The limit equals the size of the file, so the saved values can be read but the file cannot
    // grow.
    WithFullDisk(static_cast<off_t>(bytes.size()), [&] {
        store = OpenNoting(path_, &said);
        EXPECT_EQ(store->GetInt("numberOfCoins"), 134) << "what the file holds is read";
        EXPECT_EQ(store->AddInt("numberOfCoins", 20), 154);
        store->SetInt("Audio", 0);
    });
    EXPECT_TRUE(OneLine(said)) << "one line, however many writes fail: " << said;
    EXPECT_NE(said.find(path_), std::string::npos) << said;
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_EQ(ReadBytes(path_), bytes) << "the file is kept as it was";
    ASSERT_TRUE(store->inMemory());

    // Another game saves in the meantime; space comes back.
    Store::Open(path_)->AddInt("numberOfCoins", 6);
    EXPECT_TRUE(store->WriteBack());
    EXPECT_FALSE(store->inMemory()) << "back on the file";
    // The file held 134 and the other game made it 140. The session's addition of 20 is applied to
    // that, giving 160; writing back its own total of 154 would have lost the other game's 6.
    EXPECT_EQ(store->GetInt("numberOfCoins"), 160) << "both games' coins";
    EXPECT_EQ(store->GetInt("Audio", 1), 0);
    EXPECT_EQ(store->GetString("LastChestOpen"), "7");
}

TEST_F(StoreFile, AddIntSaturatesAndUpdateSeesMissingKeys) {
    auto store = OpenQuietly();
    EXPECT_EQ(store->AddInt("numberOfCoins", 7), 7) << "missing counts as 0";
    store->SetInt("numberOfCoins", INT32_MAX - 1);
    // INT32_MAX - 1 + 5 does not fit in 32 bits, so the result stops at the limit instead of
    // wrapping to a negative balance. The case below does the same at the lower end.
    EXPECT_EQ(store->AddInt("numberOfCoins", 5), INT32_MAX);
    store->SetInt("numberOfCoins", INT32_MIN + 1);
    EXPECT_EQ(store->AddInt("numberOfCoins", -5), INT32_MIN);
    store->SetString("text", "x");
    EXPECT_EQ(store->AddInt("text", 3), 3) << "a text reads as 0";

    // Builds an update that writes the score when there is no best yet or the best is lower.
    // Returning nullopt means that the stored value stays.
    auto raise = [](int32_t score) {
        return [score](std::optional<int32_t> best) {
            return !best || *best < score ? std::optional<int32_t>(score) : std::nullopt;
        };
    };
    using Change = std::pair<std::optional<int32_t>, std::optional<int32_t>>;
    // Copies the two fields into a pair, which can be compared and printed by the checks below.
    auto update = [&](const std::string& key, const Store::IntUpdate& fn) {
        Store::IntChange c = store->Update(key, fn);
        return Change(c.before, c.after);
    };
    // A score of 0 is still written when the key is missing, because the update sees nullopt and
    // not 0.
    EXPECT_EQ(update("HighScore", raise(0)), Change(std::nullopt, 0)) << "missing: written";
    EXPECT_TRUE(store->HasKey("HighScore"));
    EXPECT_EQ(update("HighScore", raise(40)), Change(0, 40));
    // The second value is what the key holds afterwards, not what the function returned: it gave
    // nullopt, yet 40 is reported.
    EXPECT_EQ(update("HighScore", raise(30)), Change(40, 40)) << "lower: kept";
    EXPECT_EQ(update("absent", [](auto) { return std::nullopt; }),
              Change(std::nullopt, std::nullopt));
    EXPECT_FALSE(store->HasKey("absent"));
}

// A purchase as the shop makes it: the price off the balance and the item saved, or neither.
Store::TxFn Buy(const std::string& item, int32_t price) {
    // Item and price are captured by value because the function outlives this call, and a session
    // in memory may run it again when it writes back.
    return [item, price](Store::Tx& tx) {
        const int32_t coins = tx.GetInt("numberOfCoins");
        // Refuses an item already owned as well as a price above the balance; a balance equal to
        // the price is enough. Returning false before any write leaves nothing to undo.
        if (tx.GetInt(item) == 1 || coins < price) return false;
        tx.SetInt("numberOfCoins", coins - price);
        tx.SetInt(item, 1);
        return true;
    };
}

TEST_P(StoreKinds, ATransactionKeepsAllItsWritesOrNone) {
    enum Verdict { kKeep, kSayNo, kThrow };
    struct Case {
        const char* name;
        Verdict verdict;
    } cases[] = {{"kept", kKeep}, {"said no", kSayNo}, {"threw", kThrow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = Make();
        // The file kind opens the same path in each round, so what the round before saved has to
        // go first.
        store->DeleteAll();
        store->SetInt("numberOfCoins", 500);
        store->SetString("LastChestOpen", "7");
        // Starts false, so a transaction function that is never run fails the check as well.
        bool sawOwnWrites = false;
        auto run = [&] {
            return store->Transact([&](Store::Tx& tx) {
                tx.SetInt("numberOfCoins", tx.GetInt("numberOfCoins") - 120);
                tx.SetString("LastChestOpen", "8");
                tx.SetInt("Glasses_Bought", 1);
                sawOwnWrites = tx.GetInt("numberOfCoins") == 380 &&
                               tx.GetString("LastChestOpen") == "8" && tx.HasKey("Glasses_Bought");
                // Thrown after all three writes, so there is something to roll back.
                if (c.verdict == kThrow) throw std::runtime_error("gone");
                return c.verdict == kKeep;
            });
        };
        if (c.verdict == kThrow) {
            EXPECT_THROW(run(), std::runtime_error) << "the exception is passed on";
        } else {
            EXPECT_EQ(run(), c.verdict == kKeep);
        }
        EXPECT_TRUE(sawOwnWrites);
        const bool kept = c.verdict == kKeep;
        EXPECT_EQ(store->GetInt("numberOfCoins"), kept ? 380 : 500);
        EXPECT_EQ(store->GetString("LastChestOpen"), kept ? "8" : "7");
        EXPECT_EQ(store->HasKey("Glasses_Bought"), kept);
        // Nothing is left open: the next write commits at once.
        EXPECT_EQ(store->AddInt("numberOfCoins", 1), kept ? 381 : 501);
        if (!GetParam()) {
            EXPECT_EQ(QueryText(path_, "SELECT value FROM kv WHERE key = 'numberOfCoins'"),
                      kept ? "381" : "501");
        }
    }
}

TEST_P(StoreKinds, ATransactionReadsEachTypeAsTheStoreDoes) {
    auto store = Make();
    store->SetString("text", "12");
    store->SetInt("int", 12);
    store->Transact([](Store::Tx& tx) {
        EXPECT_TRUE(tx.HasKey("text"));
        EXPECT_EQ(tx.GetInt("text", -1), -1) << "a text is no int";
        EXPECT_EQ(tx.GetString("int"), "") << "an int is no text";
        EXPECT_EQ(tx.GetInt("int"), 12);
        EXPECT_FALSE(tx.HasKey("absent"));
        EXPECT_EQ(tx.GetInt("absent"), 0);
        return false;
    });
}

// Two games on one file: what one saves while the other's transaction runs lands after it,
// whichever of the two waits.
TEST_F(StoreFile, AnotherGamesWriteWaitsForATransaction) {
    auto store = OpenQuietly();
    auto other = OpenQuietly();
    store->SetInt("numberOfCoins", 500);
    std::future<int32_t> saved;
    EXPECT_TRUE(store->Transact([&](Store::Tx& tx) {
        const int32_t coins = tx.GetInt("numberOfCoins");
        // The async policy matters: a deferred task would not start until get() and would never
        // compete for the file. The result is fetched only after the transaction, since waiting
        // for it in here would hold the very lock it needs.
        saved = std::async(std::launch::async, [&] { return other->AddInt("numberOfCoins", 30); });
        EXPECT_EQ(saved.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "the other game's save did not come between";
        tx.SetInt("numberOfCoins", coins - 100);
        tx.SetInt("Glasses_Bought", 1);
        return true;
    }));
    // 500 - 100 = 400 is committed first, then the waiting 30 is added. Had the addition slipped
    // in between, the transaction would have overwritten it with 400.
    EXPECT_EQ(saved.get(), 430);
    EXPECT_FALSE(other->inMemory());

    // Now another writer holds the file as the transaction begins: the transaction waits and
    // reads what that writer committed.
    std::promise<void> locked;
    std::thread writer([&] {
        other->Transact([&](Store::Tx& tx) {
            tx.SetInt("numberOfCoins", tx.GetInt("numberOfCoins") + 70);
            // Signalled inside the transaction and after its write, so the main thread goes on
            // while the file is held. The sleep keeps it held as the purchase begins.
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return true;
        });
    });
    locked.get_future().wait();
    EXPECT_TRUE(store->Transact(Buy("Headphones_Bought", 250)));
    writer.join();
    EXPECT_FALSE(store->inMemory());
    // The writer commits 430 + 70 = 500 and the purchase takes 250 of it. Reading the balance
    // before that commit would have left 430 - 250 = 180.
    EXPECT_EQ(QueryText(path_, "SELECT value FROM kv WHERE key = 'numberOfCoins'"), "250");
    EXPECT_EQ(QueryText(path_, "SELECT value FROM kv WHERE key = 'Headphones_Bought'"), "1");
}

// A purchase made in memory while the file was out of reach is made again on the file's
// values when the session writes back: another game may have spent the coins meanwhile.
TEST_F(StoreFile, APurchaseInMemoryIsMadeAgainOnTheFilesValuesWhenWrittenBack) {
    struct Case {
        const char* name;
        int32_t otherSpends;  // what another game takes from the balance meanwhile
        bool kept;
        int32_t coins;
    } cases[] = {{"still paid for", 300, true, 100}, {"no longer paid for", 450, false, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto before = OpenQuietly();
            before->DeleteAll();
            before->SetInt("numberOfCoins", 500);
        }
        const std::string bytes = ReadBytes(path_);
        std::unique_ptr<Store> store;
        std::string said;
        WithFullDisk(static_cast<off_t>(bytes.size()), [&] { store = OpenNoting(path_, &said); });
        ASSERT_TRUE(store->inMemory()) << said;
        // The limit is lifted by now, so this reaches the file and leaves 200 or 50, while the
        // session in memory still has the 500 it read at opening.
        OpenQuietly()->AddInt("numberOfCoins", -c.otherSpends);
        // Space is back: the write-back comes with the purchase, which is what it did there.
        EXPECT_EQ(store->Transact(Buy("Glasses_Bought", 100)), c.kept);
        EXPECT_FALSE(store->inMemory());
        EXPECT_EQ(store->GetInt("numberOfCoins"), c.coins);
        EXPECT_EQ(store->HasKey("Glasses_Bought"), c.kept);
    }
}

// A file another writer keeps locked beyond the wait: the purchase is made in memory, the
// session says so once, and the purchase goes to the file when it is free.
TEST_F(StoreFile, AFileLockedBeyondTheWaitKeepsThePurchaseInMemoryUntilItIsFree) {
    auto store = OpenQuietly();
    store->SetInt("numberOfCoins", 500);
    auto other = OpenQuietly();
    std::promise<void> locked, release;
    std::thread writer([&] {
        other->Transact([&](Store::Tx& tx) {
            tx.SetInt("numberOfCoins", tx.GetInt("numberOfCoins") + 30);
            locked.set_value();
            // Keeps the transaction open until the main thread releases it, so the wait for the
            // lock runs out however long it is.
            release.get_future().wait();
            return true;
        });
    });
    locked.get_future().wait();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(store->Transact(Buy("Glasses_Bought", 100)));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Must come before join(): the writer ends only after this, and joining first would wait
    // forever.
    release.set_value();
    writer.join();
    EXPECT_TRUE(OneLine(said)) << said;
    EXPECT_NE(said.find("written back"), std::string::npos) << said;
    EXPECT_TRUE(store->inMemory());
    // The other writer's 30 was not yet committed and so not visible, which leaves 500 - 100 =
    // 400.
    EXPECT_EQ(store->GetInt("numberOfCoins"), 400) << "what could be read, and the purchase";
    EXPECT_TRUE(store->WriteBack());
    EXPECT_FALSE(store->inMemory());
    // The file stands at 530 once the other writer commits, and the purchase made again there
    // leaves 430. Copying the 400 from memory would have lost the 30.
    EXPECT_EQ(store->GetInt("numberOfCoins"), 430) << "the other writer's coins too";
    EXPECT_EQ(store->GetInt("Glasses_Bought"), 1);
}

}  // namespace
