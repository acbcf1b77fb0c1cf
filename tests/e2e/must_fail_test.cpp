// Fails on purpose, one way at a time: the tests that the must-fail entries run, each a way an
// end-to-end program's failure must reach its verdict (verdict.h), the program's own exit status:
// one check failing between two that pass, an exit with 0 in the middle of a test, a crash after
// every test passed, and no test at all. Disabled, so that only an entry that asks for one runs
// it; WILL_FAIL turns each entry's verdict round.
#include "verdict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(MustFail, DISABLED_OneFailingCheckBetweenTwoThatPass) {
    EXPECT_EQ(1, 1) << "one is one";
    EXPECT_EQ(1, 2) << "one is two, which fails on purpose";
    EXPECT_EQ(2, 2) << "two is two";
}

// An exit with 0 before the program's other tests ran, as a library that ends its process does.
TEST(MustFail, DISABLED_EndsTheProgramWithZeroMidway) {
    std::exit(0);
}

TEST(MustFail, DISABLED_NeverRunsAfterTheExit) {
    SUCCEED();
}

// A crash after every test has passed and GoogleTest has said so: only the exit status tells, as
// when a library crashes while the process ends.
void CrashWhileExiting() {
    std::fflush(stdout);
    std::abort();
}

TEST(MustFail, DISABLED_PassesThenCrashesWhileExiting) {
    std::atexit(CrashWhileExiting);
    SUCCEED();
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return e2e::RunAllTestsToAVerdict();
}
