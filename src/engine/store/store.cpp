// The key-value store on SQLite: one table of (key, value), the value's own type kept.
#include "platform/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <variant>
#include <vector>

#include "engine/window/web.h"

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
constexpr const char* kWriteBackNote =
    "; the file is left as it is, progress is kept in memory and written back when possible";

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

bool IsRegular(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path as an SQLite URI filename.
std::string UriPath(const std::string& path) {
    std::string out = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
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
        if (IsRegular(from)) std::rename(from.c_str(), (*moved + suffix).c_str());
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

// What an int update sees: missing, or the int (a value of another type reads as 0).
std::optional<int32_t> AsCurrentInt(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    auto* i = std::get_if<int32_t>(&v);
    return i ? *i : 0;
}

// One write, kept while the session plays in memory, to be applied to the file later.
struct Op {
    enum Kind { kSetInt, kSetText, kUpdate, kClear, kTransact } kind;
    std::string key;
    int32_t number = 0;
    std::string text;
    Store::IntUpdate fn;
    Store::TxFn tx;
};

// What a write did: an update's change, and whether a transaction's writes were kept.
struct Done {
    Store::IntChange change;
    bool kept = false;
};

}  // namespace

struct Store::Impl {
    sqlite3* db = nullptr;
    std::string path;  // "" in memory
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* clear = nullptr;
    bool failed = false;      // the in-memory database itself failed (out of memory)
    bool told = false;        // the session's one line about the store has been said
    std::string home;         // the file a write-back goes to ("" when none is due)
    std::vector<Op> pending;  // writes made in memory since the file failed, in order

    ~Impl() {
        if (!home.empty() && !pending.empty()) WriteBack();
        Close();
    }

    void Close() {
        for (sqlite3_stmt** s : {&get, &set, &clear}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // Takes over another connection (and where it lives), closing this one.
    void Adopt(Impl& other) {
        Close();
        std::swap(db, other.db);
        std::swap(get, other.get);
        std::swap(set, other.set);
        std::swap(clear, other.clear);
        path = other.path;
    }

    void Tell(const std::string& line) {
        if (!told) Say(line);
        told = true;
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

    // Applies one write inside whatever transaction is open; `done` gets what it did. A
    // transaction runs under a savepoint, so that saying no undoes only its own writes.
    int ApplyInside(const Op& op, Done* done) {
        switch (op.kind) {
            case Op::kSetInt:
                return Write(op.key, op.number);
            case Op::kSetText:
                return Write(op.key, op.text);
            case Op::kClear:
                return Clear();
            case Op::kUpdate: {
                Value v;
                if (int rc = Lookup(op.key, &v); rc != SQLITE_OK) return rc;
                std::optional<int32_t> current = AsCurrentInt(v);
                std::optional<int32_t> next = op.fn(current);
                if (done) done->change = {current, next ? next : current};
                return next ? Write(op.key, *next) : SQLITE_OK;
            }
            case Op::kTransact: {
                if (int rc = Exec("SAVEPOINT tx"); rc != SQLITE_OK) return rc;
                Store::Tx tx(*this);
                bool keep = false;
                try {
                    keep = op.tx(tx);
                } catch (...) {
                    Undo();
                    throw;
                }
                if (tx.error_ != SQLITE_OK) {
                    Undo();
                    return tx.error_;
                }
                if (!keep) return Undo();
                if (done) done->kept = true;
                return Exec("RELEASE tx");
            }
        }
        return SQLITE_MISUSE;
    }

    // Drops what the transaction of the savepoint wrote.
    int Undo() {
        int rc = Exec("ROLLBACK TO tx");
        int released = Exec("RELEASE tx");
        return rc != SQLITE_OK ? rc : released;
    }

    // One write as one committed transaction; a read-modify-write holds the write lock
    // from its read on (IMMEDIATE), so no other process writes in between.
    int Apply(const Op& op, Done* done) {
        if (op.kind != Op::kUpdate && op.kind != Op::kTransact) return ApplyInside(op, done);
        if (!db) return SQLITE_MISUSE;
        int rc = Exec("BEGIN IMMEDIATE");
        try {
            if (rc == SQLITE_OK) rc = ApplyInside(op, done);
        } catch (...) {
            if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
            throw;
        }
        if (rc == SQLITE_OK) rc = Exec("COMMIT");
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) Exec("ROLLBACK");
        return rc;
    }

    // Replaces this connection by an in-memory database holding every row still readable.
    void CopyToMemory() {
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
            if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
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
        memory.path.clear();
        Adopt(memory);
    }

    // After a failed operation on the file: the session goes on in memory. Corruption ends
    // writing to the file for this session; anything else is written back when possible.
    void LeaveFile(const char* what, int rc) {
        std::string where = path, why = Error();
        const bool corrupt = IsCorruption(rc);
        CopyToMemory();
        home = corrupt ? "" : where;
        Tell(std::string("cannot ") + what + " " + where + " (" + why + ")" +
             (corrupt ? kMemoryNote : kWriteBackNote));
    }

    // Runs a read against the current connection, moving to memory when the file fails.
    int Read(const std::string& key, Value* out) {
        int rc = Lookup(key, out);
        if (rc == SQLITE_OK) return rc;
        if (path.empty()) {
            MemoryFailed(rc);
            return rc;
        }
        LeaveFile("read", rc);
        return Lookup(key, out);
    }

    void MemoryFailed(int rc) {
        if (!failed && !told) {
            Say(std::string("the in-memory store failed (") + sqlite3_errstr(rc) + ")");
            told = true;
        }
        failed = true;
    }

    // Runs a write; in memory it is kept for the write-back, which it then tries.
    Done Perform(Op op) {
        Done now;
        int rc = Apply(op, &now);
        const bool onFile = !path.empty();
        if (rc != SQLITE_OK && onFile) {
            LeaveFile("write", rc);
            now = {};
            rc = Apply(op, &now);
        }
        if (rc != SQLITE_OK) {
            MemoryFailed(rc);
            now.kept = false;
            return now;
        }
        if (path.empty() && !home.empty() && (op.kind != Op::kTransact || now.kept)) {
            pending.push_back(std::move(op));
            // The file that failed just now is tried at the next write. Back on the file, a
            // transaction is what it did there.
            if (!onFile) WriteBack(&now.kept);
        }
        return now;
    }

    // `lastKept`, when the write-back is done, gets whether the last transaction replayed
    // kept its writes.
    bool WriteBack(bool* lastKept = nullptr);
};

namespace {

enum class Outcome {
    kOk,
    kCorrupt,      // SQLite finds the file damaged: it is moved aside
    kForeign,      // a sound database of another program: left alone
    kNotRegular,   // a directory, link, device...: left alone
    kUnavailable,  // I/O, permission, space or lock trouble: left alone, read what can be read
};

// Opens an existing or new store file. With kUnavailable, impl may hold what could be read.
Outcome OpenFile(const std::string& path, Store::Impl& impl, std::string* problem) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *problem = "not a regular file";
        return Outcome::kNotRegular;
    }
    // A file without a database header is not opened at all: SQLite would take a stray log
    // beside it for its own and rebuild that log's index. No link is followed and nothing
    // but a regular file is read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno != ENOENT) {
        *problem = errno == ELOOP ? "not a regular file" : std::strerror(errno);
        return errno == ELOOP ? Outcome::kNotRegular : Outcome::kUnavailable;
    }
    if (fd >= 0) {
        char header[100];
        ssize_t n = -1;
        int err = 0;
        if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            n = -2;
        } else {
            n = read(fd, header, sizeof header);
            err = errno;
        }
        close(fd);
        if (n == -2) {
            *problem = "not a regular file";
            return Outcome::kNotRegular;
        }
        if (n < 0) {
            *problem = std::strerror(err);
            return Outcome::kUnavailable;
        }
        if (n != 0 && (n != static_cast<ssize_t>(sizeof header) ||
                       std::memcmp(header, "SQLite format 3", 16) != 0)) {  // with its NUL
            *problem = "not a database file";
            return Outcome::kCorrupt;
        }
    }
    int rc =
        sqlite3_open_v2(path.c_str(), &impl.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        *problem = impl.Error();
        impl.Close();
        return IsCorruption(rc) ? Outcome::kCorrupt : Outcome::kUnavailable;
    }
    sqlite3_extended_result_codes(impl.db, 1);
    sqlite3_busy_timeout(impl.db, kBusyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint a log into it.
    sqlite3_db_config(impl.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Checks first, read-only: a damaged file keeps its bytes.
    sqlite3_stmt* st2 = nullptr;
    rc = sqlite3_prepare_v2(impl.db, "PRAGMA quick_check", -1, &st2, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st2);
        if (rc == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st2, 0));
            verdict = text ? text : "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st2);
    if (rc != SQLITE_OK || verdict != "ok") {
        *problem = rc == SQLITE_OK ? "damaged: " + FirstProblem(verdict) : impl.Error();
        impl.Close();
        return rc == SQLITE_OK || IsCorruption(rc) ? Outcome::kCorrupt : Outcome::kUnavailable;
    }

    int appId = -1, tables = -1, ours = -1;
    rc = sqlite3_prepare_v2(impl.db,
                            "SELECT (SELECT application_id FROM pragma_application_id),"
                            " (SELECT count(*) FROM sqlite_schema),"
                            " (SELECT count(*) FROM sqlite_schema"
                            "  WHERE type = 'table' AND name = 'kv')",
                            -1, &st2, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st2)) == SQLITE_ROW) {
        appId = sqlite3_column_int(st2, 0);
        tables = sqlite3_column_int(st2, 1);
        ours = sqlite3_column_int(st2, 2);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st2);
    if (rc != SQLITE_OK) {
        *problem = impl.Error();
        impl.Close();
        return IsCorruption(rc) ? Outcome::kCorrupt : Outcome::kUnavailable;
    }
    bool fresh = appId == 0 && tables == 0;
    if (!fresh && !(appId == kApplicationId && ours == 1)) {
        *problem = "not a Coop Dash store";
        impl.Close();
        return Outcome::kForeign;
    }
    sqlite3_db_config(impl.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    auto unusable = [&](const std::string& why) {
        *problem = why;
        if (fresh) {
            impl.Close();
        } else {
            impl.CopyToMemory();
        }
        return Outcome::kUnavailable;
    };
    if (sqlite3_db_readonly(impl.db, "main") == 1) return unusable("read-only");

    // WAL lets another process read while one writes; synchronous=FULL syncs the log on every
    // commit, so a write that returned survives a power cut too, not only a killed process.
    // Switching a new file to WAL needs it alone and does not wait by itself: retry a while.
    std::string mode;
    for (int waited = 0;; waited += 10) {
        st2 = nullptr;
        rc = sqlite3_prepare_v2(impl.db, "PRAGMA journal_mode=WAL", -1, &st2, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(st2)) == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st2, 0));
            mode = text ? text : "";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(st2);
        if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) break;
        sqlite3_sleep(10);
    }
    if (rc != SQLITE_OK || mode != "wal") {
        return unusable(rc != SQLITE_OK ? impl.Error() : "no write-ahead log");
    }
    if (impl.Exec("PRAGMA synchronous=FULL") != SQLITE_OK) return unusable(impl.Error());
