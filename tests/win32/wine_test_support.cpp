// Helpers shared by the tests that run against the real platform under Wine.
#include "wine_test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <utility>

namespace {

// RecordMessages stores the subclassed window's former procedure here and RecordingProc forwards
// to it. There is one slot, so one window is recorded at a time.
WNDPROC originalProc = nullptr;
CreationWatch* creationWatch = nullptr;
HHOOK creationHook = nullptr;

// Runs as a CBT hook on the creating thread before CreateWindowExA returns. For HCBT_CREATEWND,
// wParam is the new window's handle and lParam points to its creation parameters.
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && creationWatch != nullptr) {
        // GetClassNameA truncates to fit, so a watched class name longer than 63 characters would
        // not match.
        char name[64] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (creationWatch->className == name) {
            const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
            ++creationWatch->creations;
            // This copy is shallow: the strings inside it still belong to whoever is creating the
            // window. The title is therefore also stored on its own, with a null title becoming an
            // empty one.
            creationWatch->create = *create;
            creationWatch->windowName = create->lpszName ? create->lpszName : "";
            if (creationWatch->refuse) {
                // A nonzero return makes the system abandon the window, so the creating call gets
                // null. The attempt has already been counted and captured, and later hooks are not
                // consulted.
                return 1;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded before forwarding, so messages sent while this one is being handled appear after it
    // in the list.
    RecordedMessages().push_back(message);
    return CallWindowProcA(originalProc, hwnd, message, wParam, lParam);
}

// Calls beyond this capacity are dropped by RecordCall, so a long recording keeps its first 64
// calls.
constexpr std::size_t kMaxCalls = 64;
Call recordedCalls[kMaxCalls];
std::size_t recordedCount = 0;
bool recording = false;

// Small numbers (identifiers, counts, enumerants) in decimal, handles and addresses in hex.
std::string Number(std::uintptr_t value) {
    std::ostringstream out;
    // 65535 prints as "65535", while 65536 prints as "0x10000".
    if (value < 0x10000) {
        out << value;
    } else {
        out << "0x" << std::hex << value;
    }
    return out.str();
}

// Trailing wildcard arguments are trimmed and inner ones print as "*": with arguments kAny, 5,
// kAny, kAny, count falls to 2 and the text is "name(*, 5)". A wildcard result leaves out the
// arrow.
std::string Describe(const Call& call) {
    int count = 4;
    while (count > 0 && call.arguments[count - 1] == kAny) {
        --count;
    }
    std::string text = std::string(call.function) + "(";
    for (int i = 0; i < count; ++i) {
        text += i ? ", " : "";
        text += call.arguments[i] == kAny ? "*" : Number(call.arguments[i]);
    }
    text += ")";
    if (call.result != kAny) {
        text += " -> " + Number(call.result);
    }
    return text;
}

// Wildcards count only on the wanted side. Where a recorder stores kAny as the result, an
// expectation that names a concrete result fails to match.
bool Matches(const Call& want, const Call& got) {
    bool same = std::strcmp(want.function, got.function) == 0 &&
                (want.result == kAny || want.result == got.result);
    for (int a = 0; a < 4; ++a) {
        same = same && (want.arguments[a] == kAny || want.arguments[a] == got.arguments[a]);
    }
    return same;
}

PIXELFORMATDESCRIPTOR requestedFormat = {};
WNDPROC watchedProcedure = nullptr;
UINT watchedMessage = 0;

// Each pointer goes to RedirectImport together with its recorder, and the recorder reaches the
// real function through it. The redirect must therefore be in place before the recorder runs.
decltype(&GetDC) nextGetDC;
decltype(&ChoosePixelFormat) nextChoosePixelFormat;
decltype(&SetPixelFormat) nextSetPixelFormat;
decltype(&wglCreateContext) nextWglCreateContext;
decltype(&wglMakeCurrent) nextWglMakeCurrent;
decltype(&wglDeleteContext) nextWglDeleteContext;
decltype(&PostQuitMessage) nextPostQuitMessage;

HDC WINAPI RecordGetDC(HWND hwnd) {
    // The real call comes first because its result is part of the record. Any recorded call made
    // inside it is therefore listed before it.
    HDC result = nextGetDC(hwnd);
    RecordCall("GetDC", {Bits(hwnd)}, Bits(result));
    return result;
}

int WINAPI RecordChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* format) {
    // The call record holds only the address of the format, so the contents are copied here for
    // RequestedPixelFormat. Outside a recording the last copy is kept.
    if (recording && format != nullptr) {
        requestedFormat = *format;
    }
    const int result = nextChoosePixelFormat(hdc, format);
    RecordCall("ChoosePixelFormat", {Bits(hdc), Bits(format)}, Bits(result));
    return result;
}

BOOL WINAPI RecordSetPixelFormat(HDC hdc, int index, const PIXELFORMATDESCRIPTOR* format) {
    const BOOL result = nextSetPixelFormat(hdc, index, format);
    // The result is recorded as kAny, so a failed call looks the same as a successful one in the
    // list; the caller still receives the real value.
    RecordCall("SetPixelFormat", {Bits(hdc), Bits(index), Bits(format)}, kAny);
    return result;
}

HGLRC WINAPI RecordWglCreateContext(HDC hdc) {
    HGLRC result = nextWglCreateContext(hdc);
    RecordCall("wglCreateContext", {Bits(hdc)}, Bits(result));
    return result;
}

BOOL WINAPI RecordWglMakeCurrent(HDC hdc, HGLRC context) {
    const BOOL result = nextWglMakeCurrent(hdc, context);
    RecordCall("wglMakeCurrent", {Bits(hdc), Bits(context)}, kAny);
    return result;
}

BOOL WINAPI RecordWglDeleteContext(HGLRC context) {
    const BOOL result = nextWglDeleteContext(context);
    RecordCall("wglDeleteContext", {Bits(context)}, kAny);
    return result;
}

void WINAPI RecordPostQuitMessage(int code) {
    RecordCall("PostQuitMessage", {Bits(code)}, kAny);
    nextPostQuitMessage(code);
}

decltype(&GetPixelFormat) nextGetPixelFormat;
decltype(&DescribePixelFormat) nextDescribePixelFormat;
decltype(&CreatePalette) nextCreatePalette;
decltype(&SelectPalette) nextSelectPalette;
decltype(&RealizePalette) nextRealizePalette;
decltype(&DeleteObject) nextDeleteObject;

int WINAPI RecordGetPixelFormat(HDC hdc) {
    const int result = nextGetPixelFormat(hdc);
    RecordCall("GetPixelFormat", {Bits(hdc)}, Bits(result));
    return result;
}

int WINAPI RecordDescribePixelFormat(HDC hdc, int index, UINT bytes,
                                     PIXELFORMATDESCRIPTOR* format) {
    int result;
    // A format set in describedFormat replaces the driver's answer whatever the index. The copy is
    // bounded by both the caller's byte count and the structure size, and the result is 1. A null
    // format still goes to the real function.
    if (describedFormat && format != nullptr) {
        std::memcpy(format, &*describedFormat, std::min<UINT>(bytes, sizeof(*format)));
        result = 1;
    } else {
        result = nextDescribePixelFormat(hdc, index, bytes, format);
    }
    RecordCall("DescribePixelFormat", {Bits(hdc), Bits(index), Bits(bytes), Bits(format)}, kAny);
    return result;
}

HPALETTE WINAPI RecordCreatePalette(const LOGPALETTE* table) {
    // The table belongs to the caller and only its address is recorded, so the two header fields
    // are copied out for tests to read later.
    if (RecordingCalls() && table != nullptr) {
        paletteTableVersion = table->palVersion;
        paletteTableEntries = table->palNumEntries;
    }
    HPALETTE result = nextCreatePalette(table);
    RecordCall("CreatePalette", {Bits(table)}, Bits(result));
    return result;
}

HPALETTE WINAPI RecordSelectPalette(HDC hdc, HPALETTE palette, BOOL background) {
    HPALETTE result = nextSelectPalette(hdc, palette, background);
    RecordCall("SelectPalette", {Bits(hdc), Bits(palette), Bits(background)}, kAny);
    return result;
}

UINT WINAPI RecordRealizePalette(HDC hdc) {
    UINT result = nextRealizePalette(hdc);
    // The palette is really realized first; only the returned count is replaced. The record
    // carries the replaced value, which is the one the caller sees.
    if (realizeResult) {
        result = *realizeResult;
    }
    RecordCall("RealizePalette", {Bits(hdc)}, Bits(result));
    return result;
}

BOOL WINAPI RecordDeleteObject(HGDIOBJ object) {
    const BOOL result = nextDeleteObject(object);
    RecordCall("DeleteObject", {Bits(object)}, kAny);
    return result;
}

} // namespace

