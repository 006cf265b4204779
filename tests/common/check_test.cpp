// A debug check that fails says where and why. This file is built as a debug build of the
// check whatever the build type, so the check is live here.
#undef NDEBUG
#include "common/check.h"

#include <gtest/gtest.h>

namespace {

int ChildCount(const int* children, int index) {
    COOPDASH_CHECK(children != nullptr, "the object has no children list");
    return children[index];
}

TEST(DebugCheck, AFailedCheckNamesTheFileTheLineAndTheMessage) {
    const int kids[] = {3};
    EXPECT_EQ(ChildCount(kids, 0), 3);
    EXPECT_DEATH(ChildCount(nullptr, 0),
                 "coopdash: check failed at .*check_test.cpp:[0-9]+: the object has no children "
                 "list \\(children != nullptr\\)");
}

}  // namespace
