// The end-to-end checks' picture logic on small pictures of the test's own, with no display and
// no Wine: where the viewer's projection puts a model point, whether its outline passes there or
// the window is white around it, the grey level of a pixel, the menu bar's titles, the client
// area and the About dialog's controls as the probe's text gives them, and the checks that judge
// several conditions or lines of a text. Each way a check fails says so and names what failed.
// Whatever needs the display (TakeShot, Shows, DrawnAfter, Settled, Presses, the waits that give
// up after kWaitLimit) is the driver's own test's and the end-to-end programs'.
#include <gtest/gtest.h>

#include "end_to_end.h"
#include "png_file.h"
#include "viewer.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <tuple>
#include <unistd.h>

namespace e2e {
namespace {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

Picture Filled(int width, int height, Colour colour) {
    return Picture{width, height,
                   std::vector<Colour>(static_cast<std::size_t>(width * height), colour)};
}

void Paint(Picture* picture, int x, int y, Colour colour) {
    picture->pixels[static_cast<std::size_t>(y * picture->width + x)] = colour;
}

Shot Taken(Picture picture) {
    return Shot{.name = "synthetic", .picture = std::move(picture), .taken = true, .why = ""};
}

std::string Text(const std::optional<ClientArea>& client) {
    return client ? std::to_string(client->left) + " " + std::to_string(client->top) + " " +
                        std::to_string(client->width) + " " + std::to_string(client->height)
                  : "none";
}

std::string Text(const std::vector<Pixel>& pixels) {
    std::string text;
    for (const Pixel pixel : pixels) {
        text += "(" + std::to_string(pixel.column) + ", " + std::to_string(pixel.row) + ") ";
    }
    return text;
}

// A client area of 40x40 at the picture's corner: a model unit is a fifth of a pixel, and model
// point (0, 0) is pixel (20, 20).
constexpr ClientArea kCorner = {.left = 0, .top = 0, .width = 40, .height = 40};

// A white 40x40 picture with one pixel of DOT at (20, 20).
Shot Dot(Colour dot) {
    Picture picture = Filled(40, 40, kWhite);
    Paint(&picture, 20, 20, dot);
    return Taken(std::move(picture));
}

struct ProjectionCase {
    const char* name;
    ClientArea client;
    ModelPoint point;
    Pixel pixel;
};

void PrintTo(const ProjectionCase& row, std::ostream* out) {
    *out << row.name;
}

class Projection : public testing::TestWithParam<ProjectionCase> {};

TEST_P(Projection, PutsTheModelPointAtItsPixel) {
    const ProjectionCase& c = GetParam();
    const Pixel pixel = ToPixel(c.client, c.point);
    EXPECT_EQ(pixel, c.pixel) << "model point (" << c.point.x << ", " << c.point.y << ") in "
                              << Text(c.client) << ": got (" << pixel.column << ", " << pixel.row
                              << "), not (" << c.pixel.column << ", " << c.pixel.row << ")";
}

// 392x354 at (4, 42): 354 pixels are 200 units, the centre is (200, 219).
constexpr ClientArea kWide = {.left = 4, .top = 42, .width = 392, .height = 354};
// 200x300 at the corner: a unit is a pixel, the centre is (100, 150).
constexpr ClientArea kTall = {.left = 0, .top = 0, .width = 200, .height = 300};

INSTANTIATE_TEST_SUITE_P(
    Viewer, Projection,
    testing::Values(ProjectionCase{"OriginAtTheCentre", kWide, {0, 0}, {200, 219}},
                    ProjectionCase{
                        "HundredUnitsRightAreHalfTheShorterSide", kWide, {100, 0}, {377, 219}},
                    ProjectionCase{"YUpToTheTop", kWide, {0, 100}, {200, 42}},
                    ProjectionCase{"DownLeftCorner", kWide, {-100, -100}, {23, 396}},
                    // 201.77 and 217.23, 200 and 220.77, 198.23: cut, never rounded.
                    ProjectionCase{"FractionsCut", kWide, {1, 1}, {201, 217}},
                    ProjectionCase{"FractionDownCut", kWide, {0, -1}, {200, 220}},
                    ProjectionCase{"FractionLeftCut", kWide, {-1, 0}, {198, 219}},
                    ProjectionCase{"TallUsesItsWidth", kTall, {10, 20}, {110, 130}},
                    ProjectionCase{"TallTop", kTall, {0, 150}, {100, 0}},
                    ProjectionCase{"TallFractionsCut", kTall, {0.99, -0.99}, {100, 150}},
                    // -0.5 cut toward zero is 0, where the floor would give -1.
                    ProjectionCase{"LeftOfTheWindowCutTowardZero", kTall, {-100.5, 0}, {0, 150}},
                    ProjectionCase{"AboveTheWindowCutTowardZero", kTall, {0, 150.5}, {100, 0}},
                    // An odd size: the centre (30.5, 40.5) is cut too.
                    ProjectionCase{"OddSizeCentre", {10, 20, 41, 41}, {0, 0}, {30, 40}},
                    ProjectionCase{"OddSizeFractions", {10, 20, 41, 41}, {30, -30}, {36, 46}}),
    [](const testing::TestParamInfo<ProjectionCase>& info) {
        return std::string(info.param.name);
    });

TEST(RimVertices, AreSixteenAtRadiusTwentyFromTheTopClockwiseToSixDecimals) {
    const std::vector<ModelPoint> rim = RimVertices();
    ASSERT_EQ(rim.size(), 16u);
    EXPECT_EQ(rim[0].x, 0.0) << "the first at the top";
    EXPECT_EQ(rim[0].y, 20.0) << "the first at the top";
    for (std::size_t k = 0; k < rim.size(); ++k) {
        EXPECT_NEAR(std::hypot(rim[k].x, rim[k].y), 20.0, 2e-6) << "vertex " << k;
        // From the top, clockwise as the screen shows it: an eighth of pi further each time.
        const double angle = std::atan2(rim[k].x, rim[k].y);
        const double wanted = static_cast<double>(k) * std::numbers::pi / 8;
        EXPECT_NEAR(std::remainder(angle - wanted, 2 * std::numbers::pi), 0.0, 1e-3)
            << "vertex " << k << " at " << angle << " rad";
        for (const double coordinate : {rim[k].x, rim[k].y}) {
            EXPECT_NEAR(coordinate * 1e6, std::round(coordinate * 1e6), 1e-6)
                << "vertex " << k << ": " << coordinate << " to 6 decimals";
        }
    }
    // The viewer steps by 3.1415 / 8, not pi / 8: its bottom vertex is a little right of the axis.
    EXPECT_NEAR(rim[8].x, 0.001853, 1e-9) << "the bottom vertex";
    EXPECT_NEAR(rim[8].y, -20.0, 1e-9) << "the bottom vertex";
}

struct GreyCase {
    const char* name;
    Colour dot; // at pixel (20, 20), model point (0, 0)
    std::vector<ModelPoint> points;
    bool holds;
};

void PrintTo(const GreyCase& row, std::ostream* out) {
    *out << row.name;
}

class Grey : public testing::TestWithParam<GreyCase> {};

TEST_P(Grey, IsSeenWithinTwoPixelsOfEachPoint) {
    const GreyCase& c = GetParam();
    const AssertionResult result = GreyAt(Dot(c.dot), kCorner, c.points);
    EXPECT_EQ(static_cast<bool>(result), c.holds) << result.message();
    if (!result) {
        EXPECT_NE(std::string(result.message()).find("not grey within 2 pixels of model point"),
                  std::string::npos)
            << "a failure names its point: " << result.message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, Grey,
    testing::Values(GreyCase{"AtItsPixel", kMidGrey, {{0, 0}}, true},
                    GreyCase{"TwoPixelsRight", kMidGrey, {{10, 0}}, true},
                    GreyCase{"TwoPixelsUp", kMidGrey, {{0, 10}}, true},
                    GreyCase{"TwoPixelsLeftAndDown", kMidGrey, {{-10, -10}}, true},
                    GreyCase{"ThreePixelsRight", kMidGrey, {{15, 0}}, false},
                    GreyCase{"ThreePixelsLeft", kMidGrey, {{-15, 0}}, false},
                    GreyCase{"ThreePixelsUp", kMidGrey, {{0, 15}}, false},
                    GreyCase{"ThreePixelsDown", kMidGrey, {{0, -15}}, false},
                    GreyCase{"EveryPoint", kMidGrey, {{0, 0}, {10, 10}, {-10, 10}}, true},
                    GreyCase{"OnePointOfThreeFar", kMidGrey, {{0, 0}, {50, 50}, {10, 0}}, false},
                    // Within 5 % of the viewer's grey: 12 in each channel, not 13.
                    GreyCase{"AGreyWithinFivePercent", {140, 140, 140}, {{0, 0}}, true},
                    GreyCase{"AGreyBeyondFivePercent", {141, 141, 141}, {{0, 0}}, false},
                    GreyCase{"NoGreyAtAll", kWhite, {{0, 0}}, false}),
    [](const testing::TestParamInfo<GreyCase>& info) { return std::string(info.param.name); });

TEST(GreyFailure, NamesEachPointThatFailedAndWhatItsSquareShows) {
    const AssertionResult result = GreyAt(Dot(kMidGrey), kCorner, {{0, 0}, {50, 50}, {-15, 0}});
    EXPECT_FALSE(result);
    EXPECT_EQ(std::string(result.message()),
              "not grey within 2 pixels of model point (50, 50), pixel (30, 10): the square shows "
              "25 x rgb(255,255,255)\n"
              "not grey within 2 pixels of model point (-15, 0), pixel (17, 20): the square shows "
              "25 x rgb(255,255,255)");
}

TEST(OutsideThePicture, APointThereFailsBothChecksSayingSo) {
    const Shot shot = Dot(kMidGrey);
    const std::vector<ModelPoint> outside = {{200, 200}};
    for (const auto& [check, result, what] :
         {std::tuple{"GreyAt", GreyAt(shot, kCorner, outside), "grey within 2 pixels of"},
          std::tuple{"WhiteAt", WhiteAt(shot, kCorner, outside), "all white around"}}) {
        EXPECT_FALSE(result) << check;
        EXPECT_EQ(std::string(result.message()),
                  std::string("not ") + what +
                      " model point (200, 200), pixel (60, -20): it is outside the picture")
            << check;
    }
}

struct WhiteCase {
    const char* name;
    int dx; // the one other pixel, this far from the point's pixel
    int dy;
    Colour colour;
    bool holds;
};

void PrintTo(const WhiteCase& row, std::ostream* out) {
    *out << row.name;
}

class White : public testing::TestWithParam<WhiteCase> {};

TEST_P(White, HoldsWhenEveryPixelOfTheFiveByFiveSquareIsWhite) {
    const WhiteCase& c = GetParam();
    Picture picture = Filled(40, 40, kWhite);
    Paint(&picture, 20 + c.dx, 20 + c.dy, c.colour);
    const AssertionResult result = WhiteAt(Taken(std::move(picture)), kCorner, {{0, 0}});
    EXPECT_EQ(static_cast<bool>(result), c.holds) << result.message();
    if (!result) {
        EXPECT_NE(std::string(result.message()).find("not all white around model point (0, 0)"),
                  std::string::npos)
            << result.message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, White,
    testing::Values(WhiteCase{"AllWhite", 0, 0, kWhite, true},
                    WhiteCase{"GreyAtThePoint", 0, 0, kMidGrey, false},
                    // Red off alone, green and blue white.
                    WhiteCase{"CyanAtThePoint", 0, 0, {0, 255, 255}, false},
                    WhiteCase{"NearlyWhiteTopLeftCorner", -2, -2, {254, 255, 255}, false},
                    WhiteCase{"NearlyWhiteTopRightCorner", 2, -2, {254, 255, 255}, false},
                    WhiteCase{"NearlyWhiteBottomLeftCorner", -2, 2, {254, 255, 255}, false},
                    WhiteCase{"NearlyWhiteBottomRightCorner", 2, 2, {254, 255, 255}, false},
                    WhiteCase{"BlackThreePixelsRight", 3, 0, {0, 0, 0}, true},
                    WhiteCase{"BlackThreePixelsUp", 0, -3, {0, 0, 0}, true},
                    WhiteCase{"BlackThreePixelsLeft", -3, 0, {0, 0, 0}, true},
                    WhiteCase{"BlackThreePixelsDown", 0, 3, {0, 0, 0}, true}),
    [](const testing::TestParamInfo<WhiteCase>& info) { return std::string(info.param.name); });

TEST(WhiteFailure, NamesEachPointThatFailedAndWhatItsSquareShows) {
    // (-60, 60) and (60, -60) are pixels (8, 8) and (32, 32), far from the dot.
    EXPECT_TRUE(WhiteAt(Dot(kMidGrey), kCorner, {{-60, 60}, {60, -60}}));
    const AssertionResult result = WhiteAt(Dot(kMidGrey), kCorner, {{-60, 60}, {0, 0}, {10, 0}});
    EXPECT_FALSE(result);
    EXPECT_EQ(std::string(result.message()),
              "not all white around model point (0, 0), pixel (20, 20): the square shows "
              "24 x rgb(255,255,255), 1 x rgb(128,128,128)\n"
              "not all white around model point (10, 0), pixel (22, 20): the square shows "
              "24 x rgb(255,255,255), 1 x rgb(128,128,128)");
}

// What GreyAt and WhiteAt refuse to judge: each fails and says why.
struct RefusalCase {
    const char* name;
    bool taken;
    std::optional<ClientArea> client;
    std::vector<ModelPoint> points;
    const char* said;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, FailsSayingWhy) {
    const RefusalCase& c = GetParam();
    Shot shot = Dot(kWhite);
    if (!c.taken) {
        shot.taken = false;
        shot.why = "the window 0x1 is gone";
    }
    for (const auto& [check, result] : {std::pair{"GreyAt", GreyAt(shot, c.client, c.points)},
                                        std::pair{"WhiteAt", WhiteAt(shot, c.client, c.points)}}) {
        EXPECT_FALSE(result) << check;
        EXPECT_EQ(std::string(result.message()), c.said) << check;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, Refusal,
    testing::Values(
        RefusalCase{"NoPicture",
                    false,
                    kCorner,
                    {{0, 0}},
                    "no screenshot: the picture to look at was not taken: the window 0x1 is gone"},
        RefusalCase{
            "NoClientArea", true, std::nullopt, {{0, 0}}, "no client area to place the points in"},
        // A client area whose height was not measured.
        RefusalCase{"AClientAreaOfThreeNumbers",
                    true,
                    ClientAreaFrom("0 0 40"),
                    {{0, 0}},
                    "no client area to place the points in"},
        RefusalCase{"AClientAreaNoneWide",
                    true,
                    ClientArea{0, 0, 0, 40},
                    {{0, 0}},
                    "no client area to place the points in"},
        RefusalCase{"AClientAreaLessThanNoneHigh",
                    true,
                    ClientArea{0, 0, 40, -1},
                    {{0, 0}},
                    "no client area to place the points in"},
        RefusalCase{"NoPoint", true, kCorner, {}, "no point to look at"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

struct GreyLevelCase {
    Colour colour;
    int level;
};

TEST(GreyLevel, IsImageMagicksGrayOfTheStoredValues) {
    // As `convert xc:COLOUR -colorspace gray -depth 16 txt:-` (ImageMagick 6.9, Q16) gives them.
    const GreyLevelCase cases[] = {
        {{0, 0, 0}, 0},
        {{255, 255, 255}, 65535},
        {{255, 0, 0}, 13936},
        {{0, 255, 0}, 46868},
        {{0, 0, 255}, 4731},
        {{10, 200, 30}, 37862},
        {{120, 90, 60}, 24213},
        // About the menu bar's dark threshold, 100 * 257: grey and green on either side.
        {{100, 100, 100}, 25700},
        {{99, 99, 99}, 25443},
        {{0, 140, 0}, 25731},
        {{0, 139, 0}, 25548},
    };
    for (const GreyLevelCase& c : cases) {
        EXPECT_EQ(GreyLevel(c.colour), c.level) << driver::Describe(c.colour);
    }
}

// A menu bar above a client area of 60x15 at (5, 20): the bar's 12 rows are 4 to 15, its columns
// 5 to 64, each title's row 10. The titles' text: a title whose spaces are 5 columns wide, one
// that begins 6 columns after it and has its text in the bar's top row, and one after 8 columns.
// Dark pixels outside the bar, and a pixel at the dark threshold within it, are no text.
Shot MenuBar() {
    constexpr Colour kBar = {212, 208, 200};
    constexpr Colour kBlack = {0, 0, 0};
    Picture picture = Filled(70, 40, kBar);
    const auto text = [&](int first, int last, int row, Colour colour) {
        for (int column = first; column <= last; ++column) {
            Paint(&picture, 5 + column, row, colour);
        }
    };
    // Bar columns 2 to 10, a 5-column space within: the middle is 6.
    text(2, 3, 10, kBlack);
    text(9, 10, 15, {99, 99, 99});
    // Not dark: ImageMagick's gray 100 of 255.
    text(13, 13, 8, {100, 100, 100});
    // Columns 17 to 19 in the bar's top row: the middle is 18.
    text(17, 19, 4, kBlack);
    // Above and below the bar.
    text(23, 23, 3, kBlack);
    text(25, 25, 16, kBlack);
    // Columns 28 to 31: the middle, 29.5, is cut to 29.
    text(28, 31, 12, kBlack);
    // Left and right of the client area's columns.
    Paint(&picture, 4, 10, kBlack);
    Paint(&picture, 65, 10, kBlack);
    return Taken(std::move(picture));
}

constexpr ClientArea kBelowTheBar = {.left = 5, .top = 20, .width = 60, .height = 15};

TEST(MenuBarTitles, AreTheMiddlesOfTheRunsOfDarkColumnsSixApart) {
    const std::vector<Pixel> titles = MenuBarTitles(MenuBar(), kBelowTheBar);
    const std::vector<Pixel> wanted = {{11, 10}, {23, 10}, {34, 10}};
    EXPECT_EQ(titles, wanted) << "got " << Text(titles) << "\n    not " << Text(wanted);
}

TEST(MenuBarTitles, AreNoneWithoutAPictureOrAClientArea) {
    Shot untaken = MenuBar();
    untaken.taken = false;
    EXPECT_TRUE(MenuBarTitles(untaken, kBelowTheBar).empty()) << "no picture";
    EXPECT_TRUE(MenuBarTitles(MenuBar(), std::nullopt).empty()) << "no client area";
    EXPECT_TRUE(MenuBarTitles(MenuBar(), ClientArea{5, 20, 0, 15}).empty()) << "none wide";
}

struct ClientAreaCase {
    const char* text;
    const char* area; // as Text gives it
};

TEST(ClientAreaFrom, IsTheFourWholeNumbersOfTheFirstLine) {
    const ClientAreaCase cases[] = {
        {"4 42 392 354", "4 42 392 354"},
        {"4 42 392 354\n", "4 42 392 354"},
        {"4 42 392 354\nmore lines", "4 42 392 354"},
        {"  -3 -1 10 10  ", "-3 -1 10 10"},
        {"", "none"},
        {"4 42 392", "none"},
        {"4 42 392 354 7", "none"},
        {"4 42 392 354x", "none"},
        {"4 42 392 x", "none"},
        {"4.5 42 392 354", "none"},
        {"\n4 42 392 354", "none"},
        {"no window titled \"Robot Ruvane\"", "none"},
    };
    for (const ClientAreaCase& c : cases) {
        EXPECT_EQ(Text(ClientAreaFrom(c.text)), c.area) << "from \"" << c.text << "\"";
    }
}

// The About dialog's controls as the probe reads them, with the probe's own renderer LINE.
std::string Controls(const std::string& shown, const std::string& line) {
    return "1000: About OpenGL\n1001: " + shown + "\nIDOK at: 120 200\ndialog at: 80 90\n" + line;
}

struct RendererCase {
    const char* name;
    std::string controls;
    std::string renderer;
    bool shown;
};

void PrintTo(const RendererCase& row, std::ostream* out) {
    *out << row.name;
}

class Renderer : public testing::TestWithParam<RendererCase> {};

TEST_P(Renderer, IsTheProbesOwnAndShownInControl1001) {
    const RendererCase& c = GetParam();
    EXPECT_EQ(AboutRenderer(c.controls), c.renderer);
    const AssertionResult shows = ShowsOwnRenderer(c.controls);
    EXPECT_EQ(static_cast<bool>(shows), c.shown) << shows.message();
    EXPECT_EQ(std::string(shows.message()).empty(), c.shown)
        << "a failure says why: " << shows.message();
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, Renderer,
    testing::Values(
        RendererCase{"Shown",
                     Controls("llvmpipe (LLVM 15)", "probe GL_RENDERER: llvmpipe (LLVM 15)"),
                     "llvmpipe (LLVM 15)", true},
        RendererCase{"AnotherShown",
                     Controls("GDI Generic", "probe GL_RENDERER: llvmpipe (LLVM 15)"),
                     "llvmpipe (LLVM 15)", false},
        RendererCase{"PartShown", Controls("llvmpipe", "probe GL_RENDERER: llvmpipe (LLVM 15)"),
                     "llvmpipe (LLVM 15)", false},
        // Both empty: an empty renderer would be "shown" by an empty control.
        RendererCase{"BothEmpty", Controls("", "probe GL_RENDERER: "), "", false},
        RendererCase{"NoProbeLine", Controls("llvmpipe (LLVM 15)", ""), "", false},
        RendererCase{"TheLabelNotAtALinesStart",
                     Controls("llvmpipe (LLVM 15)", "x probe GL_RENDERER: llvmpipe (LLVM 15)"), "",
                     false},
        RendererCase{"NoControls", "", "", false}),
    [](const testing::TestParamInfo<RendererCase>& info) { return std::string(info.param.name); });

TEST(PixelAfter, IsTheTwoNumbersOfTheFirstLineWithTheLabel) {
    struct Row {
        std::string text;
        const char* label;
        Pixel pixel;
    };
    const Row rows[] = {
        {Controls("llvmpipe", ""), "IDOK at: ", {120, 200}},
        {Controls("llvmpipe", ""), "dialog at: ", {80, 90}},
        {"IDOK at: 1 2\nIDOK at: 3 4", "IDOK at: ", {1, 2}},
        {Controls("llvmpipe", ""), "IDCANCEL at: ", {0, 0}},
        {"x IDOK at: 1 2", "IDOK at: ", {0, 0}},
        {"", "IDOK at: ", {0, 0}},
    };
    for (const Row& row : rows) {
        const Pixel pixel = PixelAfter(row.text, row.label);
        EXPECT_EQ(pixel, row.pixel)
            << "\"" << row.label << "\" in:\n"
            << TextLines(row.text) << "\n    got (" << pixel.column << ", " << pixel.row << ")";
    }
}

TEST(AllOf, HoldsWhenEveryPartHoldsAndNamesEachPartThatDoesNot) {
    struct Row {
        const char* name;
        std::vector<bool> holds; // each part's; a failing part's message is "part N"
        const char* said;
    };
    const Row rows[] = {
        {"every part holds", {true, true, true}, ""},
        {"the first fails", {false, true, true}, "part 0"},
        {"the last fails", {true, true, false}, "part 2"},
        {"two of three fail", {false, true, false}, "part 0\npart 2"},
        {"all fail", {false, false, false}, "part 0\npart 1\npart 2"},
    };
    const auto part = [](const Row& row, std::size_t n) {
        return row.holds[n] ? AssertionSuccess() : AssertionFailure() << "part " << n;
    };
    for (const Row& row : rows) {
        const AssertionResult result = AllOf({part(row, 0), part(row, 1), part(row, 2)});
        EXPECT_EQ(static_cast<bool>(result), std::string(row.said).empty()) << row.name;
        EXPECT_EQ(std::string(result.message()), row.said) << row.name;
    }
    EXPECT_FALSE(AllOf({})) << "a check with no condition";
}

TEST(HasLine, HoldsForAWholeLineOfTheTextAndNeverForEmptyValues) {
    struct Row {
        std::string text;
        std::string line;
        bool holds;
    };
    const std::string text = "first line\nsecond line";
    const Row rows[] = {
        {text, "second line", true},
        {text, "first line", true},
        {"one\n\nthree", "three", true},
        {text, "second", false},
        {text, "line", false},
        {text, "second line ", false},
        {text, "", false},
        {"one\n\nthree", "", false},
        {"", "second line", false},
        {"", "", false},
    };
    for (const Row& row : rows) {
        const AssertionResult result = HasLine(row.text, row.line);
        EXPECT_EQ(static_cast<bool>(result), row.holds)
            << "\"" << row.line << "\" in \"" << row.text << "\": " << result.message();
        if (!result) {
            EXPECT_NE(std::string(result.message()), "") << "a failure says why";
        }
    }
    EXPECT_EQ(std::string(HasLine(text, "third").message()),
              "no line \"third\" in:\n    first line\n    second line");
    EXPECT_EQ(std::string(HasLine("", "").message()),
              "an empty value: its measurement gave nothing");
}

TEST(TextLines, IndentsEachLineAndCutsALongOneShort) {
    const std::string longest(92, 'x');
    EXPECT_EQ(TextLines("a\nb"), "    a\n    b");
    EXPECT_EQ(TextLines("a\n\nb\n"), "    a\n    \n    b");
    EXPECT_EQ(TextLines(longest), "    " + longest) << "92 characters are kept whole";
    EXPECT_EQ(TextLines(longest + "yz"), "    " + longest + " ...") << "93 are cut to 92";
    EXPECT_EQ(TextLines(""), "");
}

TEST(ColourBox, IsThePicturesBoxWhenTakenAndNoneWhenNot) {
    Picture picture = Filled(10, 10, kWhite);
    Paint(&picture, 3, 4, kRed);
    Shot shot = Taken(picture);
    EXPECT_EQ(ColourBox(shot, kRed), (Box{.width = 1, .height = 1, .x = 3, .y = 4}));
    EXPECT_FALSE(ColourBox(shot, kBlue).has_value()) << "no blue pixel";
    shot.taken = false;
    EXPECT_FALSE(ColourBox(shot, kRed).has_value()) << "a picture that was not taken";
}

TEST(ShowsImage, FailsSayingSoWhenThePictureToLookAtWasNotTaken) {
    Shot shot;
    shot.why = "the window 0x1 is gone";
    const AssertionResult result = ShowsImage(0, shot);
    EXPECT_FALSE(result);
    EXPECT_EQ(std::string(result.message()),
              "no screenshot: the picture to look at was not taken: the window 0x1 is gone");
}

// What fails before the display is asked anything: no session here has one.
TEST(BeforeTheDisplay, AWindowNeverFoundIsNotGoneAndAKeyNameThatDoesNotExistIsNotPressed) {
    const AssertionResult gone = Gone(0);
    EXPECT_FALSE(gone) << "no window was found to be gone";
    EXPECT_EQ(std::string(gone.message()), "no window was found");
    const AssertionResult keys = Keys(0x400001, "F10 Rigth Down");
    EXPECT_FALSE(keys) << "a key name that does not exist, among two that do";
    EXPECT_EQ(std::string(keys.message()), "no key is named \"Rigth\" (in \"Rigth\")");
}

// Keep saves into the session's folder, here one of the test's own.
class KeepTest : public testing::Test {
  protected:
    void SetUp() override {
        before = {session.folder, session.kept};
        folder = testing::TempDir() + "pictures_test-" + std::to_string(getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        session.folder = folder;
        session.kept = 0;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        session.folder = before.folder;
        session.kept = before.kept;
    }

    struct {
        std::string folder;
        int kept = 0;
    } before;
    std::string folder;
};

TEST_F(KeepTest, SavesEachPictureUnderANumberOfItsOwnAndSaysWhere) {
    Picture picture = Filled(3, 2, kWhite);
    Paint(&picture, 1, 1, kRed);
    Shot shot = Taken(picture);
    shot.name = "first";
    EXPECT_EQ(Keep(shot), "picture: " + folder + "/01-first.png");
    EXPECT_EQ(Keep(shot), "picture: " + folder + "/02-first.png") << "never over the first";
    for (const char* file : {"/01-first.png", "/02-first.png"}) {
        std::string why;
        const std::optional<Picture> read = driver::ReadPng(folder + file, &why);
        ASSERT_TRUE(read.has_value()) << why;
        EXPECT_EQ(driver::DifferingPixels(*read, picture), 0) << file;
    }
}

TEST_F(KeepTest, SaysWhyWhenThereIsNoPictureOrItCannotBeSaved) {
    Shot untaken;
    untaken.name = "none";
    untaken.why = "the window 0x1 is gone";
    EXPECT_EQ(Keep(untaken), "no picture: the window 0x1 is gone");
    session.folder = folder + "/no/such/folder";
    const std::string said = Keep(Taken(Filled(2, 2, kWhite)));
    EXPECT_EQ(said.rfind("picture not kept: cannot write " + folder + "/no/such/folder/", 0), 0u)
        << said;
}

} // namespace
} // namespace e2e
