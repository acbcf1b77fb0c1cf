// A bare Win32 + WGL window for the benchmarks to measure the programs against: the same pixel
// format request and 1 ms timer, and a frame that only clears and swaps.
#include "baseline_window.h"

#include "baseline_shell.h"

#include <GL/gl.h>

long baselineTicks = 0;

namespace {

HDC hBaselineDC = nullptr;
HGLRC hBaselineContext = nullptr;

// The request of the program this baseline stands beside: tarvex1 asks for 8 colour and 16
// depth bits, the viewer for 24 and 32.
#ifdef BASELINE_VIEWER
constexpr BYTE kColourBits = 24, kDepthBits = 32;
constexpr GLbitfield kClearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
constexpr int kLeft = 50, kTop = 50, kSide = 400;
#else
constexpr BYTE kColourBits = 8, kDepthBits = 16;
constexpr GLbitfield kClearMask = GL_COLOR_BUFFER_BIT;
constexpr int kLeft = 100, kTop = 100, kSide = 250;
#endif

constexpr PIXELFORMATDESCRIPTOR kPixelFormat = BaselinePixelFormat(kColourBits, kDepthBits);

constexpr UINT_PTR kBaselineTimerId = 101;

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    return RunBaselineWindow(hInstance,
                             {kBaselineWindowName, BaselineWndProc, kLeft, kTop, kSide, nullptr});
}

LRESULT CALLBACK BaselineWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        hBaselineDC = GetDC(hwnd);
        SetPixelFormat(hBaselineDC, ChoosePixelFormat(hBaselineDC, &kPixelFormat), &kPixelFormat);
        hBaselineContext = wglCreateContext(hBaselineDC);
        wglMakeCurrent(hBaselineDC, hBaselineContext);
        SetTimer(hwnd, kBaselineTimerId, 1, nullptr);
        return 0;
    }
    case WM_DESTROY: {
        KillTimer(hwnd, kBaselineTimerId);
        wglMakeCurrent(hBaselineDC, nullptr);
        wglDeleteContext(hBaselineContext);
        PostQuitMessage(0);
        return 0;
    }
    case WM_PAINT: {
        glClear(kClearMask);
        SwapBuffers(hBaselineDC);
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    // A tick, or a key for the viewer's baseline, asks for a frame and does nothing else.
    case WM_TIMER:
        ++baselineTicks;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
