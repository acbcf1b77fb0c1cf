// The robot parts' call streams: primitive modes and order, vertex calls, rim angles, the fixed
// quads, and the winding of every face computed from what was recorded.
#include "gl_recorder.h"
#include "part_geometry.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// One emitted vertex; `flat` marks a glVertex2d call, whose z is 0.
struct Vertex {
    double x, y, z;
    bool flat;
};

// Mode is kept as the recorder stores it, a double. GL enumerants are small integers that a double
// holds exactly, so comparing it with GL_TRIANGLE_FAN and the like by == is exact.
struct Primitive {
    double mode;
    std::vector<Vertex> vertices;
};

// Splits a recorded stream into its glBegin/glEnd pairs; any other call, or a vertex outside
// a pair, fails the test.
std::vector<Primitive> SplitPrimitives(const std::vector<GlCall>& calls) {
    std::vector<Primitive> primitives;
    bool open = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const GlCall& call = calls[i];
        const bool vertex = call.name == "glVertex2d" || call.name == "glVertex3d";
        // A glBegin inside an open pair fails this test as well as the two below it, so it lands
        // in the failure branch. The same happens to a glEnd with no open pair.
        if (call.name == "glBegin" && !open) {
            primitives.push_back({call.args[0], {}});
            open = true;
        } else if (call.name == "glEnd" && open) {
            open = false;
        } else if (vertex && open) {
            const bool flat = call.name == "glVertex2d";
            // glVertex2d records two arguments only, so args[2] may be read just for glVertex3d.
            // The 0.0 filled in is positive zero, which later bitwise comparisons with 0.0 rely
            // on.
            primitives.back().vertices.push_back(
                {call.args[0], call.args[1], flat ? 0.0 : call.args[2], flat});
        } else {
            // ADD_FAILURE does not stop the function: the call is skipped and splitting goes on,
            // so one stray call still leaves the other primitives available to the caller's
            // checks.
            ADD_FAILURE() << "unexpected call #" << i << ": " << DescribeCall(call);
        }
    }
    // EXPECT is needed here because the ASSERT macros return without a value and so compile only
    // in functions returning void.
    EXPECT_FALSE(open) << "the last primitive is not closed";
    return primitives;
}

// Runs one drawing function against an emptied recorder. The result holds copies of the vertices,
// so it stays valid after the next ClearGlCalls, unlike the reference that RecordedGlCalls
// returns.
std::vector<Primitive> Record(void (*draw)()) {
    ClearGlCalls();
    draw();
    return SplitPrimitives(RecordedGlCalls());
}

// Gives DrawCylinder the argument-free signature that the tables' function pointers need. Height
// and radius are both 20, so a swap of the two would go unseen here; the test with 7 and 3 covers
// that.
void DrawStandardCylinder() {
    DrawCylinder(20.0, 20.0);
}

// k steps of the angle, exactly: a step is 6588203 x 2^-24.
double StepAngle(int k) {
    return k * std::ldexp(6588203.0, -24);
}

// Equal within a few units in the last place of the expected value; a zero must be met exactly.
bool CloseInUlps(double actual, double expected) {
    if (expected == 0.0) {
        return actual == 0.0;
    }
    // The unit is the gap to the next double above the magnitude. For an expected 20 it is 2^-48,
    // so the allowance is 4 x 2^-48, about 1.4e-14. A NaN fails, because the comparison below is
    // then false.
    const double magnitude = std::fabs(expected);
    const double ulp =
        std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
    return std::fabs(actual - expected) <= 4.0 * ulp;
}

