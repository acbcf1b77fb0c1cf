// A bare Win32 + WGL window that draws what tarvex1 draws: a 50-unit red square on blue in a world
// of 250 units along the shorter client side, moved one unit along each axis per 1 ms timer
// message and turned back at the edges. Same window, pixel format and timer as tarvex1; nothing
// more than those pixels need.
#include "baseline_square.h"

#include "baseline_shell.h"

#include <GL/gl.h>

float squareLeft = 100.0f, squareBottom = 150.0f;

namespace {

constexpr float kSide = 50.0f;
constexpr float kShortSideUnits = 250.0f;
constexpr UINT_PTR kTimerId = 101;

constexpr PIXELFORMATDESCRIPTOR kPixelFormat = BaselinePixelFormat(8, 16);

HDC hSquareDC = nullptr;
HGLRC hSquareContext = nullptr;
float worldWidth = kShortSideUnits, worldHeight = kShortSideUnits;
float stepX = 1.0f, stepY = 1.0f;

void Bounce(float& position, float& step, float extent) {
    if (position + kSide > extent || position < 0.0f) {
        step = -step;
    }
    position += step;
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    return RunBaselineWindow(hInstance, {kSquareWindowName, SquareWndProc, 100, 100, 250, nullptr});
}

void DrawSquareFrame() {
    glClear(GL_COLOR_BUFFER_BIT);
    glRectf(squareLeft, squareBottom, squareLeft + kSide, squareBottom + kSide);
}

LRESULT CALLBACK SquareWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        hSquareDC = GetDC(hwnd);
        SetPixelFormat(hSquareDC, ChoosePixelFormat(hSquareDC, &kPixelFormat), &kPixelFormat);
        hSquareContext = wglCreateContext(hSquareDC);
        wglMakeCurrent(hSquareDC, hSquareContext);
        // Both colours never change, so they are set once rather than every frame.
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glColor3f(1.0f, 0.0f, 0.0f);
        SetTimer(hwnd, kTimerId, 1, nullptr);
        return 0;
    }
    case WM_DESTROY: {
        KillTimer(hwnd, kTimerId);
        wglMakeCurrent(hSquareDC, nullptr);
        wglDeleteContext(hSquareContext);
        PostQuitMessage(0);
        return 0;
    }
    case WM_SIZE: {
        const int width = LOWORD(lParam), height = HIWORD(lParam) == 0 ? 1 : HIWORD(lParam);
        if (width == 0) {
            return 0;
        }
        worldWidth = width <= height ? kShortSideUnits : kShortSideUnits * width / height;
        worldHeight = width <= height ? kShortSideUnits * height / width : kShortSideUnits;
        glViewport(0, 0, width, height);
        glLoadIdentity();
        glOrtho(0.0, worldWidth, 0.0, worldHeight, -1.0, 1.0);
        return 0;
    }
    case WM_PAINT: {
        DrawSquareFrame();
        SwapBuffers(hSquareDC);
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    case WM_TIMER: {
        Bounce(squareLeft, stepX, worldWidth);
        Bounce(squareBottom, stepY, worldHeight);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
