// The bouncing square's window procedure and entry point on the real platform: real windows,
// real messages, a real rendering context, and the pixels it draws.
#include "bounce_model.h"
#include "bounce_window.h"
#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr char kTestClass[] = "TarvexTest";
// How long a test waits for messages that must come before it gives up: only a guard against a
// hang, far above what they take even on a loaded machine, and well under the 600 s of the ctest
// entry. It is never what a test measures.
constexpr DWORD kGuardMs = 120000;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

HWND CreateBounceWindow() {
    return ShowTestWindow({kTestClass, BounceWndProc, nullptr, "Tarvex test", 100, 100, 250, 250});
}

class BounceWindow : public testing::Test {
  protected:
    void SetUp() override {
        bounceState = kInitialBounceState;
        hwnd = CreateBounceWindow();
        ASSERT_NE(hwnd, nullptr);
        GetClientRect(hwnd, &client);
    }

    void TearDown() override {
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
        WPARAM code;
        TakeQuitMessage(&code);
    }

    HWND hwnd = nullptr;
    RECT client = {};
};

TEST_F(BounceWindow, CreationBindsAnOpenGLContextToTheWindow) {
    ASSERT_NE(hRenderContext, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), hRenderContext);
    EXPECT_EQ(wglGetCurrentDC(), hWindowDC);
    EXPECT_EQ(WindowFromDC(hWindowDC), hwnd);

    PIXELFORMATDESCRIPTOR format = {};
    const int index = GetPixelFormat(hWindowDC);
    ASSERT_NE(index, 0);
    DescribePixelFormat(hWindowDC, index, sizeof format, &format);
    const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    EXPECT_EQ(format.dwFlags & wanted, wanted);
    EXPECT_EQ(format.iPixelType, PFD_TYPE_RGBA);
    EXPECT_GE(format.cDepthBits, 16);
}

TEST_F(BounceWindow, TheSizeReportedAtCreationSetUpTheWorld) {
    const int width = client.right, height = client.bottom;
    ASSERT_GT(width, 0);
    const double shorter = std::min(width, height);
    EXPECT_FLOAT_EQ(bounceState.worldWidth, float(width * 250.0 / shorter));
    EXPECT_FLOAT_EQ(bounceState.worldHeight, float(height * 250.0 / shorter));
}

TEST_F(BounceWindow, TheTimerDrivesTheSquare) {
    // Wine delivers the 1 ms timer about every 10 ms; a few ticks are enough.
    const DWORD start = GetTickCount();
    while (bounceState.squareX < 105.0f && GetTickCount() - start < kGuardMs) {
        MSG message;
        if (GetMessageA(&message, nullptr, 0, 0) > 0) {
            DispatchMessageA(&message);
        }
    }
    EXPECT_EQ(bounceState.squareX, 105.0f);
    EXPECT_EQ(bounceState.squareY, 155.0f);
    EXPECT_TRUE(KillTimer(hwnd, kTimerId)) << "no timer 101 on the window";
}

struct SizeCase {
    const char* name;
    int width, height;
};

const SizeCase kSizeCases[] = {
    {"Square250", 250, 250},     {"Wide300x200", 300, 200}, {"Tall200x300", 200, 300},
    {"Wide400x300", 400, 300},   {"Width3Height0", 3, 0},   {"Minimised0x0", 0, 0},
    {"Width0Height300", 0, 300}, {"Largest", 65535, 65535},
};

class BounceWindowSize : public BounceWindow, public testing::WithParamInterface<SizeCase> {};

TEST_P(BounceWindowSize, SetsTheViewportAndTheModelViewMatrixOnly) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height)), 0);

    GLint maxViewport[2];
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], std::min(c.width, maxViewport[0]));
    EXPECT_EQ(viewport[3], std::min(std::max(c.height, 1), maxViewport[1]));

    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(projection[i], i % 5 == 0 ? 1.0f : 0.0f) << "projection element " << i;
    }

    const double worldWidth = bounceState.worldWidth, worldHeight = bounceState.worldHeight;
    if (c.width == 0) {
        EXPECT_EQ(worldHeight, HUGE_VAL); // the infinite top of a zero-width window
        return;
    }
    // glOrtho(0, W, 0, H, 1, -1) on an identity model-view matrix, column by column.
    const double expected[16] = {
        2.0 / worldWidth, 0, 0, 0, 0, 2.0 / worldHeight, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    GLfloat modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(modelView[i], expected[i], 1e-6 * std::fabs(expected[i]) + 1e-7)
            << "model-view element " << i;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BounceWindowSize, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.name);
                         });

class BounceWindowTimer : public BounceWindow, public testing::WithParamInterface<UINT_PTR> {};

