// The window shell of the bouncing square: registers the class, opens the window, binds an
// OpenGL context to it and drives the model from the timer, size and paint messages.
#include "bounce_window.h"

#include "bounce_model.h"

HDC hWindowDC = nullptr;
HGLRC hRenderContext = nullptr;

namespace {

// Double-buffered RGBA with 8 colour bits and 16 depth bits; ChoosePixelFormat picks the
// closest format the driver has.
constexpr PIXELFORMATDESCRIPTOR kPixelFormat = {
    .nSize = sizeof(PIXELFORMATDESCRIPTOR),
    .nVersion = 1,
    .dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
    .iPixelType = PFD_TYPE_RGBA,
    .cColorBits = 8,
    .cRedBits = 0,
    .cRedShift = 0,
    .cGreenBits = 0,
    .cGreenShift = 0,
    .cBlueBits = 0,
    .cBlueShift = 0,
    .cAlphaBits = 0,
    .cAlphaShift = 0,
    .cAccumBits = 0,
    .cAccumRedBits = 0,
    .cAccumGreenBits = 0,
    .cAccumBlueBits = 0,
    .cAccumAlphaBits = 0,
    .cDepthBits = 16,
    .cStencilBits = 0,
    .cAuxBuffers = 0,
    .iLayerType = PFD_MAIN_PLANE,
    .bReserved = 0,
    .dwLayerMask = 0,
    .dwVisibleMask = 0,
    .dwDamageMask = 0,
};

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = BounceWndProc;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowName;
    if (RegisterClassA(&windowClass) == 0) {
        return 0;
    }

    HWND hwnd = CreateWindowExA(0, kWindowName, kWindowName,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 100, 100,
                                250, 250, nullptr, nullptr, hInstance, nullptr);
    if (hwnd == nullptr) {
        return 0;
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

void ApplyPixelFormat(HDC hdc) {
    const int format = ChoosePixelFormat(hdc, &kPixelFormat);
    SetPixelFormat(hdc, format, &kPixelFormat);
}

LRESULT CALLBACK BounceWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        hWindowDC = GetDC(hwnd);
        ApplyPixelFormat(hWindowDC);
        hRenderContext = wglCreateContext(hWindowDC);
        wglMakeCurrent(hWindowDC, hRenderContext);
        SetTimer(hwnd, kTimerId, kTimerIntervalMs, nullptr);
        return 0;
    }
    case WM_DESTROY: {
        KillTimer(hwnd, kTimerId);
        wglMakeCurrent(hWindowDC, nullptr);
        wglDeleteContext(hRenderContext);
        PostQuitMessage(0);
        return 0;
    }
    case WM_SIZE: {
        // The platform sends the first WM_SIZE while creating and showing the window, so the
        // world has its extents before the first timer tick.
        ResizeWorld(LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    case WM_PAINT: {
        DrawSquare();
        SwapBuffers(hWindowDC);
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    case WM_TIMER: {
        // Any timer identifier counts as a tick.
        AdvanceSquare();
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
