// The square baseline's side of the driver: its model step moves its square, and its breakdown
// times its own frame against a bare clear and swap, and sums its pixels to set beside tarvex1's.
#include "baseline_square.h"
#include "bench_driver.h"

#include <GL/gl.h>

#include <cstring>

std::uint64_t ModelFingerprint() {
    std::uint32_t x, y;
    std::memcpy(&x, &squareLeft, sizeof x);
    std::memcpy(&y, &squareBottom, sizeof y);
    return (std::uint64_t(x) << 32) | y;
}

void RunBreakdown(HWND hwnd, int frames) {
    // tarvex1's starting place, where its side sums its pixels too.
    squareLeft = 100.0f;
    squareBottom = 150.0f;
    ReportFrameChecksum(hwnd, "square", DrawSquareFrame);
    const FramePiece kPieces[] = {
        {"clear_swap",
         [] {
             glClear(GL_COLOR_BUFFER_BIT);
             SwapBuffers(wglGetCurrentDC());
         }},
        {"draw_finish",
         [] {
             DrawSquareFrame();
             glFinish();
         }},
        {"draw_swap",
         [] {
             DrawSquareFrame();
             SwapBuffers(wglGetCurrentDC());
         }},
    };
    TimePieces("", kPieces, sizeof kPieces / sizeof kPieces[0], frames);
}
