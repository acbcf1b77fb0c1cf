// The robot parts' primitives: the angle loops of their rounded ends and the fixed quads of
// their slabs.
#include "part_geometry.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Both links are 10 units thick.
constexpr double kArmThickness = 10.0;

// x of the rim point at angle a of a circle centred on (centreX, 0). A centre on the axis adds
// nothing, so that a zero offset keeps the sign that radius * sin a gives it.
double RimX(double centreX, double radius, double a) {
    const double offset = radius * std::sin(a);
    return centreX == 0.0 ? offset : centreX + offset;
}

double RimY(double radius, double a) {
    return radius * std::cos(a);
}

// A rounded piece of thickness `height` about (centreX, 0): its bottom fan, walked upward from
// upStart to upLimit, then its top fan and its wall, both walked downward from downStart to
// downLimit. Walking the bottom against the top makes both caps face outward.
void DrawRoundedPiece(double centreX, double radius, double height, double upStart, double upLimit,
                      double downStart, double downLimit) {
    const double step = kAngleStep;

    glBegin(GL_TRIANGLE_FAN);
    glVertex3d(centreX, 0.0, 0.0);
    for (double a = upStart; a <= upLimit; a += step) {
        glVertex2d(RimX(centreX, radius, a), RimY(radius, a));
    }
    glEnd();

    glBegin(GL_TRIANGLE_FAN);
    glVertex3d(centreX, 0.0, height);
    for (double a = downStart; a >= downLimit; a -= step) {
        glVertex3d(RimX(centreX, radius, a), RimY(radius, a), height);
    }
    glEnd();

    glBegin(GL_QUAD_STRIP);
    for (double a = downStart; a >= downLimit; a -= step) {
        const double x = RimX(centreX, radius, a);
        const double y = RimY(radius, a);
        glVertex3d(x, y, height);
        glVertex3d(x, y, 0.0);
    }
    glEnd();
}

// The half disc on the side x >= 0 of a link's near end.
void DrawNearEnd(double radius) {
    DrawRoundedPiece(0.0, radius, kArmThickness, 0.0, kPiApprox, kPiApprox, 0.0);
}

} // namespace

void DrawCylinder(double height, double radius) {
    DrawRoundedPiece(0.0, radius, height, 0.0, kFullTurn, 0.0, -static_cast<double>(kFullTurn));
}

void DrawArm1() {
    DrawNearEnd(15.0);

    // Bottom, top, the side toward +y, the side toward -y.
    glBegin(GL_QUADS);
    glVertex3d(0.0, -15.0, 0.0);
    glVertex3d(-60.0, -10.0, 0.0);
    glVertex3d(-60.0, 10.0, 0.0);
    glVertex3d(0.0, 15.0, 0.0);

    glVertex3d(0.0, -15.0, 10.0);
    glVertex3d(0.0, 15.0, 10.0);
    glVertex3d(-60.0, 10.0, 10.0);
    glVertex3d(-60.0, -10.0, 10.0);

    glVertex3d(0.0, 15.0, 10.0);
    glVertex3d(0.0, 15.0, 0.0);
    glVertex3d(-60.0, 10.0, 0.0);
    glVertex3d(-60.0, 10.0, 10.0);

    glVertex3d(0.0, -15.0, 10.0);
    glVertex3d(-60.0, -10.0, 10.0);
    glVertex3d(-60.0, -10.0, 0.0);
    glVertex3d(0.0, -15.0, 0.0);
    glEnd();

    // The far half disc, on the side x <= -60.
    DrawRoundedPiece(-60.0, 10.0, kArmThickness, kPiApprox, kFullTurn, kFullTurn, kPiApprox);
}

void DrawArm2() {
    DrawNearEnd(10.0);

    // Bottom, top, the side toward +y, the side toward -y, the end face at x = -50.
    glBegin(GL_QUADS);
    glVertex3d(0.0, -10.0, 0.0);
    glVertex3d(-50.0, -5.0, 0.0);
    glVertex3d(-50.0, 5.0, 0.0);
    glVertex3d(0.0, 10.0, 0.0);

    glVertex3d(0.0, -10.0, 10.0);
    glVertex3d(0.0, 10.0, 10.0);
    glVertex3d(-50.0, 5.0, 10.0);
    glVertex3d(-50.0, -5.0, 10.0);

    glVertex3d(0.0, 10.0, 10.0);
    glVertex3d(0.0, 10.0, 0.0);
    glVertex3d(-50.0, 5.0, 0.0);
    glVertex3d(-50.0, 5.0, 10.0);

    glVertex3d(0.0, -10.0, 10.0);
    glVertex3d(-50.0, -5.0, 10.0);
    glVertex3d(-50.0, -5.0, 0.0);
    glVertex3d(0.0, -10.0, 0.0);

    glVertex3d(-50.0, 5.0, 10.0);
    glVertex3d(-50.0, 5.0, 0.0);
    glVertex3d(-50.0, -5.0, 0.0);
    glVertex3d(-50.0, -5.0, 10.0);
    glEnd();
}
