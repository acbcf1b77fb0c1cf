// The window shell of the bouncing square: the entry point, the window procedure and the
// process-wide handles they share.
#pragma once

#include <windows.h>

// Taken at WM_CREATE and never released.
extern HDC hWindowDC;
// Created at WM_CREATE, deleted at WM_DESTROY.
extern HGLRC hRenderContext;

constexpr UINT_PTR kTimerId = 101;
constexpr UINT kTimerIntervalMs = 1;
constexpr char kWindowName[] = "Tarvex";

LRESULT CALLBACK BounceWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ApplyPixelFormat(HDC hdc);
