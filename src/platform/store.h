#pragma once
// Persistent key-value store of 32-bit integers and texts.
#include <cstdint>
#include <memory>
#include <string>

namespace rt {

class Store {
public:
    // Opens (or creates) the store at `path`; an empty path gives an in-memory store.
    // A corrupt or unreadable file is moved aside and a fresh store is used; an unwritable
    // location gives an in-memory store. Each case prints one line to stderr.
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

    // Where the data lives ("" when in memory).
    const std::string& path() const;
    bool inMemory() const;

    struct Impl;

private:
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
