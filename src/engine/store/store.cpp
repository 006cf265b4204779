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

#include "common/check.h"
#include "engine/core/block_cache.h"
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

// An update's or a transaction's `fn` reaches the store only through its arguments.
constexpr const char* kCameBack = "an update's or transaction's fn called the store itself";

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

// SQLite allocates and frees the same few blocks on every read and write; recycled, a store
// touched during play does not go to malloc. Never destroyed: connections may close at exit.
BlockCache& SqliteBlocks() {
    static BlockCache* cache = new BlockCache;
    return *cache;
}

void* SqliteMalloc(int bytes) {
    return bytes > 0 ? SqliteBlocks().Allocate(static_cast<size_t>(bytes)) : nullptr;
}
void SqliteFree(void* p) {
    SqliteBlocks().Free(p);
}
void* SqliteRealloc(void* p, int bytes) {
    return SqliteBlocks().Reallocate(p, bytes > 0 ? static_cast<size_t>(bytes) : 0);
}
int SqliteSize(void* p) {
    return static_cast<int>(std::min<size_t>(BlockCache::Size(p), INT_MAX));
}
int SqliteRoundup(int bytes) {
    return bytes > INT_MAX - 7 ? bytes : (bytes + 7) & ~7;
}
int SqliteInit(void*) {
    return SQLITE_OK;
}
void SqliteShutdown(void*) {}

// Before SQLite starts up, once per process. Should something have started it already,
// SQLite refuses and keeps to malloc, which is as sound.
void UseBlockCacheForSqlite() {
    static const bool installed = [] {
        static const sqlite3_mem_methods kMethods = {SqliteMalloc,   SqliteFree,    SqliteRealloc,
                                                     SqliteSize,     SqliteRoundup, SqliteInit,
                                                     SqliteShutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &kMethods) == SQLITE_OK;
    }();
    (void)installed;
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

enum class Outcome {
    kOk,
    kCorrupt,      // SQLite finds the file damaged: it is moved aside
    kForeign,      // a sound database of another program: left alone
    kNotRegular,   // a directory, link, device...: left alone
    kUnavailable,  // I/O, permission, space or lock trouble: left alone, read what can be read
};

// Reads an open file's first bytes: nullopt for SQLite's header or an empty file, else the
// outcome that keeps SQLite away from it.
std::optional<Outcome> CheckHeader(int fd, std::string* problem) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        *problem = "not a regular file";
        return Outcome::kNotRegular;
    }
    char header[100];
    const ssize_t n = read(fd, header, sizeof header);
    if (n < 0) {
        *problem = std::strerror(errno);
        return Outcome::kUnavailable;
    }
    if (n != 0 && (n != static_cast<ssize_t>(sizeof header) ||
                   std::memcmp(header, "SQLite format 3", 16) != 0)) {  // with its NUL
        *problem = "not a database file";
        return Outcome::kCorrupt;
    }
    return std::nullopt;
}

// Looks at a store file before SQLite may: nullopt when SQLite can open it (SQLite's header,
// an empty file or none yet), else the outcome.
std::optional<Outcome> CheckBeforeOpening(const std::string& path, std::string* problem) {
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
    if (fd < 0) return std::nullopt;
    std::optional<Outcome> refused = CheckHeader(fd, problem);
    close(fd);
    return refused;
}

// Prepares `sql`, steps it once and finalizes it; `readRow` sees the row when there is one.
// SQLITE_OK after a row, else the code of the step that failed or gave none.
template <class ReadRow>
int QueryRow(sqlite3* db, const char* sql, ReadRow&& readRow) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        readRow(st);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

