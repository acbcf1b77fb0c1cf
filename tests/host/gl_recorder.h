// Test double of the OpenGL 1.1 entry points that the platform-free code calls: each call is
// recorded with its arguments, widened exactly to double, so that a test can compare the whole
// stream with an expected one to the bit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct GlCall {
    std::string name;
    std::vector<double> args;
};

// The calls recorded since the last ClearGlCalls, in order.
const std::vector<GlCall>& RecordedGlCalls();
void ClearGlCalls();

// Bitwise equality: +0 and -0 differ, a NaN equals the same NaN.
bool SameBits(double a, double b);
bool SameCall(const GlCall& a, const GlCall& b);
std::string DescribeCall(const GlCall& call);

// Compares two call streams; on a mismatch reports the first differing call with its
// neighbours from both streams.
testing::AssertionResult SameGlCalls(const std::vector<GlCall>& expected,
                                     const std::vector<GlCall>& actual);
