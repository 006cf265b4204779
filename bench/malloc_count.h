#pragma once
// Counts every call to malloc, calloc, realloc and the aligned allocators in the process, from
// any library, by defining glibc's symbols in the benchmark and forwarding to glibc's own.
// Defines those symbols: include it in one source file of an executable (a benchmark is one).
// Off (`kOn` false, figures "n/a") away from glibc and under AddressSanitizer or
// ThreadSanitizer, which replace the same symbols.
//
// COOPDASH_MALLOC_TRACE=N prints to stderr the call stacks of the first N calls made while
// Watch(true) is in force, to find where a frame's allocations come from; each names the
// watch it fell in, and a watch that Disown() takes back is named again as not counted.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
#define COOPDASH_MALLOC_COUNT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define COOPDASH_MALLOC_COUNT 0
#endif
#endif
#ifndef COOPDASH_MALLOC_COUNT
#define COOPDASH_MALLOC_COUNT 1
#endif

#if COOPDASH_MALLOC_COUNT
#include <errno.h>
#include <execinfo.h>
#include <unistd.h>
#endif

namespace malloccount {

inline constexpr bool kOn = COOPDASH_MALLOC_COUNT != 0;

namespace detail {
inline std::atomic<uint64_t> calls{0};
inline std::atomic<bool> watching{false};
inline std::atomic<long> traceLeft{0};
inline std::atomic<uint64_t> watch{0};   // Watch(true) calls so far
inline std::atomic<uint64_t> traced{0};  // the last watch a call was traced in
}  // namespace detail

// Calls to the allocation functions so far, process-wide (0 when off).
inline uint64_t Calls() {
    return detail::calls.load(std::memory_order_relaxed);
}

// Calls per frame as text: "n/a" when off.
inline std::string PerFrame(uint64_t calls, uint64_t frames) {
    if (!kOn) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f",
                  frames ? static_cast<double>(calls) / static_cast<double>(frames) : 0.0);
    return text;
}

// While on, calls are traced as COOPDASH_MALLOC_TRACE asks.
inline void Watch(bool on) {
#if COOPDASH_MALLOC_COUNT
    static const long wanted = [] {
        const char* v = std::getenv("COOPDASH_MALLOC_TRACE");
        if (v == nullptr) return 0L;
        void* frames[1];
        backtrace(frames, 1);  // loads the unwinder now, not inside a traced call
        return std::strtol(v, nullptr, 10);
    }();
    static bool armed = false;
    if (on && !armed && wanted > 0) {
        armed = true;
        detail::traceLeft.store(wanted, std::memory_order_relaxed);
    }
#endif
    if (on) detail::watch.fetch_add(1, std::memory_order_relaxed);
    detail::watching.store(on, std::memory_order_relaxed);
}

// The last watch turned out not to be one to count: says so in the trace, if it traced any.
inline void Disown() {
#if COOPDASH_MALLOC_COUNT
    const uint64_t w = detail::watch.load(std::memory_order_relaxed);
    if (detail::traced.load(std::memory_order_relaxed) == w)
        std::fprintf(stderr, "-- watch %llu not counted\n", static_cast<unsigned long long>(w));
#endif
}

#if COOPDASH_MALLOC_COUNT
namespace detail {
inline thread_local bool tracing = false;

inline void Note(const char* what, std::size_t n) {
    calls.fetch_add(1, std::memory_order_relaxed);
    if (!watching.load(std::memory_order_relaxed) || tracing ||
        traceLeft.load(std::memory_order_relaxed) <= 0 ||
        traceLeft.fetch_sub(1, std::memory_order_relaxed) <= 0)
        return;
    tracing = true;
    const uint64_t w = watch.load(std::memory_order_relaxed);
    traced.store(w, std::memory_order_relaxed);
    char line[96];
    const int len = std::snprintf(line, sizeof line, "-- %s(%zu) in watch %llu:\n", what, n,
                                  static_cast<unsigned long long>(w));
    if (len > 0) (void)!write(2, line, static_cast<std::size_t>(len));
    void* frames[40];
    backtrace_symbols_fd(frames, backtrace(frames, 40), 2);
    tracing = false;
}
}  // namespace detail
#endif

}  // namespace malloccount

#if COOPDASH_MALLOC_COUNT
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);

void* malloc(std::size_t n) noexcept {
    malloccount::detail::Note("malloc", n);
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) noexcept {
    malloccount::detail::Note("calloc", count * n);
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) noexcept {
    malloccount::detail::Note("realloc", n);
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    malloccount::detail::Note("memalign", n);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
    malloccount::detail::Note("aligned_alloc", n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    malloccount::detail::Note("posix_memalign", n);
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t n) noexcept {
    malloccount::detail::Note("valloc", n);
    return __libc_valloc(n);
}
void* pvalloc(std::size_t n) noexcept {
    malloccount::detail::Note("pvalloc", n);
    return __libc_pvalloc(n);
}
}
#endif
