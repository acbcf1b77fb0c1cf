// A console tool for the end-to-end tests, run in the same Wine session as the programs:
//   window_probe client TITLE    the client area within the window: "x y width height"
//   window_probe screen TITLE    the client area on the screen: "x y width height"
//   window_probe answers TITLE   how many top-level windows titled TITLE answer a message within
//                                two seconds, that is, have a running message loop: "answers N"
//   window_probe context         whether the platform gives a window an OpenGL context for each
//                                program's pixel format request: "<program> format N context
//                                yes|no renderer R"
//   window_probe dialog CAPTION  each control's text ("id: text"), where the OK button's middle
//                                lies in the dialog ("IDOK at: x y"), where the dialog lies on
//                                the screen ("dialog at: x y"), then the renderer strings
//                                of an OpenGL context of its own ("probe GL_RENDERER: ...")
//   window_probe serve           reads such requests a line each ("answers Robot Ruvane") and
//                                answers each with the lines above, then "probe status N", N
//                                being the exit code the request would have had: one process
//                                for a whole test, since under qemu-user every Wine process
//                                costs a second or more of CPU to start
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kProbeClass[] = "WindowProbe";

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
    HWND hwnd = CreateWindowExA(0, kProbeClass, "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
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

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    char text[4096] = {};
    GetWindowTextA(control, text, sizeof text);
    std::printf("%d: %s\n", GetDlgCtrlID(control), text);
    return TRUE;
}

void PrintOwnRendererStrings() {
    HWND hwnd = CreateWindowExA(0, kProbeClass, "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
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

// One request: what it prints, and the exit code it has as a command of its own.
int Probe(const std::string& command, const char* argument) {
    if (command == "context" && argument == nullptr) {
        ReportContext("tarvex1", 8, 16);
        ReportContext("ruvane", 24, 32);
        return 0;
    }
    if (argument == nullptr) {
        std::fprintf(stderr, "usage: window_probe context | client TITLE | screen TITLE | "
                             "answers TITLE | dialog CAPTION | serve\n");
        return 2;
    }
    if (command == "answers") {
        AnswerCount count = {argument, 0};
        EnumWindows(CountAnswer, reinterpret_cast<LPARAM>(&count));
        std::printf("answers %d\n", count.answered);
        return 0;
    }
    if (command == "client" || command == "screen") {
        HWND hwnd = FindWindowA(nullptr, argument);
        if (hwnd == nullptr) {
            return 1;
        }
        RECT window = {}, client;
        if (command == "client") {
            GetWindowRect(hwnd, &window);
        }
        GetClientRect(hwnd, &client);
        POINT origin = {0, 0};
        ClientToScreen(hwnd, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x - window.left, origin.y - window.top,
                    client.right, client.bottom);
        return 0;
    }
    if (command != "dialog") {
        return Probe("", nullptr);
    }
    HWND dialog = FindWindowA("#32770", argument);
    if (dialog == nullptr) {
        std::printf("no dialog \"%s\"\n", argument);
        return 1;
    }
    EnumChildWindows(dialog, PrintControl, 0);
    RECT window, button;
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDlgItem(dialog, IDOK), &button);
    std::printf("IDOK at: %ld %ld\n", (button.left + button.right) / 2 - window.left,
                (button.top + button.bottom) / 2 - window.top);
    std::printf("dialog at: %ld %ld\n", window.left, window.top);
    PrintOwnRendererStrings();
    return 0;
}

// Requests a line each until the input ends, each answer closed by its status line.
int Serve() {
    char line[4096];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        std::string request = line;
        while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) {
            request.pop_back();
        }
        const std::size_t space = request.find(' ');
        const std::string command = request.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : request.substr(space + 1);
        const int status = Probe(command, space == std::string::npos ? nullptr : argument.c_str());
        std::printf("probe status %d\n", status);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kProbeClass;
    RegisterClassA(&windowClass);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "serve" && argc == 2) {
        return Serve();
    }
    if (argc > 3) {
        return Probe("", nullptr);
    }
    return Probe(command, argc == 3 ? argv[2] : nullptr);
}
