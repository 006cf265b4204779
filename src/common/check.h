#pragma once
// Debug checks for assumptions that scene data or a caller can break: a failed check names
// the file, the line, the condition and what went wrong, then stops. Builds with NDEBUG
// (release) compile them out, so a check never replaces the handling of bad data.
//   COOPDASH_CHECK(obj.child(1) != nullptr, "the rocket pack has no flame");

#ifdef NDEBUG
// Neither is evaluated; naming them keeps what only a check reads from counting as unused.
#define COOPDASH_CHECK(condition, message) \
    ((void)sizeof((condition) ? 1 : 0), (void)sizeof(message))
#else
#define COOPDASH_CHECK(condition, message) \
    ((condition) ? (void)0 : ::check::Fail(__FILE__, __LINE__, #condition, message))
#endif

namespace check {

// Prints "coopdash: check failed at FILE:LINE: MESSAGE (CONDITION)" and aborts.
[[noreturn]] void Fail(const char* file, int line, const char* condition, const char* message);

}  // namespace check
