// The baselines' shared entry point: class, window and message loop as the programs have them.
#include "baseline_shell.h"

// Creates a baseline's window and pumps its messages; WM_CREATE runs inside CreateWindowExA and
// the first WM_PAINT inside UpdateWindow, so both precede the loop.
int RunBaselineWindow(HINSTANCE hInstance, const BaselineWindow& window) {
    WNDCLASSA windowClass = {};
    // A resize invalidates the whole client area, so WM_SIZE handlers need not request a repaint.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = window.procedure;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = window.name;
    if (RegisterClassA(&windowClass) == 0) {
        return 0;
    }
    HWND hwnd = CreateWindowExA(0, window.name, window.name,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                window.left, window.top, window.side, window.side, nullptr,
                                window.menu, hInstance, nullptr);
    if (hwnd == nullptr) {
        return 0;
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    MSG message = {};
    // The null window filter also admits thread messages, such as the driver's windowless warm-up
    // timer.
    while (GetMessageA(&message, nullptr, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
