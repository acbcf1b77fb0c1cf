// The viewer's window procedure and entry point on the real platform: real windows with the
// class menu, real messages, a real rendering context, and the pixels it draws.
#include "pixel_format.h"
#include "resource_ids.h"
#include "viewer_window.h"
#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr char kTestClass[] = "RuvaneTest";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr UINT kPartItems[] = {IDM_CYLINDER, IDM_ARM1, IDM_ARM2};

HWND CreateViewerWindow() {
    return ShowTestWindow({kTestClass, ViewerWndProc, MAKEINTRESOURCEA(IDR_MAIN_MENU),
                           "Ruvane test", 50, 50, 400, 400});
}

// Which of the three part items bear a check mark, as a string such as "100".
std::string CheckMarks(HWND hwnd) {
    std::string marks;
    for (UINT item : kPartItems) {
        marks += (GetMenuState(GetMenu(hwnd), item, MF_BYCOMMAND) & MF_CHECKED) ? '1' : '0';
    }
    return marks;
}

class ViewerWindow : public testing::Test {
  protected:
    void SetUp() override {
        hAppInstance = GetModuleHandleA(nullptr);
        viewState = {0.0f, 0.0f, PartKind::Cylinder};
        hwnd = CreateViewerWindow();
        ASSERT_NE(hwnd, nullptr);
        GetClientRect(hwnd, &client);
        RecordMessages(hwnd);
        ValidateRect(hwnd, nullptr);
    }

    void TearDown() override {
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
        WPARAM code;
        TakeQuitMessage(&code);
    }

    // Whether the last handling asked for a repaint of the whole client area, without erase.
    bool RepaintRequested() {
        const bool whole = WholeClientInvalid(hwnd);
        EXPECT_FALSE(EraseRequested(hwnd)) << "the repaint asks for an erase";
        ValidateRect(hwnd, nullptr);
        return whole;
    }

    bool NothingInvalid() {
        RECT update;
        return !GetUpdateRect(hwnd, &update, FALSE);
    }

    HWND hwnd = nullptr;
    RECT client = {};
};

TEST_F(ViewerWindow, CreationBindsAContextWithTheFixedState) {
    ASSERT_NE(hRenderContext, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), hRenderContext);
    EXPECT_EQ(wglGetCurrentDC(), hWindowDC);
    EXPECT_EQ(WindowFromDC(hWindowDC), hwnd);
    // Wine offers no palette-based format: the viewer runs without a palette.
    EXPECT_EQ(hPalette, nullptr);

    PIXELFORMATDESCRIPTOR format = {};
    const int index = GetPixelFormat(hWindowDC);
    ASSERT_NE(index, 0);
    DescribePixelFormat(hWindowDC, index, sizeof format, &format);
    const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    EXPECT_EQ(format.dwFlags & wanted, wanted);
    EXPECT_EQ(format.iPixelType, PFD_TYPE_RGBA);
    EXPECT_GE(format.cColorBits, 24);
    EXPECT_GE(format.cDepthBits, 24);

    // The fixed state was set on this context once it was current.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint frontFace = 0, polygonMode[2] = {};
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(frontFace, GL_CCW);
    EXPECT_EQ(polygonMode[0], GL_LINE);
    EXPECT_EQ(polygonMode[1], GL_LINE);
    GLfloat clear[4] = {}, colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(colour, colour + 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ViewerWindow, TheMenuBarIsTheClassMenuWithCylinderChecked) {
    HMENU menu = GetMenu(hwnd);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    const char* titles[] = {"&File", "Robot", "&Help"};
    for (int i = 0; i < 3; ++i) {
        char text[32] = {};
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, titles[i]);
    }
    EXPECT_EQ(CheckMarks(hwnd), "100");
}

struct SizeCase {
    const char* name;
    int width, height;
    double halfWidth, halfHeight; // of the orthographic box
};

const SizeCase kSizeCases[] = {
    {"Square400", 400, 400, 100, 100},       {"Wide300x150", 300, 150, 200, 100},
    {"Tall150x300", 150, 300, 100, 200},     {"WidestWord", 65535, 300, 21845, 100},
    {"TallestWord", 300, 65535, 100, 21845}, {"Height0", 300, 0, 30000, 100},
};

