#pragma once
// Runtime options for tests: an in-memory store and loads that finish at once, so that a
// run is the same every time.
#include <cstdint>

#include "platform/runtime.h"

namespace testsupport {

inline rt::RuntimeOptions RunOptions(uint64_t seed = rt::RuntimeOptions{}.seed) {
    rt::RuntimeOptions o;
    o.inMemoryStore = true;
    o.synchronousLoads = true;
    o.seed = seed;
    return o;
}

}  // namespace testsupport
