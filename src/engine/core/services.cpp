// System services: wall clock, random numbers, opening web addresses.
#include "platform/services.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/window/web.h"

extern char** environ;

namespace rt {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kDaysToUnixEpoch = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(DaysFromCivil(1, 1, 1) == -kDaysToUnixEpoch);

// Starts argv[0] from PATH with argv, no shell; a detached thread reaps it (no zombie).
bool SpawnDetached(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child starts with default signal dispositions and nothing blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        std::fprintf(stderr, "services: cannot start %s (%s)\n", argv[0], std::strerror(err));
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool IEqualsPrefix(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

uint64_t TicksFromCivil(int year, int month, int day, int hour, int minute, int second) {
    // Months outside 1..12 carry into the year; other fields carry linearly.
    int64_t m0 = static_cast<int64_t>(month) - 1;
    int64_t y = static_cast<int64_t>(year) + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
    m0 -= (y - year) * 12;
    int64_t days = DaysFromCivil(y, m0 + 1, 1) + (day - 1) + kDaysToUnixEpoch;
    int64_t seconds = days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds) * kTicksPerSecond;  // before year 1: 0
}

uint64_t LocalTicksNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tzset();  // picks up a changed TZ or zone file
    tm local{};
    localtime_r(&now.tv_sec, &local);
    int64_t seconds = static_cast<int64_t>(now.tv_sec) + local.tm_gmtoff + kDaysToUnixEpoch * 86400;
    return static_cast<uint64_t>(seconds) * kTicksPerSecond +
           static_cast<uint64_t>(now.tv_nsec / 100);
}

int Random::Range(int lo, int hi) {
    if (hi < lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(engine_);
}

float Random::Value() {
    // The top 24 bits: exactly representable, so never rounds up to 1.
    return static_cast<float>(engine_() >> 40) * (1.0f / 16777216.0f);
}

Services::Services() = default;

bool Services::IsWebAddress(std::string_view url) {
    size_t rest;
    if (IEqualsPrefix(url, "https://")) {
        rest = 8;
    } else if (IEqualsPrefix(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;  // controls and spaces
    }
    // The host: between the scheme and the path, without user info and port.
    std::string_view authority = url.substr(rest);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return !host.empty();
}

bool Services::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) return false;
    // The address begins with its scheme, so the opener can never take it for an option.
    std::vector<std::string> argv{"xdg-open", std::string(url)};
#ifdef __EMSCRIPTEN__
    if (!launcher) return web::OpenInBrowser(url);
#endif
    return launcher ? launcher(argv) : SpawnDetached(argv);
}

}  // namespace rt