class ViewerWindowSize : public ViewerWindow, public testing::WithParamInterface<SizeCase> {};

TEST_P(ViewerWindowSize, ReachesTheViewWithTheZeroExtendedWords) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height)), 0);
    GLint maxViewport[2], viewport[4];
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], std::min(c.width, maxViewport[0]));
    EXPECT_EQ(viewport[3], std::min(std::max(c.height, 1), maxViewport[1]));
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], float(1.0 / c.halfWidth));
    EXPECT_FLOAT_EQ(projection[5], float(1.0 / c.halfHeight));
    EXPECT_FLOAT_EQ(projection[10], -0.01f);
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewerWindowSize, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ViewerWindow, AMinimisedWindowSendsNothingInfiniteToOpenGL) {
    EXPECT_EQ(SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0)), 0);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (GLfloat element : projection) {
        EXPECT_TRUE(std::isfinite(element));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

struct KeyCase {
    const char* name;
    WPARAM key;
    float xAngle, yAngle; // after the key, from (10, -10)
};

const KeyCase kKeyCases[] = {
    {"Up", VK_UP, 5, -10},        {"Down", VK_DOWN, 15, -10}, {"Left", VK_LEFT, 10, -15},
    {"Right", VK_RIGHT, 10, -5},  {"LetterA", 'A', 10, -10},  {"F10", VK_F10, 10, -10},
    {"Space", VK_SPACE, 10, -10},
};

class ViewerWindowKey : public ViewerWindow, public testing::WithParamInterface<KeyCase> {};

TEST_P(ViewerWindowKey, TurnsTheViewAndRepaintsWithoutErase) {
    const KeyCase& c = GetParam();
    viewState = {10.0f, -10.0f, PartKind::Arm1};
    EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, c.key, 1), 0);
    EXPECT_EQ(viewState.xAngle, c.xAngle);
    EXPECT_EQ(viewState.yAngle, c.yAngle);
    EXPECT_EQ(viewState.part, PartKind::Arm1);
    EXPECT_TRUE(RepaintRequested());
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerWindowKey, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// Alt+F4 as the keyboard delivers it: bit 29 of lParam says Alt is down.
constexpr LPARAM kAltF4 = (1 << 29) | 1;

TEST_F(ViewerWindow, AKeyDownNeverReachesTheDefaultProcedure) {
    // The default procedure closes the window on Alt+F4; as a key-down it is just a key.
    EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, VK_F4, kAltF4), 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(RepaintRequested());
}

struct PartCase {
    const char* name;
    WPARAM command;
    PartKind part;
    const char* marks;
};

const PartCase kPartCases[] = {
    {"Cylinder", IDM_CYLINDER, PartKind::Cylinder, "100"},
    {"Arm1", IDM_ARM1, PartKind::Arm1, "010"},
    {"Arm2", IDM_ARM2, PartKind::Arm2, "001"},
    // The notification code in the high word is not looked at.
    {"Arm1FromAnAccelerator", MAKEWPARAM(IDM_ARM1, 1), PartKind::Arm1, "010"},
};

class ViewerWindowPart : public ViewerWindow, public testing::WithParamInterface<PartCase> {};

