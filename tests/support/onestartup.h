#pragma once

#include <gtest/gtest.h>

// Start-up builds the program's objects that exist once per process (the
// database connection of its thread among them), and shut-down deletes them,
// so a process starts the program at most once and leaves it behind for any
// test after it. CTest runs every test in a process of its own; a test binary
// run by hand with several tests skips its start-up tests instead of starting
// over deleted objects.
namespace onestartup {

// True when this test is the only one the process runs.
inline bool runsAlone()
{
    return ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
}

inline const char* const SkipReason =
    "the program starts once per process: run this test on its own (CTest does)";

// Set when the program's shut-down left a thread behind (a database or a
// folder that gave no answer): the test process then ends as the program's
// main ends it, without the toolkit's teardown, which that thread may still
// use (see testmain.cpp).
inline bool& endsWithoutTeardown()
{
    static bool ends = false;
    return ends;
}

} // namespace onestartup
