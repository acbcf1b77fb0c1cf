// The verdict of a GoogleTest program of this machine.
#include "verdict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace e2e {

namespace {

bool testsEnded = false;

// At an exit before RUN_ALL_TESTS returned: the status it asked for would hide the tests that
// never ran.
void RefuseAnEarlyEnd() {
    if (!testsEnded) {
        std::fputs("verdict: FAILED: the program ended before its tests did\n", stderr);
        std::fflush(stdout);
        _exit(1);
    }
}

} // namespace

int RunAllTestsToAVerdict() {
    std::atexit(RefuseAnEarlyEnd);
    const int status = RUN_ALL_TESTS();
    testsEnded = true;
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::puts("verdict: FAILED: the program ran no test");
        return 1;
    }
    return status;
}

} // namespace e2e
