// The X display of a session, acted on as a user acts: windows found by their title and their
// process, the focus given and awaited, keys pressed by the names xdotool gives them, clicks,
// and pictures of windows. Built on Xlib and libxdo, the library inside xdotool, so that key
// names and focus mean what they meant to the tests that ran xdotool; each call is a request
// or two on one connection, no process of its own.
#pragma once

#include "picture.h"

#include <X11/Xlib.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <xdo.h>
}

namespace driver {

struct XSession {
    Display* display = nullptr;
    xdo_t* xdo = nullptr;
};

// Connects to the display NAME (DISPLAY when null); false, saying why, when it cannot.
bool Connect(XSession* session, const char* name, std::string* why);
void Disconnect(XSession* session);

// The shown (mapped) windows titled exactly TITLE, of the process PID when it is not 0 (as the
// window says, _NET_WM_PID), in the order of their ids.
std::vector<Window> ShownWindows(const XSession& session, const std::string& title, int pid);

// Every shown window of the display, whatever its title, in the order of their ids.
std::vector<Window> AllShownWindows(const XSession& session);

// The Unix process that owns the window, as Wine records it (_NET_WM_PID); 0 when it says none.
int WindowPid(const XSession& session, Window window);

// The window's size, and its place as xdotool's getwindowgeometry gives it: relative to the
// parent a window manager has put it in, or to the screen when none did. None when it is gone.
std::optional<Box> Geometry(const XSession& session, Window window);

// The window's size and its place on the screen, as xwininfo's "Absolute upper-left" gives it,
// right for a window that a window manager has reparented. None when it is gone.
std::optional<Box> ScreenGeometry(const XSession& session, Window window);

// The window moved to (X, Y) within its parent, or resized; false, saying why, when it is gone.
bool Move(const XSession& session, Window window, int x, int y, std::string* why);
bool Resize(const XSession& session, Window window, int width, int height, std::string* why);

// The 32-bit values of a window's property NAME (CARDINAL or WINDOW lists such as
// _NET_FRAME_EXTENTS or the root's _NET_CLIENT_LIST); none when it has no such property.
std::optional<std::vector<long>> Property(const XSession& session, Window window,
                                          const std::string& name);

// The screen's root window, whose properties the window manager keeps.
Window Root(const XSession& session);

// Whether every key of KEYS, a sequence of chords such as "alt+space c" or "alt+F4", has a name
// that xdotool knows; says the first that has not.
bool KeyNamesKnown(const std::string& keys, std::string* why);

// Gives WINDOW the input focus, or, with ACTIVATE, asks the window manager to make it active, and
// waits up to LIMIT until it has it (WaitUntil); false, saying what had it instead, when
// it did not come.
bool Focus(const XSession& session, Window window, bool activate, std::chrono::milliseconds limit,
           std::string* why);

// Presses KEYS, chord after chord, on the window that has the focus; refused, with nothing
// pressed, when a name is unknown.
bool PressKeys(const XSession& session, const std::string& keys, std::string* why);

// Clicks the first mouse button at (X, Y) within WINDOW.
bool Click(const XSession& session, Window window, int x, int y, std::string* why);

// Clicks the first mouse button at (X, Y) on the screen, on whatever window is there.
bool ClickOnScreen(const XSession& session, int x, int y, std::string* why);

// The window's picture, as the screen shows it; none, saying why, when the window is no longer
// there or its pixels cannot be read.
std::optional<Picture> Grab(const XSession& session, Window window, std::string* why);

} // namespace driver
