// Helpers shared by the tests that run against the real platform under Wine.
#include "wine_test_support.h"

namespace {

WNDPROC originalProc = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RecordedMessages().push_back(message);
    return CallWindowProcA(originalProc, hwnd, message, wParam, lParam);
}

} // namespace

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

void RecordMessages(HWND hwnd) {
    RecordedMessages().clear();
    originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
}

std::vector<UINT>& RecordedMessages() {
    static std::vector<UINT> messages;
    return messages;
}
