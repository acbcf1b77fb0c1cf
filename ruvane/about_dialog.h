// The About dialog's procedure: the OpenGL and GLU implementation strings and the pending
// OpenGL errors of the current rendering context.
#pragma once

#include <windows.h>

// Procedure of the IDD_ABOUT template, run modally by DialogBoxParamA.
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