TEST_P(ViewerWindowPart, SelectsThePartResetsTheViewChecksItAndRepaints) {
    const PartCase& c = GetParam();
    for (const PartCase& before : kPartCases) {
        SendMessageA(hwnd, WM_COMMAND, before.command, 0);
        viewState.xAngle = 35.0f;
        viewState.yAngle = -20.0f;
        ValidateRect(hwnd, nullptr);
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, c.command, 0), 0);
        EXPECT_EQ(viewState.part, c.part) << "after " << before.name;
        EXPECT_EQ(viewState.xAngle, 0.0f);
        EXPECT_EQ(viewState.yAngle, 0.0f);
        EXPECT_FALSE(std::signbit(viewState.xAngle) || std::signbit(viewState.yAngle));
        EXPECT_EQ(CheckMarks(hwnd), c.marks) << "after " << before.name;
        EXPECT_TRUE(RepaintRequested()) << "after " << before.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, ViewerWindowPart, testing::ValuesIn(kPartCases),
                         [](const testing::TestParamInfo<PartCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ViewerWindow, AnUnknownCommandChangesNothing) {
    viewState = {15.0f, 5.0f, PartKind::Arm2};
    for (WPARAM command : {WPARAM(0), WPARAM(1), WPARAM(40003), WPARAM(40014), WPARAM(65535)}) {
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, command, 0), 0) << command;
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_TRUE(NothingInvalid()) << command;
    }
    EXPECT_EQ(viewState.xAngle, 15.0f);
    EXPECT_EQ(viewState.yAngle, 5.0f);
    EXPECT_EQ(viewState.part, PartKind::Arm2);
    EXPECT_EQ(CheckMarks(hwnd), "100");
}

// Closes the About dialog as soon as it is activated, noting its caption.
std::string aboutCaption;
HWND aboutOwner = nullptr;

LRESULT CALLBACK CloseAboutOnActivate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND dialog = reinterpret_cast<HWND>(wParam);
        char className[16] = {}, caption[64] = {};
        GetClassNameA(dialog, className, sizeof className);
        if (std::string(className) == "#32770") {
            GetWindowTextA(dialog, caption, sizeof caption);
            aboutCaption = caption;
            aboutOwner = GetWindow(dialog, GW_OWNER);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ViewerWindow, AboutOpensTheModalDialogAndRequestsNoRepaint) {
    aboutCaption.clear();
    HHOOK hook = SetWindowsHookExA(WH_CBT, CloseAboutOnActivate, nullptr, GetCurrentThreadId());
    viewState = {5.0f, 10.0f, PartKind::Arm2};
    // Keep the dialog clear of the main window, so that closing it exposes nothing.
    SetWindowPos(hwnd, nullptr, 700, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ValidateRect(hwnd, nullptr);
    EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, IDM_ABOUT, 0), 0);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(aboutCaption, "About OpenGL");
    EXPECT_EQ(aboutOwner, hwnd);
    EXPECT_EQ(viewState.xAngle, 5.0f);
    EXPECT_EQ(viewState.part, PartKind::Arm2);
    EXPECT_EQ(wglGetCurrentContext(), hRenderContext);
    EXPECT_TRUE(IsWindowEnabled(hwnd));
}

struct ExitCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

const ExitCase kExitCases[] = {
    {"FileExit", WM_COMMAND, IDM_EXIT, 0},
    {"Close", WM_CLOSE, 0, 0},
    {"AltF4", WM_SYSKEYDOWN, VK_F4, kAltF4},
    {"SystemMenuClose", WM_SYSCOMMAND, SC_CLOSE, 0},
};

class ViewerWindowExit : public ViewerWindow, public testing::WithParamInterface<ExitCase> {};

TEST_P(ViewerWindowExit, DestroysTheWindowReleasesTheContextAndPostsQuitWithZero) {
    const ExitCase& c = GetParam();
    const HGLRC context = hRenderContext;
    EXPECT_EQ(SendMessageA(hwnd, c.message, c.wParam, c.lParam), 0);
    // A keyboard-driven close may be posted rather than sent.
    PumpMessages();
    EXPECT_FALSE(IsWindow(hwnd));
    WPARAM code = 99;
    ASSERT_TRUE(TakeQuitMessage(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglDeleteContext(context)) << "the context was still alive";
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ViewerWindowExit, testing::ValuesIn(kExitCases),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ViewerWindow, PaletteMessagesWithoutAPaletteDoNothing) {
    EXPECT_EQ(SendMessageA(hwnd, WM_QUERYNEWPALETTE, 0, 0), 0);
    EXPECT_TRUE(NothingInvalid());
    EXPECT_EQ(SendMessageA(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hwnd), 0), 0);
    EXPECT_EQ(
        SendMessageA(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0), 0);
    EXPECT_TRUE(NothingInvalid());
}

