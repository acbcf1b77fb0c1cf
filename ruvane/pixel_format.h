// The viewer's pixel format and its logical palette: choosing the format, building the palette
// when the chosen format is palette-based, and the palette steps of the window procedure.
#pragma once

#include <windows.h>

// Double-buffered RGBA with 24 colour bits and 32 depth bits; ChoosePixelFormat picks the
// closest format the driver has.
inline constexpr PIXELFORMATDESCRIPTOR kViewerPixelFormat = {
    .nSize = sizeof(PIXELFORMATDESCRIPTOR),
    .nVersion = 1,
    .dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
    .iPixelType = PFD_TYPE_RGBA,
    .cColorBits = 24,
    .cRedBits = 0,
    .cRedShift = 0,
    .cGreenBits = 0,
    .cGreenShift = 0,
    .cBlueBits = 0,
    .cBlueShift = 0,
    .cAlphaBits = 0,
    .cAlphaShift = 0,
    .cAccumBits = 0,
    .cAccumRedBits = 0,
    .cAccumGreenBits = 0,
    .cAccumBlueBits = 0,
    .cAccumAlphaBits = 0,
    .cDepthBits = 32,
    .cStencilBits = 0,
    .cAuxBuffers = 0,
    .iLayerType = PFD_MAIN_PLANE,
    .bReserved = 0,
    .dwLayerMask = 0,
    .dwVisibleMask = 0,
    .dwDamageMask = 0,
};

// Gives the device context the available format closest to kViewerPixelFormat.
void ApplyPixelFormat(HDC hdc);

// Builds, selects and realizes the palette that the device context's pixel format needs; null
// when it needs none. The caller owns the palette.
HPALETTE BuildLogicalPalette(HDC hdc);

// BuildLogicalPalette for a format already described: null unless `description` asks for a
// palette of at most kMaxPaletteColourBits bits.
HPALETTE BuildPaletteForFormat(HDC hdc, const PIXELFORMATDESCRIPTOR& description);

// WM_QUERYNEWPALETTE: realizes the palette again and repaints; returns what RealizePalette
// returned, or 0 without a palette.
LRESULT OnQueryNewPalette(HWND hwnd, HDC hdc, HPALETTE palette);

// WM_PALETTECHANGED: realizes the palette again unless this window changed the system palette.
void OnPaletteChanged(HWND hwnd, WPARAM changedBy, HDC hdc, HPALETTE palette);

// The palette step of WM_DESTROY.
void DestroyPalette(HPALETTE palette);