TEST_P(BounceWindowTimer, AnyTimerAdvancesOneStepAndInvalidatesWithoutErase) {
    RecordMessages(hwnd);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(250, 250));
    ValidateRect(hwnd, nullptr);
    EXPECT_EQ(SendMessageA(hwnd, WM_TIMER, GetParam(), 0), 0);
    EXPECT_EQ(bounceState.squareX, 101.0f);
    EXPECT_EQ(bounceState.squareY, 151.0f);
    EXPECT_TRUE(WholeClientInvalid(hwnd));
    EXPECT_FALSE(EraseRequested(hwnd));
}

INSTANTIATE_TEST_SUITE_P(Identifiers, BounceWindowTimer, testing::Values(kTimerId, 7),
                         [](const testing::TestParamInfo<UINT_PTR>& info) {
                             return "Timer" + std::to_string(info.param);
                         });

TEST_F(BounceWindow, EraseDetectionSeesARealEraseRequest) {
    RecordMessages(hwnd);
    ValidateRect(hwnd, nullptr);
    InvalidateRect(hwnd, nullptr, TRUE);
    EXPECT_TRUE(EraseRequested(hwnd));
}

TEST_F(BounceWindow, PaintShowsTheRedSquareOnBlueWhereTheModelPutsIt) {
    const int width = client.right, height = client.bottom;
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    bounceState.squareX = 30.0f;
    bounceState.squareY = 60.0f;
    EXPECT_EQ(SendMessageA(hwnd, WM_PAINT, 0, 0), 0);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE)) << "the paint validates the client area";

    // World units to pixels: the same scale on both axes.
    const double scale = width / double(bounceState.worldWidth);
    const auto column = [&](double x) { return int(x * scale); };
    const auto rowFromTop = [&](double y) { return height - 1 - int(y * scale); };
    const Rgb red = {255, 0, 0}, blue = {0, 0, 255};
    const int left = column(30), right = column(80), bottom = rowFromTop(60), top = rowFromTop(110);
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    EXPECT_EQ(ReadScreenPixel(hwnd, midX, midY), red);
    EXPECT_EQ(ReadScreenPixel(hwnd, left + 2, top + 2), red);
    EXPECT_EQ(ReadScreenPixel(hwnd, right - 2, bottom - 2), red);
    EXPECT_EQ(ReadScreenPixel(hwnd, left - 2, midY), blue);
    EXPECT_EQ(ReadScreenPixel(hwnd, right + 2, midY), blue);
    EXPECT_EQ(ReadScreenPixel(hwnd, midX, top - 2), blue);
    EXPECT_EQ(ReadScreenPixel(hwnd, midX, bottom + 2), blue);
    EXPECT_EQ(ReadScreenPixel(hwnd, width - 1, 0), blue);

    // The same frame read back from the back buffer before a swap.
    DrawSquare();
    EXPECT_EQ(ReadBackPixel(midX, height - 1 - midY), red);
    EXPECT_EQ(ReadBackPixel(left - 2, height - 1 - midY), blue);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BounceWindow, DestroyReleasesTheContextAndPostsQuitWithZero) {
    const HGLRC context = hRenderContext;
    ASSERT_TRUE(DestroyWindow(hwnd));
    WPARAM code = 99;
    ASSERT_TRUE(TakeQuitMessage(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglDeleteContext(context)) << "the context was still alive";
}

// The calls of WM_CREATE and WM_DESTROY, recorded through this module's import table while the
// window procedure handles them on a real window, and compared with what they must be. The
// timer's identifier and interval show nowhere else: every timer message is a tick, and no test
// times the ticks.
// Slips that leave the program's behaviour the same, and that only these tables catch:
// - WM_DESTROY without KillTimer, or killing another identifier: destroying a window kills its
//   timers, and the process ends next.
// - Another timer identifier: WM_TIMER takes every identifier as a tick, and WM_DESTROY kills
//   the one kTimerId names.
// - Another interval up to 10 ms: Windows and Wine raise every interval below 10 ms to 10 ms.
// - SetTimer earlier in WM_CREATE: no timer message is taken from the queue before the message
//   loop runs.
// - WM_DESTROY without wglMakeCurrent(hWindowDC, null), or with it after wglDeleteContext:
//   deleting the calling thread's current context makes it not current first, on Windows too.
// - PostQuitMessage earlier in WM_DESTROY: the loop reads the quit message only once the
//   procedure has returned.
// A longer interval does change the program, but only its pace, which the other tests here wait
// out: besides these tables only the end-to-end test sees it, and only from about half a second
// on, when its two screenshots half a second apart can show the square in one place (2000 ms
// fails there, 100 ms passes).

decltype(&SetTimer) nextSetTimer;
decltype(&KillTimer) nextKillTimer;

UINT_PTR WINAPI RecordSetTimer(HWND hwnd, UINT_PTR id, UINT interval, TIMERPROC callback) {
    const UINT_PTR result = nextSetTimer(hwnd, id, interval, callback);
    RecordCall("SetTimer", {Bits(hwnd), Bits(id), Bits(interval), Bits(callback)}, kAny);
    return result;
}

BOOL WINAPI RecordKillTimer(HWND hwnd, UINT_PTR id) {
    const BOOL result = nextKillTimer(hwnd, id);
    RecordCall("KillTimer", {Bits(hwnd), Bits(id)}, kAny);
    return result;
}

class CreateAndDestroyRecorders : public testing::Environment {
  public:
    void SetUp() override {
        RecordWindowContextCalls();
        RedirectImport("user32.dll", "SetTimer", &RecordSetTimer, &nextSetTimer);
        RedirectImport("user32.dll", "KillTimer", &RecordKillTimer, &nextKillTimer);
    }
};

const testing::Environment* const kRecorders =
    testing::AddGlobalTestEnvironment(new CreateAndDestroyRecorders);

class BounceWindowCalls : public testing::Test {
  protected:
    void SetUp() override {
        bounceState = kInitialBounceState;
    }

    void TearDown() override {
        WatchHandling(BounceWndProc, 0);
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
        WPARAM code;
        TakeQuitMessage(&code);
    }

    // The program's window, recording the calls of its procedure for `message`.
    void CreateWatchedWindow(UINT message) {
        WatchHandling(BounceWndProc, message);
        hwnd = ShowTestWindow(
            {"TarvexCallsTest", WatchingWndProc, nullptr, "Tarvex calls test", 100, 100, 250, 250});
        ASSERT_NE(hwnd, nullptr);
    }

    HWND hwnd = nullptr;
};

TEST_F(BounceWindowCalls, CreateBindsTheContextThenStartsTimer101AtOneMillisecond) {
    CreateWatchedWindow(WM_CREATE);
    const std::uintptr_t dc = Bits(hWindowDC), format = Bits(GetPixelFormat(hWindowDC));
    EXPECT_NE(format, 0u);
    // The descriptor lives inside the program: its address is the one ChoosePixelFormat got.
    const std::uintptr_t descriptor =
        RecordedCalls().size() > 1 ? RecordedCalls()[1].arguments[1] : kAny;
    EXPECT_TRUE(CallsAre({
        {"GetDC", {Bits(hwnd)}, dc},
        {"ChoosePixelFormat", {dc, descriptor}, format},
        {"SetPixelFormat", {dc, format, descriptor}},
        {"wglCreateContext", {dc}, Bits(hRenderContext)},
        {"wglMakeCurrent", {dc, Bits(hRenderContext)}},
        {"SetTimer", {Bits(hwnd), 101, 1, 0}},
    }));

    // nSize 40, nVersion 1, dwFlags 0x25, RGBA, 8 colour bits, 16 depth bits, main plane,
    // everything else 0; little-endian as the platform reads it.
    const std::uint8_t expected[40] = {40, 0, 1, 0, 0x25, 0, 0, 0, 0, 8, 0, 0,
                                       0,  0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 16};
    std::uint8_t requested[40];
    static_assert(sizeof(PIXELFORMATDESCRIPTOR) == sizeof(requested));
    std::memcpy(requested, &RequestedPixelFormat(), sizeof(requested));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(requested[i], expected[i]) << "byte " << i << " of the requested format";
    }
}

