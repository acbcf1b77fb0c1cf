// Pictures of windows, as the end-to-end tests look at them: their pixels, a colour's bounding
// box, one picture against another. Platform-free: the X side (x_display.h) makes the pictures,
// and the host's tests make small ones of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace driver {

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Colour&) const = default;
};

// The tolerance the tests give a colour, as ImageMagick's "-fuzz 8%": llvmpipe and Wine may round
// a channel or two.
constexpr double kColourFuzzPercent = 8.0;

// Whether two colours are alike within FUZZ percent, as ImageMagick's -fuzz judges it (6.9, Q16):
// the mean of the channels' squared differences, each channel in 16 bits (8 bits times 257), is
// at most the square of FUZZ percent of 65,536. At 0 % only the same colour is alike.
bool Alike(Colour a, Colour b, double fuzzPercent = kColourFuzzPercent);

// Text such as "rgb(255,0,0)", as the messages of the tests show a colour.
std::string Describe(Colour colour);

struct Box {
    int width;
    int height;
    int x;
    int y;
    bool operator==(const Box&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels; // row after row, from the top left

    Colour At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// The bounding box of the pixels alike to COLOUR; none when no pixel is.
std::optional<Box> ColourBox(const Picture& picture, Colour colour,
                             double fuzzPercent = kColourFuzzPercent);

// How many pixels differ between two pictures of one size; -1 when their sizes differ.
long DifferingPixels(const Picture& a, const Picture& b);

// The part of the picture within BOX, cut to the picture's own bounds.
Picture Crop(const Picture& picture, Box box);

} // namespace driver
