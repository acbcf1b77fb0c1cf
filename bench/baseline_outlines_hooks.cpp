// The outlines baseline's side of the driver: its model is its part and angles, and its
// breakdown sums each part's pixels to set beside the viewer's and times its own frame.
#include "baseline_outlines.h"
#include "bench_driver.h"

#include <GL/gl.h>

#include <cstring>

std::uint64_t ModelFingerprint() {
    std::uint32_t x, y;
    std::memcpy(&x, &tiltDegrees, sizeof x);
    std::memcpy(&y, &turnDegrees, sizeof y);
    return ((std::uint64_t(x) << 32) | y) ^ std::uint64_t(shownPart);
}

void RunBreakdown(HWND hwnd, int frames) {
    const FramePiece kPieces[] = {
        {"clear_swap",
         [] {
             glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
             SwapBuffers(wglGetCurrentDC());
         }},
        {"frame_swap",
         [] {
             DrawOutlinesFrame();
             SwapBuffers(wglGetCurrentDC());
         }},
        {"frame_finish",
         [] {
             DrawOutlinesFrame();
             glFinish();
         }},
    };
    const char* const kNames[] = {"cylinder", "arm1", "arm2"};
    const char* const kPrefixes[] = {"cylinder_", "arm1_", "arm2_"};
    for (int part = 0; part < 3; ++part) {
        // The angles at which the viewer's side sums and times its frames as well.
        shownPart = part;
        tiltDegrees = 20.0f;
        turnDegrees = 30.0f;
        ReportFrameChecksum(hwnd, kNames[part], DrawOutlinesFrame);
        TimePieces(kPrefixes[part], kPieces, sizeof kPieces / sizeof kPieces[0], frames);
    }
}