// StartRecordingCalls does not reset this or realizeResult, so a value set for one test stays in
// force until it is cleared.
std::optional<PIXELFORMATDESCRIPTOR> describedFormat;
std::optional<UINT> realizeResult;
WORD paletteTableVersion = 0;
WORD paletteTableEntries = 0;

Call::Call(const char* name, std::initializer_list<std::uintptr_t> given, std::uintptr_t returned)
    : function(name), result(returned) {
    // At most four arguments are kept and a fifth would be dropped. With fewer, this copy leaves
    // the remaining elements as they were initialized.
    std::copy_n(given.begin(), std::min<std::size_t>(given.size(), 4), arguments);
}

void StartRecordingCalls() {
    // Resetting the count is enough, as old entries are overwritten in place. A span taken from
    // RecordedCalls earlier will show the new calls.
    recordedCount = 0;
    recording = true;
}

void StopRecordingCalls() {
    // The recorded calls stay available until the next StartRecordingCalls, so a test can stop
    // first and compare afterwards.
    recording = false;
}

bool RecordingCalls() {
    return recording;
}

void RecordCall(const char* function, std::initializer_list<std::uintptr_t> arguments,
                std::uintptr_t result) {
    if (recording && recordedCount < kMaxCalls) {
        recordedCalls[recordedCount++] = Call(function, arguments, result);
    }
}

