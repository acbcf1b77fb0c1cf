// The bare window that draws tarvex1's pixels: what the benchmarks set the bouncing square
// against, and what its side of the driver reads.
#pragma once

#include <windows.h>

constexpr char kSquareWindowName[] = "Baseline square";

// The square's lower-left corner in world units; it moves one unit along each axis per tick.
extern float squareLeft, squareBottom;

// One frame of the window, without the swap.
void DrawSquareFrame();

LRESULT CALLBACK SquareWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
