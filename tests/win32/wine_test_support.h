// Helpers shared by the tests that run against the real platform under Wine: a window with a
// recording subclass, message pumping, pixel read-back, and the platform calls of the code under
// test recorded through the module's import table.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

struct Rgb {
    int red, green, blue;
};

inline bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// A top-level test window of a class of the test's own, with the programs' class and window
// styles, running the program's window procedure.
struct TestWindow {
    const char* className;
    WNDPROC procedure;
    const char* menuName; // a class menu, or null
    const char* title;
    int x, y, width, height;
};

// Registers the class on first use, creates the window and shows it with SW_SHOW.
HWND ShowTestWindow(const TestWindow& window);

// The seed of a soak test's random sequence: SOAK_SEED when given, to repeat a failed run,
// otherwise a new one each run; printed either way.
std::uint32_t SoakSeed();

// How many of a soak's `full` rounds to run: all of them unless SOAK_FRACTION (0 to 1) asks
// for a share, as the test command does where Wine's code runs under an emulator; at least one.
int SoakRounds(int full);

// Dispatches the messages waiting in this thread's queue, each timer's tick at most once, and
// leaves a WM_QUIT in place; returns false if a WM_QUIT is waiting. It ends whatever a frame
// costs: a tick that is due again waits for the next pump.
bool PumpMessages();

// Takes the WM_QUIT waiting in this thread's queue, if any; returns whether there was one.
bool TakeQuitMessage(WPARAM* exitCode);

// The pixel at (x, y) of the current context's back buffer, y counted from the bottom.
Rgb ReadBackPixel(int x, int y);

// The pixel at client (x, y) of a window as the screen shows it, y counted from the top.
Rgb ReadScreenPixel(HWND hwnd, int x, int y);

// Whether the window has a pending update region covering its whole client area.
bool WholeClientInvalid(HWND hwnd);

// Whether the pending update region asks for an erase: flushes pending erases through the
// window procedure and reports whether a WM_ERASEBKGND reached it.
bool EraseRequested(HWND hwnd);

// What a WH_CBT hook on this thread saw of the creation of windows of one class.
struct CreationWatch {
    std::string className;
    bool refuse = false; // fail the creation, as the system may
    int creations = 0;
    CREATESTRUCTA create = {}; // the arguments of the last creation
    std::string windowName;
};

// Watches the creations of `watch->className` windows until StopWatchingCreation.
void WatchCreation(CreationWatch* watch);
void StopWatchingCreation();

// A running top-level window as its user and its class describe it.
struct WindowFacts {
    bool visible = false;
    bool iconic = false;
    RECT rect = {};
    DWORD classStyle = 0;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
    HMENU menu = nullptr;
};

WindowFacts InspectWindow(HWND hwnd);

// Points this module's import of `function` from `dll` at `replacement`, so that a test can
// record the platform calls the code under test makes; returns the previous target, or null
// when the module does not import it by name.
void* PatchImport(const char* dll, const char* function, void* replacement);

// PatchImport for a replacement of the function's own type; `*real` gets the previous target,
// and the test fails when the module does not import the function.
template <typename F>
void RedirectImport(const char* dll, const char* function, F replacement, F* real) {
    *real = reinterpret_cast<F>(PatchImport(dll, function, reinterpret_cast<void*>(replacement)));
    ASSERT_NE(*real, nullptr) << "this module does not import " << function << " from " << dll;
}

// Marks an argument or a result that a table of expected calls does not pin down; it also
// fills the argument slots a call does not have.
constexpr std::uintptr_t kAny = 0xA5A5A5A5u;

// A platform call as a recorder saw it, or as a table expects it: arguments and result as
// integers, so that handles and pointers compare.
struct Call {
    Call() = default;
    Call(const char* name, std::initializer_list<std::uintptr_t> given,
         std::uintptr_t returned = kAny);

    const char* function = "";
    std::uintptr_t arguments[4] = {kAny, kAny, kAny, kAny};
    std::uintptr_t result = kAny;
};

template <typename T> std::uintptr_t Bits(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<std::uintptr_t>(value);
    } else {
        return static_cast<std::uintptr_t>(value);
    }
}

// The recording lives in fixed storage and never allocates, so that a recorder of the heap
// functions may record too; calls beyond its room are dropped, and show as missing.
void StartRecordingCalls(); // forgets what was recorded before
void StopRecordingCalls();
bool RecordingCalls();
void RecordCall(const char* function, std::initializer_list<std::uintptr_t> arguments,
                std::uintptr_t result);
std::span<const Call> RecordedCalls();

// Compares the recorded calls with `expected`, where kAny matches anything; a failure names the
// first difference and lists the whole recording.
testing::AssertionResult CallsAre(const std::vector<Call>& expected);

// Records this module's calls of ChoosePixelFormat and SetPixelFormat. Once per process.
void RecordPixelFormatCalls();

// Redirects this module's imports of the calls with which both programs' windows take their
// device context, set its pixel format, bind and release the rendering context and post the
// quit message through recorders: GetDC, ChoosePixelFormat, SetPixelFormat, wglCreateContext,
// wglMakeCurrent, wglDeleteContext and PostQuitMessage. Once per process.
void RecordWindowContextCalls();

// The descriptor that the last recorded ChoosePixelFormat call was given, as it was then.
const PIXELFORMATDESCRIPTOR& RequestedPixelFormat();

// A pixel format description with the given colour layout, by default one that needs a palette.
PIXELFORMATDESCRIPTOR PaletteFormat(std::uint8_t colourBits, std::uint8_t redBits,
                                    std::uint8_t redShift, std::uint8_t greenBits,
                                    std::uint8_t greenShift, std::uint8_t blueBits,
                                    std::uint8_t blueShift,
                                    DWORD flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                                                  PFD_DOUBLEBUFFER | PFD_NEED_PALETTE);

// Records this module's calls of the palette functions (GetPixelFormat, DescribePixelFormat,
// CreatePalette, SelectPalette, RealizePalette, DeleteObject), once, for the whole test program.
void RecordPaletteCalls();

// What the palette recorders answer instead of the platform, while set: the description that
// DescribePixelFormat writes, and the entry count that RealizePalette returns.
extern std::optional<PIXELFORMATDESCRIPTOR> describedFormat;
extern std::optional<UINT> realizeResult;

// The table that CreatePalette was last given while calls were recorded, copied before the code
// under test frees it.
extern WORD paletteTableVersion;
extern WORD paletteTableEntries;

// A class procedure for a test window that runs `procedure` for every message and records the
// calls made while it handles `message`, and only those, leaving out the creation and showing
// around it; the recording starts afresh each time `message` arrives.
void WatchHandling(WNDPROC procedure, UINT message);
LRESULT CALLBACK WatchingWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Routes a window's messages through a recorder before its own procedure, so that a test can
// see which messages reached DefWindowProcA's caller and which were sent.
void RecordMessages(HWND hwnd);
std::vector<UINT>& RecordedMessages();
