// The logical palette's arithmetic: entry count, channel ranges and the colour of each entry.
#include "palette_entries.h"

namespace {

constexpr std::uint32_t kIndexBits = 32;

// One channel's component of pixel value `index`, truncated toward zero.
std::uint8_t ChannelComponent(std::uint32_t index, std::uint8_t bits, std::uint8_t shift) {
    const std::uint8_t range = ChannelRange(bits);
    if (range == 0) {
        return 0;
    }
    // A shift past the index's width leaves nothing of it; shifting that far is undefined.
    const std::uint32_t shifted = shift < kIndexBits ? index >> shift : 0;
    const std::uint32_t level = shifted & range;
    return static_cast<std::uint8_t>(static_cast<double>(level) * 255.0 / range);
}

} // namespace

std::uint16_t PaletteEntryCount(std::uint8_t colourBits) {
    if (colourBits > kMaxPaletteColourBits) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::uint32_t{1} << colourBits);
}

std::uint8_t ChannelRange(std::uint8_t bits) {
    // From eight bits on, the low eight bits of 2^bits are 0, and 0 - 1 wraps to 255.
    if (bits >= 8) {
        return 255;
    }
    return static_cast<std::uint8_t>((1u << bits) - 1u);
}

PaletteEntry PaletteEntryAt(const ColourLayout& layout, std::uint32_t index) {
    return {ChannelComponent(index, layout.redBits, layout.redShift),
            ChannelComponent(index, layout.greenBits, layout.greenShift),
            ChannelComponent(index, layout.blueBits, layout.blueShift), 0};
}
