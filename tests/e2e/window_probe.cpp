// A console tool for the end-to-end tests, looking at another program's windows:
//   window_probe client TITLE    the client area within the window: "x y width height"
//   window_probe dialog CAPTION  each control's text ("id: text"), where the OK button's middle
//                                lies in the dialog ("IDOK at: x y"), then the renderer strings
//                                of an OpenGL context of its own ("probe GL_RENDERER: ...")
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <string>

namespace {

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    char text[4096] = {};
    GetWindowTextA(control, text, sizeof text);
    std::printf("%d: %s\n", GetDlgCtrlID(control), text);
    return TRUE;
}

void PrintOwnRendererStrings() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DialogProbe";
    RegisterClassA(&windowClass);
    HWND hwnd = CreateWindowExA(0, "DialogProbe", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    HDC hdc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.cColorBits = 24;
    SetPixelFormat(hdc, ChoosePixelFormat(hdc, &format), &format);
    HGLRC context = wglCreateContext(hdc);
    wglMakeCurrent(hdc, context);
    const struct {
        const char* name;
        GLenum value;
    } strings[] = {
        {"GL_VENDOR", GL_VENDOR}, {"GL_RENDERER", GL_RENDERER}, {"GL_VERSION", GL_VERSION}};
    for (const auto& string : strings) {
        const auto* text = reinterpret_cast<const char*>(glGetString(string.value));
        std::printf("probe %s: %s\n", string.name, text ? text : "");
    }
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    DestroyWindow(hwnd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_probe client TITLE | window_probe dialog CAPTION\n");
        return 2;
    }
    const std::string command = argv[1];
    if (command == "client") {
        HWND hwnd = FindWindowA(nullptr, argv[2]);
        if (hwnd == nullptr) {
            return 1;
        }
        RECT window, client;
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        POINT origin = {0, 0};
        ClientToScreen(hwnd, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x - window.left, origin.y - window.top,
                    client.right, client.bottom);
        return 0;
    }
    HWND dialog = FindWindowA("#32770", argv[2]);
    if (dialog == nullptr) {
        std::printf("no dialog \"%s\"\n", argv[2]);
        return 1;
    }
    EnumChildWindows(dialog, PrintControl, 0);
    RECT window, button;
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDlgItem(dialog, IDOK), &button);
    std::printf("IDOK at: %ld %ld\n", (button.left + button.right) / 2 - window.left,
                (button.top + button.bottom) / 2 - window.top);
    PrintOwnRendererStrings();
    return 0;
}