TEST_F(BounceWindowCalls, DestroyKillsTimer101ThenReleasesAndDeletesTheContextThenPostsQuit) {
    CreateWatchedWindow(WM_DESTROY);
    const std::uintptr_t dc = Bits(hWindowDC), context = Bits(hRenderContext);
    DestroyWindow(hwnd);
    EXPECT_TRUE(CallsAre({
        {"KillTimer", {Bits(hwnd), 101}},
        {"wglMakeCurrent", {dc, 0}},
        {"wglDeleteContext", {context}},
        {"PostQuitMessage", {0}},
    }));
}

TEST_F(BounceWindow, CloseGoesThroughTheDefaultProcedure) {
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    WPARAM code = 99;
    ASSERT_TRUE(TakeQuitMessage(&code));
    EXPECT_EQ(code, 0u);
}

TEST_F(BounceWindow, UnhandledMessagesGetTheDefaultResult) {
    RECT window;
    GetWindowRect(hwnd, &window);
    const POINT centre = {(window.left + window.right) / 2, (window.top + window.bottom) / 2};
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTCLIENT);
    EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), LRESULT(std::strlen("Tarvex test")));
}

// The entry point, run for real: a CBT hook watches the creation, a thread timer looks at the
// running program and closes it.
struct EntryPointRun {
    CreationWatch watch;
    HWND hwnd = nullptr;
    WindowFacts window;
    int timerFirings = 0;
};