// RealizePalette as this module calls it: counted, and answering a chosen number of entries, so
// that a result passed on is told apart from the default procedure's 0.
int realizeCalls = 0;
HDC realizedDC = nullptr;
constexpr UINT kEntriesRealized = 236;
decltype(&RealizePalette) realRealizePalette = nullptr;

UINT WINAPI CountedRealizePalette(HDC hdc) {
    ++realizeCalls;
    realizedDC = hdc;
    realRealizePalette(hdc);
    return kEntriesRealized;
}

// The description of an 8-bit palette-based format with 3-3-2 colour fields, which Wine never
// offers.
PIXELFORMATDESCRIPTOR PaletteBasedFormat() {
    return PaletteFormat(8, 3, 0, 3, 3, 2, 6,
                         PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_NEED_PALETTE);
}

// The viewer's window with the palette a 3-3-2 palette-based format would have given it: Wine
// offers no such format, so the palette is built for its description on the window's own DC.
class ViewerWindowWithPalette : public ViewerWindow {
  protected:
    void SetUp() override {
        ViewerWindow::SetUp();
        if (realRealizePalette == nullptr) {
            realRealizePalette = reinterpret_cast<decltype(&RealizePalette)>(PatchImport(
                "gdi32.dll", "RealizePalette", reinterpret_cast<void*>(&CountedRealizePalette)));
            ASSERT_NE(realRealizePalette, nullptr);
        }
        hPalette = BuildPaletteForFormat(hWindowDC, PaletteBasedFormat());
        ASSERT_NE(hPalette, nullptr);
        // Another palette in the DC, so that selecting the viewer's again shows.
        SelectPalette(hWindowDC, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
        realizeCalls = 0;
        realizedDC = nullptr;
        ValidateRect(hwnd, nullptr);
    }

    HPALETTE SelectedPalette() {
        return static_cast<HPALETTE>(GetCurrentObject(hWindowDC, OBJ_PAL));
    }
};

TEST_F(ViewerWindowWithPalette, QueryNewPaletteRealizesRepaintsAndReturnsTheEntries) {
    EXPECT_EQ(SendMessageA(hwnd, WM_QUERYNEWPALETTE, 0, 0), LRESULT{kEntriesRealized});
    EXPECT_EQ(realizeCalls, 1);
    EXPECT_EQ(realizedDC, hWindowDC);
    EXPECT_EQ(SelectedPalette(), hPalette);
    EXPECT_TRUE(RepaintRequested());
}

TEST_F(ViewerWindowWithPalette, PaletteChangedByAnotherWindowRealizesWithoutRepaint) {
    EXPECT_EQ(
        SendMessageA(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0), 0);
    EXPECT_EQ(realizeCalls, 1);
    EXPECT_EQ(realizedDC, hWindowDC);
    EXPECT_EQ(SelectedPalette(), hPalette);
    EXPECT_TRUE(NothingInvalid());
}

TEST_F(ViewerWindowWithPalette, PaletteChangedByItselfRealizesNothing) {
    EXPECT_EQ(SendMessageA(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hwnd), 0), 0);
    EXPECT_EQ(realizeCalls, 0);
    EXPECT_NE(SelectedPalette(), hPalette);
    EXPECT_TRUE(NothingInvalid());
}

TEST_F(ViewerWindowWithPalette, DestroyDeletesThePalette) {
    const HPALETTE palette = hPalette;
    DestroyWindow(hwnd);
    EXPECT_EQ(GetObjectType(palette), 0u) << "the palette outlived the window";
}

// The calls of WM_CREATE and WM_DESTROY, recorded through this module's import table while the
// window procedure handles them on a real window, and compared with what they must be. The
// description of the format set is replaced by the palette-based one, so that the palette is
// built as on a palette device: Wine offers only RGBA formats, so the viewer never has a palette
// here otherwise, and every place of the palette among the calls would look the same.
// Slips that leave the program's behaviour on Wine the same, and that only these tables catch:
// - WM_CREATE building the palette after wglCreateContext, wglMakeCurrent or InitGlState, or
//   not at all: the palette is null on Wine whatever the order. On a palette device the context
//   would be made for a device context whose colours are not yet mapped.
// - WM_DESTROY without wglMakeCurrent(hWindowDC, null), or with it after wglDeleteContext:
//   deleting the calling thread's current context makes it not current first, on Windows too.
// - WM_DESTROY deleting the palette before the context, or posting the quit message first:
//   nothing draws in between, and the loop reads the quit message only once the procedure has
//   returned.
// InitGlState's own calls and their arguments are the host tests' (view_scene_test); here they
// only show where InitGlState runs.

