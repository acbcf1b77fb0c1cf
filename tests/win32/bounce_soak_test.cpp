// The bouncing square's window procedure over long runs: a hundred thousand ticks, a thousand
// random sizes from 0 x 0 to 65535 x 65535, ten thousand frames, and no object left behind.
#include "bounce_model.h"
#include "bounce_window.h"
#include "resource_counters.h"
#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr char kSoakClass[] = "TarvexSoak";
constexpr int kTicks = 100000;
constexpr int kResizes = 1000;
constexpr int kFrames = 10000;
// One step turns a square that lies beyond a new, smaller edge and puts it back just inside.
constexpr int kMaxStepsBackInside = 1;

HWND CreateSoakWindow() {
    HWND hwnd =
        ShowTestWindow({kSoakClass, BounceWndProc, nullptr, "Tarvex soak", 100, 100, 250, 250});
    UpdateWindow(hwnd);
    return hwnd;
}

// A client size as WM_SIZE reports it: the edges of the range often, anything else uniformly.
int RandomSide(std::mt19937& random) {
    switch (random() % 8) {
    case 0:
        return 0;
    case 1:
        return 65535;
    case 2:
    case 3:
        return int(random() % 1000);
    default:
        return int(random() % 65536);
    }
}

// Whether one coordinate lies where the square may be: from one unit below 0 to one unit past
// its limit, the extent less the square's size.
bool WithinWorld(float coordinate, float extent) {
    const double limit = double(extent) - bounceState.squareSize;
    return coordinate >= -1.0 && double(coordinate) <= limit + 1.0;
}

bool SquareWithinWorld() {
    return WithinWorld(bounceState.squareX, bounceState.worldWidth) &&
           WithinWorld(bounceState.squareY, bounceState.worldHeight);
}

std::string Where() {
    return "square at (" + std::to_string(bounceState.squareX) + ", " +
           std::to_string(bounceState.squareY) + ") in a world of " +
           std::to_string(bounceState.worldWidth) + " x " + std::to_string(bounceState.worldHeight);
}

class BounceSoak : public testing::Test {
  protected:
    void SetUp() override {
        bounceState = kInitialBounceState;
        LoadFrameCursors();
        hwnd = CreateSoakWindow();
        ASSERT_NE(hwnd, nullptr);
        ASSERT_NE(hRenderContext, nullptr);
    }

    void TearDown() override {
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
        WPARAM code;
        TakeQuitMessage(&code);
    }

    HWND hwnd = nullptr;
};

