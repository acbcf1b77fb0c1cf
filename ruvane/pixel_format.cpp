// The viewer's pixel format and logical palette on the real device context.
#include "pixel_format.h"

#include "palette_entries.h"

#include <cstdint>
#include <cstdlib>

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);
static_assert(sizeof(PALETTEENTRY) == sizeof(PaletteEntry));

void ApplyPixelFormat(HDC hdc) {
    const int format = ChoosePixelFormat(hdc, &kViewerPixelFormat);
    SetPixelFormat(hdc, format, &kViewerPixelFormat);
}

HPALETTE BuildLogicalPalette(HDC hdc) {
    // Zeroed, so that a description the platform never fills (a device context without a
    // pixel format) reads as a format that needs no palette.
    PIXELFORMATDESCRIPTOR description = {};
    DescribePixelFormat(hdc, GetPixelFormat(hdc), sizeof(description), &description);
    return BuildPaletteForFormat(hdc, description);
}

HPALETTE BuildPaletteForFormat(HDC hdc, const PIXELFORMATDESCRIPTOR& description) {
    if ((description.dwFlags & PFD_NEED_PALETTE) == 0) {
        return nullptr;
    }
    const ColourLayout layout = {description.cColorBits,  description.cRedBits,
                                 description.cRedShift,   description.cGreenBits,
                                 description.cGreenShift, description.cBlueBits,
                                 description.cBlueShift};
    // A count of 0 is a depth whose entries palNumEntries cannot count: such a format gets no
    // palette at all rather than a truncated one.
    const std::uint16_t count = PaletteEntryCount(layout.colourBits);
    if (count == 0) {
        return nullptr;
    }
    // LOGPALETTE ends in a one-entry array that the table extends to `count` entries.
    auto* table =
        static_cast<LOGPALETTE*>(std::malloc(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY)));
    if (table == nullptr) {
        return nullptr;
    }
    table->palVersion = kPaletteVersion;
    table->palNumEntries = count;
    PALETTEENTRY* entries = table->palPalEntry;
    for (std::uint32_t i = 0; i < count; ++i) {
        const PaletteEntry entry = PaletteEntryAt(layout, i);
        entries[i] = {entry.red, entry.green, entry.blue, entry.flags};
    }

    HPALETTE palette = CreatePalette(table);
    SelectPalette(hdc, palette, FALSE);
    RealizePalette(hdc);
    std::free(table);
    return palette;
}

LRESULT OnQueryNewPalette(HWND hwnd, HDC hdc, HPALETTE palette) {
    if (palette == nullptr) {
        return 0;
    }
    SelectPalette(hdc, palette, FALSE);
    const UINT realized = RealizePalette(hdc);
    InvalidateRect(hwnd, nullptr, FALSE);
    return static_cast<LRESULT>(realized);
}

void OnPaletteChanged(HWND hwnd, WPARAM changedBy, HDC hdc, HPALETTE palette) {
    // The viewer's own realization changed the system palette: it already shows its colours.
    if (palette == nullptr || reinterpret_cast<HWND>(changedBy) == hwnd) {
        return;
    }
    SelectPalette(hdc, palette, FALSE);
    RealizePalette(hdc);
    UpdateColors(hdc);
}

void DestroyPalette(HPALETTE palette) {
    if (palette != nullptr) {
        DeleteObject(palette);
    }
}
