// The bare window that draws ruvane's pixels: what the benchmarks set the viewer against, and
// what its side of the driver reads.
#pragma once

#include <windows.h>

constexpr char kOutlinesWindowName[] = "Baseline outlines";

// The part shown (0 to 2, in the viewer's order) and its two angles in degrees.
extern int shownPart;
extern float tiltDegrees, turnDegrees;

// One frame of the window, without the swap.
void DrawOutlinesFrame();

LRESULT CALLBACK OutlinesWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