// The previous targets of this module's imports: the platform's functions, or the recorders of
// other tests put in first.
decltype(&glEnable) nextGlEnable;
decltype(&glFrontFace) nextGlFrontFace;
decltype(&glPolygonMode) nextGlPolygonMode;
decltype(&glClearColor) nextGlClearColor;
decltype(&glColor3f) nextGlColor3f;

void APIENTRY RecordGlEnable(GLenum capability) {
    RecordCall("glEnable", {capability}, kAny);
    nextGlEnable(capability);
}

void APIENTRY RecordGlFrontFace(GLenum mode) {
    RecordCall("glFrontFace", {mode}, kAny);
    nextGlFrontFace(mode);
}

void APIENTRY RecordGlPolygonMode(GLenum face, GLenum mode) {
    RecordCall("glPolygonMode", {face, mode}, kAny);
    nextGlPolygonMode(face, mode);
}

void APIENTRY RecordGlClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    RecordCall("glClearColor", {}, kAny);
    nextGlClearColor(red, green, blue, alpha);
}

void APIENTRY RecordGlColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    RecordCall("glColor3f", {}, kAny);
    nextGlColor3f(red, green, blue);
}

class SetUpAndTakeDownRecorders : public testing::Environment {
  public:
    void SetUp() override {
        RecordWindowContextCalls();
        RecordPaletteCalls();
        RedirectImport("opengl32.dll", "glEnable", &RecordGlEnable, &nextGlEnable);
        RedirectImport("opengl32.dll", "glFrontFace", &RecordGlFrontFace, &nextGlFrontFace);
        RedirectImport("opengl32.dll", "glPolygonMode", &RecordGlPolygonMode, &nextGlPolygonMode);
        RedirectImport("opengl32.dll", "glClearColor", &RecordGlClearColor, &nextGlClearColor);
        RedirectImport("opengl32.dll", "glColor3f", &RecordGlColor3f, &nextGlColor3f);
    }
};

const testing::Environment* const kRecorders =
    testing::AddGlobalTestEnvironment(new SetUpAndTakeDownRecorders);

class ViewerWindowCalls : public testing::Test {
  protected:
    void SetUp() override {
        hAppInstance = GetModuleHandleA(nullptr);
        viewState = {0.0f, 0.0f, PartKind::Cylinder};
        describedFormat = PaletteBasedFormat();
    }

    void TearDown() override {
        WatchHandling(ViewerWndProc, 0);
        describedFormat.reset();
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
        WPARAM code;
        TakeQuitMessage(&code);
    }

    // The viewer's window, recording the calls of its procedure for `message`.
    void CreateWatchedWindow(UINT message) {
        WatchHandling(ViewerWndProc, message);
        hwnd = ShowTestWindow({"RuvaneCallsTest", WatchingWndProc, MAKEINTRESOURCEA(IDR_MAIN_MENU),
                               "Ruvane calls test", 50, 50, 400, 400});
        ASSERT_NE(hwnd, nullptr);
    }

    HWND hwnd = nullptr;
};

