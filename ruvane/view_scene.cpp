// The view state's arithmetic and the OpenGL calls of the viewer's projection and frames.
#include "view_scene.h"

#include "part_geometry.h"

#include <GL/gl.h>

namespace {

constexpr double kKeyStepDegrees = 5.0;
constexpr std::int32_t kDegreesPerTurn = 360;

// The shorter side of the client area spans -100 to 100, and so does the depth.
constexpr double kHalfShortSide = 100.0;
constexpr double kDepthHalfRange = 100.0;

constexpr double kCylinderHeight = 20.0;
constexpr double kCylinderRadius = 20.0;

// Whole degrees within one turn. The remainder keeps the sign of the angle, so a negative angle
// stays negative until it reaches -360 and wraps to 0.
float NormalizeAngle(double degrees) {
    const std::int32_t whole = static_cast<std::int32_t>(degrees);
    return static_cast<float>(whole % kDegreesPerTurn);
}

} // namespace

void ApplyKey(ViewState& view, std::uint32_t keyCode) {
    double x = view.xAngle;
    double y = view.yAngle;
    if (keyCode == kKeyUp) {
        x -= kKeyStepDegrees;
    } else if (keyCode == kKeyDown) {
        x += kKeyStepDegrees;
    }
    if (keyCode == kKeyLeft) {
        y -= kKeyStepDegrees;
    } else if (keyCode == kKeyRight) {
        y += kKeyStepDegrees;
    }
    view.xAngle = NormalizeAngle(x);
    view.yAngle = NormalizeAngle(y);
}

void SelectPart(ViewState& view, PartKind kind) {
    view.part = kind;
    view.xAngle = 0.0f;
    view.yAngle = 0.0f;
}

void InitGlState() {
    glEnable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glColor3f(0.5f, 0.5f, 0.5f);
}

void ResizeView(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A minimised window reports a zero width. Its projection is never seen, but a division by
    // zero would hand OpenGL an infinite box, so the box is computed as for a width of 1.
    const int boxWidth = width == 0 ? 1 : width;
    if (boxWidth <= height) {
        const double e = static_cast<double>(height) * kHalfShortSide / boxWidth;
        glOrtho(-kHalfShortSide, kHalfShortSide, -e, e, -kDepthHalfRange, kDepthHalfRange);
    } else {
        const double e = static_cast<double>(boxWidth) * kHalfShortSide / height;
        glOrtho(-e, e, -kHalfShortSide, kHalfShortSide, -kDepthHalfRange, kDepthHalfRange);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void RenderFrame(const ViewState& view) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glRotatef(view.xAngle, 1.0f, 0.0f, 0.0f);
    glRotatef(view.yAngle, 0.0f, 1.0f, 0.0f);
    switch (view.part) {
    case PartKind::Cylinder:
        DrawCylinder(kCylinderHeight, kCylinderRadius);
        break;
    case PartKind::Arm1:
        DrawArm1();
        break;
    case PartKind::Arm2:
        DrawArm2();
        break;
    default:
        // A value outside the three kinds draws nothing: the frame is only cleared.
        break;
    }
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFlush();
}
