/*
 * Turns 64-bit integers into label text, zero-padded through Padded or as std::to_string gives
 * them.
 */
#include "common/format.h"

#include <cstdio>

namespace fmt_label {
namespace {
// The sign is written apart and does not count towards `width`: Padded(-5, 2) gives "-05", not
// "-5".
std::string Padded(int64_t v, int width) {
    char buf[32];
    if (v < 0) {
        std::snprintf(buf, sizeof buf, "-%0*lld", width, static_cast<long long>(-v));
    } else {
        std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    }
    return buf;
}
}  // namespace
std::string SixDigits(int64_t v) {
    return Padded(v, 6);
}
std::string Plain(int64_t v) {
    return std::to_string(v);
}
std::string Plus(int64_t v) {
    std::string s = std::to_string(v);
    if (v >= 0) s.insert(s.begin(), '+');
    return s;
}
std::string TwoDigits(int64_t v) {
    return Padded(v, 2);
}
}  // namespace fmt_label
