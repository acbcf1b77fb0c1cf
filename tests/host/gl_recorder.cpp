// Recording definitions of the OpenGL entry points used by the platform-free code.
#include "gl_recorder.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <sstream>

namespace {

// The one list that the entry points append to and the tests read. As a local static it is built
// on first use, so it is ready even for a call made during static initialisation.
std::vector<GlCall>& Calls() {
    static std::vector<GlCall> calls;
    return calls;
}

void Record(const char* name, std::initializer_list<double> args) {
    Calls().push_back(GlCall{name, args});
}

} // namespace

// This is the live list, not a copy: later OpenGL calls add to it and ClearGlCalls empties it.
const std::vector<GlCall>& RecordedGlCalls() {
    return Calls();
}

void ClearGlCalls() {
    Calls().clear();
}

bool SameBits(double a, double b) {
    // Unlike ==, this tells 0.0 from -0.0 and lets a NaN match one with the same bits.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameCall(const GlCall& a, const GlCall& b) {
    // Equal sizes must be settled first, as the loop indexes both lists by the length of a's.
    if (a.name != b.name || a.args.size() != b.args.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.args.size(); ++i) {
        if (!SameBits(a.args[i], b.args[i])) {
            return false;
        }
    }
    return true;
}

std::string DescribeCall(const GlCall& call) {
    std::string text = call.name + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        char number[40];
        // 17 significant digits tell any two different doubles apart, so arguments that differ in
        // the last bit also look different in a report.
        std::snprintf(number, sizeof number, "%s%.17g", i == 0 ? "" : ", ", call.args[i]);
        text += number;
    }
    return text + ")";
}

testing::AssertionResult SameGlCalls(const std::vector<GlCall>& expected,
                                     const std::vector<GlCall>& actual) {
    // Ends as the index of the first mismatch, or the shorter length if one stream is the start of
    // the other. Only when it equals both lengths are the streams the same.
    std::size_t first = 0;
    while (first < expected.size() && first < actual.size() &&
           SameCall(expected[first], actual[first])) {
        ++first;
    }
    if (first == expected.size() && first == actual.size()) {
        return testing::AssertionSuccess();
    }
    std::ostringstream report;
    report << "call streams differ at call #" << first << " (expected " << expected.size()
           << " calls, got " << actual.size() << ")\n";
    // Up to three calls before the mismatch and three after it are shown. The sizes are unsigned,
    // so first - 3 would wrap round for a mismatch at #0 to #2.
    const std::size_t from = first < 3 ? 0 : first - 3;
    for (std::size_t i = from; i < first + 4; ++i) {
        if (i >= expected.size() && i >= actual.size()) {
            break;
        }
        report << (i == first ? "> " : "  ") << "#" << i << "  expected "
               << (i < expected.size() ? DescribeCall(expected[i]) : "(none)") << "\n"
               << "        got      " << (i < actual.size() ? DescribeCall(actual[i]) : "(none)")
               << "\n";
    }
    return testing::AssertionFailure() << report.str();
}

// The recording entry points. Floats and integers widen exactly to double.
void glBegin(GLenum mode) {
    // Integers need the explicit double(), since braces reject a narrowing conversion, and int to
    // double counts as one. Floats go in without it.
    Record("glBegin", {double(mode)});
}
void glEnd() {
    Record("glEnd", {});
}
void glVertex2d(GLdouble x, GLdouble y) {
    Record("glVertex2d", {x, y});
}
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
    Record("glVertex3d", {x, y, z});
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Record("glViewport", {double(x), double(y), double(width), double(height)});
}
void glLoadIdentity() {
    Record("glLoadIdentity", {});
}
void glMatrixMode(GLenum mode) {
    Record("glMatrixMode", {double(mode)});
}
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar) {
    Record("glOrtho", {left, right, bottom, top, zNear, zFar});
}
// Only the call is noted and no matrix stack is kept, so an unbalanced push or pop shows up only
// in the compared stream.
void glPushMatrix() {
    Record("glPushMatrix", {});
}
void glPopMatrix() {
    Record("glPopMatrix", {});
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    Record("glRotatef", {angle, x, y, z});
}
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    // A float keeps its own rounding when widened: 0.1f is recorded as 0.10000000149011612, so an
    // expected value must be the widened float.
    Record("glClearColor", {red, green, blue, alpha});
}
void glClear(GLbitfield mask) {
    Record("glClear", {double(mask)});
}
void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    Record("glColor3f", {red, green, blue});
}
void glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) {
    // The corners arrive already rounded to float, so the record shows the caller's narrowing.
    Record("glRectf", {x1, y1, x2, y2});
}
void glFlush() {
    Record("glFlush", {});
}
void glEnable(GLenum capability) {
    Record("glEnable", {double(capability)});
}
void glFrontFace(GLenum mode) {
    Record("glFrontFace", {double(mode)});
}
void glPolygonMode(GLenum face, GLenum mode) {
    Record("glPolygonMode", {double(face), double(mode)});
}