// The span views the static array, with its length fixed at the moment of this call.
std::span<const Call> RecordedCalls() {
    return {recordedCalls, recordedCount};
}

// Compares in strict order with no skipping, so one extra call in the middle is reported at its
// own position and nothing after it is compared.
testing::AssertionResult CallsAre(const std::vector<Call>& expected) {
    const std::span<const Call> got = RecordedCalls();
    // Ends as the length of the matching prefix, which is also the index of the first difference.
    std::size_t first = 0;
    while (first < got.size() && first < expected.size() && Matches(expected[first], got[first])) {
        ++first;
    }
    if (first == got.size() && first == expected.size()) {
        return testing::AssertionSuccess();
    }
    const std::string at = std::to_string(first);
    std::string failure;
    // Both lists ending together was handled above, so if the recording ended here,
    // expected[first] exists. With two recorded calls matching the first two of three expected,
    // first is 2 and the message is "missing call 2".
    if (first == got.size()) {
        failure = "missing call " + at + ": " + Describe(expected[first]);
    } else if (first == expected.size()) {
        failure = "unexpected call " + at + ": " + Describe(got[first]);
    } else {
        failure = "call " + at + " is " + Describe(got[first]) + ", expected " +
                  Describe(expected[first]);
    }
    std::string all;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // For a missing call no line gets the arrow, because first then lies one past the last
        // recorded call.
        all += "\n  " + std::to_string(i) + ": " + Describe(got[i]) + (i == first ? "  <--" : "");
    }
    return testing::AssertionFailure()
           << failure << "\nrecorded:" << (got.empty() ? " nothing" : all);
}

void RecordPixelFormatCalls() {
    RedirectImport("gdi32.dll", "ChoosePixelFormat", &RecordChoosePixelFormat,
                   &nextChoosePixelFormat);
    RedirectImport("gdi32.dll", "SetPixelFormat", &RecordSetPixelFormat, &nextSetPixelFormat);
}

void RecordWindowContextCalls() {
    RedirectImport("user32.dll", "GetDC", &RecordGetDC, &nextGetDC);
    RecordPixelFormatCalls();
    RedirectImport("opengl32.dll", "wglCreateContext", &RecordWglCreateContext,
                   &nextWglCreateContext);
    RedirectImport("opengl32.dll", "wglMakeCurrent", &RecordWglMakeCurrent, &nextWglMakeCurrent);
    RedirectImport("opengl32.dll", "wglDeleteContext", &RecordWglDeleteContext,
                   &nextWglDeleteContext);
    RedirectImport("user32.dll", "PostQuitMessage", &RecordPostQuitMessage, &nextPostQuitMessage);
}

PIXELFORMATDESCRIPTOR PaletteFormat(std::uint8_t colourBits, std::uint8_t redBits,
                                    std::uint8_t redShift, std::uint8_t greenBits,
                                    std::uint8_t greenShift, std::uint8_t blueBits,
                                    std::uint8_t blueShift, DWORD flags) {
    // Fields not set below stay zero, including iPixelType, where zero means PFD_TYPE_RGBA.
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = flags;
    format.cColorBits = colourBits;
    format.cRedBits = redBits;
    format.cRedShift = redShift;
    format.cGreenBits = greenBits;
    format.cGreenShift = greenShift;
    format.cBlueBits = blueBits;
    format.cBlueShift = blueShift;
    return format;
}