// The rest of the file's numbers follow from these. The step is an eighth of kPiApprox, so 8 steps
// make a half turn and 16 a full one. kPiApprox is about 9.27e-5 below pi, so a full turn stops
// about 1.85e-4 radians short, which the landmark table measures.
TEST(AngleConstants, AreSinglePrecisionWithTheirExactValues) {
    // The types matter as much as the values: a double constant would carry different low bits and
    // shift every rim vertex, so const float is checked at compile time.
    static_assert(std::is_same_v<decltype(kPiApprox), const float>);
    static_assert(std::is_same_v<decltype(kAngleStep), const float>);
    static_assert(std::is_same_v<decltype(kFullTurn), const float>);
    EXPECT_TRUE(SameBits(kPiApprox, std::ldexp(6588203.0, -21))) << kPiApprox;
    EXPECT_TRUE(SameBits(kAngleStep, std::ldexp(6588203.0, -24))) << kAngleStep;
    EXPECT_TRUE(SameBits(kFullTurn, std::ldexp(6588203.0, -20))) << kFullTurn;
    // The same three values again as decimals. Float arguments widen to double without rounding,
    // so SameBits compares the stored single-precision values themselves.
    EXPECT_TRUE(SameBits(kPiApprox, 3.1414999961853027));
    EXPECT_TRUE(SameBits(kAngleStep, 0.39268749952316284));
    EXPECT_TRUE(SameBits(kFullTurn, 6.2829999923706055));
}

// What each primitive of an operation looks like: its mode, its number of vertices and whether
// its rim goes through glVertex2d (the centre of such a fan still goes through glVertex3d).
struct PrimitiveShape {
    double mode;
    std::size_t vertexCount;
    bool flatRim;
};

// One row per drawing operation. The totals repeat what the primitives list implies, so a change
// to a part must update both. For the cylinder, 18 + 18 + 34 = 70 vertices, of which the 17 rim
// points of the bottom fan are glVertex2d calls, leaving 53.
struct OperationCase {
    const char* name;
    void (*draw)();
    std::size_t primitiveCount, vertexCount, vertex2dCount, vertex3dCount;
    std::size_t triangleCount, quadCount;
    std::vector<PrimitiveShape> primitives;
};