#ifdef __EMSCRIPTEN__
    web::WatchCommits(impl.db);  // the browser's storage gets a copy of every commit
#endif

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

// Reads what a store file that cannot be opened for writing still holds into memory:
// read-only first, then ignoring its log and locks (the log may be what is unreadable).
bool ReadCopy(const std::string& path, Store::Impl& impl) {
    const std::string ours =
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
        "name = 'kv' AND (SELECT application_id FROM pragma_application_id)"
        " = " +
        std::to_string(kApplicationId);
    for (int immutable = 0; immutable < 2; ++immutable) {
        Store::Impl file;
        const std::string name = immutable ? UriPath(path) + "?immutable=1" : path;
        const int flags =
            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | (immutable ? SQLITE_OPEN_URI : 0);
        if (sqlite3_open_v2(name.c_str(), &file.db, flags, nullptr) != SQLITE_OK) continue;
        sqlite3_busy_timeout(file.db, kBusyTimeoutMs);
        sqlite3_stmt* st = nullptr;
        bool readable = false;
        if (sqlite3_prepare_v2(file.db, ours.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            readable = sqlite3_column_int(st, 0) == 1;
        }
        sqlite3_finalize(st);
        if (!readable) continue;
        file.CopyToMemory();
        if (!file.db) return false;
        impl.Adopt(file);
        return true;
    }
    return false;
}

std::unique_ptr<Store::Impl> MemoryImpl() {
    auto impl = std::make_unique<Store::Impl>();
    if (impl->OpenMemory() != SQLITE_OK) {
        impl->Tell("cannot create an in-memory store (" + impl->Error() + ")");
        impl->Close();
        impl->failed = true;
    }
    return impl;
}

}  // namespace
bool Store::Impl::WriteBack(bool* lastKept) {
    if (!path.empty() || home.empty()) return true;
    if (pending.empty()) return true;
    if (MakeDirs(ParentDir(home)) != 0) return false;
    Impl file;
    std::string problem;
    Outcome outcome = OpenFile(home, file, &problem);
    if (outcome != Outcome::kOk) {
        // A file that became damaged or another thing meanwhile is no place to write to.
        if (outcome != Outcome::kUnavailable) {
            home.clear();
            pending.clear();
        }
        return false;
    }
    // Everything in one transaction: updates and transactions apply to the file's values of
    // now, so what another game saved meanwhile is added to, not overwritten.
    int rc = file.Exec("BEGIN IMMEDIATE");
    Done last;
    for (size_t i = 0; rc == SQLITE_OK && i < pending.size(); ++i) {
        last = {};
        try {
            rc = file.ApplyInside(pending[i], &last);
        } catch (...) {  // undone by its savepoint: as if it had said no
        }
    }
    if (rc == SQLITE_OK) rc = file.Exec("COMMIT");
    if (rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(file.db)) file.Exec("ROLLBACK");
        return false;
    }
    Adopt(file);
    home.clear();
    pending.clear();
    if (lastKept) *lastKept = last.kept;
    return true;
}

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Store::~Store() = default;

