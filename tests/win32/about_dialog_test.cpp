// The About dialog as the platform runs it: DialogBoxParamA on the template compiled into this
// module, over a current rendering context, read and ended from a thread timer in its own
// modal loop. Mesa keeps a single pending error, so errors beyond one are queued by a double
// of glGetError that answers from its queue first and from the real context after it.
#include "about_dialog.h"
#include "pixel_format.h"
#include "resource_ids.h"
#include "wine_test_support.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

GLenum(APIENTRY* realGetError)();
std::deque<GLenum> queuedErrors;
int getErrorCalls = 0;

GLenum APIENTRY QueuedGetError() {
    ++getErrorCalls;
    if (queuedErrors.empty()) {
        return realGetError();
    }
    const GLenum error = queuedErrors.front();
    queuedErrors.pop_front();
    return error;
}

constexpr char kOwnerClass[] = "RuvaneAboutTestOwner";
HWND ownerWindow = nullptr;
HDC ownerDC = nullptr;
HGLRC ownerContext = nullptr;

// The viewer's situation: an owner window with the viewer's pixel format and a rendering
// context current on this thread for the whole run.
class CurrentContext : public testing::Environment {
  public:
    void SetUp() override {
        realGetError = reinterpret_cast<decltype(realGetError)>(
            PatchImport("opengl32.dll", "glGetError", reinterpret_cast<void*>(&QueuedGetError)));
        ASSERT_NE(realGetError, nullptr);

        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kOwnerClass;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        ownerWindow =
            CreateWindowExA(0, kOwnerClass, "Ruvane about test",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 50, 50, 400,
                            400, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(ownerWindow, nullptr);
        ownerDC = GetDC(ownerWindow);
        ApplyPixelFormat(ownerDC);
        ownerContext = wglCreateContext(ownerDC);
        ASSERT_NE(ownerContext, nullptr);
        ASSERT_TRUE(wglMakeCurrent(ownerDC, ownerContext));
    }

    void TearDown() override {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(ownerContext);
        ReleaseDC(ownerWindow, ownerDC);
        DestroyWindow(ownerWindow);
    }
};

const testing::Environment* const kCurrentContext =
    testing::AddGlobalTestEnvironment(new CurrentContext);

// What the test does while the dialog is open: one step per timer tick, so that messages
// posted by one step are handled by the modal loop before the next.
using Step = std::function<void(HWND dialog)>;

constexpr INT_PTR kForcedEnd = 77;
constexpr int kTicksBeforeForcedEnd = 200;

HWND openDialog = nullptr;
std::vector<Step> pendingSteps;
std::size_t nextStep = 0;
int idleTicks = 0;
bool waitForShow = false;
constexpr bool kOnceShown = true;

LRESULT CALLBACK CatchDialog(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const HWND hwnd = reinterpret_cast<HWND>(wParam);
        const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        char className[16] = {};
        GetClassNameA(hwnd, className, sizeof(className));
        if (std::strcmp(className, "#32770") == 0 && create->lpcs->hwndParent == ownerWindow) {
            openDialog = hwnd;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    // The first tick can come before the modal loop has gone idle and shown the dialog.
    if (openDialog == nullptr || (waitForShow && !IsWindowVisible(openDialog))) {
        return;
    }
    if (nextStep < pendingSteps.size()) {
        pendingSteps[nextStep++](openDialog);
        return;
    }
    // Every step has run and the dialog is still open: end it, so that a failing test never
    // hangs the run.
    if (++idleTicks == kTicksBeforeForcedEnd) {
        ADD_FAILURE() << "the dialog was still open after the test's last step";
        EndDialog(openDialog, kForcedEnd);
    }
}

// Opens the About dialog as the viewer does and runs `steps` inside its modal loop, from the
// first tick or from the first tick after the modal loop has shown the dialog; returns what
// DialogBoxParamA returned.
INT_PTR RunAbout(std::vector<Step> steps, bool onceShown = false) {
    openDialog = nullptr;
    waitForShow = onceShown;
    pendingSteps = std::move(steps);
    nextStep = 0;
    idleTicks = 0;
    const HHOOK hook = SetWindowsHookExA(WH_CBT, CatchDialog, nullptr, GetCurrentThreadId());
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, OnTick);
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT),
                                           ownerWindow, AboutDlgProc, 0);
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(hook);
    EXPECT_NE(openDialog, nullptr) << "no dialog was created";
    EXPECT_EQ(nextStep, pendingSteps.size()) << "the dialog ended before the test's last step";
    return result;
}

