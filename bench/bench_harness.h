// What the benchmark harness asks of each program it runs, and what it offers the breakdowns.
#pragma once

#include <windows.h>

#include <cstdint>

// The program's own entry point, from its sources.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// Changes whenever the program's model takes a step; one per harness.
std::uint64_t ModelFingerprint();

// Times the pieces of a frame in the running program's context and prints one
// "breakdown_<piece> <CPU ms per frame>" line each; one per harness.
void RunBreakdown(HWND hwnd, int frames);

// Process CPU milliseconds per call of `frame`, over `frames` calls after a few unmeasured ones.
double CpuMsPerFrame(int frames, void (*frame)());

// Prints a breakdown line.
void ReportPiece(const char* piece, double cpuMs);

// Wall milliseconds of one call of `once`, and the peak working set after it, as
// "first_<piece>_wall_ms" and "first_<piece>_peak_working_set" lines.
void ReportFirstCall(const char* piece, void (*once)());
