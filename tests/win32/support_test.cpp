// The test support's own tests: message pumping that ends whatever a frame costs. Beside them,
// disabled here, the tests that fail on purpose: the must-fail entries run them alone, one
// each, to show that a failure under Wine reaches the verdict.
#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kSlowClass[] = "SlowFrames";
constexpr UINT_PTR kTimerId = 1;
// Longer than the shortest interval the platform gives a timer (10 ms under Wine, about 15.6 ms
// on Windows), so that the next tick is always due when a frame ends.
constexpr DWORD kFrameMs = 25;
// Only a guard against a hang, never what the test measures.
constexpr DWORD kGuardMs = 120000;

int paints = 0;
int ticks = 0;

// A window whose every frame outlasts its 1 ms timer, as a large window of the bouncing square
// does under an emulator.
LRESULT CALLBACK SlowFrameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SetTimer(hwnd, kTimerId, 1, nullptr);
        return 0;
    case WM_TIMER:
        ++ticks;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        ++paints;
        Sleep(kFrameMs);
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kTimerId);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Ends the process with a failure when a pump has not returned within kGuardMs, so that a
// pump that never ends fails here instead of hanging until ctest's timeout.
HANDLE hPumpReturned = nullptr;

DWORD WINAPI PumpGuard(void*) {
    if (WaitForSingleObject(hPumpReturned, kGuardMs) == WAIT_TIMEOUT) {
        std::printf("FAILED: PumpMessages did not return within %lu ms (%d ticks, %d paints)\n",
                    static_cast<unsigned long>(kGuardMs), ticks, paints);
        std::fflush(stdout);
        ExitProcess(1);
    }
    return 0;
}

TEST(PumpMessages, EndsWhenEveryFrameOutlastsTheTimer) {
    HWND hwnd =
        ShowTestWindow({kSlowClass, SlowFrameWndProc, nullptr, "Slow frames", 0, 0, 300, 200});
    ASSERT_NE(hwnd, nullptr);
    // Until the first tick is due, so that the pump meets the timer.
    Sleep(kFrameMs);
    hPumpReturned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE guard = CreateThread(nullptr, 0, PumpGuard, nullptr, 0, nullptr);
    ticks = 0;
    paints = 0;
    // Each pump dispatches the tick that is due and the paint it asks for, then returns.
    for (int pump = 0; pump < 3; ++pump) {
        EXPECT_TRUE(PumpMessages()) << "pump " << pump;
    }
    SetEvent(hPumpReturned);
    WaitForSingleObject(guard, INFINITE);
    CloseHandle(guard);
    CloseHandle(hPumpReturned);
    EXPECT_GE(ticks, 3);
    EXPECT_GE(paints, 3);
    DestroyWindow(hwnd);
    WPARAM code;
    TakeQuitMessage(&code);
}

TEST(PumpMessages, LeavesTheQuitMessageWaiting) {
    PostQuitMessage(7);
    EXPECT_FALSE(PumpMessages());
    WPARAM code = 0;
    ASSERT_TRUE(TakeQuitMessage(&code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(PumpMessages());
}

// The must-fail entries' tests, disabled so that only those entries run them.

TEST(MustFail, DISABLED_AFailingTest) {
    EXPECT_EQ(1 + 1, 3) << "fails on purpose";
}

// An access violation after every test has passed and GoogleTest has said so: only the exit
// code tells, as when a platform library crashes while the process ends.
void CrashWhileExiting() {
    std::fflush(stdout);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

TEST(MustFail, DISABLED_PassesThenCrashesWhileExiting) {
    std::atexit(CrashWhileExiting);
    SUCCEED();
}

} // namespace