std::string ControlText(HWND dialog, int control) {
    const HWND item = GetDlgItem(dialog, control);
    if (item == nullptr) {
        return "<no control " + std::to_string(control) + ">";
    }
    std::string text(GetWindowTextLengthA(item) + 1, '\0');
    text.resize(GetWindowTextA(item, text.data(), static_cast<int>(text.size())));
    return text;
}

std::string Text(const GLubyte* text) {
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

std::string ErrorText(GLenum error) {
    return Text(gluErrorString(error));
}

// The six error statics, in identifier order: the left column, then the right.
std::vector<std::string> ErrorStatics(HWND dialog) {
    std::vector<std::string> texts;
    for (int control = IDC_ERROR_FIRST; control < IDC_ERROR_FIRST + 6; ++control) {
        texts.push_back(ControlText(dialog, control));
    }
    return texts;
}

// Leaves no error pending in the queue or the real context.
void ClearErrors() {
    queuedErrors.clear();
    while (realGetError() != GL_NO_ERROR) {
    }
}

// Raises `error` for real in the current context.
void RaiseRealError(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        glEnable(0xFFFF);
        break;
    case GL_INVALID_VALUE:
        glLineWidth(-1.0f);
        break;
    case GL_STACK_UNDERFLOW:
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        break;
    case GL_INVALID_OPERATION:
        glBegin(GL_LINES);
        glBegin(GL_LINES);
        glEnd();
        break;
    default:
        ADD_FAILURE() << "no way to raise error 0x" << std::hex << error;
    }
}

class AboutDialog : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(wglGetCurrentContext(), ownerContext);
        ClearErrors();
        getErrorCalls = 0;
    }

    void TearDown() override {
        ClearErrors();
    }
};

TEST_F(AboutDialog, ErrorTextsAreDistinct) {
    const GLenum errors[] = {GL_NO_ERROR,          GL_INVALID_ENUM,   GL_INVALID_VALUE,
                             GL_INVALID_OPERATION, GL_STACK_OVERFLOW, GL_STACK_UNDERFLOW,
                             GL_OUT_OF_MEMORY};
    for (GLenum a : errors) {
        EXPECT_FALSE(ErrorText(a).empty()) << a;
        for (GLenum b : errors) {
            if (a != b) {
                EXPECT_NE(ErrorText(a), ErrorText(b)) << a << " and " << b;
            }
        }
    }
}

TEST_F(AboutDialog, RealErrorsAreRaisedOneAtATime) {
    for (GLenum error :
         {GL_INVALID_ENUM, GL_INVALID_VALUE, GL_STACK_UNDERFLOW, GL_INVALID_OPERATION}) {
        RaiseRealError(error);
        EXPECT_EQ(realGetError(), error);
        EXPECT_EQ(realGetError(), GLenum(GL_NO_ERROR));
    }
}

// Why the double of glGetError exists: a second error is lost while the first is pending.
TEST_F(AboutDialog, TheContextKeepsOnlyTheFirstPendingError) {
    RaiseRealError(GL_INVALID_VALUE);
    RaiseRealError(GL_INVALID_ENUM);
    EXPECT_EQ(realGetError(), GLenum(GL_INVALID_VALUE));
    EXPECT_EQ(realGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(AboutDialog, ShowsTheStringsOfTheCurrentContext) {
    std::vector<std::string> shown;
    HGLRC contextInDialog = nullptr;
    std::string caption;
    const INT_PTR result = RunAbout({[&](HWND dialog) {
        contextInDialog = wglGetCurrentContext();
        for (int control : {IDC_GL_VENDOR, IDC_GL_RENDERER, IDC_GL_VERSION, IDC_GL_EXTENSIONS,
                            IDC_GLU_VERSION, IDC_GLU_EXTENSIONS}) {
            shown.push_back(ControlText(dialog, control));
        }
        char text[64] = {};
        GetWindowTextA(dialog, text, sizeof(text));
        caption = text;
        EndDialog(dialog, 1);
    }});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(contextInDialog, ownerContext);
    EXPECT_EQ(caption, "About OpenGL");
    const std::vector<std::string> expected = {
        Text(glGetString(GL_VENDOR)),    Text(glGetString(GL_RENDERER)),
        Text(glGetString(GL_VERSION)),   Text(glGetString(GL_EXTENSIONS)),
        Text(gluGetString(GLU_VERSION)), Text(gluGetString(GLU_EXTENSIONS)),
    };
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i], expected[i]) << "string " << i;
    }
    // Nothing of the template's placeholders is left where the strings were not empty.
    EXPECT_FALSE(expected[0].empty());
    EXPECT_NE(shown[0], "vendor");
    EXPECT_NE(shown[5], "Extensions");
}

