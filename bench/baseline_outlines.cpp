// A bare Win32 + WGL window that draws what ruvane draws: the outlines of one of the three robot
// parts in grey on white, depth-tested, under the same orthographic box, with the same OpenGL
// primitives and vertices. The window has the same size and a menu bar with the same titles, so
// that its client area is the viewer's; arrow keys turn the part 5 degrees and the menu's part
// commands (the viewer's identifiers) choose it. The vertices are worked out once, at start.
#include "baseline_outlines.h"

#include "baseline_shell.h"

#include <GL/gl.h>

#include <cmath>

int shownPart = 0;
float tiltDegrees = 0.0f, turnDegrees = 0.0f;

namespace {

constexpr WORD kFirstPartCommand = 40011, kExitCommand = 40001;
constexpr double kHalfBox = 100.0;

// The viewer's angle constants, single precision widened to double as it uses them.
constexpr double kStep = double(3.1415f / 8.0f);
constexpr double kHalfTurn = double(3.1415f);
constexpr double kWholeTurn = double(6.283f);

constexpr PIXELFORMATDESCRIPTOR kPixelFormat = BaselinePixelFormat(24, 32);

struct Primitive {
    GLenum mode;
    int first;
    int count;
};

// Every part's primitives in one table, each part a run of it.
struct PartRun {
    int first;
    int count;
};

constexpr int kMaxVertices = 256, kMaxPrimitives = 16;
double vertices[kMaxVertices][3];
Primitive primitives[kMaxPrimitives];
PartRun parts[3];
int vertexCount = 0, primitiveCount = 0;

HDC hOutlinesDC = nullptr;
HGLRC hOutlinesContext = nullptr;

void BeginPrimitive(GLenum mode) {
    primitives[primitiveCount++] = {mode, vertexCount, 0};
}

void AddVertex(double x, double y, double z) {
    vertices[vertexCount][0] = x;
    vertices[vertexCount][1] = y;
    vertices[vertexCount][2] = z;
    ++vertexCount;
    ++primitives[primitiveCount - 1].count;
}

// A rounded piece: its bottom fan walked up from upStart, its top fan and its wall walked down
// from downStart, as the viewer walks them.
void AddRoundedPiece(double centreX, double radius, double height, double upStart, double upLimit,
                     double downStart, double downLimit) {
    BeginPrimitive(GL_TRIANGLE_FAN);
    AddVertex(centreX, 0.0, 0.0);
    for (double a = upStart; a <= upLimit; a += kStep) {
        AddVertex(centreX + radius * std::sin(a), radius * std::cos(a), 0.0);
    }
    BeginPrimitive(GL_TRIANGLE_FAN);
    AddVertex(centreX, 0.0, height);
    for (double a = downStart; a >= downLimit; a -= kStep) {
        AddVertex(centreX + radius * std::sin(a), radius * std::cos(a), height);
    }
    BeginPrimitive(GL_QUAD_STRIP);
    for (double a = downStart; a >= downLimit; a -= kStep) {
        const double x = centreX + radius * std::sin(a), y = radius * std::cos(a);
        AddVertex(x, y, height);
        AddVertex(x, y, 0.0);
    }
}

// The slab of a link, `length` long and 10 thick, from half-width `nearHalf` at x = 0 to
// `farHalf` at x = -length: bottom, top, the +y side, the -y side, and the far end if asked.
void AddSlab(double length, double nearHalf, double farHalf, bool farFace) {
    const double n = nearHalf, f = farHalf, l = -length;
    const double quads[][3] = {
        {0, -n, 0},  {l, -f, 0}, {l, f, 0},  {0, n, 0}, {0, -n, 10}, {0, n, 10},  {l, f, 10},
        {l, -f, 10}, {0, n, 10}, {0, n, 0},  {l, f, 0}, {l, f, 10},  {0, -n, 10}, {l, -f, 10},
        {l, -f, 0},  {0, -n, 0}, {l, f, 10}, {l, f, 0}, {l, -f, 0},  {l, -f, 10},
    };
    BeginPrimitive(GL_QUADS);
    for (int i = 0; i < (farFace ? 20 : 16); ++i) {
        AddVertex(quads[i][0], quads[i][1], quads[i][2]);
    }
}

void BuildParts() {
    parts[0].first = primitiveCount;
    AddRoundedPiece(0.0, 20.0, 20.0, 0.0, kWholeTurn, 0.0, -kWholeTurn);
    parts[1].first = primitiveCount;
    AddRoundedPiece(0.0, 15.0, 10.0, 0.0, kHalfTurn, kHalfTurn, 0.0);
    AddSlab(60.0, 15.0, 10.0, false);
    AddRoundedPiece(-60.0, 10.0, 10.0, kHalfTurn, kWholeTurn, kWholeTurn, kHalfTurn);
    parts[2].first = primitiveCount;
    AddRoundedPiece(0.0, 10.0, 10.0, 0.0, kHalfTurn, kHalfTurn, 0.0);
    AddSlab(50.0, 10.0, 5.0, true);
    parts[0].count = parts[1].first - parts[0].first;
    parts[1].count = parts[2].first - parts[1].first;
    parts[2].count = primitiveCount - parts[2].first;
}

HMENU BuildMenuBar() {
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), robot = CreatePopupMenu(),
          help = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kExitCommand, "E&xit");
    AppendMenuA(robot, MF_STRING | MF_CHECKED, kFirstPartCommand, "Cylinder");
    AppendMenuA(robot, MF_STRING, kFirstPartCommand + 1, "Arm1");
    AppendMenuA(robot, MF_STRING, kFirstPartCommand + 2, "Arm2");
    AppendMenuA(help, MF_STRING, kExitCommand + 1, "&About");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(robot), "Robot");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
    return bar;
}

