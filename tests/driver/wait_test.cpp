// The driver's waits: a condition that comes is seen at the poll it comes at; one that never
// comes ends the wait at its limit, saying what did not happen and what the condition saw last.
#include "wait.h"

#include <gtest/gtest.h>

#include <chrono>

namespace driver {
namespace {

TEST(WaitUntil, HoldsAtThePollTheConditionComesAt) {
    int polls = 0;
    std::string why;
    EXPECT_TRUE(WaitUntil(
        std::chrono::seconds(60), "the third poll",
        [&](std::string* said) {
            *said = "poll " + std::to_string(++polls);
            return polls == 3;
        },
        &why))
        << why;
    EXPECT_EQ(polls, 3) << "no poll after the condition held";
}

TEST(WaitUntil, AConditionThatNeverComesEndsAtTheLimitSayingWhatItSawLast) {
    int polls = 0;
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitUntil(
        std::chrono::milliseconds(400), "the window",
        [&](std::string* said) {
            *said = "no window yet (poll " + std::to_string(++polls) + ")";
            return false;
        },
        &why));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400))
        << "not before its limit";
    EXPECT_EQ(why, "timeout: the window did not happen within 0.4 s\n    no window yet (poll " +
                       std::to_string(polls) + ")");
    // At the harness's pace, 0.1 s, then 0.2 s, then 0.3 s: 0.4 s holds three polls, never a
    // busy loop.
    EXPECT_GE(polls, 2);
    EXPECT_LE(polls, 4);
}

TEST(WaitUntil, ALimitOfZeroPollsOnce) {
    int polls = 0;
    std::string why;
    EXPECT_FALSE(WaitUntil(
        std::chrono::milliseconds(0), "a state",
        [&](std::string*) {
            ++polls;
            return false;
        },
        &why));
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(why, "timeout: a state did not happen within 0 s");
}

} // namespace
} // namespace driver
