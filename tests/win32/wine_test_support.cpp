// Helpers shared by the tests that run against the real platform under Wine.
#include "wine_test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

WNDPROC originalProc = nullptr;
CreationWatch* creationWatch = nullptr;
HHOOK creationHook = nullptr;

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && creationWatch != nullptr) {
        char name[64] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (creationWatch->className == name) {
            const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
            ++creationWatch->creations;
            creationWatch->create = *create;
            creationWatch->windowName = create->lpszName ? create->lpszName : "";
            if (creationWatch->refuse) {
                return 1;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RecordedMessages().push_back(message);
    return CallWindowProcA(originalProc, hwnd, message, wParam, lParam);
}

} // namespace

HWND ShowTestWindow(const TestWindow& window) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    if (!GetClassInfoA(instance, window.className, &windowClass)) {
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = window.procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszMenuName = window.menuName;
        windowClass.lpszClassName = window.className;
        RegisterClassA(&windowClass);
    }
    HWND hwnd = CreateWindowExA(
        0, window.className, window.title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
        window.x, window.y, window.width, window.height, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

std::uint32_t SoakSeed() {
    if (const char* given = std::getenv("SOAK_SEED")) {
        return std::uint32_t(std::strtoul(given, nullptr, 0));
    }
    return std::random_device{}();
}

int SoakRounds(int full) {
    const char* given = std::getenv("SOAK_FRACTION");
    const double fraction = given != nullptr ? std::strtod(given, nullptr) : 1.0;
    if (!(fraction > 0.0) || fraction >= 1.0) {
        return full;
    }
    const int rounds = std::max(1, static_cast<int>(full * fraction));
    std::printf("soak: %d of %d rounds (SOAK_FRACTION=%s)\n", rounds, full, given);
    return rounds;
}

bool PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (message.message == WM_QUIT) {
            return false;
        }
        PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

bool TakeQuitMessage(WPARAM* exitCode) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        return false;
    }
    *exitCode = message.wParam;
    return true;
}

Rgb ReadBackPixel(int x, int y) {
    std::uint8_t pixel[4] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2]};
}

Rgb ReadScreenPixel(HWND hwnd, int x, int y) {
    HDC hdc = GetDC(hwnd);
    const COLORREF colour = GetPixel(hdc, x, y);
    ReleaseDC(hwnd, hdc);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

bool WholeClientInvalid(HWND hwnd) {
    RECT update, client;
    if (!GetUpdateRect(hwnd, &update, FALSE)) {
        return false;
    }
    GetClientRect(hwnd, &client);
    return EqualRect(&update, &client) != 0;
}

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

void* PatchImport(const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    for (; descriptor->Name != 0; ++descriptor) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) {
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) {
                continue;
            }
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
    facts.background = reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND));
    facts.cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd, GCLP_HCURSOR));
    facts.menu = GetMenu(hwnd);
    return facts;
}

void RecordMessages(HWND hwnd) {
    RecordedMessages().clear();
    originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
}

std::vector<UINT>& RecordedMessages() {
    static std::vector<UINT> messages;
    return messages;
}