std::unique_ptr<Store> Store::InMemory() {
    return std::unique_ptr<Store>(new Store(MemoryImpl()));
}

std::unique_ptr<Store> Store::Open(const std::string& path) {
    if (path.empty()) return InMemory();
    auto inMemory = [&](const std::string& line, bool writeBack) {
        auto impl = MemoryImpl();
        impl->Tell(line);
        if (writeBack) impl->home = path;
        return std::unique_ptr<Store>(new Store(std::move(impl)));
    };
    if (int err = MakeDirs(ParentDir(path))) {
        return inMemory("cannot create the folder of " + path + " (" + std::strerror(err) + ")" +
                            kWriteBackNote,
                        true);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto impl = std::make_unique<Impl>();
        std::string problem;
        switch (OpenFile(path, *impl, &problem)) {
            case Outcome::kOk:
                return std::unique_ptr<Store>(new Store(std::move(impl)));
            case Outcome::kNotRegular:
            case Outcome::kForeign:
                return inMemory(
                    path + " is " +
                        (problem == "not a regular file" ? problem : "not a Coop Dash store") +
                        "; it is left as it is" + kMemoryNote,
                    false);
            case Outcome::kUnavailable: {
                if (!impl->db && !ReadCopy(path, *impl)) {
                    impl = MemoryImpl();
                    if (impl->failed) return std::unique_ptr<Store>(new Store(std::move(impl)));
                }
                impl->home = path;
                impl->Tell("cannot use " + path + " (" + problem + ")" + kWriteBackNote);
                return std::unique_ptr<Store>(new Store(std::move(impl)));
            }
            case Outcome::kCorrupt:
                break;
        }
        std::string moved, error;
        if (attempt == 1 || !MoveAside(path, &moved, &error)) {
            if (attempt == 1) error = "still unreadable after moving it aside";
            return inMemory("cannot read " + path + " (" + problem + ") nor move it aside (" +
                                error + ")" + kMemoryNote,
                            false);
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
    impl_->Read(key, &v);
    return !std::holds_alternative<std::monostate>(v);
}

// Reading an int from a key holding a text gives the default (the key still exists).
int32_t Store::GetInt(const std::string& key, int32_t defaultValue) const {
    Value v;
    impl_->Read(key, &v);
    auto* i = std::get_if<int32_t>(&v);
    return i ? *i : defaultValue;
}

// Reading a text from a key holding an int gives "" (the key still exists).
std::string Store::GetString(const std::string& key) const {
    Value v;
    impl_->Read(key, &v);
    auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

void Store::SetInt(const std::string& key, int32_t value) {
    impl_->Perform(Op{Op::kSetInt, key, value, {}, {}, {}});
}

void Store::SetString(const std::string& key, const std::string& value) {
    impl_->Perform(Op{Op::kSetText, key, 0, value, {}, {}});
}

void Store::DeleteAll() {
    impl_->Perform(Op{Op::kClear, {}, 0, {}, {}, {}});
}

Store::IntChange Store::Update(const std::string& key, const IntUpdate& fn) {
    return impl_->Perform(Op{Op::kUpdate, key, 0, {}, fn, {}}).change;
}

int32_t Store::AddInt(const std::string& key, int32_t delta) {
    auto now = Update(key, [delta](std::optional<int32_t> current) {
        const int64_t sum = int64_t{current.value_or(0)} + delta;
        return std::optional<int32_t>(
            static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
    });
    return now.after.value_or(0);
}

bool Store::Transact(const TxFn& fn) {
    return impl_->Perform(Op{Op::kTransact, {}, 0, {}, {}, fn}).kept;
}

bool Store::Tx::HasKey(const std::string& key) {
    Value v;
    if (error_ == SQLITE_OK) error_ = impl_.Lookup(key, &v);
    return !std::holds_alternative<std::monostate>(v);
}

int32_t Store::Tx::GetInt(const std::string& key, int32_t defaultValue) {
    Value v;
    if (error_ == SQLITE_OK) error_ = impl_.Lookup(key, &v);
    auto* i = std::get_if<int32_t>(&v);
    return i ? *i : defaultValue;
}

std::string Store::Tx::GetString(const std::string& key) {
    Value v;
    if (error_ == SQLITE_OK) error_ = impl_.Lookup(key, &v);
    auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

void Store::Tx::SetInt(const std::string& key, int32_t value) {
    if (error_ == SQLITE_OK) error_ = impl_.Write(key, value);
}

void Store::Tx::SetString(const std::string& key, const std::string& value) {
    if (error_ == SQLITE_OK) error_ = impl_.Write(key, value);
}

bool Store::WriteBack() {
    return impl_->WriteBack();
}

const std::string& Store::path() const {
    return impl_->path;
}
bool Store::inMemory() const {
    return impl_->path.empty();
}

}  // namespace rt
