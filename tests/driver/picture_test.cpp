// The driver's pictures: ImageMagick's -fuzz at its edges, as the installed ImageMagick 6.9 Q16
// judged each pair (convert -fuzz N% -opaque), a colour's box, pictures compared and cut.
#include "picture.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

constexpr Colour kRed = {255, 0, 0};
constexpr Colour kBlue = {0, 0, 255};
constexpr Colour kGrey = {128, 128, 128};

Picture Filled(int width, int height, Colour colour) {
    return Picture{width, height,
                   std::vector<Colour>(static_cast<std::size_t>(width * height), colour)};
}

// Nothing is clipped here, so the box must lie within the picture: an x past the right edge would
// land in the next row.
void Paint(Picture* picture, Box box, Colour colour) {
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            picture->pixels[static_cast<std::size_t>(y * picture->width + x)] = colour;
        }
    }
}

struct FuzzCase {
    Colour seen;
    Colour wanted;
    double fuzz;
    bool alike;
};

TEST(Alike, FollowsImageMagicksFuzzAtItsEdges) {
    // Most cases come in pairs a single step apart, on either side of the limit. With two channels
    // off by 25, the mean is 6425 squared times 2/3, about 27.52 million, just over the 27.49
    // million of 8 %.
    const FuzzCase cases[] = {
        // One channel off: 35 is within 8 %, 36 is not.
        {{220, 0, 0}, kRed, 8.0, true},
        {{219, 0, 0}, kRed, 8.0, false},
        // Two channels off by the same: 24 within, 25 not.
        {{231, 24, 0}, kRed, 8.0, true},
        {{230, 25, 0}, kRed, 8.0, false},
        // All three: 20 within, 21 not.
        {{148, 148, 148}, kGrey, 8.0, true},
        {{149, 149, 149}, kGrey, 8.0, false},
        // At 5 %: three channels 12 within, 13 not; one channel 22 within, 23 not.
        {{140, 140, 140}, kGrey, 5.0, true},
        {{141, 141, 141}, kGrey, 5.0, false},
        {{150, 128, 128}, kGrey, 5.0, true},
        {{151, 128, 128}, kGrey, 5.0, false},
        // At 0 %, the colour itself alone.
        {kBlue, kBlue, 0.0, true},
        {{0, 0, 254}, kBlue, 0.0, false},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every failing pair, and the message
    // tells which it was.
    for (const FuzzCase& c : cases) {
        EXPECT_EQ(Alike(c.seen, c.wanted, c.fuzz), c.alike)
            << Describe(c.seen) << " against " << Describe(c.wanted) << " at " << c.fuzz << " %";
    }
}

TEST(ColourBox, IsTheBoxOfTheColoursPixelsWhereverTheyLie) {
    Picture picture = Filled(40, 30, kBlue);
    Paint(&picture, {.width = 5, .height = 4, .x = 10, .y = 20}, kRed);
    // It is off from kRed by 5, 3 and 2: alike at the default fuzz, but not at 0 %.
    Paint(&picture, {.width = 1, .height = 1, .x = 39, .y = 29}, {250, 3, 2});
    // Columns 10 to 39 and rows 20 to 29 make 30 by 10. The parentheses around Box keep the macro
    // from splitting its arguments at the commas within the braces.
    EXPECT_EQ(ColourBox(picture, kRed), (Box{.width = 30, .height = 10, .x = 10, .y = 20}))
        << "the square and the nearly red pixel in the far corner";
    EXPECT_EQ(ColourBox(picture, kRed, 0.0), (Box{.width = 5, .height = 4, .x = 10, .y = 20}))
        << "the square alone, at 0 %";
    // The far corner is not blue, but other pixels in the last row and column are, so the box
    // still spans the picture.
    EXPECT_EQ(ColourBox(picture, kBlue), (Box{.width = 40, .height = 30, .x = 0, .y = 0}))
        << "blue reaches every edge";
    EXPECT_FALSE(ColourBox(picture, kGrey).has_value()) << "no grey pixel, no box";
    EXPECT_FALSE(ColourBox(Picture{}, kRed).has_value()) << "an empty picture has no box";
}

TEST(DifferingPixels, CountsThePixelsThatDifferAndRefusesAnotherSize) {
    Picture a = Filled(8, 8, kBlue);
    Picture b = a;
    EXPECT_EQ(DifferingPixels(a, b), 0) << "the same picture";
    // ColourBox would take this blue for kBlue at its default fuzz; DifferingPixels compares
    // exactly, so all three pixels count.
    Paint(&b, {.width = 3, .height = 1, .x = 2, .y = 2}, {0, 0, 254});
    EXPECT_EQ(DifferingPixels(a, b), 3) << "a difference of one in one channel counts";
    EXPECT_EQ(DifferingPixels(a, Filled(8, 9, kBlue)), -1) << "pictures of two sizes";
}

TEST(Crop, CutsToTheBoxWithinThePicture) {
    Picture picture = Filled(10, 10, kBlue);
    Paint(&picture, {.width = 1, .height = 1, .x = 4, .y = 4}, kRed);
    // The red pixel marks the origin of the cut, so a shift by one row or column would show.
    const Picture middle = Crop(picture, {.width = 3, .height = 3, .x = 4, .y = 4});
    EXPECT_EQ(middle.width, 3);
    EXPECT_EQ(middle.height, 3);
    EXPECT_EQ(middle.At(0, 0), kRed) << "the box's corner is the picture's (4, 4)";
    // The box would end at 12; cut to 10, it leaves columns and rows 8 and 9.
    const Picture edge = Crop(picture, {.width = 4, .height = 4, .x = 8, .y = 8});
    EXPECT_EQ(edge.width, 2) << "cut at the picture's right edge";
    EXPECT_EQ(edge.height, 2) << "cut at the picture's bottom edge";
    // Both left and right are clamped to 10, and likewise top and bottom, so no pixel is copied.
    EXPECT_EQ(Crop(picture, {.width = 5, .height = 5, .x = 20, .y = 20}).pixels.size(), 0u)
        << "a box outside the picture";
}

} // namespace
} // namespace driver
