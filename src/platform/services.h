#pragma once
// System services: the local wall clock as ticks, opening a web address, random integers.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// 100-nanosecond ticks since 1 January of year 1, local time.
uint64_t LocalTicksNow();
// The ticks of a civil date and time (no time zone applied).
uint64_t TicksFromCivil(int year, int month, int day, int hour, int minute, int second);

// Uniform integers from one generator; a fixed seed makes a run reproducible.
class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) : engine_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); }
    // Uniform on the closed range [lo, hi]; lo when hi < lo.
    int Range(int lo, int hi);
    // Uniform real in [0, 1).
    float Value();

private:
    std::mt19937_64 engine_;
};

class Services {
public:
    Services();
    // Hands an http or https address to the desktop's opener as an argument list, no shell.
    // An empty address or any other scheme opens nothing. True when handed over.
    bool OpenURL(std::string_view url);
    static bool IsWebAddress(std::string_view url);
    // Replaces how the opener is started (tests); receives the argument list.
    std::function<bool(const std::vector<std::string>& argv)> launcher;
    // Replaces the wall clock (tests).
    std::function<uint64_t()> clock;
    uint64_t LocalTicks() const { return clock ? clock() : LocalTicksNow(); }
    Random& random() { return random_; }
    // A daily run's road seed: the track draws its road from streams of its own seeded from
    // it, which nothing else moves; empty, it draws from random() like everything else.
    std::optional<uint64_t> roadSeed;

    // Offers bytes to the player as a file of this name to keep (the browser's download);
    // unset where the system has no such offer.
    std::function<bool(const std::string& name, std::string_view bytes)> offerFile;
    // Asks the player to choose a file; `chosen` gets its bytes on the frame thread once they
    // have, and never when they do not. Unset where the system has no such choice.
    std::function<void(std::function<void(std::string bytes)> chosen)> askForFile;

private:
    Random random_;
};

}  // namespace rt