// QueryRow for a one-text answer ("" for NULL).
int QueryText(sqlite3* db, const char* sql, std::string* out) {
    return QueryRow(db, sql, [out](sqlite3_stmt* st) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        *out = text ? text : "";
    });
}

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
    bool busy = false;        // a write runs: an update's or transaction's `fn` may be called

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
        COOPDASH_CHECK(!busy, kCameBack);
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

    // Holds `busy` through one write or write-back, either of which may call an `fn`.
    class Busy {
    public:
        explicit Busy(Impl& impl) : busy_(impl.busy) {
            COOPDASH_CHECK(!busy_, kCameBack);
            busy_ = true;
        }
        ~Busy() { busy_ = false; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        bool& busy_;
    };

    // Runs a write; in memory it is kept for the write-back, which it then tries.
    Done Perform(Op op) {
        Busy busy(*this);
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

    // A fresh in-memory store; `failed` (and said once) when not even that can be made.
    static std::unique_ptr<Impl> Memory();
    // Opens an existing or new store file. With kUnavailable, it may hold what could be read.
    Outcome OpenFile(const std::string& where, std::string* problem);
    // Reads what a store file that cannot be opened for writing still holds into memory:
    // read-only first, then ignoring its log and locks (the log may be what is unreadable).
    bool ReadCopy(const std::string& where);

    // The steps of OpenFile; each gives kOk to go on, else closes and says why.
    Outcome Connect(const std::string& where, std::string* problem);
    Outcome CheckIntegrity(std::string* problem);
    Outcome CheckIdentity(std::string* problem, bool* fresh);
    // Makes the checked file ready for writes; why not, when it cannot be.
    std::optional<std::string> MakeWritable(bool fresh);
    int UseWriteAheadLog(std::string* mode);
    // Closes after `rc` failed: corrupt when SQLite says so, else unavailable.
    Outcome Refuse(int rc, std::string* problem);
};

std::unique_ptr<Store::Impl> Store::Impl::Memory() {
    auto impl = std::make_unique<Impl>();
    if (impl->OpenMemory() != SQLITE_OK) {
        impl->Tell("cannot create an in-memory store (" + impl->Error() + ")");
        impl->Close();
        impl->failed = true;
    }
    return impl;
}

Outcome Store::Impl::OpenFile(const std::string& where, std::string* problem) {
    if (std::optional<Outcome> refused = CheckBeforeOpening(where, problem)) return *refused;
    bool fresh = false;
    Outcome outcome = Connect(where, problem);
    if (outcome == Outcome::kOk) outcome = CheckIntegrity(problem);
    if (outcome == Outcome::kOk) outcome = CheckIdentity(problem, &fresh);
    if (outcome != Outcome::kOk) return outcome;
    // Known to be ours (or new) now: closing may checkpoint the log into it again.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (std::optional<std::string> why = MakeWritable(fresh)) {
        *problem = *why;
        if (fresh) {
            Close();
        } else {
            CopyToMemory();
        }
        return Outcome::kUnavailable;
    }
    path = where;
    return Outcome::kOk;
}

Outcome Store::Impl::Refuse(int rc, std::string* problem) {
    *problem = Error();
    Close();
    return IsCorruption(rc) ? Outcome::kCorrupt : Outcome::kUnavailable;
}

