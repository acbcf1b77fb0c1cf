// The bouncing square's arithmetic to the bit, and the OpenGL calls it makes.
#include "bounce_model.h"
#include "gl_recorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Expected as the world height when the window is 0 wide: the ratio of height to width has no
// bound there.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The single-precision value nearest to 1000/3.
constexpr double kThirdOf1000 = 333.3333435058594;

// The tests share the global bounceState and the recorder's single call list, so both are put back
// before each test and none depends on what ran earlier.
class BounceModel : public testing::Test {
  protected:
    void SetUp() override {
        bounceState = kInitialBounceState;
        ClearGlCalls();
    }

    // Runs `steps` ticks and returns the position after each of them (index 0: before any).
    static std::vector<std::pair<double, double>> Run(int steps) {
        // The result has steps + 1 entries, so positions[n] is the place after n ticks. The run
        // starts from the current state and leaves it changed, so a second Run carries on where
        // the first stopped, and its index 0 repeats the last place of the one before.
        std::vector<std::pair<double, double>> positions{
            {bounceState.squareX, bounceState.squareY}};
        for (int i = 0; i < steps; ++i) {
            AdvanceSquare();
            positions.emplace_back(bounceState.squareX, bounceState.squareY);
        }
        return positions;
    }
};

// One window size in pixels and what ResizeWorld must make of it. The shorter side spans 250 world
// units and the other grows in proportion: 300 x 200 gives 250 * 300 / 200 = 375 wide. A height of
// 0 counts as 1, so 3 x 0 gives 750 x 250 and a viewport 3 x 1, while a width of 0 stays 0 in the
// viewport.
struct ResizeCase {
    const char* name;
    int width, height;
    double worldWidth, worldHeight;
    int viewportWidth, viewportHeight;
};

const ResizeCase kResizeCases[] = {
    {"Square250", 250, 250, 250.0, 250.0, 250, 250},
    {"Wide300x200", 300, 200, 375.0, 250.0, 300, 200},
    {"Tall200x300", 200, 300, 250.0, 375.0, 200, 300},
    {"Wide400x300", 400, 300, kThirdOf1000, 250.0, 400, 300},
    {"Width3Height0", 3, 0, 750.0, 250.0, 3, 1},
    {"Width1Height0", 1, 0, 250.0, 250.0, 1, 1},
    {"Minimised0x0", 0, 0, 250.0, kInfinity, 0, 1},
    {"Width0Height300", 0, 300, 250.0, kInfinity, 0, 300},
    {"Largest", 65535, 65535, 250.0, 250.0, 65535, 65535},
    {"Widest", 65535, 1, 16383750.0, 250.0, 65535, 1},
    {"Tallest", 1, 65535, 250.0, 16383750.0, 1, 65535},
};

class ResizeWorldCase : public BounceModel, public testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeWorldCase, SetsExtentsViewportAndProjection) {
    const ResizeCase& c = GetParam();
    ResizeWorld(c.width, c.height);
    // The comparison is of bit patterns, so an extent that is off by the last bit fails, and
    // infinity matches infinity. The value is streamed out because a bare true/false check would
    // not show it.
    EXPECT_TRUE(SameBits(bounceState.worldWidth, c.worldWidth)) << bounceState.worldWidth;
    EXPECT_TRUE(SameBits(bounceState.worldHeight, c.worldHeight)) << bounceState.worldHeight;
    const std::vector<GlCall> expected = {
        {"glViewport", {0, 0, double(c.viewportWidth), double(c.viewportHeight)}},
        {"glLoadIdentity", {}},
        {"glOrtho", {0.0, c.worldWidth, 0.0, c.worldHeight, 1.0, -1.0}},
    };
    EXPECT_TRUE(SameGlCalls(expected, RecordedGlCalls()));
}

