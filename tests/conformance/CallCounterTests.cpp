// The counter itself, in every program that counts the plug-in's calls with it.
#include "CallCounter.h"

#include <gtest/gtest.h>

TEST (CallCounter, SeesAllocationsFreesAndLocksButNotTheHostsOwn)
{
    if (! CallCounter::isAvailable())
        GTEST_SKIP() << "calls are counted only in glibc builds without sanitizers";
    const auto counts = CallCounter::countKnownCalls (true);
    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.frees, 2);
    EXPECT_GE (counts.locks, 1);

    // The host's own calls are not the plug-in's.
    const auto fromThePlugin = CallCounter::countKnownCalls (false);
    EXPECT_EQ (fromThePlugin.allocations, 0);
    EXPECT_EQ (fromThePlugin.frees, 0);
    EXPECT_EQ (fromThePlugin.locks, 0);
}
