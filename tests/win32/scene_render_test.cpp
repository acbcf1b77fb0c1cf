// The robot parts drawn by the frame code into a real rendering context of the viewer's size,
// read back from the back buffer and compared with where the projection puts their outlines.
#include "part_geometry.h"
#include "view_scene.h"
#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr char kTestClass[] = "RuvaneSceneTest";
constexpr int kClientSize = 400;
// The client's 400 pixels span the projection's 200 units.
constexpr double kPixelsPerUnit = kClientSize / 200.0;

// Double-buffered RGBA with 24 colour and 32 depth bits, as the viewer asks for.
PIXELFORMATDESCRIPTOR ViewerLikeFormat() {
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = 32;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

HWND window = nullptr;
HDC windowDC = nullptr;
HGLRC context = nullptr;

// A borderless window, so that the client area is the whole 400 x 400, with a context current
// on this thread for the whole run.
class SceneContext : public testing::Environment {
  public:
    void SetUp() override {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kTestClass;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(0, kTestClass, "Ruvane scene test",
                                 WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 50, 50, kClientSize,
                                 kClientSize, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        PumpMessages();
        windowDC = GetDC(window);
        const PIXELFORMATDESCRIPTOR wanted = ViewerLikeFormat();
        const int format = ChoosePixelFormat(windowDC, &wanted);
        ASSERT_NE(format, 0);
        ASSERT_TRUE(SetPixelFormat(windowDC, format, &wanted));
        context = wglCreateContext(windowDC);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(windowDC, context));
    }

    void TearDown() override {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        ReleaseDC(window, windowDC);
        DestroyWindow(window);
    }
};

const testing::Environment* const kSceneContext =
    testing::AddGlobalTestEnvironment(new SceneContext);

struct Point {
    double x, y;
};

// The point at `steps` steps (a fraction for one between two spokes) on a circle about
// (centreX, 0), the angle measured from +y toward +x.
Point Polar(double centreX, double radius, double steps) {
    const double a = steps * static_cast<double>(kAngleStep);
    return {centreX + radius * std::sin(a), radius * std::cos(a)};
}

// The rim vertices of a circle about (centreX, 0) at the steps first..last.
std::vector<Point> Rim(double centreX, double radius, int first, int last) {
    std::vector<Point> points;
    for (int k = first; k <= last; ++k) {
        points.push_back(Polar(centreX, radius, k));
    }
    return points;
}

std::vector<Point> Join(std::vector<Point> a, const std::vector<Point>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct PartCase {
    const char* name;
    PartKind kind;
    std::vector<Point> outline; // model points on the part's edges
    double left, right, bottom, top;
    std::vector<Point> hollow; // model points inside the outline that no edge crosses
};

const PartCase kPartCases[] = {
    {"Cylinder",
     PartKind::Cylinder,
     Rim(0.0, 20.0, 0, 16),
     -20.0,
     20.0,
     -20.0,
     20.0,
     {Polar(0.0, 10.0, 0.5), Polar(0.0, 12.0, 9.5)}},
    {"Arm1",
     PartKind::Arm1,
     Join(Join(Rim(0.0, 15.0, 0, 8), Rim(-60.0, 10.0, 8, 16)), {{-30.0, 12.5}, {-30.0, -12.5}}),
     -70.0,
     15.0,
     -15.0,
     15.0,
     {{-30.0, 0.0}, Polar(0.0, 10.0, 4.5), Polar(-60.0, 8.0, 13.5)}},
    {"Arm2",
     PartKind::Arm2,
     Join(Rim(0.0, 10.0, 0, 8), {{-50.0, 5.0}, {-50.0, 0.0}, {-50.0, -5.0}, {-25.0, 7.5}}),
     -50.0,
     10.0,
     -10.0,
     10.0,
     {{-25.0, 0.0}, {-45.0, 2.0}}},
};

void PrintTo(const PartCase& c, std::ostream* os) {
    *os << c.name;
}

// Window coordinates of a model point, y counted from the bottom as OpenGL counts rows.
double WindowX(double x) {
    return (x + 100.0) * kPixelsPerUnit;
}

double WindowY(double y) {
    return (y + 100.0) * kPixelsPerUnit;
}

bool IsWhite(const Rgb& pixel) {
    return pixel.red == 255 && pixel.green == 255 && pixel.blue == 255;
}

// The viewer's grey of 0.5, as an 8-bit channel rounds it.
bool IsGrey(const Rgb& pixel) {
    const auto half = [](int channel) { return channel == 127 || channel == 128; };
    return half(pixel.red) && half(pixel.green) && half(pixel.blue);
}

class SceneRender : public testing::TestWithParam<PartCase> {
  protected:
    void SetUp() override {
        ASSERT_EQ(wglGetCurrentContext(), context);
        RECT client;
        GetClientRect(window, &client);
        ASSERT_EQ(client.right, kClientSize);
        ASSERT_EQ(client.bottom, kClientSize);
        while (glGetError() != GL_NO_ERROR) {
        }
        InitGlState();
        ResizeView(kClientSize, kClientSize);
        RenderFrame({0.0f, 0.0f, GetParam().kind});
        // The back buffer, before any swap: after one, Wine reads the front buffer as zeros.
        pixels.assign(kClientSize * kClientSize * 4, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kClientSize, kClientSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    Rgb Pixel(int column, int row) const {
        const std::uint8_t* p = &pixels[(row * kClientSize + column) * 4];
        return {p[0], p[1], p[2]};
    }

    // Whether a grey pixel lies in the 3 x 3 block around the pixel holding (x, y).
    bool GreyNear(double x, double y) const {
        const int column = static_cast<int>(std::floor(x));
        const int row = static_cast<int>(std::floor(y));
        for (int r = row - 1; r <= row + 1; ++r) {
            for (int c = column - 1; c <= column + 1; ++c) {
                if (c >= 0 && c < kClientSize && r >= 0 && r < kClientSize && IsGrey(Pixel(c, r))) {
                    return true;
                }
            }
        }
        return false;
    }

    std::vector<std::uint8_t> pixels;
};

TEST_P(SceneRender, DrawsGreyOutlinesThroughTheRimVertices) {
    for (const Point& point : GetParam().outline) {
        EXPECT_TRUE(GreyNear(WindowX(point.x), WindowY(point.y)))
            << "model (" << point.x << ", " << point.y << ") at window (" << WindowX(point.x)
            << ", " << WindowY(point.y) << ")";
    }
}

TEST_P(SceneRender, LeavesTheInsideOfTheOutlinesWhite) {
    for (const Point& point : GetParam().hollow) {
        const int column = static_cast<int>(WindowX(point.x));
        const int row = static_cast<int>(WindowY(point.y));
        EXPECT_TRUE(IsWhite(Pixel(column, row)))
            << "model (" << point.x << ", " << point.y << ") at pixel " << column << ", " << row;
    }
}

TEST_P(SceneRender, DrawsOnlyGreyOnWhiteWithinThePartsExtents) {
    // Pixels whose centres lie within two pixels of the extents.
    constexpr double kMargin = 2.0;
    const PartCase& c = GetParam();
    const double left = WindowX(c.left) - kMargin, right = WindowX(c.right) + kMargin;
    const double bottom = WindowY(c.bottom) - kMargin, top = WindowY(c.top) + kMargin;
    int grey = 0, strays = 0, others = 0;
    for (int row = 0; row < kClientSize; ++row) {
        for (int column = 0; column < kClientSize; ++column) {
            const Rgb pixel = Pixel(column, row);
            if (IsWhite(pixel)) {
                continue;
            }
            const double x = column + 0.5, y = row + 0.5;
            if (x < left || x > right || y < bottom || y > top) {
                if (strays++ < 5) {
                    ADD_FAILURE() << "pixel " << column << ", " << row << " drawn outside";
                }
            }
            if (IsGrey(pixel)) {
                ++grey;
            } else if (others++ < 5) {
                ADD_FAILURE() << "pixel " << column << ", " << row << " is " << pixel.red << ", "
                              << pixel.green << ", " << pixel.blue;
            }
        }
    }
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(others, 0);
    EXPECT_GT(grey, 100);
    EXPECT_TRUE(IsWhite(Pixel(0, 0)));
    EXPECT_TRUE(IsWhite(Pixel(kClientSize - 1, kClientSize - 1)));
}

TEST_P(SceneRender, LeavesNoOpenGLErrorPending) {
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Parts, SceneRender, testing::ValuesIn(kPartCases),
                         [](const testing::TestParamInfo<PartCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
