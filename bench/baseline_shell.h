// What the bare baseline windows share: their pixel format request and an entry point's class,
// window and message loop, so that the baselines differ only in what they draw.
#pragma once

#include <windows.h>

// The double-buffered RGBA request the programs make, with their colour and depth bits.
constexpr PIXELFORMATDESCRIPTOR BaselinePixelFormat(BYTE colourBits, BYTE depthBits) {
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = colourBits;
    format.cDepthBits = depthBits;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// A baseline's top-level window: its class and title, procedure, square size and menu bar.
struct BaselineWindow {
    const char* name;
    WNDPROC procedure;
    int left, top, side;
    HMENU menu; // or null
};

// Registers the class, opens and shows the window with the programs' styles and runs the
// message loop; returns the quit code, or 0 at once if the class or the window fails.
int RunBaselineWindow(HINSTANCE hInstance, const BaselineWindow& window);