TEST_F(ViewerWindowCalls, CreateSetsTheFormatRealizesThePaletteThenMakesTheContextCurrent) {
    CreateWatchedWindow(WM_CREATE);
    ASSERT_NE(hPalette, nullptr) << "no palette for the palette-based description";
    const std::uintptr_t dc = Bits(hWindowDC), format = Bits(GetPixelFormat(hWindowDC));
    EXPECT_NE(format, 0u);
    EXPECT_TRUE(CallsAre({
        {"GetDC", {Bits(hwnd)}, dc},
        {"ChoosePixelFormat", {dc, Bits(&kViewerPixelFormat)}, format},
        {"SetPixelFormat", {dc, format, Bits(&kViewerPixelFormat)}},
        {"GetPixelFormat", {dc}, format},
        {"DescribePixelFormat", {dc, format, sizeof(PIXELFORMATDESCRIPTOR), kAny}},
        {"CreatePalette", {kAny}, Bits(hPalette)},
        {"SelectPalette", {dc, Bits(hPalette), FALSE}},
        {"RealizePalette", {dc}},
        {"wglCreateContext", {dc}, Bits(hRenderContext)},
        {"wglMakeCurrent", {dc, Bits(hRenderContext)}},
        {"glEnable", {GL_DEPTH_TEST}},
        {"glFrontFace", {GL_CCW}},
        {"glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}},
        {"glClearColor", {}},
        {"glColor3f", {}},
    }));
}

TEST_F(ViewerWindowCalls, DestroyReleasesAndDeletesTheContextThenThePaletteThenPostsQuit) {
    CreateWatchedWindow(WM_DESTROY);
    const std::uintptr_t dc = Bits(hWindowDC), context = Bits(hRenderContext),
                         palette = Bits(hPalette);
    ASSERT_NE(palette, 0u) << "no palette for the palette-based description";
    DestroyWindow(hwnd);
    EXPECT_TRUE(CallsAre({
        {"wglMakeCurrent", {dc, 0}},
        {"wglDeleteContext", {context}},
        {"DeleteObject", {palette}},
        {"PostQuitMessage", {0}},
    }));
}

TEST_F(ViewerWindow, OtherMessagesGetTheDefaultResult) {
    RECT window;
    GetWindowRect(hwnd, &window);
    const POINT centre = {(window.left + window.right) / 2, (window.top + window.bottom) / 2};
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTCLIENT);
    EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), LRESULT(std::strlen("Ruvane test")));
    EXPECT_EQ(SendMessageA(hwnd, WM_CHAR, 'a', 1), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hWindowDC), 0), 0);
}

TEST_F(ViewerWindow, PaintDrawsTheGreyCylinderCentredOnWhite) {
    const int width = client.right, height = client.bottom;
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    EXPECT_EQ(SendMessageA(hwnd, WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(NothingInvalid()) << "the paint validates the client area";

    // 200 units along the shorter side, the origin at the centre; the 16-gon's top vertex
    // is (0, 20) and its spokes meet at the centre.
    const double scale = std::min(width, height) / 200.0;
    const int centreX = width / 2, centreY = height / 2;
    const int topY = centreY - int(std::lround(20 * scale));
    const Rgb white = {255, 255, 255};
    const auto grey = [](Rgb p) {
        return p.red >= 120 && p.red <= 135 && p.red == p.green && p.green == p.blue;
    };
    const auto greyNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (grey(ReadScreenPixel(hwnd, x + dx, y + dy))) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(greyNear(centreX, centreY)) << "no spoke at the centre";
    EXPECT_TRUE(greyNear(centreX, topY)) << "no vertex at the top of the 16-gon";
    EXPECT_EQ(ReadScreenPixel(hwnd, 2, 2), white);
    EXPECT_EQ(ReadScreenPixel(hwnd, width - 3, height - 3), white);
    EXPECT_EQ(ReadScreenPixel(hwnd, centreX, centreY - int(30 * scale)), white)
        << "something drawn above the cylinder";
}

// The entry point, run for real: a CBT hook watches the creation, a thread timer looks at the
// running program and leaves through File / Exit.
struct EntryPointRun {
    CreationWatch watch;
    HWND hwnd = nullptr;
    WindowFacts window;
    int menuItems = 0;
    std::string marks;
    int timerFirings = 0;
};

EntryPointRun run;

void CALLBACK InspectAndExit(HWND, UINT, UINT_PTR timer, DWORD) {
    ++run.timerFirings;
    KillTimer(nullptr, timer);
    HWND hwnd = FindWindowA(kViewerWindowName, kViewerWindowName);
    if (hwnd == nullptr) {
        PostQuitMessage(77);
        return;
    }
    run.hwnd = hwnd;
    run.window = InspectWindow(hwnd);
    run.menuItems = GetMenuItemCount(run.window.menu);
    run.marks = CheckMarks(hwnd);
    PostMessageA(hwnd, WM_COMMAND, IDM_EXIT, 0);
}

int RunWinMain(int showCommand, bool refuseCreation) {
    run = EntryPointRun{};
    run.watch.className = kViewerWindowName;
    run.watch.refuse = refuseCreation;
    viewState = {0.0f, 0.0f, PartKind::Cylinder};
    hAppInstance = nullptr;
    WatchCreation(&run.watch);
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, InspectAndExit);
    char commandLine[] = "ignored arguments";
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, showCommand);
    KillTimer(nullptr, timer);
    StopWatchingCreation();
    return result;
}

