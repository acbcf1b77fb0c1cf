// The viewer's window procedure over long runs: ten thousand random keys and menu commands, each
// painted, through a thousand resizes, and the About dialog two hundred times, leaving no object.
#include "resource_counters.h"
#include "resource_ids.h"
#include "viewer_window.h"
#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr char kSoakClass[] = "RuvaneSoak";
constexpr int kEvents = 10000;
constexpr int kResizes = 1000;
constexpr int kAboutOpenings = 200;
constexpr UINT kPartItems[] = {IDM_CYLINDER, IDM_ARM1, IDM_ARM2};
constexpr UINT kArrowKeys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};

HWND CreateSoakWindow() {
    HWND hwnd = ShowTestWindow({kSoakClass, ViewerWndProc, MAKEINTRESOURCEA(IDR_MAIN_MENU),
                                "Ruvane soak", 50, 50, 400, 400});
    UpdateWindow(hwnd);
    return hwnd;
}

// A whole number of degrees, a multiple of 5, within -355..355.
bool WholeStepAngle(float angle) {
    return angle == std::trunc(angle) && std::fabs(angle) <= 355.0f &&
           std::fmod(angle, 5.0f) == 0.0f;
}

// Which of the three part items bear a check mark, as a string such as "100".
std::string CheckMarks(HWND hwnd) {
    std::string marks;
    for (UINT item : kPartItems) {
        marks += (GetMenuState(GetMenu(hwnd), item, MF_BYCOMMAND) & MF_CHECKED) ? '1' : '0';
    }
    return marks;
}

std::string MarksFor(PartKind part) {
    switch (part) {
    case PartKind::Cylinder:
        return "100";
    case PartKind::Arm1:
        return "010";
    case PartKind::Arm2:
        return "001";
    }
    return "???";
}

std::string View() {
    return "view (" + std::to_string(viewState.xAngle) + ", " + std::to_string(viewState.yAngle) +
           ", part " + std::to_string(int(viewState.part)) + ")";
}

// One random input: mostly arrow keys, then the part commands, other keys and unknown commands.
struct Input {
    UINT message;
    WPARAM wParam;
};

Input RandomInput(std::mt19937& random) {
    const unsigned pick = random() % 100;
    if (pick < 60) {
        return {WM_KEYDOWN, kArrowKeys[random() % 4]};
    }
    if (pick < 80) {
        return {WM_COMMAND, kPartItems[random() % 3]};
    }
    if (pick < 92) {
        return {WM_KEYDOWN, WPARAM(random() % 256)};
    }
    // Any identifier but Exit and About, with a random notification code in the high word.
    WPARAM command;
    do {
        command = random() % 65536;
    } while (command == IDM_EXIT || command == IDM_ABOUT);
    return {WM_COMMAND, MAKEWPARAM(command, random() % 2)};
}

std::string Describe(const Input& input) {
    return std::string(input.message == WM_KEYDOWN ? "WM_KEYDOWN " : "WM_COMMAND ") +
           std::to_string(input.wParam);
}

// Answers the About dialog as soon as it is activated; a thread timer does it too, should the
// activation never be seen, so that a test cannot wait for good. The timer is only that guard:
// were it to answer first on a loaded machine, the dialog would end before it was activated.
int aboutActivations = 0;
constexpr UINT kLateAnswerMs = 120000;

bool AnswerAbout(HWND dialog) {
    char className[16] = {};
    GetClassNameA(dialog, className, sizeof className);
    if (std::string(className) != "#32770") {
        return false;
    }
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
}

LRESULT CALLBACK AnswerAboutOnActivate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && AnswerAbout(reinterpret_cast<HWND>(wParam))) {
        ++aboutActivations;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK AnswerAboutLate(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND dialog = FindWindowA("#32770", "About OpenGL")) {
        AnswerAbout(dialog);
    }
}