// Arm1 has a half disc at both ends and a slab of 4 quads between them. Arm2 has a half disc at
// the near end only, so its slab needs a fifth quad to close the far end: 20 vertices where Arm1
// has 16.
const OperationCase kOperationCases[] = {
    {"Cylinder",
     DrawStandardCylinder,
     3,
     70,
     17,
     53,
     32,
     16,
     {{GL_TRIANGLE_FAN, 18, true}, {GL_TRIANGLE_FAN, 18, false}, {GL_QUAD_STRIP, 34, false}}},
    {"Arm1",
     DrawArm1,
     7,
     92,
     18,
     74,
     32,
     20,
     {{GL_TRIANGLE_FAN, 10, true},
      {GL_TRIANGLE_FAN, 10, false},
      {GL_QUAD_STRIP, 18, false},
      {GL_QUADS, 16, false},
      {GL_TRIANGLE_FAN, 10, true},
      {GL_TRIANGLE_FAN, 10, false},
      {GL_QUAD_STRIP, 18, false}}},
    {"Arm2",
     DrawArm2,
     4,
     58,
     9,
     49,
     16,
     13,
     {{GL_TRIANGLE_FAN, 10, true},
      {GL_TRIANGLE_FAN, 10, false},
      {GL_QUAD_STRIP, 18, false},
      {GL_QUADS, 20, false}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.name;
}

// The result becomes part of the test's name, so the table's names must be unique and hold only
// letters, digits and underscores.
std::string OperationName(const testing::TestParamInfo<OperationCase>& info) {
    return info.param.name;
}

class Operation : public testing::TestWithParam<OperationCase> {};

TEST_P(Operation, EmitsItsPrimitivesInOrderWithTheirVertexCalls) {
    const OperationCase& c = GetParam();
    const std::vector<Primitive> primitives = Record(c.draw);
    // These two are fatal because the loop indexes both lists by the same p; with different sizes
    // it would read past the end of the shorter one.
    ASSERT_EQ(primitives.size(), c.primitiveCount);
    ASSERT_EQ(c.primitives.size(), c.primitiveCount);
    for (std::size_t p = 0; p < primitives.size(); ++p) {
        const PrimitiveShape& shape = c.primitives[p];
        EXPECT_EQ(primitives[p].mode, shape.mode) << "primitive " << p;
        ASSERT_EQ(primitives[p].vertices.size(), shape.vertexCount) << "primitive " << p;
        for (std::size_t v = 0; v < shape.vertexCount; ++v) {
            // Vertex 0 is excluded because a fan's centre goes through glVertex3d even when its
            // rim is flat. For strips and quads flatRim is false, so no vertex may be flat.
            EXPECT_EQ(primitives[p].vertices[v].flat, shape.flatRim && v > 0)
                << "primitive " << p << ", vertex " << v;
        }
    }
}

// Counts are derived from the recorded stream independently of the shape list. A fan of 18 gives
// 16 triangles, a strip of 34 gives 16 quads, and 20 separate vertices give 5 quads.
TEST_P(Operation, EmitsTheStatedCounts) {
    const OperationCase& c = GetParam();
    std::size_t vertices = 0, flat = 0, triangles = 0, quads = 0;
    for (const Primitive& primitive : Record(c.draw)) {
        const std::size_t n = primitive.vertices.size();
        vertices += n;
        for (const Vertex& vertex : primitive.vertices) {
            flat += vertex.flat ? 1 : 0;
        }
        if (primitive.mode == GL_TRIANGLE_FAN) {
            // The count is unsigned, so a fan with fewer than 2 vertices would wrap to a huge
            // number and fail the total, not pass as zero.
            triangles += n - 2;
        } else if (primitive.mode == GL_QUAD_STRIP) {
            quads += (n - 2) / 2;
        } else if (primitive.mode == GL_QUADS) {
            quads += n / 4;
        }
    }
    EXPECT_EQ(vertices, c.vertexCount);
    EXPECT_EQ(flat, c.vertex2dCount);
    // SplitPrimitives admits no vertex call but glVertex2d and glVertex3d, so whatever is not flat
    // came through glVertex3d.
    EXPECT_EQ(vertices - flat, c.vertex3dCount);
    EXPECT_EQ(triangles, c.triangleCount);
    EXPECT_EQ(quads, c.quadCount);
}

TEST_P(Operation, BottomFansStartAtTheirCentreOnZeroWithAThreeComponentCall) {
    for (const Primitive& primitive : Record(GetParam().draw)) {
        // A bottom fan is recognised by its last vertex being a glVertex2d call, as top fans use
        // glVertex3d throughout. The centre's x is not compared, since the far end of Arm1 turns
        // about x = -60.
        if (primitive.mode == GL_TRIANGLE_FAN && primitive.vertices.back().flat) {
            const Vertex& centre = primitive.vertices.front();
            EXPECT_FALSE(centre.flat);
            EXPECT_TRUE(SameBits(centre.y, 0.0));
            EXPECT_TRUE(SameBits(centre.z, 0.0));
        }
    }
}

TEST_P(Operation, TwoCallsEmitTheSameStreamBitForBit) {
    ClearGlCalls();
    GetParam().draw();
    // This must be a copy: RecordedGlCalls returns a reference to the recorder's own list, which
    // the next ClearGlCalls empties.
    const std::vector<GlCall> first = RecordedGlCalls();
    ClearGlCalls();
    GetParam().draw();
    EXPECT_TRUE(SameGlCalls(first, RecordedGlCalls()));
    // Two empty streams would compare equal, so an operation that drew nothing has to be ruled out
    // separately.
    EXPECT_FALSE(first.empty());
}

// A face as OpenGL assembles it from a primitive: fan triangles (0, i, i + 1), strip quads
// (2i, 2i + 1, 2i + 3, 2i + 2), separate quads four by four.
std::vector<std::vector<Vertex>> Faces(const Primitive& primitive) {
    const std::vector<Vertex>& v = primitive.vertices;
    std::vector<std::vector<Vertex>> faces;
    if (primitive.mode == GL_TRIANGLE_FAN) {
        // Written as i + 1 < size rather than i < size - 1, because the unsigned subtraction would
        // wrap for an empty primitive.
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            faces.push_back({v[0], v[i], v[i + 1]});
        }
    } else if (primitive.mode == GL_QUAD_STRIP) {
        for (std::size_t i = 0; 2 * i + 3 < v.size(); ++i) {
            // The last two indices are swapped against emission order, since a strip zigzags. In
            // order 0, 1, 2, 3 the outline would cross itself and its normal would be meaningless.
            faces.push_back({v[2 * i], v[2 * i + 1], v[2 * i + 3], v[2 * i + 2]});
        }
    } else if (primitive.mode == GL_QUADS) {
        for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
            faces.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
        }
    }
    return faces;
}

struct Vector3 {
    double x, y, z;
};

