// The driver's PNG files: a picture written is read back pixel for pixel; what cannot be written
// or read says why.
#include "png_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace driver {
namespace {

// Sends a small picture through a temporary file and back, then provokes one failed write and two
// failed reads. Each failure has to return false or no picture and leave a message in why.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + "/driver_png_" + name;
}

TEST(PngFile, APictureWrittenIsReadBackPixelForPixel) {
    // Unequal sides and unequal channels such as {1, 2, 3} make a swap of width and height, or of
    // red and blue, visible.
    Picture picture{
        3, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 2, 3}, {128, 128, 128}, {255, 255, 255}}};
    const std::string path = TempPath("round_trip.png");
    std::string why;
    ASSERT_TRUE(WritePng(picture, path, &why)) << why;
    const std::optional<Picture> read = ReadPng(path, &why);
    ASSERT_TRUE(read.has_value()) << why;
    EXPECT_EQ(read->width, 3);
    EXPECT_EQ(read->height, 2);
    EXPECT_EQ(DifferingPixels(picture, *read), 0) << "the pixels read back";
    std::remove(path.c_str());
}

TEST(PngFile, WhatCannotBeWrittenOrReadSaysWhy) {
    std::string why;
    EXPECT_FALSE(WritePng(Picture{1, 1, {{0, 0, 0}}}, "/no/such/folder/x.png", &why));
    EXPECT_NE(why.find("cannot write /no/such/folder/x.png"), std::string::npos) << why;
    const std::string text = TempPath("not_a_png.png");
    // The unnamed stream is destroyed at the end of this statement, so the text is on file before
    // ReadPng opens it.
    std::ofstream(text) << "not a picture\n";
    EXPECT_FALSE(ReadPng(text, &why).has_value());
    EXPECT_NE(why.find("cannot read " + text), std::string::npos) << why;
    // Here opening fails, while the text file above opens and fails on its contents.
    EXPECT_FALSE(ReadPng(TempPath("missing.png"), &why).has_value());
    EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
    std::remove(text.c_str());
}

} // namespace
} // namespace driver
