// The bare window the benchmarks measure the programs against.
#pragma once

#include <windows.h>

// Timer messages the window has taken, its stand-in for a model step.
extern long baselineTicks;

constexpr char kBaselineWindowName[] = "Baseline";

LRESULT CALLBACK BaselineWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
