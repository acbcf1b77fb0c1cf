// The bouncing square's side of the harness: every model step moves the square, and the
// breakdown times its frame's pieces against a bare clear and swap in the same context.
#include "bench_harness.h"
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

void RunBreakdown(HWND, int frames) {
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
        // The same square without its glFlush, to see what the extra flush costs.
        {"draw_without_flush_swap",
         [] {
             glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
             glClear(GL_COLOR_BUFFER_BIT);
             glColor3f(1.0f, 0.0f, 0.0f);
             glRectf(bounceState.squareX, bounceState.squareY, bounceState.squareX + 50.0f,
                     bounceState.squareY + 50.0f);
             SwapBuffers(hWindowDC);
         }},
    };
    TimePieces("", kPieces, sizeof kPieces / sizeof kPieces[0], frames);
}