void RecordPaletteCalls() {
    RedirectImport("gdi32.dll", "GetPixelFormat", &RecordGetPixelFormat, &nextGetPixelFormat);
    RedirectImport("gdi32.dll", "DescribePixelFormat", &RecordDescribePixelFormat,
                   &nextDescribePixelFormat);
    RedirectImport("gdi32.dll", "CreatePalette", &RecordCreatePalette, &nextCreatePalette);
    RedirectImport("gdi32.dll", "SelectPalette", &RecordSelectPalette, &nextSelectPalette);
    RedirectImport("gdi32.dll", "RealizePalette", &RecordRealizePalette, &nextRealizePalette);
    RedirectImport("gdi32.dll", "DeleteObject", &RecordDeleteObject, &nextDeleteObject);
}

// Returns a reference to the shared copy, so a later recorded ChoosePixelFormat call changes what
// the caller sees through it.
const PIXELFORMATDESCRIPTOR& RequestedPixelFormat() {
    return requestedFormat;
}

// Must run before a window using WatchingWndProc is created, since creation already sends messages
// that are forwarded to this procedure.
void WatchHandling(WNDPROC procedure, UINT message) {
    watchedProcedure = procedure;
    watchedMessage = message;
}

LRESULT CALLBACK WatchingWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != watchedMessage) {
        return CallWindowProcA(watchedProcedure, hwnd, message, wParam, lParam);
    }
    // Recording starts afresh each time the watched message arrives, so after several deliveries
    // only the last one's calls remain. Calls made by other messages nested inside the handling
    // are included.
    StartRecordingCalls();
    const LRESULT result = CallWindowProcA(watchedProcedure, hwnd, message, wParam, lParam);
    StopRecordingCalls();
    return result;
}

HWND ShowTestWindow(const TestWindow& window) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    // The class is registered only once per name. A later window with the same className gets the
    // procedure and menu of the first registration, whatever its own TestWindow says.
    if (!GetClassInfoA(instance, window.className, &windowClass)) {
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = window.procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszMenuName = window.menuName;
        windowClass.lpszClassName = window.className;
        RegisterClassA(&windowClass);
    }
    // The clip styles are the ones OpenGL requires of a window it draws in. Width and height are
    // those of the whole window, so the client area is smaller.
    HWND hwnd = CreateWindowExA(
        0, window.className, window.title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
        window.x, window.y, window.width, window.height, nullptr, nullptr, instance, nullptr);
    // Nothing is pumped here, so posted messages and the first WM_PAINT may still be pending when
    // this returns; PumpMessages delivers them.
    ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

std::uint32_t SoakSeed() {
    const char* given = std::getenv("SOAK_SEED");
    // Base 0 accepts decimal, "0x" hex and leading-zero octal, so "010" gives 8. Text that is not
    // a number gives seed 0.
    const std::uint32_t seed =
        given != nullptr ? std::uint32_t(std::strtoul(given, nullptr, 0)) : std::random_device{}();
    // Said before the soak runs, so that one that never ends can be run again too.
    std::printf("soak: SOAK_SEED=%lu\n", static_cast<unsigned long>(seed));
    // Output to a pipe is buffered, so without the flush the seed could be lost if the process is
    // killed.
    std::fflush(stdout);
    return seed;
}

int SoakRounds(int full) {
    const char* given = std::getenv("SOAK_FRACTION");
    const double fraction = given != nullptr ? std::strtod(given, nullptr) : 1.0;
    // Written as a negation so that NaN also selects the full count, as do zero, negative values,
    // unparsable text and anything from 1 up. Past this point given is not null, because an unset
    // variable yields 1.0.
    if (!(fraction > 0.0) || fraction >= 1.0) {
        return full;
    }
    // The product is truncated but at least one round runs: 200 rounds at 0.25 give 50, while 3
    // rounds at 0.1 give 0.3, then 0, then 1.
    const int rounds = std::max(1, static_cast<int>(full * fraction));
    std::printf("soak: %d of %d rounds (SOAK_FRACTION=%s)\n", rounds, full, given);
    return rounds;
}

// Returns false once WM_QUIT is next, and leaves it queued so that TakeQuitMessage can fetch the
// exit code.
bool PumpMessages() {
    // A timer's tick is dispatched once per pump: a window whose frame outlasts its timer has
    // the next tick due after every paint, and each tick invalidates it again, so the queue is
    // never empty (the bouncing square's 1 ms timer under an emulator).
    std::vector<std::pair<HWND, WPARAM>> ticked;
    MSG message;
    // Looks without removing, so a quit message or a repeated tick can be left in the queue for
    // later.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (message.message == WM_QUIT) {
            return false;
        }
        if (message.message == WM_TIMER) {
            // A tick is identified by window and timer identifier together, so two timers of one
            // window each get their turn.
            const std::pair tick(message.hwnd, message.wParam);
            if (std::find(ticked.begin(), ticked.end(), tick) != ticked.end()) {
                // The repeated tick stays queued for the next pump. Timer messages have the lowest
                // priority, so posted messages and paints have been served before this is reached.
                return true;
            }
            ticked.push_back(tick);
        }
        // WM_PAINT is not taken off the queue by this; it comes back until the window's update
        // region has been validated, normally by its handler.
        PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