// Makes and frees a known set of objects; reports what the counts showed while they lived.
void MakeAndFreeKnownObjects(ResourceCounts* withObjects, ResourceCounts* withIcon) {
    HBRUSH brushes[5];
    for (HBRUSH& brush : brushes) {
        brush = CreateSolidBrush(RGB(1, 2, 3));
    }
    HMENU menus[3];
    for (HMENU& menu : menus) {
        menu = CreateMenu();
    }
    HANDLE events[4];
    for (HANDLE& event : events) {
        event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    HWND window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    *withObjects = CountResources();
    // An icon keeps its image in bitmaps of its own, so it is counted apart.
    const BYTE bits[4] = {};
    HICON icon = CreateIcon(nullptr, 1, 1, 1, 1, bits, bits);
    *withIcon = CountResources();

    DestroyIcon(icon);
    DestroyWindow(window);
    for (HANDLE event : events) {
        CloseHandle(event);
    }
    for (HMENU menu : menus) {
        DestroyMenu(menu);
    }
    for (HBRUSH brush : brushes) {
        DeleteObject(brush);
    }
}

TEST(ResourceCounters, FollowObjectsAsTheyAreMadeAndFreed) {
    // The thread's IME window comes and goes with the thread's first window, so one window
    // stays open throughout; the first round lets the platform make what it keeps for good.
    HWND anchor =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ResourceCounts withObjects, withIcon;
    MakeAndFreeKnownObjects(&withObjects, &withIcon);
    const ResourceCounts before = CountResources();
    MakeAndFreeKnownObjects(&withObjects, &withIcon);
    const ResourceCounts after = CountResources();

    EXPECT_EQ(withObjects.gdiObjects - before.gdiObjects, 5) << DescribeGdiObjects();
    EXPECT_EQ(withObjects.menus - before.menus, 3);
    EXPECT_EQ(withObjects.windows - before.windows, 1);
    EXPECT_EQ(withObjects.kernelHandles - before.kernelHandles, 4);
    EXPECT_EQ(withIcon.icons - withObjects.icons, 1);
    EXPECT_GT(withIcon.gdiObjects, withObjects.gdiObjects);
    EXPECT_TRUE(SameCounts(before, after)) << Describe(before) << "\n" << Describe(after);
    // Not asserted: only whether the platform's own counters move at all.
    std::printf("GetGuiResources(GR_GDIOBJECTS) %s, GetGuiResources(GR_USEROBJECTS) %s, "
                "GetProcessHandleCount %s\n",
                withIcon.reportedGdi != before.reportedGdi ? "counts" : "does not count",
                withIcon.reportedUser != before.reportedUser ? "counts" : "does not count",
                withIcon.reportedHandles != before.reportedHandles ? "counts" : "does not count");
    DestroyWindow(anchor);
}

TEST_F(BounceSoak, AHundredThousandTicksThroughAThousandRandomSizesKeepTheSquareInTheWorld) {
    const std::uint32_t seed = SoakSeed();
    SCOPED_TRACE("SOAK_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const int ticksPerSize = kTicks / kResizes;
    const int resizes = SoakRounds(kResizes);
    int ticks = 0;
    for (int resize = 0; resize < resizes; ++resize) {
        const int width = RandomSide(random), height = RandomSide(random);
        ASSERT_EQ(SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height)), 0);
        const std::string size = "resize " + std::to_string(resize) + " to " +
                                 std::to_string(width) + " x " + std::to_string(height);

        // The shorter side keeps 250 units; a zero width leaves the top at infinity.
        const float shorter = std::min(bounceState.worldWidth, bounceState.worldHeight);
        const float longer = std::max(bounceState.worldWidth, bounceState.worldHeight);
        ASSERT_EQ(shorter, 250.0f) << size;
        ASSERT_GE(longer, 250.0f) << size;
        ASSERT_EQ(std::isinf(bounceState.worldHeight), width == 0) << size;

        int step = 0;
        for (; step < ticksPerSize && !SquareWithinWorld(); ++step) {
            ASSERT_LT(step, kMaxStepsBackInside) << size << ": " << Where();
            SendMessageA(hwnd, WM_TIMER, kTimerId, 0);
        }
        for (; step < ticksPerSize; ++step) {
            SendMessageA(hwnd, WM_TIMER, kTimerId, 0);
            ASSERT_TRUE(SquareWithinWorld())
                << size << ", tick " << step << " after it: " << Where();
            ASSERT_TRUE(bounceState.stepX == 1.0f || bounceState.stepX == -1.0f) << size;
            ASSERT_TRUE(bounceState.stepY == 1.0f || bounceState.stepY == -1.0f) << size;
        }
        ticks += ticksPerSize;
        // A frame at the new size through the real paint path.
        UpdateWindow(hwnd);
        ASSERT_TRUE(IsWindow(hwnd)) << size;
    }
    EXPECT_EQ(ticks, ticksPerSize * resizes);
}

TEST_F(BounceSoak, TenThousandFramesAndAThousandResizesLeaveNoObjectBehind) {
    const std::uint32_t seed = SoakSeed();
    SCOPED_TRACE("SOAK_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Warm up: the platform keeps some objects from the first frames and sizes for good.
    for (int i = 0; i < 20; ++i) {
        SendMessageA(hwnd, WM_TIMER, kTimerId, 0);
        UpdateWindow(hwnd);
        SetWindowPos(hwnd, nullptr, 0, 0, 150 + i * 10, 300 - i * 5, SWP_NOMOVE | SWP_NOZORDER);
        PumpMessages();
    }
    const ResourceCounts before = CountResources();
    const std::string gdiBefore = DescribeGdiObjects();

    const int framesPerSize = kFrames / kResizes;
    const int resizes = SoakRounds(kResizes);
    for (int resize = 0; resize < resizes; ++resize) {
        // Real resizes of the window, minimised now and then.
        if (random() % 50 == 0) {
            ShowWindow(hwnd, SW_MINIMIZE);
            ShowWindow(hwnd, SW_RESTORE);
        } else {
            SetWindowPos(hwnd, nullptr, 0, 0, int(random() % 900) + 1, int(random() % 700) + 1,
                         SWP_NOMOVE | SWP_NOZORDER);
        }
        for (int frame = 0; frame < framesPerSize; ++frame) {
            SendMessageA(hwnd, WM_TIMER, kTimerId, 0);
            UpdateWindow(hwnd);
        }
        ASSERT_TRUE(PumpMessages()) << "the window quit at resize " << resize;
    }

    const ResourceCounts after = CountResources();
    EXPECT_TRUE(SameCounts(before, after))
        << "before: " << Describe(before) << "\nafter:  " << Describe(after)
        << "\nGDI before: " << gdiBefore << "\nGDI after:  " << DescribeGdiObjects();
}

} // namespace