TEST_P(ResizeWorldCase, LeavesPositionAndStepsAlone) {
    // Both values differ from the initial ones, so a resize that reset the state would be caught.
    // The other fields are checked against their initial values.
    bounceState.squareX = 7.5f;
    bounceState.stepY = -1.0f;
    ResizeWorld(GetParam().width, GetParam().height);
    EXPECT_EQ(bounceState.squareX, 7.5f);
    EXPECT_EQ(bounceState.squareY, 150.0f);
    EXPECT_EQ(bounceState.stepX, 1.0f);
    EXPECT_EQ(bounceState.stepY, -1.0f);
    EXPECT_EQ(bounceState.squareSize, 50);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeWorldCase, testing::ValuesIn(kResizeCases),
                         [](const testing::TestParamInfo<ResizeCase>& info) {
                             // The name becomes the end of the test's name, so each must be unique
                             // in the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(BounceModel, StartsAtItsInitialValues) {
    EXPECT_EQ(bounceState.squareX, 100.0f);
    EXPECT_EQ(bounceState.squareY, 150.0f);
    EXPECT_EQ(bounceState.squareSize, 50);
    EXPECT_EQ(bounceState.stepX, 1.0f);
    EXPECT_EQ(bounceState.stepY, 1.0f);
    // The world has no extent until ResizeWorld has run, which is why the tests that tick the
    // square call it first.
    EXPECT_EQ(bounceState.worldWidth, 0.0f);
    EXPECT_EQ(bounceState.worldHeight, 0.0f);
}

TEST_F(BounceModel, BouncesInA250World) {
    ResizeWorld(250, 250);
    // The limit on both axes is 250 - 50 = 200. A tick tests the place it starts from and then
    // moves, so y goes 150 to 200 in 50 ticks, on to 201, and only then turns: back to 199, less
    // 1, is 198. From 198 at tick 102, x needs 199 more ticks to reach -1.
    const auto positions = Run(302);
    EXPECT_EQ(positions[50].second, 200.0);
    EXPECT_EQ(positions[51].second, 201.0);
    EXPECT_EQ(positions[52].second, 198.0);
    EXPECT_EQ(positions[100].first, 200.0);
    EXPECT_EQ(positions[101].first, 201.0);
    EXPECT_EQ(positions[102].first, 198.0);
    EXPECT_EQ(positions[301].first, -1.0);
    EXPECT_EQ(positions[302].first, 0.0);
    // x turns at the low edge there for the first time: it was never below 0 before.
    for (int i = 0; i < 301; ++i) {
        EXPECT_GE(positions[i].first, 0.0) << "step " << i;
    }
}

TEST_F(BounceModel, StaysWithinOneUnitOfTheEdges) {
    ResizeWorld(300, 200);
    // ASSERT stops at the first place out of range, where EXPECT could report thousands. The
    // bounds allow one unit of overshoot, because the turn comes a tick after the edge is passed.
    for (const auto& [x, y] : Run(5000)) {
        ASSERT_GE(x, -1.0);
        ASSERT_LE(x, 375.0 - 50.0 + 1.0);
        ASSERT_GE(y, -1.0);
        ASSERT_LE(y, 250.0 - 50.0 + 1.0);
    }
}

TEST_F(BounceModel, FractionalWorldCarriesTheLimitsFraction) {
    ResizeWorld(400, 300);
    // The limit is 333.33334 - 50 = 283.33334, so 283 may still step to 284, and the next tick
    // turns it.
    bounceState.squareX = 283.0f;
    bounceState.squareY = 10.0f;
    const auto positions = Run(2);
    EXPECT_EQ(positions[1].first, 284.0);
    EXPECT_EQ(positions[2].first, 281.3333435058594); // clamped to Ex - 1, then moved left
    EXPECT_EQ(bounceState.stepX, -1.0f);
    // From then on every x carries the fraction: down to a little above 1/3, past the low
    // edge to a little above -2/3, and back.
    const auto later = Run(283);
    EXPECT_EQ(later[281].first, 0.333343505859375);
    EXPECT_EQ(later[282].first, -0.666656494140625);
    EXPECT_EQ(later[283].first, 0.333343505859375);
    EXPECT_EQ(bounceState.stepX, 1.0f);
}

// A start on one axis and the two ticks that follow. Being past the limit reverses the step
// whatever its sign: from 320 moving up, 199 - 1 = 198, but from 320 moving down the step turns to
// +1 and gives 199 + 1 = 200. Exactly 0 or 200 is not yet past the edge.
struct EdgeCase {
    const char* name;
    float position, step;
    double after1, after2; // the coordinate after one and two steps
    float stepAfter2;
};

// A 250 x 250 world: both limits are 200.
const EdgeCase kEdgeCases[] = {
    {"ExactlyOnLimitMovingUp", 200.0f, 1.0f, 201.0, 198.0, -1.0f},
    {"ExactlyAtZeroMovingDown", 0.0f, -1.0f, -1.0, 0.0, 1.0f},
    {"JustInsideMovingDown", 1.0f, -1.0f, 0.0, -1.0, -1.0f},
    {"BeyondShrunkEdgeMovingUp", 320.0f, 1.0f, 198.0, 197.0, -1.0f},
    {"BeyondShrunkEdgeMovingDown", 320.0f, -1.0f, 200.0, 201.0, 1.0f},
};

class AdvanceEdgeCase : public BounceModel, public testing::WithParamInterface<EdgeCase> {};

TEST_P(AdvanceEdgeCase, XAxis) {
    const EdgeCase& c = GetParam();
    ResizeWorld(250, 250);
    bounceState.squareX = c.position;
    bounceState.stepX = c.step;
    const auto positions = Run(2);
    EXPECT_EQ(positions[1].first, c.after1);
    EXPECT_EQ(positions[2].first, c.after2);
    // The step is checked after the second tick, since a start exactly on an edge turns only then.
    EXPECT_EQ(bounceState.stepX, c.stepAfter2);
    // y runs on untouched by what x does.
    EXPECT_EQ(positions[2].second, 152.0);
    EXPECT_EQ(bounceState.stepY, 1.0f);
}

TEST_P(AdvanceEdgeCase, YAxis) {
    const EdgeCase& c = GetParam();
    ResizeWorld(250, 250);
    bounceState.squareY = c.position;
    bounceState.stepY = c.step;
    const auto positions = Run(2);
    EXPECT_EQ(positions[1].second, c.after1);
    EXPECT_EQ(positions[2].second, c.after2);
    EXPECT_EQ(bounceState.stepY, c.stepAfter2);
    // The mirror of the check in XAxis: x takes two plain steps from 100.
    EXPECT_EQ(positions[2].first, 102.0);
    EXPECT_EQ(bounceState.stepX, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Edges, AdvanceEdgeCase, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BounceModel, ZeroWidthLetsTheSquareClimbUntilARealSizeReturns) {
    // This makes the world 250 wide and infinitely high, so y has no upper limit to pass and
    // reaches 595 after 400 ticks.
    ResizeWorld(0, 0);
    bounceState.squareY = 195.0f;
    const auto climbing = Run(400);
    for (std::size_t i = 1; i < climbing.size(); ++i) {
        EXPECT_EQ(climbing[i].second, 195.0 + double(i)) << "step " << i;
        // x keeps bouncing in a world 250 wide.
        EXPECT_LE(climbing[i].first, 201.0);
    }
    ResizeWorld(250, 250);
    const auto back = Run(2);
    EXPECT_EQ(back[1].second, 198.0); // clamped to Ey - 1 = 199, moved down
    EXPECT_EQ(back[2].second, 197.0);
    EXPECT_EQ(bounceState.stepY, -1.0f);
}

TEST_F(BounceModel, ZeroWidthStillTurnsAtTheBottom) {
    // The low edge is tested against 0 and not against the extent, so an infinite height does not
    // disable it.
    ResizeWorld(0, 0);
    bounceState.squareY = 0.0f;
    bounceState.stepY = -1.0f;
    const auto positions = Run(2);
    EXPECT_EQ(positions[1].second, -1.0);
    EXPECT_EQ(positions[2].second, 0.0);
}

TEST_F(BounceModel, GrowingTheWindowChangesNothingUntilTheNewEdge) {
    ResizeWorld(250, 250);
    // Brings x to 140, still moving right and short of the old limit.
    Run(40);
    const BounceState before = bounceState;
    ResizeWorld(500, 250);
    EXPECT_EQ(bounceState.squareX, before.squareX);
    EXPECT_EQ(bounceState.stepX, before.stepX);
    const auto positions = Run(300);
    // 140 + 299 = 439, and one more tick gives 440, still short of 450, so the step has not
    // turned.
    EXPECT_EQ(positions[300 - 1].first, before.squareX + 299.0);
    // Past x = 200, the old edge, it runs on to the new one at 450.
    EXPECT_EQ(bounceState.stepX, 1.0f);
}

// The square's near corner and the far corner expected for it, 50 further on each axis as a float
// holds it. Floats just above 2^25 are 4 apart, so 33554482 becomes 33554480.
struct DrawCase {
    const char* name;
    float x, y;
    double x2, y2;
};

const DrawCase kDrawCases[] = {
    {"Initial", 100.0f, 150.0f, 150.0, 200.0},
    {"PastTheLowEdge", -1.0f, -1.0f, 49.0, 49.0},
    {"Fractional", 281.3333435058594f, 0.333343505859375f, 331.3333435058594, 50.333343505859375},
    // 2^25 + 50 lies halfway between two floats: the far corner is narrowed, ties to even.
    {"Narrowed", 33554432.0f, 1.0f, 33554480.0, 51.0},
};

class DrawSquareCase : public BounceModel, public testing::WithParamInterface<DrawCase> {};

TEST_P(DrawSquareCase, ClearsBlueAndFillsTheRedSquare) {
    const DrawCase& c = GetParam();
    bounceState.squareX = c.x;
    bounceState.squareY = c.y;
    // No ResizeWorld comes first: the calls expected depend on the position and size alone. Their
    // order counts too, as glClear uses the colour set before it.
    DrawSquare();
    const std::vector<GlCall> expected = {
        {"glClearColor", {0.0, 0.0, 1.0, 1.0}},
        {"glClear", {0x4000}},
        {"glColor3f", {1.0, 0.0, 0.0}},
        {"glRectf", {c.x, c.y, c.x2, c.y2}},
        {"glFlush", {}},
    };
    EXPECT_TRUE(SameGlCalls(expected, RecordedGlCalls()));
}

INSTANTIATE_TEST_SUITE_P(Positions, DrawSquareCase, testing::ValuesIn(kDrawCases),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
