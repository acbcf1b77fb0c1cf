// The logical palette's entries to the bit, against the colour levels worked out by hand, and
// the depths and shifts at the edges of the eight-bit inputs.
#include "palette_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

// Found by argument-dependent lookup from GoogleTest, so beside PaletteEntry.
inline bool operator==(const PaletteEntry& a, const PaletteEntry& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.flags == b.flags;
}

inline std::ostream& operator<<(std::ostream& out, const PaletteEntry& e) {
    return out << "(" << int{e.red} << ", " << int{e.green} << ", " << int{e.blue} << ", flags "
               << int{e.flags} << ")";
}

namespace {

std::vector<PaletteEntry> AllEntries(const ColourLayout& layout) {
    std::vector<PaletteEntry> entries;
    for (std::uint32_t i = 0; i < PaletteEntryCount(layout.colourBits); ++i) {
        entries.push_back(PaletteEntryAt(layout, i));
    }
    return entries;
}

// Red 3 bits at 0, green 3 bits at 3, blue 2 bits at 6.
constexpr ColourLayout kLayout332 = {8, 3, 0, 3, 3, 2, 6};
// Three levels of eight are truncated down: 72.86, 145.71 and 218.57.
constexpr std::uint8_t kThreeBitLevels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
constexpr std::uint8_t kTwoBitLevels[4] = {0, 85, 170, 255};

TEST(PaletteEntries, Layout332HasTheTruncatedLevels) {
    const std::vector<PaletteEntry> entries = AllEntries(kLayout332);
    ASSERT_EQ(entries.size(), 256u);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const PaletteEntry expected = {kThreeBitLevels[i % 8], kThreeBitLevels[(i / 8) % 8],
                                       kTwoBitLevels[i / 64], 0};
        EXPECT_EQ(entries[i], expected) << "entry " << i;
    }
}

