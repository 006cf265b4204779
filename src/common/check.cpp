/*
 * Reports a failed check on stderr and flushes it before aborting, since abort need not flush open
 * streams.
 */
#include "common/check.h"

#include <cstdio>
#include <cstdlib>

namespace check {

void Fail(const char* file, int line, const char* condition, const char* message) {
    std::fprintf(stderr, "coopdash: check failed at %s:%d: %s (%s)\n", file, line, message,
                 condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace check
