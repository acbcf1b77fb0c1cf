// The bouncing square's side of the driver: every model step moves the square, and the
// breakdown sums its pixels and times its frame's pieces against a bare clear and swap, and
// against the bare frame of the same pixels, in the same context.
#include "bench_driver.h"
#include "bounce_model.h"
#include "bounce_window.h"

#include <GL/gl.h>

#include <cstring>

std::uint64_t ModelFingerprint() {
    std::uint32_t x, y;
    std::memcpy(&x, &bounceState.squareX, sizeof x);
    std::memcpy(&y, &bounceState.squareY, sizeof y);
    return (std::uint64_t(x) << 32) | y;
}

void RunBreakdown(HWND hwnd, int frames) {
    // The starting place, where the square baseline sums its pixels too.
    bounceState.squareX = 100.0f;
    bounceState.squareY = 150.0f;
    ReportFrameChecksum(hwnd, "square", DrawSquare);
    const FramePiece kPieces[] = {
        {"clear_swap",
         [] {
             glClear(GL_COLOR_BUFFER_BIT);
             SwapBuffers(hWindowDC);
         }},
        {"clear_flush_swap",
         [] {
             glClear(GL_COLOR_BUFFER_BIT);
             glFlush();
             SwapBuffers(hWindowDC);
         }},
        {"draw_finish",
         [] {
             DrawSquare();
             glFinish();
         }},
        {"draw_swap",
         [] {
             DrawSquare();
             SwapBuffers(hWindowDC);
         }},
        // The same square without its glFlush, to see what the extra flush costs, and without
        // the colour calls as well: the square baseline's frame.
        {"draw_without_flush_swap",
         [] {
             glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
             glClear(GL_COLOR_BUFFER_BIT);
             glColor3f(1.0f, 0.0f, 0.0f);
             glRectf(bounceState.squareX, bounceState.squareY, bounceState.squareX + 50.0f,
                     bounceState.squareY + 50.0f);
             SwapBuffers(hWindowDC);
         }},
        {"draw_bare_swap",
         [] {
             glClear(GL_COLOR_BUFFER_BIT);
             glRectf(bounceState.squareX, bounceState.squareY, bounceState.squareX + 50.0f,
                     bounceState.squareY + 50.0f);
             SwapBuffers(hWindowDC);
         }},
    };
    TimePieces("", kPieces, sizeof kPieces / sizeof kPieces[0], frames);
}
