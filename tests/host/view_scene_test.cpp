// The view state's key and menu arithmetic, and the OpenGL calls of the fixed state, the
// projection and the frame.
#include "gl_recorder.h"
#include "part_geometry.h"
#include "view_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The fixed underlying type also makes values without an enumerator, such as the 3 and -1 in the
// frame table, well-defined to cast and pass around.
static_assert(std::is_same_v<std::underlying_type_t<PartKind>, std::int32_t>);
static_assert(static_cast<int>(PartKind::Cylinder) == 0 && static_cast<int>(PartKind::Arm1) == 1 &&
              static_cast<int>(PartKind::Arm2) == 2);
static_assert(std::is_same_v<decltype(ViewState::xAngle), float> &&
              std::is_same_v<decltype(ViewState::yAngle), float>);
// The four codes are consecutive. The key table tries 0x24 and 0x29 on either side, so a range
// check that is one too wide is caught.
static_assert(kKeyLeft == 0x25 && kKeyUp == 0x26 && kKeyRight == 0x27 && kKeyDown == 0x28);

struct KeyCase {
    const char* name;
    float xBefore, yBefore;
    std::uint32_t key;
    float xAfter, yAfter;
};

const KeyCase kKeyCases[] = {
    // The worked values.
    {"UpFromZero", 0.0f, 0.0f, kKeyUp, -5.0f, 0.0f},
    {"DownFromZero", 0.0f, 0.0f, kKeyDown, 5.0f, 0.0f},
    {"DownFrom355WrapsToZero", 355.0f, 0.0f, kKeyDown, 0.0f, 0.0f},
    {"UpFromMinus355WrapsToZero", -355.0f, 0.0f, kKeyUp, 0.0f, 0.0f},
    {"RightFromMinus5", 0.0f, -5.0f, kKeyRight, 0.0f, 0.0f},
    {"LetterA", 40.0f, -15.0f, 0x41, 40.0f, -15.0f},
    // Each arrow key moves its own angle only.
    {"LeftFromZero", 10.0f, 0.0f, kKeyLeft, 10.0f, -5.0f},
    {"RightFrom355WrapsToZero", 10.0f, 355.0f, kKeyRight, 10.0f, 0.0f},
    {"LeftFromMinus355WrapsToZero", -20.0f, -355.0f, kKeyLeft, -20.0f, 0.0f},
    {"UpLeavesY", 15.0f, 25.0f, kKeyUp, 10.0f, 25.0f},
    {"DownLeavesY", 15.0f, -25.0f, kKeyDown, 20.0f, -25.0f},
    {"UpFromMinus5StaysNegative", -5.0f, 0.0f, kKeyUp, -10.0f, 0.0f},
    {"DownFromMinus5ReachesPositiveZero", -5.0f, -5.0f, kKeyDown, 0.0f, -5.0f},
    {"DownFromMinus350", -350.0f, 0.0f, kKeyDown, -345.0f, 0.0f},
    // Other keys, including the neighbours of the arrow codes.
    {"Home", 40.0f, -15.0f, 0x24, 40.0f, -15.0f},
    {"Select", 40.0f, -15.0f, 0x29, 40.0f, -15.0f},
    {"Digit0", -355.0f, 355.0f, 0x30, -355.0f, 355.0f},
    {"F1", 5.0f, 5.0f, 0x70, 5.0f, 5.0f},
    {"Return", 5.0f, 5.0f, 0x0D, 5.0f, 5.0f},
    {"Zero", 5.0f, 5.0f, 0x00, 5.0f, 5.0f},
    {"ArrowCodeInTheHighBits", 5.0f, 5.0f, 0x10026, 5.0f, 5.0f},
    // The normalisation on values that keys alone never store: truncation toward zero, and a
    // remainder with the sign of the dividend.
    {"TruncatesPositiveFractions", 2.75f, 7.5f, 0x41, 2.0f, 7.0f},
    {"TruncatesNegativeFractionsTowardZero", -2.75f, -7.5f, 0x41, -2.0f, -7.0f},
    {"TruncatesAfterTheStep", -7.75f, 0.0f, kKeyDown, -2.0f, 0.0f},
    {"Plus365GivesPlus5", 360.0f, 0.0f, kKeyDown, 5.0f, 0.0f},
    {"Minus365GivesMinus5", -360.0f, 0.0f, kKeyUp, -5.0f, 0.0f},
    {"Minus720GivesZero", 0.0f, -715.0f, kKeyLeft, 0.0f, 0.0f},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyKeyCase : public testing::TestWithParam<KeyCase> {};

TEST_P(ApplyKeyCase, StoresTheNormalizedAngles) {
    const KeyCase& c = GetParam();
    // The part starts as Arm1, whose value is not 0, so a key that reset the part to its zero
    // value would be noticed.
    ViewState view = {c.xBefore, c.yBefore, PartKind::Arm1};
    ApplyKey(view, c.key);
    // Bitwise, so that a zero must be +0.
    EXPECT_TRUE(SameBits(view.xAngle, c.xAfter)) << view.xAngle;
    // Widening to double keeps the sign of a zero. A floating-point remainder of -360 by 360 would
    // be -0 and fail; an integer remainder has no signed zero.
    EXPECT_TRUE(SameBits(view.yAngle, c.yAfter)) << view.yAngle;
    EXPECT_EQ(view.part, PartKind::Arm1);
}

INSTANTIATE_TEST_SUITE_P(Keys, ApplyKeyCase, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

struct CycleCase {
    const char* name;
    std::uint32_t key;
    bool xAxis;
    // A factor of 1 or -1 for the 5-degree step: press 71 of Up is expected at -355, not at the
    // equivalent 5.
    int sign; // of every angle before the wrap
};

const CycleCase kCycleCases[] = {
    {"Down", kKeyDown, true, 1},
    {"Up", kKeyUp, true, -1},
    {"Right", kKeyRight, false, 1},
    {"Left", kKeyLeft, false, -1},
};

void PrintTo(const CycleCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(KeyCycle, SeventyTwoPressesRunOnceAroundAndBackToZero) {
    const CycleCase& c = GetParam();
    ViewState view = {0.0f, 0.0f, PartKind::Cylinder};
    for (int press = 1; press <= 72; ++press) {
        ApplyKey(view, c.key);
        const float moved = c.xAxis ? view.xAngle : view.yAngle;
        const float other = c.xAxis ? view.yAngle : view.xAngle;
        // 72 presses of 5 degrees make 360, which is stored as +0 for either direction. Up to
        // press 71 the angle is simply the sum of the steps.
        const float expected = press == 72 ? 0.0f : static_cast<float>(c.sign * 5 * press);
        // Fatal, because each press builds on the stored result of the one before; after a first
        // mismatch the later presses would only repeat the error.
        ASSERT_TRUE(SameBits(moved, expected)) << "press " << press << ": " << moved;
        ASSERT_TRUE(SameBits(other, 0.0f)) << "press " << press << ": " << other;
        if (press < 72) {
            ASSERT_EQ(std::signbit(moved), c.sign < 0) << "press " << press;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyCycle, testing::ValuesIn(kCycleCases),
                         [](const testing::TestParamInfo<CycleCase>& info) {
                             return std::string(info.param.name);
                         });

struct SelectCase {
    const char* name;
    PartKind before, kind;
};

// The last three rows choose the part that is already shown. The angles must be reset then too, so
// SelectPart may not return early when the kind is unchanged.
const SelectCase kSelectCases[] = {
    {"CylinderToArm1", PartKind::Cylinder, PartKind::Arm1},
    {"Arm1ToArm2", PartKind::Arm1, PartKind::Arm2},
    {"Arm2ToCylinder", PartKind::Arm2, PartKind::Cylinder},
    {"CylinderAgain", PartKind::Cylinder, PartKind::Cylinder},
    {"Arm1Again", PartKind::Arm1, PartKind::Arm1},
    {"Arm2Again", PartKind::Arm2, PartKind::Arm2},
};

void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.name;
}

class SelectPartCase : public testing::TestWithParam<SelectCase> {};

TEST_P(SelectPartCase, ShowsTheKindWithBothAnglesAtPositiveZero) {
    const SelectCase& c = GetParam();
    // -0 is among the start values because it equals 0 under ==. Only the bitwise checks below
    // show that the angles are really written and not merely compared with zero.
    for (const float angle : {-5.0f, -355.0f, 90.0f, -0.0f}) {
        ViewState view = {angle, -angle, c.before};
        SelectPart(view, c.kind);
        EXPECT_EQ(view.part, c.kind);
        EXPECT_TRUE(SameBits(view.xAngle, 0.0f)) << "from " << angle << ": " << view.xAngle;
        EXPECT_TRUE(SameBits(view.yAngle, 0.0f)) << "from " << -angle << ": " << view.yAngle;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, SelectPartCase, testing::ValuesIn(kSelectCases),
                         [](const testing::TestParamInfo<SelectCase>& info) {
                             return std::string(info.param.name);
                         });

class GlCalls : public testing::Test {
  protected:
    // The recorder outlives a single test, so calls left by an earlier one would otherwise stand
    // at the front of this stream.
    void SetUp() override {
        ClearGlCalls();
    }
};

TEST_F(GlCalls, InitGlStateSetsDepthTestOutlinesWhiteClearAndGrey) {
    InitGlState();
    // Enumerants are written as numbers, which checks the values that reach OpenGL rather than the
    // names used to produce them. Order counts as well, since SameGlCalls compares the streams
    // call by call.
    const std::vector<GlCall> expected = {
        {"glEnable", {0x0B71}},
        {"glFrontFace", {0x0901}},
        {"glPolygonMode", {0x0408, 0x1B01}},
        {"glClearColor", {1.0, 1.0, 1.0, 1.0}},
        {"glColor3f", {0.5, 0.5, 0.5}},
    };
    EXPECT_TRUE(SameGlCalls(expected, RecordedGlCalls()));
}

// The double nearest to 400/3.
constexpr double kFourHundredThirds = 133.33333333333334;

// The first pair is what the window reports, the second what glViewport must get. They differ for
// a height of 0, which becomes 1; a width of 0 is passed on as it is.
struct ResizeCase {
    const char* name;
    int width, height;
    int viewportWidth, viewportHeight;
    double left, right, bottom, top;
};

// The shorter side spans -100 to 100 and the longer one grows with the aspect ratio: 300 x 150
// gives 100 x 300 / 150 = 200 across. At 300 x 0 the height counts as 1, giving 30000. At 0 x 300
// the width counts as 1 for the box, giving 30000 upwards.
const ResizeCase kResizeCases[] = {
    {"Square400", 400, 400, 400, 400, -100, 100, -100, 100},
    {"Wide300x150", 300, 150, 300, 150, -200, 200, -100, 100},
    {"Tall150x300", 150, 300, 150, 300, -100, 100, -200, 200},
    {"Wide640x480", 640, 480, 640, 480, -kFourHundredThirds, kFourHundredThirds, -100, 100},
    {"Tall480x640", 480, 640, 480, 640, -100, 100, -kFourHundredThirds, kFourHundredThirds},
    {"Width300Height0", 300, 0, 300, 1, -30000, 30000, -100, 100},
    {"Width1Height0", 1, 0, 1, 1, -100, 100, -100, 100},
    {"Square1", 1, 1, 1, 1, -100, 100, -100, 100},
    {"Square150", 150, 150, 150, 150, -100, 100, -100, 100},
    {"Square65535", 65535, 65535, 65535, 65535, -100, 100, -100, 100},
    {"Widest", 65535, 1, 65535, 1, -6553500, 6553500, -100, 100},
    {"Tallest", 1, 65535, 1, 65535, -100, 100, -6553500, 6553500},
    // A minimised window: the box is that of a width of 1, the viewport keeps its zero width.
    {"Minimised0x0", 0, 0, 0, 1, -100, 100, -100, 100},
    {"Width0Height300", 0, 300, 0, 300, -100, 100, -30000, 30000},
    {"Width0Height1", 0, 1, 0, 1, -100, 100, -100, 100},
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.name;
}

// The depth range is -100 to 100 for all sizes. The sequence ends by selecting mode 0x1700 and
// resetting that matrix, so drawing after a resize does not alter the projection. The explicit
// double conversions are needed because braces reject a narrowing from int.
std::vector<GlCall> ResizeCalls(const ResizeCase& c) {
    return {
        {"glViewport", {0, 0, double(c.viewportWidth), double(c.viewportHeight)}},
        {"glMatrixMode", {0x1701}},
        {"glLoadIdentity", {}},
        {"glOrtho", {c.left, c.right, c.bottom, c.top, -100, 100}},
        {"glMatrixMode", {0x1700}},
        {"glLoadIdentity", {}},
    };
}

// The parameter interface is added separately because GlCalls already derives from testing::Test.
// TestWithParam would bring in a second copy of that base.
class ResizeViewCase : public GlCalls, public testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeViewCase, SetsTheViewportAndTheOrthographicBox) {
    ResizeView(GetParam().width, GetParam().height);
    EXPECT_TRUE(SameGlCalls(ResizeCalls(GetParam()), RecordedGlCalls()));
}

// Runs over the same sizes as the test above, where a zero width or height would lead to an
// infinity or a NaN if it were used as a divisor.
TEST_P(ResizeViewCase, SendsOnlyFiniteValues) {
    ResizeView(GetParam().width, GetParam().height);
    for (const GlCall& call : RecordedGlCalls()) {
        for (const double value : call.args) {
            EXPECT_TRUE(std::isfinite(value)) << DescribeCall(call);
        }
    }
}

// The projection depends on the current size alone: the first resize after a minimised one
// gives that size's box.
TEST_P(ResizeViewCase, FollowsAMinimisedWindow) {
    ResizeView(0, 0);
    ResizeView(0, 300);
    // Drops the calls of the two degenerate resizes, so that only those of the last one are
    // compared.
    ClearGlCalls();
    ResizeView(GetParam().width, GetParam().height);
    EXPECT_TRUE(SameGlCalls(ResizeCalls(GetParam()), RecordedGlCalls()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeViewCase, testing::ValuesIn(kResizeCases),
                         [](const testing::TestParamInfo<ResizeCase>& info) {
                             return std::string(info.param.name);
                         });

struct FrameCase {
    const char* name;
    ViewState view;
    void (*draw)(); // what the part alone emits; null for none
};

// The table below needs a function without arguments. The height and radius of 20 are part of the
// expectation: RenderFrame must draw its cylinder with these sizes.
void DrawStandardCylinder() {
    DrawCylinder(20.0, 20.0);
}

// A kind outside the three parts draws nothing but must still produce the whole frame around it,
// with the clear, both turns and the closing calls.
const FrameCase kFrameCases[] = {
    {"CylinderAtZero", {0.0f, 0.0f, PartKind::Cylinder}, DrawStandardCylinder},
    {"CylinderTurned", {-355.0f, 45.0f, PartKind::Cylinder}, DrawStandardCylinder},
    {"Arm1AtZero", {0.0f, 0.0f, PartKind::Arm1}, DrawArm1},
    {"Arm1Turned", {90.0f, -5.0f, PartKind::Arm1}, DrawArm1},
    {"Arm2AtZero", {0.0f, 0.0f, PartKind::Arm2}, DrawArm2},
    {"Arm2Turned", {355.0f, -180.0f, PartKind::Arm2}, DrawArm2},
    // Angles reach OpenGL as stored, whatever they hold.
    {"Arm2Fractional", {12.25f, -0.0f, PartKind::Arm2}, DrawArm2},
    {"PartThree", {10.0f, 20.0f, static_cast<PartKind>(3)}, nullptr},
    {"PartMinusOne", {-10.0f, -20.0f, static_cast<PartKind>(-1)}, nullptr},
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderFrameCase : public GlCalls, public testing::WithParamInterface<FrameCase> {};

TEST_P(RenderFrameCase, ClearsTurnsDrawsThePartAndFlushes) {
    const FrameCase& c = GetParam();
    std::vector<GlCall> part;
    if (c.draw != nullptr) {
        c.draw();
        // The expected part is recorded by calling its drawing function directly, so this test
        // checks only that RenderFrame embeds it unchanged; the shapes themselves are checked in
        // the geometry tests. It is copied before the clear, which would empty the recorder's
        // list.
        part = RecordedGlCalls();
        ClearGlCalls();
    }
    // The turn about x comes before the turn about y. OpenGL multiplies each on the right, so
    // vertices are turned about y first, and swapping the calls would change the picture. The push
    // and the later pop keep the turns from adding up from frame to frame.
    std::vector<GlCall> expected = {
        {"glClear", {0x4100}},
        {"glPushMatrix", {}},
        {"glRotatef", {c.view.xAngle, 1, 0, 0}},
        {"glRotatef", {c.view.yAngle, 0, 1, 0}},
    };
    expected.insert(expected.end(), part.begin(), part.end());
    expected.insert(expected.end(),
                    {{"glPopMatrix", {}}, {"glMatrixMode", {0x1700}}, {"glFlush", {}}});

    RenderFrame(c.view);
    EXPECT_TRUE(SameGlCalls(expected, RecordedGlCalls()));
}

INSTANTIATE_TEST_SUITE_P(Frames, RenderFrameCase, testing::ValuesIn(kFrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