EntryPointRun run;

void CALLBACK InspectAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
    ++run.timerFirings;
    HWND hwnd = FindWindowA(kWindowName, kWindowName);
    // Let the animation run a few ticks before looking, and give up after a while.
    if (hwnd != nullptr && bounceState.squareX < 104.0f && run.timerFirings < 400) {
        return;
    }
    KillTimer(nullptr, timer);
    if (hwnd == nullptr) {
        PostQuitMessage(77);
        return;
    }
    run.hwnd = hwnd;
    run.window = InspectWindow(hwnd);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

int RunWinMain(int showCommand, bool refuseCreation) {
    run = EntryPointRun{};
    run.watch.className = kWindowName;
    run.watch.refuse = refuseCreation;
    bounceState = kInitialBounceState;
    WatchCreation(&run.watch);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, InspectAndClose);
    char commandLine[] = "ignored arguments";
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, showCommand);
    KillTimer(nullptr, timer);
    StopWatchingCreation();
    return result;
}

class BounceEntryPoint : public testing::TestWithParam<int> {
  protected:
    void TearDown() override {
        UnregisterClassA(kWindowName, GetModuleHandleA(nullptr));
        WPARAM code;
        TakeQuitMessage(&code);
    }
};

TEST_P(BounceEntryPoint, OpensTheWindowAnimatesItAndReturnsZeroWhenClosed) {
    EXPECT_EQ(RunWinMain(GetParam(), false), 0);
    ASSERT_NE(run.hwnd, nullptr) << "no \"Tarvex\" window appeared";
    EXPECT_EQ(run.watch.creations, 1);
    EXPECT_EQ(run.watch.windowName, "Tarvex");
    EXPECT_EQ(run.watch.create.style, LONG(kWindowStyle));
    // The window manager adds the window-edge style to every captioned window itself.
    EXPECT_EQ(run.watch.create.dwExStyle & ~DWORD(WS_EX_WINDOWEDGE), 0u);
    EXPECT_EQ(run.watch.create.x, 100);
    EXPECT_EQ(run.watch.create.y, 100);
    EXPECT_EQ(run.watch.create.cx, 250);
    EXPECT_EQ(run.watch.create.cy, 250);
    EXPECT_EQ(run.watch.create.hwndParent, nullptr);
    EXPECT_EQ(run.watch.create.hMenu, nullptr);
    EXPECT_EQ(run.watch.create.lpCreateParams, nullptr);
    EXPECT_EQ(run.watch.create.hInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(run.window.rect.left, 100);
    EXPECT_EQ(run.window.rect.top, 100);
    EXPECT_EQ(run.window.rect.right - run.window.rect.left, 250);
    EXPECT_EQ(run.window.rect.bottom - run.window.rect.top, 250);
    // Shown with SW_SHOW whatever the show command says.
    EXPECT_TRUE(run.window.visible);
    EXPECT_FALSE(run.window.iconic);
    EXPECT_EQ(run.window.classStyle, DWORD(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(run.window.background, nullptr);
    EXPECT_EQ(run.window.cursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(run.window.menu, nullptr);
    EXPECT_GE(bounceState.squareX, 104.0f) << "the square did not move";
    EXPECT_FALSE(IsWindow(run.hwnd));
}

INSTANTIATE_TEST_SUITE_P(ShowCommands, BounceEntryPoint,
                         testing::Values(SW_SHOWNORMAL, SW_HIDE, SW_SHOWMINIMIZED),
                         [](const testing::TestParamInfo<int>& info) {
                             return "ShowCommand" + std::to_string(info.param);
                         });

TEST_F(BounceEntryPoint, ReturnsZeroAtOnceWhenTheClassIsAlreadyRegistered) {
    WNDCLASSA taken = {};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = kWindowName;
    ASSERT_NE(RegisterClassA(&taken), 0);
    EXPECT_EQ(RunWinMain(SW_SHOWNORMAL, false), 0);
    EXPECT_EQ(run.watch.creations, 0) << "a window was created";
    EXPECT_EQ(run.timerFirings, 0) << "a message loop ran";
}

TEST_F(BounceEntryPoint, ReturnsZeroAtOnceWhenTheWindowCannotBeCreated) {
    EXPECT_EQ(RunWinMain(SW_SHOWNORMAL, true), 0);
    EXPECT_EQ(run.watch.creations, 1);
    EXPECT_EQ(run.timerFirings, 0) << "a message loop ran";
    WNDCLASSA kept;
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kWindowName, &kept))
        << "the class stays registered";
}

} // namespace
