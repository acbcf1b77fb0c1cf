// The viewer's side of the driver: its model is the view state, and the breakdown sums each
// part's pixels and times its frame piece by piece against a bare clear and swap in the same
// context.
#include "bench_driver.h"
#include "part_geometry.h"
#include "viewer_window.h"

#include <GL/gl.h>

#include <cstring>
#include <string>

namespace {

RECT client = {};

void DrawShownPart() {
    switch (viewState.part) {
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

const FramePiece kPieces[] = {
    {"clear_swap",
     [] {
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         SwapBuffers(hWindowDC);
     }},
    // The viewer's clear with the baseline's black, and with the colour buffer only: what the
    // clear's colour and the depth buffer add.
    {"clear_black_swap",
     [] {
         glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
         SwapBuffers(hWindowDC);
     }},
    {"clear_colour_only_swap",
     [] {
         glClear(GL_COLOR_BUFFER_BIT);
         SwapBuffers(hWindowDC);
     }},
    {"frame_swap",
     [] {
         RenderFrame(viewState);
         SwapBuffers(hWindowDC);
     }},
    // The frame without its closing glMatrixMode and glFlush.
    {"frame_without_flush_swap",
     [] {
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         glPushMatrix();
         glRotatef(viewState.xAngle, 1.0f, 0.0f, 0.0f);
         glRotatef(viewState.yAngle, 0.0f, 1.0f, 0.0f);
         DrawShownPart();
         glPopMatrix();
         SwapBuffers(hWindowDC);
     }},
    {"frame_finish",
     [] {
         RenderFrame(viewState);
         glFinish();
     }},
    // The calls alone: with both faces culled nothing reaches the rasterizer.
    {"calls_culled_finish",
     [] {
         glEnable(GL_CULL_FACE);
         glCullFace(GL_FRONT_AND_BACK);
         DrawShownPart();
         glDisable(GL_CULL_FACE);
         glFinish();
     }},
    // The same frame filled, and without the depth test, to see what outlines and depth cost.
    {"frame_filled_swap",
     [] {
         glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
         RenderFrame(viewState);
         glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
         SwapBuffers(hWindowDC);
     }},
    {"frame_no_depth_swap",
     [] {
         glDisable(GL_DEPTH_TEST);
         RenderFrame(viewState);
         glEnable(GL_DEPTH_TEST);
         SwapBuffers(hWindowDC);
     }},
    // Every primitive through the whole pipeline onto a single pixel: what is left is the cost
    // per primitive rather than per pixel.
    {"frame_one_pixel_swap",
     [] {
         glViewport(0, 0, 1, 1);
         RenderFrame(viewState);
         glViewport(0, 0, client.right, client.bottom);
         SwapBuffers(hWindowDC);
     }},
};

} // namespace

std::uint64_t ModelFingerprint() {
    std::uint32_t x, y;
    std::memcpy(&x, &viewState.xAngle, sizeof x);
    std::memcpy(&y, &viewState.yAngle, sizeof y);
    return ((std::uint64_t(x) << 32) | y) ^ std::uint64_t(viewState.part);
}

void RunBreakdown(HWND hwnd, int frames) {
    GetClientRect(hwnd, &client);
    const struct {
        PartKind kind;
        const char* name;
        const char* prefix;
    } kParts[] = {{PartKind::Cylinder, "cylinder", "cylinder_"},
                  {PartKind::Arm1, "arm1", "arm1_"},
                  {PartKind::Arm2, "arm2", "arm2_"}};
    for (const auto& part : kParts) {
        viewState = {20.0f, 30.0f, part.kind};
        ReportFrameChecksum(hwnd, part.name, [] { RenderFrame(viewState); });
        TimePieces(part.prefix, kPieces, sizeof kPieces / sizeof kPieces[0], frames);
    }
}
