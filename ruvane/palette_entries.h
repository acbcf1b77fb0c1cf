// The colours of a palette-based pixel format's logical palette, computed from its colour
// layout alone, so that the arithmetic builds and runs without the window system.
#pragma once

#include <cstdint>

// The eight-bit fields of a pixel format description that decide the palette.
struct ColourLayout {
    std::uint8_t colourBits; // bits per pixel value: the palette has 2^colourBits entries
    std::uint8_t redBits;
    std::uint8_t redShift;
    std::uint8_t greenBits;
    std::uint8_t greenShift;
    std::uint8_t blueBits;
    std::uint8_t blueShift;
};

// One palette entry, field for field as the platform's PALETTEENTRY.
struct PaletteEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t flags;
};

// The logical palette version the platform expects in a palette table.
constexpr std::uint16_t kPaletteVersion = 0x300;

// The deepest pixel value whose entry count a 16-bit palette count holds.
constexpr std::uint8_t kMaxPaletteColourBits = 15;

// 2^colourBits; 0 for a depth beyond kMaxPaletteColourBits, which gets no palette.
std::uint16_t PaletteEntryCount(std::uint8_t colourBits);

// 2^bits - 1 in eight-bit arithmetic: 0 for no bits, 255 from eight bits on.
std::uint8_t ChannelRange(std::uint8_t bits);

// The colour that pixel value `index` encodes in `layout`, each field stretched onto 0..255.
PaletteEntry PaletteEntryAt(const ColourLayout& layout, std::uint32_t index);
