// The baseline's side of the driver: its model step is the timer messages it has taken, and its
// breakdown times the clear and the swap apart, and what the first drawing costs.
#include "baseline_window.h"
#include "bench_driver.h"

#include <GL/gl.h>

std::uint64_t ModelFingerprint() {
    return std::uint64_t(baselineTicks);
}

void RunBreakdown(HWND, int frames) {
    // The first thing drawn that is more than a clear: what it costs to make it possible.
    ReportFirstCall("rectangle", [] {
        glColor3f(1.0f, 0.0f, 0.0f);
        glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
        glFinish();
    });
    ReportFirstCall("outlines", [] {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glFinish();
    });
    const FramePiece kPieces[] = {
        {"clear_finish",
         [] {
             glClear(GL_COLOR_BUFFER_BIT);
             glFinish();
         }},
        {"clear_swap",
         [] {
             glClear(GL_COLOR_BUFFER_BIT);
             SwapBuffers(wglGetCurrentDC());
         }},
        {"clear_flush_swap",
         [] {
             glClear(GL_COLOR_BUFFER_BIT);
             glFlush();
             SwapBuffers(wglGetCurrentDC());
         }},
    };
    TimePieces("", kPieces, sizeof kPieces / sizeof kPieces[0], frames);
}