Outcome Store::Impl::Connect(const std::string& where, std::string* problem) {
    int rc =
        sqlite3_open_v2(where.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return Refuse(rc, problem);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint a log into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return Outcome::kOk;
}

// Checks first, read-only: a damaged file keeps its bytes.
Outcome Store::Impl::CheckIntegrity(std::string* problem) {
    std::string verdict;
    const int rc = QueryText(db, "PRAGMA quick_check", &verdict);
    if (rc != SQLITE_OK) return Refuse(rc, problem);
    if (verdict == "ok") return Outcome::kOk;
    *problem = "damaged: " + FirstProblem(verdict);
    Close();
    return Outcome::kCorrupt;
}

// The file is this game's store, or `fresh`: new and empty.
Outcome Store::Impl::CheckIdentity(std::string* problem, bool* fresh) {
    int appId = -1, tables = -1, ours = -1;
    const int rc = QueryRow(db,
                            "SELECT (SELECT application_id FROM pragma_application_id),"
                            " (SELECT count(*) FROM sqlite_schema),"
                            " (SELECT count(*) FROM sqlite_schema"
                            "  WHERE type = 'table' AND name = 'kv')",
                            [&](sqlite3_stmt* st) {
                                appId = sqlite3_column_int(st, 0);
                                tables = sqlite3_column_int(st, 1);
                                ours = sqlite3_column_int(st, 2);
                            });
    if (rc != SQLITE_OK) return Refuse(rc, problem);
    *fresh = appId == 0 && tables == 0;
    if (!*fresh && !(appId == kApplicationId && ours == 1)) {
        *problem = "not a Coop Dash store";
        Close();
        return Outcome::kForeign;
    }
    return Outcome::kOk;
}

std::optional<std::string> Store::Impl::MakeWritable(bool fresh) {
    if (sqlite3_db_readonly(db, "main") == 1) return "read-only";
    std::string mode;
    const int rc = UseWriteAheadLog(&mode);
    if (rc != SQLITE_OK) return Error();
    if (mode != "wal") return "no write-ahead log";
    if (Exec("PRAGMA synchronous=FULL") != SQLITE_OK) return Error();
#ifdef __EMSCRIPTEN__
    web::WatchCommits(db);  // the browser's storage gets a copy of every commit
#endif
    if (fresh) {
        // Another process may be creating it too: IMMEDIATE serializes, IF NOT EXISTS agrees.
        std::string init = std::string("BEGIN IMMEDIATE;") + kSchema +
                           ";PRAGMA application_id=" + std::to_string(kApplicationId) +
                           ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT";
        if (Exec(init.c_str()) != SQLITE_OK) {
            std::string why = Error();
            Exec("ROLLBACK");
            return why;
        }
    }
    if (Prepare() != SQLITE_OK) return Error();
    return std::nullopt;
}

// WAL lets another process read while one writes; synchronous=FULL syncs the log on every
// commit, so a write that returned survives a power cut too, not only a killed process.
// Switching a new file to WAL needs it alone and does not wait by itself: retry a while.
int Store::Impl::UseWriteAheadLog(std::string* mode) {
    for (int waited = 0;; waited += 10) {
        const int rc = QueryText(db, "PRAGMA journal_mode=WAL", mode);
        if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) return rc;
        sqlite3_sleep(10);
    }
}

bool Store::Impl::ReadCopy(const std::string& where) {
    const std::string ours =
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
        "name = 'kv' AND (SELECT application_id FROM pragma_application_id)"
        " = " +
        std::to_string(kApplicationId);
    for (int immutable = 0; immutable < 2; ++immutable) {
        Impl file;
        const std::string name = immutable ? UriPath(where) + "?immutable=1" : where;
        const int flags =
            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | (immutable ? SQLITE_OPEN_URI : 0);
        if (sqlite3_open_v2(name.c_str(), &file.db, flags, nullptr) != SQLITE_OK) continue;
        sqlite3_busy_timeout(file.db, kBusyTimeoutMs);
        bool readable = false;
        QueryRow(file.db, ours.c_str(),
                 [&](sqlite3_stmt* st) { readable = sqlite3_column_int(st, 0) == 1; });
        if (!readable) continue;
        file.CopyToMemory();
        if (!file.db) return false;
        Adopt(file);
        return true;
    }
    return false;
}

bool Store::Impl::WriteBack(bool* lastKept) {
    if (!path.empty() || home.empty()) return true;
    if (pending.empty()) return true;
    if (MakeDirs(ParentDir(home)) != 0) return false;
    Impl file;
    std::string problem;
    Outcome outcome = file.OpenFile(home, &problem);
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
    UseBlockCacheForSqlite();
    return std::unique_ptr<Store>(new Store(Impl::Memory()));
}

std::unique_ptr<Store> Store::Open(const std::string& path) {
    UseBlockCacheForSqlite();
    if (path.empty()) return InMemory();
    auto inMemory = [&](const std::string& line, bool writeBack) {
        auto impl = Impl::Memory();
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
        switch (impl->OpenFile(path, &problem)) {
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
                if (!impl->db && !impl->ReadCopy(path)) {
                    impl = Impl::Memory();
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
    Impl::Busy busy(*impl_);
    return impl_->WriteBack();
}

const std::string& Store::path() const {
    return impl_->path;
}
bool Store::inMemory() const {
    return impl_->path.empty();
}

}  // namespace rt