struct ErrorCase {
    const char* name;
    std::vector<GLenum> queued; // pending ahead of the real one
    GLenum real;                // raised for real in the context, or GL_NO_ERROR
    std::vector<GLenum> shown;  // what the error statics show, in identifier order
    int getErrorCalls;
    std::vector<GLenum> stillPending; // what the next opening finds, before its no-error
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr GLenum kNone = GL_NO_ERROR;
constexpr GLenum kEnum = GL_INVALID_ENUM;
constexpr GLenum kValue = GL_INVALID_VALUE;
constexpr GLenum kOperation = GL_INVALID_OPERATION;
constexpr GLenum kOverflow = GL_STACK_OVERFLOW;
constexpr GLenum kUnderflow = GL_STACK_UNDERFLOW;
constexpr GLenum kMemory = GL_OUT_OF_MEMORY;

const ErrorCase kErrorCases[] = {
    {"NoError", {}, kNone, {kNone}, 1, {}},
    {"OneRealError", {}, kEnum, {kEnum, kNone}, 2, {}},
    {"ThreeErrors", {kValue, kOverflow}, kUnderflow, {kValue, kOverflow, kUnderflow, kNone}, 4, {}},
    {"FiveErrors",
     {kOperation, kMemory, kUnderflow, kEnum},
     kValue,
     {kOperation, kMemory, kUnderflow, kEnum, kValue, kNone},
     6,
     {}},
    {"SixErrors",
     {kMemory, kOverflow, kValue, kUnderflow, kOperation},
     kEnum,
     {kMemory, kOverflow, kValue, kUnderflow, kOperation, kEnum},
     6,
     {}},
    {"SevenErrors",
     {kOverflow, kValue, kOperation, kMemory, kEnum, kUnderflow},
     kEnum,
     {kOverflow, kValue, kOperation, kMemory, kEnum, kUnderflow},
     6,
     {kEnum}},
    {"EightErrors",
     {kValue, kEnum, kValue, kOperation, kUnderflow, kOverflow, kMemory},
     kOperation,
     {kValue, kEnum, kValue, kOperation, kUnderflow, kOverflow},
     6,
     {kMemory, kOperation}},
};

class AboutDialogErrors : public AboutDialog, public testing::WithParamInterface<ErrorCase> {};

std::vector<std::string> Texts(const std::vector<GLenum>& errors) {
    std::vector<std::string> texts;
    for (GLenum error : errors) {
        texts.push_back(ErrorText(error));
    }
    texts.resize(6);
    return texts;
}

TEST_P(AboutDialogErrors, ListsThePendingErrorsLeftColumnFirst) {
    const ErrorCase& c = GetParam();
    queuedErrors.assign(c.queued.begin(), c.queued.end());
    if (c.real != GL_NO_ERROR) {
        RaiseRealError(c.real);
    }
    getErrorCalls = 0;
    std::vector<std::string> shown;
    EXPECT_EQ(RunAbout({[&](HWND dialog) {
                  shown = ErrorStatics(dialog);
                  EndDialog(dialog, 1);
              }}),
              1);
    EXPECT_EQ(getErrorCalls, c.getErrorCalls);
    EXPECT_EQ(shown, Texts(c.shown));

    // The next opening shows what was left pending, then the no-error text.
    std::vector<GLenum> next = c.stillPending;
    next.push_back(GL_NO_ERROR);
    getErrorCalls = 0;
    EXPECT_EQ(RunAbout({[&](HWND dialog) {
                  shown = ErrorStatics(dialog);
                  EndDialog(dialog, 1);
              }}),
              1);
    EXPECT_EQ(getErrorCalls, static_cast<int>(next.size()));
    EXPECT_EQ(shown, Texts(next));
    EXPECT_TRUE(queuedErrors.empty());
    EXPECT_EQ(realGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Pending, AboutDialogErrors, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AboutDialog, OpensWithTheFocusOnOk) {
    HWND focus = nullptr, ok = nullptr;
    bool visible = false;
    EXPECT_EQ(RunAbout({[&](HWND dialog) {
                           focus = GetFocus();
                           ok = GetDlgItem(dialog, IDOK);
                           visible = IsWindowVisible(dialog) != 0;
                           EndDialog(dialog, 1);
                       }},
                       kOnceShown),
              1);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(focus, ok);
    EXPECT_TRUE(visible);
}

TEST_F(AboutDialog, InitDialogReturnsTrueAndOtherMessagesFalse) {
    INT_PTR init = FALSE;
    std::vector<INT_PTR> others;
    EXPECT_EQ(RunAbout({[&](HWND dialog) {
                  init = AboutDlgProc(dialog, WM_INITDIALOG, 0, 0);
                  for (UINT message : {UINT(WM_USER), UINT(WM_TIMER), UINT(WM_SETFOCUS),
                                       UINT(WM_NULL), UINT(WM_ACTIVATE)}) {
                      others.push_back(AboutDlgProc(dialog, message, 0, 0));
                  }
                  EndDialog(dialog, 1);
              }}),
              1);
    EXPECT_EQ(init, TRUE);
    EXPECT_EQ(others, std::vector<INT_PTR>(5, FALSE));
}

// A way to end the dialog: a message sent through the dialog manager, or a direct call of the
// procedure, whose own result must be FALSE.
struct EndCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool direct;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

const EndCase kEndCases[] = {
    {"OkSent", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), false},
    {"OkHighWord1Sent", WM_COMMAND, MAKEWPARAM(IDOK, 1), false},
    {"OkHighWordFFFFSent", WM_COMMAND, MAKEWPARAM(IDOK, 0xFFFF), false},
    {"OkDirect", WM_COMMAND, MAKEWPARAM(IDOK, 0), true},
    {"OkHighWord1234Direct", WM_COMMAND, MAKEWPARAM(IDOK, 0x1234), true},
    {"CloseSent", WM_CLOSE, 0, false},
    {"CloseDirect", WM_CLOSE, 0, true},
    {"CloseBoxSent", WM_SYSCOMMAND, SC_CLOSE, false},
};

class AboutDialogEnd : public AboutDialog, public testing::WithParamInterface<EndCase> {};

TEST_P(AboutDialogEnd, EndsWithOne) {
    const EndCase& c = GetParam();
    INT_PTR direct = -1;
    EXPECT_EQ(RunAbout({[&](HWND dialog) {
                  if (c.direct) {
                      direct = AboutDlgProc(dialog, c.message, c.wParam, 0);
                  } else {
                      SendMessageA(dialog, c.message, c.wParam, 0);
                  }
              }}),
              1);
    if (c.direct) {
        EXPECT_EQ(direct, FALSE);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutDialogEnd, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AboutDialog, ClickingOkEndsWithOne) {
    EXPECT_EQ(
        RunAbout({[&](HWND dialog) { SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }}),
        1);
}

struct StayCase {
    const char* name;
    WPARAM wParam;
};

const StayCase kStayCases[] = {
    {"Cancel", MAKEWPARAM(IDCANCEL, 0)},
    {"CancelClicked", MAKEWPARAM(IDCANCEL, BN_CLICKED)},
    {"Zero", 0},
    {"Exit", MAKEWPARAM(IDM_EXIT, 0)},
    {"About", MAKEWPARAM(IDM_ABOUT, 0)},
    {"VendorStatic", MAKEWPARAM(IDC_GL_VENDOR, 0)},
    {"FirstErrorStatic", MAKEWPARAM(IDC_ERROR_FIRST, 0)},
    {"OkInTheHighWordOnly", MAKEWPARAM(0, IDOK)},
    {"Unused", MAKEWPARAM(0xFFFF, 0xFFFF)},
};

// All in one opening: each opening that shows the dialog costs Wine two seconds to hide it.
TEST_F(AboutDialog, CommandsOtherThanOkLeaveTheDialogOpen) {
    struct Outcome {
        INT_PTR direct = -1;
        bool openAfterDirect = false, openAfterSent = false;
    };
    std::vector<Outcome> outcomes(std::size(kStayCases));
    std::vector<Step> steps;
    for (std::size_t i = 0; i < std::size(kStayCases); ++i) {
        steps.push_back([&, i](HWND dialog) {
            Outcome& outcome = outcomes[i];
            outcome.direct = AboutDlgProc(dialog, WM_COMMAND, kStayCases[i].wParam, 0);
            outcome.openAfterDirect = IsWindowVisible(dialog) != 0;
            SendMessageA(dialog, WM_COMMAND, kStayCases[i].wParam, 0);
            outcome.openAfterSent = IsWindowVisible(dialog) != 0;
        });
    }
    bool openAfterEscape = false;
    steps.push_back([&](HWND dialog) {
        // The modal loop turns Escape into IDCANCEL.
        const HWND ok = GetDlgItem(dialog, IDOK);
        PostMessageA(ok, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(ok, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    });
    steps.push_back([&](HWND dialog) {
        openAfterEscape = IsWindowVisible(dialog) != 0;
        EndDialog(dialog, 1);
    });

    EXPECT_EQ(RunAbout(std::move(steps), kOnceShown), 1);
    for (std::size_t i = 0; i < std::size(kStayCases); ++i) {
        SCOPED_TRACE(kStayCases[i].name);
        EXPECT_EQ(outcomes[i].direct, FALSE);
        EXPECT_TRUE(outcomes[i].openAfterDirect);
        EXPECT_TRUE(outcomes[i].openAfterSent);
    }
    EXPECT_TRUE(openAfterEscape);
}

} // namespace
