// The viewer's window: the entry point, the main window's procedure and the process-wide
// handles and view state they share.
#pragma once

#include "view_scene.h"

#include <windows.h>

extern HINSTANCE hAppInstance;
// Taken at WM_CREATE and never released.
extern HDC hWindowDC;
// Created at WM_CREATE, deleted at WM_DESTROY.
extern HGLRC hRenderContext;
// Null unless the pixel format needs a palette.
extern HPALETTE hPalette;
// What is shown: written by the key and menu handling, read by the paint.
extern ViewState viewState;

constexpr char kViewerWindowName[] = "Robot Ruvane";

LRESULT CALLBACK ViewerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