float Turned(float degrees, float by) {
    return std::fmod(degrees + by, 360.0f);
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    return RunBaselineWindow(hInstance,
                             {kOutlinesWindowName, OutlinesWndProc, 50, 50, 400, BuildMenuBar()});
}

void DrawOutlinesFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(tiltDegrees, 1.0f, 0.0f, 0.0f);
    glRotatef(turnDegrees, 0.0f, 1.0f, 0.0f);
    const PartRun& part = parts[shownPart];
    for (int p = part.first; p < part.first + part.count; ++p) {
        glBegin(primitives[p].mode);
        for (int v = primitives[p].first; v < primitives[p].first + primitives[p].count; ++v) {
            glVertex3dv(vertices[v]);
        }
        glEnd();
    }
}

LRESULT CALLBACK OutlinesWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        BuildParts();
        hOutlinesDC = GetDC(hwnd);
        SetPixelFormat(hOutlinesDC, ChoosePixelFormat(hOutlinesDC, &kPixelFormat), &kPixelFormat);
        hOutlinesContext = wglCreateContext(hOutlinesDC);
        wglMakeCurrent(hOutlinesDC, hOutlinesContext);
        glEnable(GL_DEPTH_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glColor3f(0.5f, 0.5f, 0.5f);
        return 0;
    }
    case WM_DESTROY: {
        wglMakeCurrent(hOutlinesDC, nullptr);
        wglDeleteContext(hOutlinesContext);
        PostQuitMessage(0);
        return 0;
    }
    case WM_SIZE: {
        const int width = LOWORD(lParam) == 0 ? 1 : LOWORD(lParam);
        const int height = HIWORD(lParam) == 0 ? 1 : HIWORD(lParam);
        const double x = width <= height ? kHalfBox : kHalfBox * width / height;
        const double y = width <= height ? kHalfBox * height / width : kHalfBox;
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-x, x, -y, y, -kHalfBox, kHalfBox);
        glMatrixMode(GL_MODELVIEW);
        return 0;
    }
    case WM_PAINT: {
        DrawOutlinesFrame();
        SwapBuffers(hOutlinesDC);
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    case WM_KEYDOWN: {
        if (wParam == VK_UP || wParam == VK_DOWN) {
            tiltDegrees = Turned(tiltDegrees, wParam == VK_UP ? -5.0f : 5.0f);
        } else if (wParam == VK_LEFT || wParam == VK_RIGHT) {
            turnDegrees = Turned(turnDegrees, wParam == VK_LEFT ? -5.0f : 5.0f);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_COMMAND: {
        const WORD command = LOWORD(wParam);
        if (command == kExitCommand) {
            DestroyWindow(hwnd);
        } else if (command >= kFirstPartCommand && command < kFirstPartCommand + 3) {
            shownPart = command - kFirstPartCommand;
            tiltDegrees = turnDegrees = 0.0f;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
