#pragma once
// Shared by the benchmarks: memory figures, number flags and the null renderer's draw hook.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bench {

// Resident set size in KiB from /proc/self/status (Linux only); -1 where unavailable.
inline long RssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Bytes handed out by malloc and not freed (glibc only); -1 elsewhere.
inline long long HeapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    struct mallinfo2 mi = mallinfo2();
    return static_cast<long long>(mi.uordblks + mi.hblkhd);
#else
    return -1;
#endif
}

inline std::string Kb(long kb) {
    return kb < 0 ? "n/a" : std::to_string(kb) + " KiB";
}

// A flag's value as a number >= 0; false after one line on stderr.
inline bool ReadNumber(const char* program, const std::string& flag, const char* text,
                       double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    if (end != text && *end == '\0' && out >= 0) return true;
    std::fprintf(stderr, "%s: %s wants a number >= 0, not \"%s\"\n", program, flag.c_str(), text);
    return false;
}

// Every frame is worked out by the null renderer (culling, batching, the UI layers), as the
// GL renderer would before its draw calls.
inline void DrawWithNullRenderer(rt::Runtime& runtime) {
    auto& r = runtime.SetService<rt::Renderer>(std::make_unique<rt::NullRenderer>());
    r.SetUiSource(rt::BuildUiLayers);
    rt::Renderer* rp = &r;
    runtime.draw = [rp, &runtime](rt::Scene& s) {
        rp->Render(s, runtime.screen.width, runtime.screen.height);
    };
}

}  // namespace bench