class ViewerEntryPoint : public testing::TestWithParam<int> {
  protected:
    void TearDown() override {
        UnregisterClassA(kViewerWindowName, GetModuleHandleA(nullptr));
        WPARAM code;
        TakeQuitMessage(&code);
    }
};

TEST_P(ViewerEntryPoint, OpensTheWindowWithItsMenuAndReturnsZeroOnExit) {
    EXPECT_EQ(RunWinMain(GetParam(), false), 0);
    ASSERT_NE(run.hwnd, nullptr) << "no \"Robot Ruvane\" window appeared";
    EXPECT_EQ(hAppInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(run.watch.creations, 1);
    EXPECT_EQ(run.watch.windowName, "Robot Ruvane");
    EXPECT_EQ(run.watch.create.style, LONG(kWindowStyle));
    // The window manager adds the window-edge style to every captioned window itself.
    EXPECT_EQ(run.watch.create.dwExStyle & ~DWORD(WS_EX_WINDOWEDGE), 0u);
    EXPECT_EQ(run.watch.create.x, 50);
    EXPECT_EQ(run.watch.create.y, 50);
    EXPECT_EQ(run.watch.create.cx, 400);
    EXPECT_EQ(run.watch.create.cy, 400);
    EXPECT_EQ(run.watch.create.hwndParent, nullptr);
    EXPECT_EQ(run.watch.create.hInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(run.watch.create.lpCreateParams, nullptr);
    EXPECT_EQ(run.window.rect.left, 50);
    EXPECT_EQ(run.window.rect.top, 50);
    EXPECT_EQ(run.window.rect.right - run.window.rect.left, 400);
    EXPECT_EQ(run.window.rect.bottom - run.window.rect.top, 400);
    EXPECT_TRUE(run.window.visible && !run.window.iconic)
        << "shown with SW_SHOW whatever the show command says";
    EXPECT_EQ(run.window.classStyle, DWORD(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(run.window.background, nullptr);
    EXPECT_EQ(run.window.cursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(run.menuItems, 3);
    EXPECT_EQ(run.marks, "100");
    EXPECT_FALSE(IsWindow(run.hwnd));
}

INSTANTIATE_TEST_SUITE_P(ShowCommands, ViewerEntryPoint,
                         testing::Values(SW_SHOWNORMAL, SW_HIDE, SW_SHOWMINIMIZED),
                         [](const testing::TestParamInfo<int>& info) {
                             return "ShowCommand" + std::to_string(info.param);
                         });

TEST_F(ViewerEntryPoint, ReturnsZeroAtOnceWhenTheClassIsAlreadyRegistered) {
    WNDCLASSA taken = {};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = kViewerWindowName;
    ASSERT_NE(RegisterClassA(&taken), 0);
    EXPECT_EQ(RunWinMain(SW_SHOWNORMAL, false), 0);
    EXPECT_EQ(run.watch.creations, 0) << "a window was created";
    EXPECT_EQ(run.timerFirings, 0) << "a message loop ran";
}

TEST_F(ViewerEntryPoint, ReturnsZeroAtOnceWhenTheWindowCannotBeCreated) {
    EXPECT_EQ(RunWinMain(SW_SHOWNORMAL, true), 0);
    EXPECT_EQ(run.watch.creations, 1);
    EXPECT_EQ(run.timerFirings, 0) << "a message loop ran";
    WNDCLASSA kept;
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kViewerWindowName, &kept))
        << "the class stays registered";
}

} // namespace
