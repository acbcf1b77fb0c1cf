// The viewer's side of the harness: its model is the view state, and the breakdown times each
// part's frame piece by piece against a bare clear and swap in the same context.
#include "bench_harness.h"
#include "part_geometry.h"
#include "viewer_window.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

PartKind measuredPart = PartKind::Cylinder;

void DrawMeasuredPart() {
    switch (measuredPart) {
    case PartKind::Cylinder:
        DrawCylinder(20.0, 20.0);
        break;
    case PartKind::Arm1:
        DrawArm1();
        break;
    case PartKind::Arm2:
        DrawArm2();
        break;
    }
}

void Report(const char* part, const char* piece, double cpuMs) {
    ReportPiece((std::string(part) + "_" + piece).c_str(), cpuMs);
}

} // namespace

std::uint64_t ModelFingerprint() {
    std::uint32_t x, y;
    std::memcpy(&x, &viewState.xAngle, sizeof x);
    std::memcpy(&y, &viewState.yAngle, sizeof y);
    return ((std::uint64_t(x) << 32) | y) ^ std::uint64_t(viewState.part);
}

void RunBreakdown(HWND hwnd, int frames) {
    ReportPiece("clear_swap", CpuMsPerFrame(frames, [] {
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    SwapBuffers(hWindowDC);
                }));
    ReportPiece("clear_flush_swap", CpuMsPerFrame(frames, [] {
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    glFlush();
                    SwapBuffers(hWindowDC);
                }));
    const struct {
        PartKind kind;
        const char* name;
    } kParts[] = {
        {PartKind::Cylinder, "cylinder"}, {PartKind::Arm1, "arm1"}, {PartKind::Arm2, "arm2"}};
    for (const auto& part : kParts) {
        viewState = {20.0f, 30.0f, part.kind};
        measuredPart = part.kind;
        Report(part.name, "frame_swap", CpuMsPerFrame(frames, [] {
                   RenderFrame(viewState);
                   SwapBuffers(hWindowDC);
               }));
        Report(part.name, "frame_finish", CpuMsPerFrame(frames, [] {
                   RenderFrame(viewState);
                   glFinish();
               }));
        // The vertices alone, sent and transformed but never reaching a pixel.
        Report(part.name, "vertices_culled_finish", CpuMsPerFrame(frames, [] {
                   glEnable(GL_CULL_FACE);
                   glCullFace(GL_FRONT_AND_BACK);
                   DrawMeasuredPart();
                   glDisable(GL_CULL_FACE);
                   glFinish();
               }));
        // The same frame drawn filled and without the depth test, to see what outlines cost.
        Report(part.name, "frame_filled_swap", CpuMsPerFrame(frames, [] {
                   glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                   RenderFrame(viewState);
                   glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                   SwapBuffers(hWindowDC);
               }));
        Report(part.name, "frame_no_depth_swap", CpuMsPerFrame(frames, [] {
                   glDisable(GL_DEPTH_TEST);
                   RenderFrame(viewState);
                   glEnable(GL_DEPTH_TEST);
                   SwapBuffers(hWindowDC);
               }));
        // Every primitive through the whole pipeline onto a single pixel: what is left is the
        // cost per primitive rather than per pixel.
        glViewport(0, 0, 1, 1);
        Report(part.name, "frame_one_pixel_swap", CpuMsPerFrame(frames, [] {
                   RenderFrame(viewState);
                   SwapBuffers(hWindowDC);
               }));
        RECT client;
        GetClientRect(hwnd, &client);
        glViewport(0, 0, client.right, client.bottom);
    }
}
