// A stand-in for tarvex1 whose exit code does not fit a Unix status, for the tests of
// scripts/run.sh: a blue window titled "Tarvex" with a red square, as tarvex1's first frame has
// one, that ends the program with exit code 259 once it is closed. A command that reported the
// Unix status of Wine's process instead of the launcher's line would say 0, the launcher's own,
// or 3, 259 cut to a byte.
#include <windows.h>

namespace {

constexpr int kExitCode = 259;
constexpr RECT kSquare = {100, 100, 150, 150};

LRESULT CALLBACK StandInWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        HBRUSH hRed = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(hdc, &kSquare, hRed);
        DeleteObject(hRed);
        EndPaint(hwnd, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(kExitCode);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = StandInWndProc;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    windowClass.lpszClassName = "Tarvex";
    if (RegisterClassA(&windowClass) == 0) {
        return 1;
    }
    HWND hwnd = CreateWindowExA(0, "Tarvex", "Tarvex", WS_OVERLAPPEDWINDOW, 100, 100, 250, 250,
                                nullptr, nullptr, hInstance, nullptr);
    if (hwnd == nullptr) {
        return 1;
    }
    ShowWindow(hwnd, SW_SHOW);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
