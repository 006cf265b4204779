#pragma once
// Number formats used on labels.
#include <cstdint>
#include <string>

namespace fmt_label {
// "000000": zero-padded to at least six digits.
std::string SixDigits(int64_t v);
// "0": plain decimal.
std::string Plain(int64_t v);
// "+0": a plus sign before the digits.
std::string Plus(int64_t v);
// "00": at least two digits.
std::string TwoDigits(int64_t v);
}  // namespace fmt_label
