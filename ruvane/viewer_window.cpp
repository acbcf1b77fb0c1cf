// The viewer's window: registers the class with its menu, opens the window, binds an OpenGL
// context to it and routes keys, menu commands, resizes, paints and palette messages.
#include "viewer_window.h"

#include "about_dialog.h"
#include "pixel_format.h"
#include "resource_ids.h"

// Shows one robot part that arrow keys turn and menu commands switch. WinMain's loop hands each
// message to ViewerWndProc, where input changes viewState and marks the window invalid; drawing
// waits for WM_PAINT, which reads that state. The handles below are filled while WM_CREATE runs,
// inside CreateWindowExA, so sizing, painting and palette messages find a current context.
// WM_DESTROY takes the context down and ends the loop.
HINSTANCE hAppInstance = nullptr;
HDC hWindowDC = nullptr;
HGLRC hRenderContext = nullptr;
HPALETTE hPalette = nullptr;
ViewState viewState = {0.0f, 0.0f, PartKind::Cylinder};

namespace {

// Shows `kind`, checks its menu item and unchecks the other two.
void ChoosePart(HWND hwnd, HMENU menu, PartKind kind, UINT chosen, UINT other1, UINT other2) {
    // This also zeroes both angles, so choosing the part already shown turns it back to the front.
    SelectPart(viewState, kind);
    CheckMenuItem(menu, chosen, MF_BYCOMMAND | MF_CHECKED);
    CheckMenuItem(menu, other1, MF_BYCOMMAND | MF_UNCHECKED);
    CheckMenuItem(menu, other2, MF_BYCOMMAND | MF_UNCHECKED);
    InvalidateRect(hwnd, nullptr, FALSE);
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    hAppInstance = hInstance;

    // Zeroed, so the class has no background brush: RenderFrame's clear fills the client area
    // instead.
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ViewerWndProc;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
    windowClass.lpszClassName = kViewerWindowName;
    if (RegisterClassA(&windowClass) == 0) {
        return 0;
    }

    // 400 x 400 is the outer size; borders, caption and menu leave a smaller client area, which
    // WM_SIZE reports.
    HWND hwnd = CreateWindowExA(0, kViewerWindowName, kViewerWindowName,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 50, 50,
                                400, 400, nullptr, nullptr, hAppInstance, nullptr);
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

LRESULT CALLBACK ViewerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        hWindowDC = GetDC(hwnd);
        // The format has to be set before wglCreateContext, which builds the context for the
        // device context's current format.
        ApplyPixelFormat(hWindowDC);
        // The palette is built and realized before the context exists.
        hPalette = BuildLogicalPalette(hWindowDC);
        hRenderContext = wglCreateContext(hWindowDC);
        // Current from here until WM_DESTROY, also for the About dialog's queries.
        wglMakeCurrent(hWindowDC, hRenderContext);
        InitGlState();
        return 0;
    }
    case WM_DESTROY: {
        // The context is released from the thread before it is deleted.
        wglMakeCurrent(hWindowDC, nullptr);
        wglDeleteContext(hRenderContext);
        DestroyPalette(hPalette);
        PostQuitMessage(0);
        return 0;
    }
    case WM_SIZE: {
        // The client width is in the low word and the height in the high word: 0x012C0190 is 400
        // wide and 300 high.
        ResizeView(LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    case WM_PAINT: {
        RenderFrame(viewState);
        SwapBuffers(hWindowDC);
        // Without BeginPaint, nothing else empties the update region, and WM_PAINT would keep
        // coming.
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    case WM_KEYDOWN: {
        // Every key repaints, the arrow keys and all others alike.
        ApplyKey(viewState, static_cast<std::uint32_t>(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_COMMAND: {
        HMENU menu = GetMenu(hwnd);
        switch (LOWORD(wParam)) {
        case IDM_EXIT:
            // WM_DESTROY is handled inside this call, so the context is gone when it returns.
            DestroyWindow(hwnd);
            break;
        case IDM_ABOUT:
            DialogBoxParamA(hAppInstance, MAKEINTRESOURCEA(IDD_ABOUT), hwnd, AboutDlgProc, 0);
            break;
        case IDM_CYLINDER:
            ChoosePart(hwnd, menu, PartKind::Cylinder, IDM_CYLINDER, IDM_ARM1, IDM_ARM2);
            break;
        case IDM_ARM1:
            ChoosePart(hwnd, menu, PartKind::Arm1, IDM_ARM1, IDM_CYLINDER, IDM_ARM2);
            break;
        case IDM_ARM2:
            ChoosePart(hwnd, menu, PartKind::Arm2, IDM_ARM2, IDM_ARM1, IDM_CYLINDER);
            break;
        }
        return 0;
    }
    case WM_QUERYNEWPALETTE:
        return OnQueryNewPalette(hwnd, hWindowDC, hPalette);
    case WM_PALETTECHANGED: {
        OnPaletteChanged(hwnd, wParam, hWindowDC, hPalette);
        return 0;
    }
    }
    // WM_CLOSE ends up here too; the default handling destroys the window, which leads to
    // WM_DESTROY.
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