// Newell's normal: its direction is the one from which the polygon winds counter-clockwise.
Vector3 Normal(const std::vector<Vertex>& face) {
    Vector3 n = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < face.size(); ++i) {
        const Vertex& a = face[i];
        // The modulo joins the last vertex back to the first; without that closing edge the sum
        // would depend on where the polygon starts.
        const Vertex& b = face[(i + 1) % face.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// The plain mean of the vertices, not the centre of area: repeated vertices weigh more. That is
// enough for a point inside a part or on a face. An empty list would divide by zero.
Vector3 Centroid(const std::vector<Vertex>& vertices) {
    Vector3 sum = {0.0, 0.0, 0.0};
    for (const Vertex& vertex : vertices) {
        sum.x += vertex.x;
        sum.y += vertex.y;
        sum.z += vertex.z;
    }
    const double n = static_cast<double>(vertices.size());
    return {sum.x / n, sum.y / n, sum.z / n};
}

TEST_P(Operation, EveryFaceWindsCounterClockwiseSeenFromOutside) {
    const std::vector<Primitive> primitives = Record(GetParam().draw);
    std::vector<Vertex> all;
    for (const Primitive& primitive : primitives) {
        all.insert(all.end(), primitive.vertices.begin(), primitive.vertices.end());
    }
    // A point deep inside the part: every face's plane has it on the inner side.
    const Vector3 inside = Centroid(all);
    std::size_t faceCount = 0;
    for (std::size_t p = 0; p < primitives.size(); ++p) {
        const std::vector<std::vector<Vertex>> faces = Faces(primitives[p]);
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const Vector3 n = Normal(faces[f]);
            const Vector3 c = Centroid(faces[f]);
            const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // The signed distance from the inner point to the face's plane, measured along the
            // face's normal, so a reversed winding makes it negative. A face without area has
            // length 0 and yields a NaN, which fails the comparison too.
            const double outward =
                (n.x * (c.x - inside.x) + n.y * (c.y - inside.y) + n.z * (c.z - inside.z)) / length;
            // The margin of 1 unit keeps rounding from deciding the sign. In the arms the inner
            // point lies at z = 5, so the flat faces on z = 0 and z = 10 are 5 units away.
            EXPECT_GT(outward, 1.0) << "primitive " << p << ", face " << f << " faces inward";
            ++faceCount;
        }
    }
    // Guards against a pass with too few faces: a primitive with a mode that Faces does not know
    // contributes none.
    EXPECT_EQ(faceCount, GetParam().triangleCount + GetParam().quadCount);
}

INSTANTIATE_TEST_SUITE_P(Parts, Operation, testing::ValuesIn(kOperationCases), OperationName);

TEST(DrawCylinder, TheFirstBottomTriangleIsClockwiseSeenFromAbove) {
    const std::vector<Primitive> primitives = Record(DrawStandardCylinder);
    ASSERT_FALSE(primitives.empty());
    const std::vector<Vertex>& v = primitives[0].vertices;
    ASSERT_GE(v.size(), 3u);
    // The bottom faces down, so its outside is below. The centre, (0, 20) and about (7.65, 18.48)
    // give a z of about -153, which is clockwise when seen from above.
    EXPECT_LT(Normal({v[0], v[1], v[2]}).z, 0.0);
}

// One angle loop: the rim of a fan (after its centre) or of a strip (its upper vertices, each
// followed by the same point on z = 0), at angles firstStep, ..., lastStep steps.
struct RimLoop {
    // The step range includes both ends and may run downwards or below zero. For a strip, z is the
    // height of the upper vertices only.
    const char* name;
    void (*draw)();
    std::size_t primitive;
    double centreX, radius, z;
    int firstStep, lastStep;
};

// Tops and walls run against the direction of their bottoms, which is what makes each face wind
// counter-clockwise from its own outside. Steps 8 to 16 have a sine of zero or less up to the
// small shortfall of kPiApprox, so Arm1's far end bulges towards negative x.
const RimLoop kRimLoops[] = {
    {"CylinderBottom", DrawStandardCylinder, 0, 0.0, 20.0, 0.0, 0, 16},
    {"CylinderTop", DrawStandardCylinder, 1, 0.0, 20.0, 20.0, 0, -16},
    {"CylinderWall", DrawStandardCylinder, 2, 0.0, 20.0, 20.0, 0, -16},
    {"Arm1NearBottom", DrawArm1, 0, 0.0, 15.0, 0.0, 0, 8},
    {"Arm1NearTop", DrawArm1, 1, 0.0, 15.0, 10.0, 8, 0},
    {"Arm1NearWall", DrawArm1, 2, 0.0, 15.0, 10.0, 8, 0},
    {"Arm1FarBottom", DrawArm1, 4, -60.0, 10.0, 0.0, 8, 16},
    {"Arm1FarTop", DrawArm1, 5, -60.0, 10.0, 10.0, 16, 8},
    {"Arm1FarWall", DrawArm1, 6, -60.0, 10.0, 10.0, 16, 8},
    {"Arm2NearBottom", DrawArm2, 0, 0.0, 10.0, 0.0, 0, 8},
    {"Arm2NearTop", DrawArm2, 1, 0.0, 10.0, 10.0, 8, 0},
    {"Arm2NearWall", DrawArm2, 2, 0.0, 10.0, 10.0, 8, 0},
};

void PrintTo(const RimLoop& c, std::ostream* os) {
    *os << c.name;
}

class RimLoopCase : public testing::TestWithParam<RimLoop> {
  protected:
    void SetUp() override {
        const std::vector<Primitive> primitives = Record(GetParam().draw);
        // Fatal, because the next line indexes with this value. GoogleTest does not run the test
        // body after a fatal failure in SetUp, so no test sees a half-filled rim.
        ASSERT_LT(GetParam().primitive, primitives.size());
        primitive = primitives[GetParam().primitive];
        strip = primitive.mode == GL_QUAD_STRIP;
        if (strip) {
            for (std::size_t i = 0; i < primitive.vertices.size(); i += 2) {
                rim.push_back(primitive.vertices[i]);
            }
        } else {
            // Skips the centre, which is vertex 0 of a fan, so that rim[i] is the vertex of the
            // i-th step for fans and strips alike.
            rim.assign(primitive.vertices.begin() + 1, primitive.vertices.end());
        }
    }

    Primitive primitive;
    bool strip = false;
    std::vector<Vertex> rim; // in emission order; a strip's upper vertices
};

TEST_P(RimLoopCase, VisitsEveryStepFromItsStartToExactlyItsLimit) {
    const RimLoop& loop = GetParam();
    const int direction = loop.lastStep > loop.firstStep ? 1 : -1;
    // One more than the distance, as both ends are visited: steps 0 to -16 give 17 vertices, steps
    // 8 to 0 give 9. A loop that lost its last step to rounding would come out one short here.
    const std::size_t iterations = std::abs(loop.lastStep - loop.firstStep) + 1;
    ASSERT_EQ(rim.size(), iterations);
    EXPECT_TRUE(iterations == 17 || iterations == 9);
    for (std::size_t i = 0; i < rim.size(); ++i) {
        const int k = loop.firstStep + direction * static_cast<int>(i);
        const double a = StepAngle(k);
        const double x = loop.centreX + loop.radius * std::sin(a);
        const double y = loop.radius * std::cos(a);
        // x and y get a few units of slack for the rounding of the sine, cosine, product and sum.
        // The z below is passed through without arithmetic and so must match to the bit.
        EXPECT_TRUE(CloseInUlps(rim[i].x, x)) << "step " << k << ": x " << rim[i].x << " vs " << x;
        EXPECT_TRUE(CloseInUlps(rim[i].y, y)) << "step " << k << ": y " << rim[i].y << " vs " << y;
        EXPECT_TRUE(SameBits(rim[i].z, loop.z)) << "step " << k;
    }
}

TEST_P(RimLoopCase, MeetsAngleZeroExactlyOnTheDiameter) {
    const RimLoop& loop = GetParam();
    ASSERT_FALSE(rim.empty());
    for (const auto& [k, vertex] :
         {std::pair{loop.firstStep, rim.front()}, std::pair{loop.lastStep, rim.back()}}) {
        // Only an end at step 0 is checked, where the sine is exactly 0 and the cosine 1. The
        // loops of Arm1's far end run between steps 8 and 16, so for them nothing is compared.
        if (k == 0) {
            EXPECT_TRUE(SameBits(vertex.x, 0.0)) << vertex.x;
            EXPECT_TRUE(SameBits(vertex.y, loop.radius)) << vertex.y;
        }
    }
}

// A strip's pair is its upper vertex, then the same point on z = 0.
TEST_P(RimLoopCase, StripPairsShareTheirPointTopFirst) {
    // Fans have no pairs, so for their rows this test passes without a check.
    if (!strip) {
        return;
    }
    // An odd count would make the read of i + 1 below run past the end, so this stops the test
    // first.
    ASSERT_EQ(primitive.vertices.size() % 2, 0u);
    for (std::size_t i = 0; i < primitive.vertices.size(); i += 2) {
        const Vertex& top = primitive.vertices[i];
        const Vertex& bottom = primitive.vertices[i + 1];
        EXPECT_TRUE(SameBits(top.x, bottom.x) && SameBits(top.y, bottom.y)) << "pair " << i / 2;
        EXPECT_TRUE(SameBits(top.z, GetParam().z)) << "pair " << i / 2;
        EXPECT_TRUE(SameBits(bottom.z, 0.0)) << "pair " << i / 2;
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, RimLoopCase, testing::ValuesIn(kRimLoops),
                         [](const testing::TestParamInfo<RimLoop>& info) {
                             return std::string(info.param.name);
                         });

// Points the shape is known by, to a few digits: the closing gap of a full turn and the ends of
// the half discs, a hair off the slab's corners.
struct Landmark {
    const char* name;
    void (*draw)();
    std::size_t primitive;
    int vertex; // index among the primitive's vertices, counted from the end if negative
    // A tolerance of 0 demands equality in x and y. It does not apply to z, which is compared
    // bitwise.
    double x, y, z, tolerance;
};

// The offsets come from the short kPiApprox. After 16 steps the sine is about -1.85e-4, so a
// radius of 20 ends at x = -3.71e-3; the top runs the other way and ends at +3.71e-3. After 8
// steps a radius of 15 ends at 15 x 9.27e-5 = 1.39e-3. Arm1's tip at step 12 misses y = 0 by a
// similar 1.39e-3, hence its wider tolerance.
const Landmark kLandmarks[] = {
    {"CylinderBottomFirst", DrawStandardCylinder, 0, 1, 0.0, 20.0, 0.0, 0.0},
    {"CylinderBottomLast", DrawStandardCylinder, 0, -1, -3.71e-3, 20.0, 0.0, 1e-5},
    {"CylinderTopFirst", DrawStandardCylinder, 1, 1, 0.0, 20.0, 20.0, 0.0},
    {"CylinderTopLast", DrawStandardCylinder, 1, -1, 3.71e-3, 20.0, 20.0, 1e-5},
    {"CylinderWallLast", DrawStandardCylinder, 2, -1, 3.71e-3, 20.0, 0.0, 1e-5},
    {"Arm1NearBottomLast", DrawArm1, 0, -1, 1.39e-3, -15.0, 0.0, 1e-5},
    {"Arm1NearTopFirst", DrawArm1, 1, 1, 1.39e-3, -15.0, 10.0, 1e-5},
    {"Arm1FarBottomFirst", DrawArm1, 4, 1, -60.0 + 9.27e-4, -10.0, 0.0, 1e-5},
    {"Arm1FarBottomLast", DrawArm1, 4, -1, -60.0 - 1.85e-3, 10.0, 0.0, 1e-5},
    {"Arm1FarTipAtStep12", DrawArm1, 4, 5, -70.0, 0.0, 0.0, 2e-3},
    {"Arm1FarTopFirst", DrawArm1, 5, 1, -60.0 - 1.85e-3, 10.0, 10.0, 1e-5},
    {"Arm2NearBottomLast", DrawArm2, 0, -1, 9.27e-4, -10.0, 0.0, 1e-5},
    {"Arm2NearWallFirst", DrawArm2, 2, 0, 9.27e-4, -10.0, 10.0, 1e-5},
    {"Arm2NearWallSecond", DrawArm2, 2, 1, 9.27e-4, -10.0, 0.0, 1e-5},
};

void PrintTo(const Landmark& c, std::ostream* os) {
    *os << c.name;
}

class LandmarkCase : public testing::TestWithParam<Landmark> {};

TEST_P(LandmarkCase, LiesWhereTheShapePutsIt) {
    const Landmark& c = GetParam();
    const std::vector<Primitive> primitives = Record(c.draw);
    ASSERT_LT(c.primitive, primitives.size());
    const Primitive& primitive = primitives[c.primitive];
    const int count = static_cast<int>(primitive.vertices.size());
    // Counts back from the end, so -1 in a fan of 18 is vertex 17. The check below keeps a wrong
    // table entry from reading outside the primitive.
    const int index = c.vertex < 0 ? count + c.vertex : c.vertex;
    ASSERT_TRUE(index >= 0 && index < count) << index;
    const Vertex& v = primitive.vertices[index];
    EXPECT_NEAR(v.x, c.x, c.tolerance);
    EXPECT_NEAR(v.y, c.y, c.tolerance);
    EXPECT_TRUE(SameBits(v.z, c.z)) << v.z;
}

INSTANTIATE_TEST_SUITE_P(Shape, LandmarkCase, testing::ValuesIn(kLandmarks),
                         [](const testing::TestParamInfo<Landmark>& info) {
                             return std::string(info.param.name);
                         });

struct QuadsCase {
    const char* name;
    void (*draw)();
    std::vector<GlCall> quads;
};

// The order is bottom, top, the side at positive y, the side at negative y, and for Arm2 the end
// at x = -50. The zeros are positive and the comparison is bitwise, so a -0 from the drawing code
// would fail.
const QuadsCase kQuadsCases[] = {
    {"Arm1",
     DrawArm1,
     {{"glBegin", {GL_QUADS}},
      {"glVertex3d", {0, -15, 0}},
      {"glVertex3d", {-60, -10, 0}},
      {"glVertex3d", {-60, 10, 0}},
      {"glVertex3d", {0, 15, 0}},
      {"glVertex3d", {0, -15, 10}},
      {"glVertex3d", {0, 15, 10}},
      {"glVertex3d", {-60, 10, 10}},
      {"glVertex3d", {-60, -10, 10}},
      {"glVertex3d", {0, 15, 10}},
      {"glVertex3d", {0, 15, 0}},
      {"glVertex3d", {-60, 10, 0}},
      {"glVertex3d", {-60, 10, 10}},
      {"glVertex3d", {0, -15, 10}},
      {"glVertex3d", {-60, -10, 10}},
      {"glVertex3d", {-60, -10, 0}},
      {"glVertex3d", {0, -15, 0}},
      {"glEnd", {}}}},
    {"Arm2", DrawArm2, {{"glBegin", {GL_QUADS}},       {"glVertex3d", {0, -10, 0}},
                        {"glVertex3d", {-50, -5, 0}},  {"glVertex3d", {-50, 5, 0}},
                        {"glVertex3d", {0, 10, 0}},    {"glVertex3d", {0, -10, 10}},
                        {"glVertex3d", {0, 10, 10}},   {"glVertex3d", {-50, 5, 10}},
                        {"glVertex3d", {-50, -5, 10}}, {"glVertex3d", {0, 10, 10}},
                        {"glVertex3d", {0, 10, 0}},    {"glVertex3d", {-50, 5, 0}},
                        {"glVertex3d", {-50, 5, 10}},  {"glVertex3d", {0, -10, 10}},
                        {"glVertex3d", {-50, -5, 10}}, {"glVertex3d", {-50, -5, 0}},
                        {"glVertex3d", {0, -10, 0}},   {"glVertex3d", {-50, 5, 10}},
                        {"glVertex3d", {-50, 5, 0}},   {"glVertex3d", {-50, -5, 0}},
                        {"glVertex3d", {-50, -5, 10}}, {"glEnd", {}}}},
};

void PrintTo(const QuadsCase& c, std::ostream* os) {
    *os << c.name;
}

class FixedQuads : public testing::TestWithParam<QuadsCase> {};

TEST_P(FixedQuads, AreEmittedVertexForVertexAfterTheNearEnd) {
    ClearGlCalls();
    GetParam().draw();
    const std::vector<GlCall>& calls = RecordedGlCalls();
    // The near end's three primitives come first: two fans of 1 + 9 and a strip of 9 pairs.
    const std::size_t start = (1 + 10 + 1) + (1 + 10 + 1) + (1 + 18 + 1);
    // Checked before the iterators are formed, because stepping them beyond the end of a shorter
    // stream would be undefined.
    ASSERT_GE(calls.size(), start + GetParam().quads.size());
    const std::vector<GlCall> quads(calls.begin() + start,
                                    calls.begin() + start + GetParam().quads.size());
    EXPECT_TRUE(SameGlCalls(GetParam().quads, quads));
}

INSTANTIATE_TEST_SUITE_P(Slabs, FixedQuads, testing::ValuesIn(kQuadsCases),
                         [](const testing::TestParamInfo<QuadsCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DrawCylinder, TakesTheHeightFirstAndTheRadiusSecond) {
    ClearGlCalls();
    // Two different values, so that exchanged arguments show: the top centre would then lie at z =
    // 3 and the rim at distance 7.
    DrawCylinder(7.0, 3.0);
    const std::vector<Primitive> primitives = SplitPrimitives(RecordedGlCalls());
    ASSERT_EQ(primitives.size(), 3u);
    const Vertex& topCentre = primitives[1].vertices.front();
    EXPECT_TRUE(SameBits(topCentre.x, 0.0) && SameBits(topCentre.y, 0.0) &&
                SameBits(topCentre.z, 7.0))
        << topCentre.x << ", " << topCentre.y << ", " << topCentre.z;
    std::size_t rimCount = 0;
    for (std::size_t p = 0; p < primitives.size(); ++p) {
        const std::size_t first = primitives[p].mode == GL_TRIANGLE_FAN ? 1 : 0;
        for (std::size_t v = first; v < primitives[p].vertices.size(); ++v) {
            const Vertex& vertex = primitives[p].vertices[v];
            // The distance is recomputed from rounded coordinates, so it needs a small tolerance.
            // The heights are used as given and can be compared exactly.
            EXPECT_NEAR(std::hypot(vertex.x, vertex.y), 3.0, 1e-14)
                << "primitive " << p << ", vertex " << v;
            EXPECT_TRUE(vertex.z == 0.0 || vertex.z == 7.0) << vertex.z;
            ++rimCount;
        }
    }
    EXPECT_EQ(rimCount, 17u + 17u + 34u);
}

TEST(DrawCylinder, EmitsSeventyVerticesWhateverItsArguments) {
    // The angle loops must depend on the step alone. A radius of 0 and a negative height collapse
    // or flip the solid but may not change the number of calls.
    for (const auto& [height, radius] : {std::pair{20.0, 0.0}, std::pair{-5.0, 2.0}}) {
        ClearGlCalls();
        DrawCylinder(height, radius);
        std::size_t vertices = 0;
        for (const Primitive& primitive : SplitPrimitives(RecordedGlCalls())) {
            vertices += primitive.vertices.size();
        }
        EXPECT_EQ(vertices, 70u) << "height " << height << ", radius " << radius;
    }
}

// A rim coordinate is radius x sin a or radius x cos a itself, so with a radius of 0 each zero
// carries the sign of its sine or cosine.
TEST(DrawCylinder, ARadiusOfZeroPutsTheRimOnTheAxisWithTheSignsOfItsAngles) {
    ClearGlCalls();
    DrawCylinder(20.0, 0.0);
    const std::vector<Primitive> primitives = SplitPrimitives(RecordedGlCalls());
    ASSERT_EQ(primitives.size(), 3u);
    const std::vector<Vertex>& top = primitives[1].vertices;
    ASSERT_EQ(top.size(), 18u);
    for (int k = 0; k <= 16; ++k) {
        // Entry 0 is the centre, so step -k sits at 1 + k, as the top fan turns towards negative
        // angles.
        const Vertex& vertex = top[1 + k];
        const double a = StepAngle(-k);
        EXPECT_EQ(vertex.x, 0.0);
        EXPECT_EQ(vertex.y, 0.0);
        // Needed beside the checks above, since -0 == 0.0 holds. At step -1 the sine is negative,
        // so x must be -0 while y is +0. Adding a centre of +0 to the product would turn that -0
        // into +0 and fail here.
        EXPECT_EQ(std::signbit(vertex.x), std::signbit(std::sin(a))) << "step " << -k;
        EXPECT_EQ(std::signbit(vertex.y), std::signbit(std::cos(a))) << "step " << -k;
    }
}

} // namespace
