// The bouncing square's motion model: world extents, stepping and the frame's OpenGL calls.
#include "bounce_model.h"

#include <GL/gl.h>

BounceState bounceState = kInitialBounceState;

namespace {

// The shorter side of the client area always spans this many world units.
constexpr double kShortSideUnits = 250.0;

// An edge limit, formed afresh in double precision: exact for every extent that can occur.
double EdgeLimit(float extent) {
    return static_cast<double>(extent) - static_cast<double>(bounceState.squareSize);
}

} // namespace

void ResizeWorld(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    // No matrix mode is ever selected, so this resets the model-view matrix; the projection
    // matrix stays the identity.
    glLoadIdentity();
    if (width <= height) {
        // A zero width (a minimised window) divides by zero and gives an infinite top.
        bounceState.worldHeight =
            static_cast<float>(static_cast<double>(height) * kShortSideUnits / width);
        bounceState.worldWidth = static_cast<float>(kShortSideUnits);
    } else {
        bounceState.worldWidth =
            static_cast<float>(static_cast<double>(width) * kShortSideUnits / height);
        bounceState.worldHeight = static_cast<float>(kShortSideUnits);
    }
    glOrtho(0.0, bounceState.worldWidth, 0.0, bounceState.worldHeight, 1.0, -1.0);
}

void AdvanceSquare() {
    const double limitX = EdgeLimit(bounceState.worldWidth);
    const double limitY = EdgeLimit(bounceState.worldHeight);
    if (bounceState.squareX > limitX || bounceState.squareX < 0.0) {
        bounceState.stepX = -bounceState.stepX;
    }
    if (bounceState.squareY > limitY || bounceState.squareY < 0.0) {
        bounceState.stepY = -bounceState.stepY;
    }
    // Only the high side clamps: a square past it (the window shrank, or it overshot by one)
    // is put back just inside.
    if (bounceState.squareX > limitX) {
        bounceState.squareX = static_cast<float>(limitX - 1.0);
    }
    if (bounceState.squareY > limitY) {
        bounceState.squareY = static_cast<float>(limitY - 1.0);
    }
    bounceState.squareX = static_cast<float>(static_cast<double>(bounceState.squareX) +
                                             static_cast<double>(bounceState.stepX));
    bounceState.squareY = static_cast<float>(static_cast<double>(bounceState.squareY) +
                                             static_cast<double>(bounceState.stepY));
}

void DrawSquare() {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.0f, 0.0f);
    const double size = static_cast<double>(bounceState.squareSize);
    glRectf(bounceState.squareX, bounceState.squareY,
            static_cast<float>(static_cast<double>(bounceState.squareX) + size),
            static_cast<float>(static_cast<double>(bounceState.squareY) + size));
    glFlush();
}
