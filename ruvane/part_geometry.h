// The three robot parts as OpenGL 1.1 immediate-mode primitives in model coordinates: the
// angle constants they share and one drawing operation per part. Free of the window system.
#pragma once

// Single-precision stand-ins for pi and 2 pi; they enter the angle arithmetic widened to double,
// which keeps every loop angle an exact multiple of kAngleStep.
constexpr float kPiApprox = 3.1415f;
constexpr float kAngleStep = kPiApprox / 8.0f;
constexpr float kFullTurn = 6.283f;

static_assert(kFullTurn == 2.0f * kPiApprox, "a full turn is exactly 16 steps");
static_assert(kAngleStep == 0.3926875f, "a step is the single-precision value of 0.3926875");

// The base: a 16-sided prism about the z axis from z = 0 to z = height, capped at both ends.
void DrawCylinder(double height, double radius);

// The first link: a tapered slab from x = 0 to x = -60 with half discs of radius 15 and 10 at
// its ends, 10 units thick.
void DrawArm1();

// The second link: a half disc of radius 10 and a tapered slab ending square at x = -50, 10
// units thick.
void DrawArm2();
