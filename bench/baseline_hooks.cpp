// The baseline's side of the harness: its model step is the timer messages it has taken, and its
// breakdown times the clear and the swap apart.
#include "baseline_window.h"
#include "bench_harness.h"

#include <GL/gl.h>

std::uint64_t ModelFingerprint() {
    return std::uint64_t(baselineTicks);
}

void RunBreakdown(HWND, int frames) {
    ReportPiece("clear_finish", CpuMsPerFrame(frames, [] {
                    glClear(GL_COLOR_BUFFER_BIT);
                    glFinish();
                }));
    ReportPiece("clear_swap", CpuMsPerFrame(frames, [] {
                    glClear(GL_COLOR_BUFFER_BIT);
                    SwapBuffers(wglGetCurrentDC());
                }));
    ReportPiece("clear_flush_swap", CpuMsPerFrame(frames, [] {
                    glClear(GL_COLOR_BUFFER_BIT);
                    glFlush();
                    SwapBuffers(wglGetCurrentDC());
                }));
}
