// A console tool for the fault tests, run in the same Wine session as the programs:
//   fault_probe context          whether the platform gives a window an OpenGL context for each
//                                program's pixel format request: "<program> format N context
//                                yes|no"
//   fault_probe answers TITLE    how many top-level windows titled TITLE answer a message within
//                                two seconds, that is, have a running message loop: "answers N"
//   fault_probe client TITLE     where the client area of the first such window lies within
//                                the window: "x y width height"
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr UINT kAnswerTimeoutMs = 2000;

PIXELFORMATDESCRIPTOR Request(BYTE colourBits, BYTE depthBits) {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = colourBits;
    request.cDepthBits = depthBits;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

// A fresh window per request: a window's pixel format can be set only once.
void ReportContext(const char* program, BYTE colourBits, BYTE depthBits) {
    HWND hwnd = CreateWindowExA(0, "FaultProbe", "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    HDC hdc = GetDC(hwnd);
    const PIXELFORMATDESCRIPTOR request = Request(colourBits, depthBits);
    const int format = ChoosePixelFormat(hdc, &request);
    SetPixelFormat(hdc, format, &request);
    HGLRC context = wglCreateContext(hdc);
    const bool current = context != nullptr && wglMakeCurrent(hdc, context);
    const char* renderer =
        current ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : nullptr;
    std::printf("%s format %d context %s renderer %s\n", program, format, current ? "yes" : "no",
                renderer ? renderer : "none");
    if (context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
}

struct AnswerCount {
    const char* title;
    int answered;
};

BOOL CALLBACK CountAnswer(HWND hwnd, LPARAM lParam) {
    auto* count = reinterpret_cast<AnswerCount*>(lParam);
    char title[256] = {};
    GetWindowTextA(hwnd, title, sizeof title);
    DWORD_PTR result = 0;
    if (std::strcmp(title, count->title) == 0 &&
        SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result)) {
        ++count->answered;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "context") {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "FaultProbe";
        RegisterClassA(&windowClass);
        ReportContext("tarvex1", 8, 16);
        ReportContext("ruvane", 24, 32);
        return 0;
    }
    if (mode == "answers" && argc > 2) {
        AnswerCount count = {argv[2], 0};
        EnumWindows(CountAnswer, reinterpret_cast<LPARAM>(&count));
        std::printf("answers %d\n", count.answered);
        return 0;
    }
    if (mode == "client" && argc > 2) {
        HWND hwnd = FindWindowA(nullptr, argv[2]);
        RECT window = {}, client = {};
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        POINT origin = {0, 0};
        ClientToScreen(hwnd, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x - window.left, origin.y - window.top,
                    client.right, client.bottom);
        return hwnd != nullptr ? 0 : 1;
    }
    std::fprintf(stderr, "usage: fault_probe context | answers TITLE | client TITLE\n");
    return 2;
}
