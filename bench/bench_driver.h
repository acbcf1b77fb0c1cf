// What the benchmark driver asks of each program it runs, and what it offers the breakdowns.
#pragma once

#include <windows.h>

#include <cstdint>

// The program's own entry point, from its sources.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// Changes whenever the program's model takes a step; one per driven program.
std::uint64_t ModelFingerprint();

// Times the pieces of a frame in the running program's context and prints one
// "breakdown_<piece> <CPU ms per frame>" line each; one per driven program.
void RunBreakdown(HWND hwnd, int frames);

// One piece of a frame, or a variant of it, to be timed.
struct FramePiece {
    const char* name;
    void (*frame)();
};

// Times the pieces over `frames` calls each, taken in turns of a few calls per piece so that a
// change in the machine's load falls on all of them alike, and prints one
// "breakdown_<prefix><name> <process CPU ms per call>" line each.
void TimePieces(const char* prefix, const FramePiece* pieces, int count, int frames);

// Draws one frame with `draw` and prints "checksum_<name> <hash>" of the client area's pixels,
// read back before any swap, so that two programs can be shown to draw the same pixels.
void ReportFrameChecksum(HWND hwnd, const char* name, void (*draw)());

// Wall milliseconds of one call of `once`, and the peak working set after it, as
// "first_<piece>_wall_ms" and "first_<piece>_peak_working_set" lines.
void ReportFirstCall(const char* piece, void (*once)());