class ViewerSoak : public testing::Test {
  protected:
    void SetUp() override {
        hAppInstance = GetModuleHandleA(nullptr);
        viewState = {0.0f, 0.0f, PartKind::Cylinder};
        LoadFrameCursors();
        hwnd = CreateSoakWindow();
        ASSERT_NE(hwnd, nullptr);
        ASSERT_NE(hRenderContext, nullptr);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    void TearDown() override {
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
        WPARAM code;
        TakeQuitMessage(&code);
    }

    void OpenAbout() {
        const UINT_PTR timer = SetTimer(nullptr, 0, kLateAnswerMs, AnswerAboutLate);
        SendMessageA(hwnd, WM_COMMAND, IDM_ABOUT, 0);
        KillTimer(nullptr, timer);
    }

    HWND hwnd = nullptr;
};

TEST_F(ViewerSoak, TenThousandPaintedKeysAndCommandsThroughAThousandResizesStayInStep) {
    const std::uint32_t seed = SoakSeed();
    SCOPED_TRACE("SOAK_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Warm up: the platform keeps some objects from the first frames and sizes for good.
    for (int i = 0; i < 20; ++i) {
        SendMessageA(hwnd, WM_KEYDOWN, VK_RIGHT, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 300 + i * 10, 450 - i * 5, SWP_NOMOVE | SWP_NOZORDER);
        UpdateWindow(hwnd);
        PumpMessages();
    }
    glGetError();
    viewState = {0.0f, 0.0f, PartKind::Cylinder};
    SendMessageA(hwnd, WM_COMMAND, IDM_CYLINDER, 0);
    const ResourceCounts before = CountResources();
    const std::string gdiBefore = DescribeGdiObjects();

    const int eventsPerResize = kEvents / kResizes;
    const int events = SoakRounds(kResizes) * eventsPerResize;
    for (int event = 0; event < events; ++event) {
        if (event % eventsPerResize == 0) {
            // Half real resizes of the window, half sizes no window has, 0 x 0 to 65535 x 65535.
            if (random() % 2 == 0) {
                SetWindowPos(hwnd, nullptr, 0, 0, int(random() % 900) + 1, int(random() % 700) + 1,
                             SWP_NOMOVE | SWP_NOZORDER);
            } else {
                const int width = random() % 4 == 0 ? 0 : int(random() % 65536);
                const int height = random() % 4 == 0 ? 0 : int(random() % 65536);
                SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
            }
            ASSERT_TRUE(PumpMessages()) << "the window quit at event " << event;
        }
        const Input input = RandomInput(random);
        const std::string what = "event " + std::to_string(event) + ", " + Describe(input);
        ASSERT_EQ(SendMessageA(hwnd, input.message, input.wParam, 0), 0) << what;
        ASSERT_TRUE(WholeStepAngle(viewState.xAngle)) << what << ": " << View();
        ASSERT_TRUE(WholeStepAngle(viewState.yAngle)) << what << ": " << View();
        ASSERT_EQ(CheckMarks(hwnd), MarksFor(viewState.part)) << what << ": " << View();
        if (input.message == WM_COMMAND && LOWORD(input.wParam) >= IDM_CYLINDER &&
            LOWORD(input.wParam) <= IDM_ARM2) {
            ASSERT_EQ(int(viewState.part), int(LOWORD(input.wParam) - IDM_CYLINDER)) << what;
        }
        UpdateWindow(hwnd);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR))
            << "after the frame of " << what << ": " << View();
    }

    const ResourceCounts after = CountResources();
    EXPECT_TRUE(SameCounts(before, after))
        << "before: " << Describe(before) << "\nafter:  " << Describe(after)
        << "\nGDI before: " << gdiBefore << "\nGDI after:  " << DescribeGdiObjects();
}

TEST_F(ViewerSoak, TwoHundredAboutDialogsLeaveNoObjectBehind) {
    HHOOK hook = SetWindowsHookExA(WH_CBT, AnswerAboutOnActivate, nullptr, GetCurrentThreadId());
    // Keep the dialog clear of the main window, so that each closing repaints nothing of it.
    SetWindowPos(hwnd, nullptr, 700, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Warm up: the first openings and the repaints after them grow Wine's cache of window DCs
    // by a DC and its region, which then stay however often the dialog opens.
    for (int opening = 0; opening < 3; ++opening) {
        OpenAbout();
        PumpMessages();
    }
    const ResourceCounts before = CountResources();
    const std::string gdiBefore = DescribeGdiObjects();

    aboutActivations = 0;
    const int openings = SoakRounds(kAboutOpenings);
    for (int opening = 0; opening < openings; ++opening) {
        OpenAbout();
        ASSERT_EQ(FindWindowA("#32770", "About OpenGL"), nullptr) << "opening " << opening;
        ASSERT_TRUE(IsWindowEnabled(hwnd)) << "opening " << opening;
    }
    PumpMessages();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(aboutActivations, openings) << "not every opening showed the dialog";

    const ResourceCounts after = CountResources();
    EXPECT_TRUE(SameCounts(before, after))
        << "before: " << Describe(before) << "\nafter:  " << Describe(after)
        << "\nGDI before: " << gdiBefore << "\nGDI after:  " << DescribeGdiObjects();
    EXPECT_EQ(wglGetCurrentContext(), hRenderContext);
}

} // namespace
