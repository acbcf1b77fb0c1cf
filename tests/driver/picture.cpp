// Pictures and colours: ImageMagick's -fuzz, a colour's box, pictures compared and cut.
#include "picture.h"

#include <algorithm>
#include <cstdio>

namespace driver {

bool Alike(Colour a, Colour b, double fuzzPercent) {
    // Each 8-bit channel as ImageMagick's 16-bit quantum holds it.
    const auto squared = [](int a8, int b8) {
        // The channels arrive as int, so the difference may be negative until it is squared. The
        // 257.0 keeps the sum in double; a full difference squared, 65,535 times itself, would
        // overflow a 32-bit int.
        const double difference = 257.0 * (a8 - b8);
        return difference * difference;
    };
    const double distance =
        (squared(a.red, b.red) + squared(a.green, b.green) + squared(a.blue, b.blue)) / 3.0;
    const double fuzz = fuzzPercent / 100.0 * 65536.0;
    return distance <= fuzz * fuzz;
}

std::string Describe(Colour colour) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", colour.red, colour.green, colour.blue);
    return text;
}

std::optional<Box> ColourBox(const Picture& picture, Colour colour, double fuzzPercent) {
    // The edges start inside out, so the first matching pixel sets all four, and a right edge
    // still at -1 means that nothing matched.
    int left = picture.width;
    int top = picture.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (Alike(picture.At(x, y), colour, fuzzPercent)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    // Both edges are inclusive, hence the 1: columns 10 to 39 are 30 wide.
    return Box{right - left + 1, bottom - top + 1, left, top};
}

long DifferingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
        return -1;
    }
    long differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        differing += a.pixels[i] == b.pixels[i] ? 0 : 1;
    }
    return differing;
}

Picture Crop(const Picture& picture, Box box) {
    const int left = std::clamp(box.x, 0, picture.width);
    const int top = std::clamp(box.y, 0, picture.height);
    // With left as the lower bound, a box wholly outside gives a width of zero, not a negative
    // one.
    const int right = std::clamp(box.x + box.width, left, picture.width);
    const int bottom = std::clamp(box.y + box.height, top, picture.height);
    Picture part;
    part.width = right - left;
    part.height = bottom - top;
    part.pixels.reserve(static_cast<std::size_t>(part.width * part.height));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            part.pixels.push_back(picture.At(x, y));
        }
    }
    return part;
}

} // namespace driver