// Only WM_QUIT is taken and other messages stay queued. When there is none, exitCode is left
// untouched.
bool TakeQuitMessage(WPARAM* exitCode) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        return false;
    }
    *exitCode = message.wParam;
    return true;
}

// Needs a current OpenGL context. Here y counts up from the bottom of the window, whereas in
// ReadScreenPixel it counts down from the top. The read buffer and pack alignment stay changed
// afterwards.
Rgb ReadBackPixel(int x, int y) {
    std::uint8_t pixel[4] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2]};
}

Rgb ReadScreenPixel(HWND hwnd, int x, int y) {
    HDC hdc = GetDC(hwnd);
    // For a point outside the clipping region GetPixel returns CLR_INVALID, whose colour bytes all
    // read as 255.
    const COLORREF colour = GetPixel(hdc, x, y);
    ReleaseDC(hwnd, hdc);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

bool WholeClientInvalid(HWND hwnd) {
    RECT update, client;
    // FALSE keeps this a pure query: no background erase is triggered. The result is the bounding
    // rectangle of the update region, so a region with gaps that reaches all four edges also
    // counts as whole.
    if (!GetUpdateRect(hwnd, &update, FALSE)) {
        return false;
    }
    GetClientRect(hwnd, &client);
    return EqualRect(&update, &client) != 0;
}

// Works only on a window set up with RecordMessages, because it looks for WM_ERASEBKGND among the
// messages added during the call. RDW_ERASENOW sends a pending erase immediately and leaves
// painting for later.
bool EraseRequested(HWND hwnd) {
    std::vector<UINT>& messages = RecordedMessages();
    const std::size_t before = messages.size();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASENOW);
    for (std::size_t i = before; i < messages.size(); ++i) {
        if (messages[i] == WM_ERASEBKGND) {
            return true;
        }
    }
    return false;
}

// Swaps one entry in the import table of the process's executable and returns the former address,
// or null if the function is not imported there by name. Calls from other modules, and through
// pointers already fetched, are unaffected.
void* PatchImport(const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    for (; descriptor->Name != 0; ++descriptor) {
        // DLL names are compared without regard to case, while function names further down must
        // match exactly.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) {
            continue;
        }
        // The two arrays run in parallel: the first keeps the imported names, the second holds the
        // addresses the loader filled in. A name found at index i therefore identifies slot i, and
        // both pointers must advance together.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name, so its value must not be followed as an offset to
            // one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) {
                continue;
            }
            // The page holding the slot may be read-only, so it is made writable for the swap and
            // then given its former protection back. The second call needs somewhere to store the
            // old value and reuses the same variable.
            DWORD protection;
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE,
                           &protection);
            void* previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection,
                           &protection);
            return previous;
        }
    }
    return nullptr;
}

// The hook covers only windows created on the calling thread. The watch is kept by pointer, so it
// must outlive the matching StopWatchingCreation.
void WatchCreation(CreationWatch* watch) {
    creationWatch = watch;
    creationHook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
}

void StopWatchingCreation() {
    UnhookWindowsHookEx(creationHook);
    creationHook = nullptr;
    creationWatch = nullptr;
}

WindowFacts InspectWindow(HWND hwnd) {
    WindowFacts facts;
    facts.visible = IsWindowVisible(hwnd);
    facts.iconic = IsIconic(hwnd);
    GetWindowRect(hwnd, &facts.rect);
    facts.classStyle = GetClassLongA(hwnd, GCL_STYLE);
    // A class may hold a system colour index plus one here instead of a real brush handle, so the
    // value is fit for comparing but not necessarily for drawing.
    facts.background = reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND));
    facts.cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd, GCLP_HCURSOR));
    facts.menu = GetMenu(hwnd);
    return facts;
}

void RecordMessages(HWND hwnd) {
    // Cleared before the procedure is swapped, so the list starts with the first message that
    // passes through RecordingProc.
    RecordedMessages().clear();
    originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
}

std::vector<UINT>& RecordedMessages() {
    // Built on first use and shared by all callers; the returned reference lets tests clear or
    // read the same list that RecordingProc appends to.
    static std::vector<UINT> messages;
    return messages;
}
