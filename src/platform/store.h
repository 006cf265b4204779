#pragma once
// Persistent key-value store of 32-bit integers and texts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rt {

class Store {
    struct Impl;

public:
    // Opens (or creates) the store at `path`; an empty path gives an in-memory store.
    // Only a file SQLite finds corrupt is moved aside (a fresh store takes its place). A path
    // that is not a regular file, or another program's database, is left alone and the
    // session plays in memory. An I/O or permission problem keeps the file too: the session
    // plays on an in-memory copy of what could be read and writes back when it can. Each
    // case prints one line to stderr, once.
    static std::unique_ptr<Store> Open(const std::string& path);
    static std::unique_ptr<Store> InMemory();
    // $COOPDASH_STORE, else $XDG_DATA_HOME/coopdash/progress.db, else ~/.local/share/...
    static std::string DefaultPath();

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool HasKey(const std::string& key) const;
    // A key holding a text reads as missing here (and an int as missing in GetString).
    int32_t GetInt(const std::string& key) const { return GetInt(key, 0); }
    int32_t GetInt(const std::string& key, int32_t defaultValue) const;
    void SetInt(const std::string& key, int32_t value);
    // "" when missing or when the key holds an int.
    std::string GetString(const std::string& key) const;
    void SetString(const std::string& key, const std::string& value);
    void DeleteAll();

    // Reads the int at `key` (nullopt when missing, 0 for a text) and stores what `fn` makes
    // of it (nothing for nullopt), in one transaction no other process can come between.
    // `fn` is kept and called again when a session in memory writes back: it captures values,
    // not references.
    using IntUpdate = std::function<std::optional<int32_t>(std::optional<int32_t> current)>;
    struct IntChange {
        std::optional<int32_t> before, after;  // the key as an int (nullopt when missing)
    };
    IntChange Update(const std::string& key, const IntUpdate& fn);
    // Adds `delta` to the int at `key` (missing counts as 0) in one transaction, saturating
    // at the int range instead of wrapping; returns the new value.
    int32_t AddInt(const std::string& key, int32_t delta);

    // The reads and writes of one Transact, typed as the store's own; reads see its writes.
    class Tx {
    public:
        bool HasKey(const std::string& key);
        int32_t GetInt(const std::string& key) { return GetInt(key, 0); }
        int32_t GetInt(const std::string& key, int32_t defaultValue);
        std::string GetString(const std::string& key);
        void SetInt(const std::string& key, int32_t value);
        void SetString(const std::string& key, const std::string& value);

    private:
        friend struct Impl;
        explicit Tx(Impl& impl) : impl_(impl) {}
        Impl& impl_;
        int error_ = 0;  // the database's first failure: what follows is skipped
    };
    // Runs `fn` in one transaction no other process can come between; `fn` touches the store
    // through `tx` only. Its writes are kept, all together, only when it returns true: false,
    // an exception (passed on) or a kill keep none. True when they were kept. As with Update,
    // a session in memory runs `fn` again on the file's values when it writes back, and drops
    // what it wrote if `fn` says no there: `fn` captures values, not references (results go
    // out through a captured shared_ptr).
    using TxFn = std::function<bool(Tx& tx)>;
    bool Transact(const TxFn& fn);

    // While the session plays in memory because its file failed: tries to apply what it wrote
    // since to the file, and goes back to the file when that works. True when nothing is left
    // to write back. Every write and the close try it too.
    bool WriteBack();

    // Where the data lives ("" when in memory, also while a write-back is pending).
    const std::string& path() const;
    bool inMemory() const;

private:
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
