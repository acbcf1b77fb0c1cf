// Counts of the objects a process holds, for leak tests under Wine, where GetGuiResources and
// GetProcessHandleCount are stubs: the counts come from probing the handle tables instead.
#pragma once

#include <windows.h>

#include <string>

struct ResourceCounts {
    // Live GDI objects of this process, found by asking GetObjectType about every handle slot.
    int gdiObjects;
    // This process's windows, menus and icons or cursors, found by probing every USER slot.
    int windows;
    int menus;
    int icons;
    // Kernel handles of this process, from the system handle list.
    int kernelHandles;
    // What the platform's own counters report (0 where they are stubs).
    DWORD reportedGdi;
    DWORD reportedUser;
    DWORD reportedHandles;
};

ResourceCounts CountResources();

// Loads the system cursors that the default window procedure shows over a window's frame and
// caption. The platform loads each on first use, when the pointer happens to lie there, and keeps
// it for the life of the process: a test that counts objects around resizes loads them first.
void LoadFrameCursors();

// "gdi 24, windows 2, ..." for failure messages.
std::string Describe(const ResourceCounts& counts);

// GDI objects by type, e.g. "brush 14, font 3, dc 4", to show what an excess is made of.
std::string DescribeGdiObjects();

// Whether two counts agree on every probed figure and on every platform counter.
bool SameCounts(const ResourceCounts& a, const ResourceCounts& b);
