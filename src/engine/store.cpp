// The key-value store on SQLite: one table of (key, value), the value's own type kept.
#include "platform/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <variant>

namespace rt {
namespace {

// "CDsh": marks a file as this game's store.
constexpr int kApplicationId = 0x43447368;
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;

// WITHOUT ROWID: the key is the only index. `value` has no declared type, so SQLite keeps
// each value as it was bound (INTEGER or TEXT) and compares keys byte for byte.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// Messages stay on one line whatever a path or an error text holds.
std::string Flat(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return text;
}

void Say(const std::string& line) {
    std::fprintf(stderr, "store: %s\n", Flat(line).c_str());
}

constexpr const char* kMemoryNote = "; progress is kept in memory for this session";

// The first problem an integrity check reports.
std::string FirstProblem(std::string verdict) {
    const std::string header = "*** in database main ***\n";
    if (verdict.rfind(header, 0) == 0) verdict.erase(0, header.size());
    size_t end = verdict.find('\n');
    if (end != std::string::npos) verdict = verdict.substr(0, end) + " ...";
    return verdict;
}

std::string ParentDir(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p; new folders get mode 0700 (progress is private). 0 or an errno.
int MakeDirs(const std::string& dir) {
    if (dir.empty()) return 0;
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    std::string parent = ParentDir(dir);
    if (!parent.empty() && parent != dir) {
        if (int err = MakeDirs(parent)) return err;
    }
    if (mkdir(dir.c_str(), 0700) == 0) return 0;
    if (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return errno;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Renames the file and its companions to <path>.corrupt-<local time>[-n], keeping every byte.
bool MoveAside(const std::string& path, std::string* moved, std::string* error) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    static const char* const kCompanions[] = {"-wal", "-shm", "-journal"};
    std::string base = path + ".corrupt-" + stamp;
    for (int n = 1;; ++n) {
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = Exists(name);
        for (const char* suffix : kCompanions) taken = taken || Exists(name + suffix);
        if (!taken) {
            *moved = name;
            break;
        }
    }
    if (std::rename(path.c_str(), moved->c_str()) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    for (const char* suffix : kCompanions) {
        std::string from = path + suffix;
        if (Exists(from)) std::rename(from.c_str(), (*moved + suffix).c_str());
    }
    return true;
}

bool IsCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A stored value of another type (written by someone else): present, read as neither.
struct Foreign {};
using Value = std::variant<std::monostate, int32_t, std::string, Foreign>;

}  // namespace

struct Store::Impl {
    sqlite3* db = nullptr;
    std::string path;  // "" in memory
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* clear = nullptr;
    bool failed = false;  // the in-memory database itself failed (out of memory); said once

    ~Impl() { Close(); }

    void Close() {
        for (sqlite3_stmt** s : {&get, &set, &clear}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // SQLite's message, with the system's reason when there is one.
    std::string Error() const {
        if (!db) return "out of memory";
        std::string text = sqlite3_errmsg(db);
        if (int err = sqlite3_system_errno(db)) text += std::string(": ") + std::strerror(err);
        return text;
    }

    // Persistent statements: prepared once per connection, bound and reset per call.
    int Prepare() {
        const unsigned flags = SQLITE_PREPARE_PERSISTENT;
        int rc =
            sqlite3_prepare_v3(db, "SELECT value FROM kv WHERE key = ?1", -1, flags, &get, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v3(db,
                                    "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                    -1, flags, &set, nullptr);
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v3(db, "DELETE FROM kv", -1, flags, &clear, nullptr);
        return rc;
    }

    int OpenMemory() {
        int rc =
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) rc = Exec(kSchema);
        if (rc == SQLITE_OK) rc = Prepare();
        return rc;
    }

    // Reads one key; an sqlite error code when the database fails.
    int Lookup(const std::string& key, Value* out) {
        *out = std::monostate{};
        if (!get) return SQLITE_MISUSE;
        sqlite3_bind_text64(get, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        int rc = sqlite3_step(get);
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(get, 0)) {
                case SQLITE_INTEGER: {
                    sqlite3_int64 v = sqlite3_column_int64(get, 0);
                    *out = static_cast<int32_t>(v < INT32_MIN   ? INT32_MIN
                                                : v > INT32_MAX ? INT32_MAX
                                                                : v);
                    break;
                }
                case SQLITE_TEXT: {
                    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get, 0));
                    *out = std::string(text ? text : "", sqlite3_column_bytes(get, 0));
                    break;
                }
                default:
                    *out = Foreign{};
                    break;
            }
        }
        sqlite3_reset(get);
        sqlite3_clear_bindings(get);
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // One statement in autocommit mode: one committed transaction per write.
    int Write(const std::string& key, int32_t value) {
        if (!set) return SQLITE_MISUSE;
        sqlite3_bind_int64(set, 2, value);
        return Put(key);
    }
    int Write(const std::string& key, const std::string& value) {
        if (!set) return SQLITE_MISUSE;
        sqlite3_bind_text64(set, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
        return Put(key);
    }
    int Put(const std::string& key) {
        sqlite3_bind_text64(set, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        int rc = sqlite3_step(set);
        sqlite3_reset(set);
        sqlite3_clear_bindings(set);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    int Clear() {
        if (!clear) return SQLITE_MISUSE;
        int rc = sqlite3_step(clear);
        sqlite3_reset(clear);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // Replaces this connection by an in-memory database holding every row still readable.
    void MoveToMemory() {
        Impl memory;
        if (memory.OpenMemory() != SQLITE_OK) {
            memory.Close();
            Close();
            path.clear();
            return;
        }
        if (db) {
            if (get) sqlite3_reset(get);
            if (set) sqlite3_reset(set);
            if (clear) sqlite3_reset(clear);
            sqlite3_stmt* all = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &all, nullptr) ==
                SQLITE_OK) {
                sqlite3_stmt* put = memory.set;
                while (sqlite3_step(all) == SQLITE_ROW) {
                    sqlite3_bind_value(put, 1, sqlite3_column_value(all, 0));
                    sqlite3_bind_value(put, 2, sqlite3_column_value(all, 1));
                    sqlite3_step(put);
                    sqlite3_reset(put);
                }
                sqlite3_clear_bindings(put);
            }
            sqlite3_finalize(all);
        }
        Close();
        std::swap(db, memory.db);
        std::swap(get, memory.get);
        std::swap(set, memory.set);
        std::swap(clear, memory.clear);
        path.clear();
    }

    // After a failed operation: a file store goes on in memory; true when worth retrying.
    bool Recover(const char* what, int rc) {
        if (path.empty()) {
            if (!failed) {
                Say(std::string("the in-memory store failed to ") + what + " (" +
                    sqlite3_errstr(rc) + ")");
            }
            failed = true;
            return false;
        }
        std::string where = path, why = Error();
        MoveToMemory();
        Say(std::string("cannot ") + what + " " + where + " (" + why + ")" + kMemoryNote);
        return db != nullptr;
    }
};

namespace {

enum class Outcome { kOk, kDamaged, kUnusable };

// Opens an existing or new store file. kDamaged: the file is not a readable store of ours
// (move it aside); kUnusable: it cannot be written here (impl holds what could be read).
Outcome OpenFile(const std::string& path, Store::Impl& impl, std::string* problem) {
    bool existed = Exists(path);
    // A file without a database header is not opened at all: SQLite would take a stray log
    // beside it for its own and rebuild that log's index.
    if (int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        char header[100];
        ssize_t n = read(fd, header, sizeof header);
        close(fd);
        if (n != 0 && (n != static_cast<ssize_t>(sizeof header) ||
                       std::memcmp(header, "SQLite format 3", 16) != 0)) {  // with its NUL
            *problem = "not a database file";
            return Outcome::kDamaged;
        }
    }
    int rc = sqlite3_open_v2(path.c_str(), &impl.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
        *problem = impl.Error();
        impl.Close();
        return existed ? Outcome::kDamaged : Outcome::kUnusable;
    }
    sqlite3_extended_result_codes(impl.db, 1);
    sqlite3_busy_timeout(impl.db, kBusyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint a log into it.
    sqlite3_db_config(impl.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Checks first, read-only: a damaged file keeps its bytes.
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(impl.db, "PRAGMA quick_check", -1, &st, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            verdict = text ? text : "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK || verdict != "ok") {
        if (rc == SQLITE_OK) {
            *problem = "damaged: " + FirstProblem(verdict);
        } else {
            *problem = impl.Error();
        }
        bool busy = (rc & 0xff) == SQLITE_BUSY;
        impl.Close();
        if (busy) return Outcome::kUnusable;
        return IsCorruption(rc) || rc == SQLITE_OK || existed ? Outcome::kDamaged
                                                              : Outcome::kUnusable;
    }

    int appId = -1, tables = -1, ours = -1;
    rc = sqlite3_prepare_v2(impl.db,
                            "SELECT (SELECT application_id FROM pragma_application_id),"
                            " (SELECT count(*) FROM sqlite_schema),"
                            " (SELECT count(*) FROM sqlite_schema"
                            "  WHERE type = 'table' AND name = 'kv')",
                            -1, &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        appId = sqlite3_column_int(st, 0);
        tables = sqlite3_column_int(st, 1);
        ours = sqlite3_column_int(st, 2);
    }
    sqlite3_finalize(st);
    bool fresh = appId == 0 && tables == 0;
    if (!fresh && !(appId == kApplicationId && ours == 1)) {
        *problem = "not a Coop Dash store";
        impl.Close();
        return Outcome::kDamaged;
    }
    sqlite3_db_config(impl.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    auto unusable = [&](const std::string& why) {
        *problem = why;
        if (fresh) {
            impl.Close();
        } else {
            impl.MoveToMemory();
        }
        return Outcome::kUnusable;
    };
    if (sqlite3_db_readonly(impl.db, "main") == 1) return unusable("read-only");

    // WAL lets another process read while one writes; synchronous=FULL syncs the log on every
    // commit, so a write that returned survives a power cut too, not only a killed process.
    // Switching a new file to WAL needs it alone and does not wait by itself: retry a while.
    std::string mode;
    for (int waited = 0;; waited += 10) {
        st = nullptr;
        rc = sqlite3_prepare_v2(impl.db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            mode = text ? text : "";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) break;
        sqlite3_sleep(10);
    }
    if (rc != SQLITE_OK || mode != "wal") {
        return unusable(rc != SQLITE_OK ? impl.Error() : "no write-ahead log");
    }
    if (impl.Exec("PRAGMA synchronous=FULL") != SQLITE_OK) return unusable(impl.Error());

    if (fresh) {
        // Another process may be creating it too: IMMEDIATE serializes, IF NOT EXISTS agrees.
        std::string init = std::string("BEGIN IMMEDIATE;") + kSchema +
                           ";PRAGMA application_id=" + std::to_string(kApplicationId) +
                           ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT";
        if (impl.Exec(init.c_str()) != SQLITE_OK) {
            std::string why = impl.Error();
            impl.Exec("ROLLBACK");
            return unusable(why);
        }
    }
    if (impl.Prepare() != SQLITE_OK) return unusable(impl.Error());
    impl.path = path;
    return Outcome::kOk;
}

std::unique_ptr<Store::Impl> MemoryImpl() {
    auto impl = std::make_unique<Store::Impl>();
    if (impl->OpenMemory() != SQLITE_OK) {
        Say("cannot create an in-memory store (" + impl->Error() + ")");
        impl->Close();
        impl->failed = true;
    }
    return impl;
}

}  // namespace

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Store::~Store() = default;

std::unique_ptr<Store> Store::InMemory() {
    return std::unique_ptr<Store>(new Store(MemoryImpl()));
}

std::unique_ptr<Store> Store::Open(const std::string& path) {
    if (path.empty()) return InMemory();
    if (int err = MakeDirs(ParentDir(path))) {
        Say("cannot create the folder of " + path + " (" + std::strerror(err) + ")" + kMemoryNote);
        return InMemory();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto impl = std::make_unique<Impl>();
        std::string problem;
        struct stat st {};
        Outcome outcome;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            problem = "not a regular file";
            outcome = Outcome::kDamaged;
        } else {
            outcome = OpenFile(path, *impl, &problem);
        }
        if (outcome == Outcome::kOk) return std::unique_ptr<Store>(new Store(std::move(impl)));
        if (outcome == Outcome::kUnusable) {
            Say("cannot use " + path + " (" + problem + ")" + kMemoryNote);
            if (!impl->db) impl = MemoryImpl();
            return std::unique_ptr<Store>(new Store(std::move(impl)));
        }
        std::string moved, error;
        if (attempt == 1 || !MoveAside(path, &moved, &error)) {
            if (attempt == 1) error = "still unreadable after moving it aside";
            Say("cannot read " + path + " (" + problem + ") nor move it aside (" + error + ")" +
                kMemoryNote);
            return InMemory();
        }
        Say("cannot read " + path + " (" + problem + "); moved it to " + moved +
            " and started a fresh store");
    }
    return InMemory();
}

std::string Store::DefaultPath() {
    if (const char* explicitPath = std::getenv("COOPDASH_STORE"); explicitPath && *explicitPath) {
        return explicitPath;
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        return std::string(data) + "/coopdash/progress.db";
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found &&
            found->pw_dir && *found->pw_dir) {
            home = found->pw_dir;
        }
    }
    if (home.empty()) return {};  // nowhere to keep it: Open("") stays in memory
    return home + "/.local/share/coopdash/progress.db";
}

// True for a value of any type.
bool Store::HasKey(const std::string& key) const {
    Value v;
    int rc = impl_->Lookup(key, &v);
    if (rc != SQLITE_OK && impl_->Recover("read", rc)) impl_->Lookup(key, &v);
    return !std::holds_alternative<std::monostate>(v);
}

// Reading an int from a key holding a text gives the default (the key still exists).
int32_t Store::GetInt(const std::string& key, int32_t defaultValue) const {
    Value v;
    int rc = impl_->Lookup(key, &v);
    if (rc != SQLITE_OK && impl_->Recover("read", rc)) impl_->Lookup(key, &v);
    auto* i = std::get_if<int32_t>(&v);
    return i ? *i : defaultValue;
}

// Reading a text from a key holding an int gives "" (the key still exists).
std::string Store::GetString(const std::string& key) const {
    Value v;
    int rc = impl_->Lookup(key, &v);
    if (rc != SQLITE_OK && impl_->Recover("read", rc)) impl_->Lookup(key, &v);
    auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

void Store::SetInt(const std::string& key, int32_t value) {
    int rc = impl_->Write(key, value);
    if (rc != SQLITE_OK && impl_->Recover("write", rc)) impl_->Write(key, value);
}

void Store::SetString(const std::string& key, const std::string& value) {
    int rc = impl_->Write(key, value);
    if (rc != SQLITE_OK && impl_->Recover("write", rc)) impl_->Write(key, value);
}

void Store::DeleteAll() {
    int rc = impl_->Clear();
    if (rc != SQLITE_OK && impl_->Recover("write", rc)) impl_->Clear();
}

const std::string& Store::path() const {
    return impl_->path;
}
bool Store::inMemory() const {
    return impl_->path.empty();
}

}  // namespace rt
