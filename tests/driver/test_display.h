// One Xvfb for the whole of the driver's test program, on a number it picks itself, ended with
// the program however that ends; and the windows of a small X client of the test's own on it.
#pragma once

// GoogleTest before Xlib, whose None and Bool are macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace driver {

// An Xvfb of the number it picks, on its abstract socket alone, with OPTIONS besides, killed when
// this process ends; its pid, and its name (":N") in NAME, once it takes connections, or -1.
pid_t StartXvfb(std::vector<const char*> options, std::string* name);

// The display's name (":N"), once the environment below has started it.
const std::string& TestDisplayName();

// A window of the client's, TITLE and PID as Wine's windows have them, mapped and drawn in
// COLOUR (0xRRGGBB); returns once the server has drawn its background.
Window ShowTestWindow(Display* client, const char* title, long pid, int x, int y, int width,
                      int height, unsigned long colour);

} // namespace driver