TEST(PaletteEntries, Layout332WorkedEntries) {
    EXPECT_EQ(PaletteEntryAt(kLayout332, 0), (PaletteEntry{0, 0, 0, 0}));
    // 42 = 0b00'101'010: red level 2, green level 5, blue level 0.
    EXPECT_EQ(PaletteEntryAt(kLayout332, 42), (PaletteEntry{72, 182, 0, 0}));
    EXPECT_EQ(PaletteEntryAt(kLayout332, 255), (PaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(PaletteEntryAt(kLayout332, 0b10'010'110), (PaletteEntry{218, 72, 170, 0}));
    EXPECT_EQ(PaletteEntryAt(kLayout332, 0b01'100'011), (PaletteEntry{109, 145, 85, 0}));
}

TEST(PaletteEntries, Depth4OneBitPerChannelIgnoresTheFourthBit) {
    const ColourLayout layout = {4, 1, 0, 1, 1, 1, 2};
    const PaletteEntry expected[8] = {
        {0, 0, 0, 0},   {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
        {0, 0, 255, 0}, {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
    };
    const std::vector<PaletteEntry> entries = AllEntries(layout);
    ASSERT_EQ(entries.size(), 16u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(entries[i], expected[i]) << "entry " << i;
        EXPECT_EQ(entries[i + 8], entries[i]) << "entry " << i + 8;
    }
}

TEST(PaletteEntries, EightBitChannelGivesTheLevelItself) {
    const ColourLayout layout = {8, 8, 0, 0, 0, 0, 0};
    for (std::uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(PaletteEntryAt(layout, i), (PaletteEntry{static_cast<std::uint8_t>(i), 0, 0, 0}))
            << "entry " << i;
    }
}

TEST(PaletteEntries, ZeroBitChannelIsAlwaysZero) {
    // Green has no bits but a shift that would otherwise pick up set bits.
    const ColourLayout layout = {6, 3, 0, 0, 3, 3, 3};
    for (std::uint32_t i = 0; i < 64; ++i) {
        const PaletteEntry entry = PaletteEntryAt(layout, i);
        EXPECT_EQ(entry.green, 0) << "entry " << i;
        EXPECT_EQ(entry.blue, kThreeBitLevels[i / 8]) << "entry " << i;
    }
}

TEST(PaletteEntries, ChannelWiderThanEightBitsKeepsItsLowEightBits) {
    // The range stays 255, so a 9-bit field reads as its low eight bits.
    const ColourLayout layout = {9, 9, 0, 0, 0, 0, 0};
    EXPECT_EQ(PaletteEntryAt(layout, 300).red, 44);
    EXPECT_EQ(PaletteEntryAt(layout, 511).red, 255);
    EXPECT_EQ(PaletteEntryAt(layout, 256).red, 0);
}

TEST(PaletteEntries, ShiftActsOnTheFullIndex) {
    const ColourLayout layout = {8, 2, 7, 0, 0, 0, 0};
    // Bit 7 of the index is the field's low bit; bit 8 lies beyond every index of depth 8.
    EXPECT_EQ(PaletteEntryAt(layout, 0x80).red, 85);
    EXPECT_EQ(PaletteEntryAt(layout, 0x7F).red, 0);
    EXPECT_EQ(PaletteEntryAt(layout, 0x180).red, 255);
}

TEST(PaletteEntries, FlagsAndVersion) {
    EXPECT_EQ(kPaletteVersion, 0x300);
    EXPECT_EQ(sizeof(PaletteEntry), 4u);
    for (const PaletteEntry& entry : AllEntries({8, 1, 5, 7, 0, 2, 2})) {
        EXPECT_EQ(entry.flags, 0);
    }
}

TEST(PaletteEntries, ChannelRangeInEightBitArithmetic) {
    const std::uint8_t expected[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};
    for (unsigned bits = 0; bits < 256; ++bits) {
        EXPECT_EQ(ChannelRange(static_cast<std::uint8_t>(bits)), bits < 9 ? expected[bits] : 255)
            << bits << " bits";
    }
}

TEST(PaletteEntryCount, PowersOfTwoUpToFifteenBits) {
    const std::uint16_t expected[16] = {1,   2,   4,    8,    16,   32,   64,    128,
                                        256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
    for (unsigned bits = 0; bits < 16; ++bits) {
        EXPECT_EQ(PaletteEntryCount(static_cast<std::uint8_t>(bits)), expected[bits])
            << bits << " bits";
    }
}

TEST(PaletteEntryCount, NoPaletteFromSixteenBitsOn) {
    EXPECT_EQ(kMaxPaletteColourBits, 15);
    EXPECT_EQ(PaletteEntryCount(15), 32768);
    for (unsigned bits = 16; bits < 256; ++bits) {
        EXPECT_EQ(PaletteEntryCount(static_cast<std::uint8_t>(bits)), 0) << bits << " bits";
    }
}

// Every bit count and shift an eight-bit field can hold, at indices that set the low bit, the
// top bit of a 15-bit depth and the top bit of the index type. The sanitizers catch any
// out-of-range shift; the value must be the exact integer quotient of the field's level.
TEST(PaletteEntries, EveryBitCountAndShiftIsDefined) {
    const std::uint32_t indices[] = {0x1, 0x4000, 0x7FFF, 0x80000000u, 0xFFFFFFFFu};
    for (std::uint32_t index : indices) {
        for (unsigned bits = 0; bits < 256; ++bits) {
            for (unsigned shift = 0; shift < 256; ++shift) {
                const ColourLayout layout = {
                    15, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(shift), 0, 0, 0,
                    0};
                const std::uint64_t range = bits >= 8 ? 255 : (std::uint64_t{1} << bits) - 1;
                const std::uint64_t level =
                    shift >= 64 ? 0 : (std::uint64_t{index} >> shift) & range;
                const std::uint64_t expected = range == 0 ? 0 : level * 255 / range;
                const PaletteEntry entry = PaletteEntryAt(layout, index);
                if (entry.red != expected || entry.green != 0 || entry.blue != 0) {
                    ADD_FAILURE() << "index " << index << ", " << bits << " bits at " << shift
                                  << ": " << entry << ", expected red " << expected;
                    return;
                }
            }
        }
    }
}

TEST(PaletteEntries, ShiftsBeyondTheIndexGiveZero) {
    ColourLayout layout = {15, 1, 31, 0, 0, 0, 0};
    EXPECT_EQ(PaletteEntryAt(layout, 0x80000000u).red, 255);
    layout.redShift = 32;
    EXPECT_EQ(PaletteEntryAt(layout, 0xFFFFFFFFu).red, 0);
    layout.redShift = 255;
    EXPECT_EQ(PaletteEntryAt(layout, 0xFFFFFFFFu).red, 0);
}

} // namespace
