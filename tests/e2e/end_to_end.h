// What every end-to-end test of the programs is written with: the session's display, the
// programs started under the launcher, the window probe, and checks of what a window shows that
// say, when they fail, what was expected, what was seen, and where the picture is. Each end-to-end
// program is a GoogleTest program that links this and its own main (end_to_end_main.cpp):
//   PROGRAM_e2e_test [GOOGLETEST-OPTION...] EXE... [WINDOW_PROBE.EXE]
// run in a Wine session of its own (harness/with_wine.sh), as ctest starts it. Every wait is
// driver::WaitUntil's within kWaitLimit, saying which state did not come.
#pragma once

// GoogleTest before Xlib, whose None and Bool are macros.
#include <gtest/gtest.h>

#include "picture.h"
#include "programs.h"
#include "window_probe_client.h"
#include "x_display.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using driver::Box;
using driver::Colour;
using driver::Launched;
using driver::Picture;

// How long any wait goes on before it gives up. Only a guard against a hang, never the test: far
// above the longest any awaited state has taken, on a loaded machine and under qemu alike, and
// well under the 600 s that ctest gives a whole entry.
constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(120);

constexpr Colour kRed = {255, 0, 0};
constexpr Colour kBlue = {0, 0, 255};
// The viewer's 0.5 grey, in which it draws its outlines.
constexpr Colour kMidGrey = {128, 128, 128};
constexpr Colour kWhite = {255, 255, 255};

// The test's session, set up by main: the display, the starts, the probe, and the folder where
// the pictures of failed checks and each start's output are kept.
struct Session {
    driver::XSession x;
    driver::Launches launches;
    driver::WindowProbe probe;
    std::string folder;
    int kept = 0;
};
extern Session session;

// The programs the test was given on its command line after GoogleTest's own options.
extern std::vector<std::string> programs;

// A picture of a window, taken or not, under a name that its file takes if a check keeps it.
struct Shot {
    std::string name;
    Picture picture;
    bool taken = false;
    std::string why; // why it was not taken
};

// The window's picture now.
Shot TakeShot(Window window, const std::string& name);

// Saves the picture as a PNG in the session's folder and says where: "picture: PATH".
std::string Keep(const Shot& shot);

// WaitUntil within kWaitLimit, as a result for a check: what did not come, as the wait says.
testing::AssertionResult WaitFor(const std::string& what,
                                 const std::function<bool(std::string* said)>& condition);

// Starts one more instance of EXE and waits for its new window titled TITLE (driver::Launch);
// a failure says why none came.
testing::AssertionResult Launch(const std::string& exe, const std::string& title,
                                Launched* program);

// Launch, then waits until the first frame has reached the screen: until the window shows
// COLOUR anywhere, or in its middle fifth with MIDDLE.
testing::AssertionResult Start(const std::string& exe, const std::string& title, Launched* program,
                               Colour colour, bool middle = false);

// Launch, then waits until the window's picture can be taken at all.
testing::AssertionResult Start(const std::string& exe, const std::string& title, Launched* program);

// The program's exit code once it has ended within kWaitLimit, or "timeout" (driver::WaitExit).
std::string ExitOf(Launched* program);

// The input focus on the window, or with ACTIVATE the window manager's making it active, then
// KEYS, chords as xdotool names them ("alt+F4", "F10 Right Down"): a check that the keys reached
// the window.
testing::AssertionResult Keys(Window window, const std::string& keys, bool activate = false);

// KEYS to whatever window has the focus now, such as a menu's.
testing::AssertionResult KeysToFocus(const std::string& keys);

// A click at (X, Y) of the window, or of the screen.
testing::AssertionResult ClickAt(Window window, int x, int y);
testing::AssertionResult ClickOnScreen(int x, int y);

// A click on the close box of the window's caption, top right.
testing::AssertionResult CloseBox(Window window);

// The first shown window not among BEFORE (driver::AllShownWindows), once there is one; 0
// after kWaitLimit, with *why.
Window NewWindow(const std::vector<Window>& before, std::string* why);

// A shown window titled TITLE, once there is one; 0 after kWaitLimit, with *why.
Window FindWindow(const std::string& title, std::string* why);

// Whether no window titled TITLE is shown; whether that window is not shown.
testing::AssertionResult NoWindow(const std::string& title);
testing::AssertionResult Gone(Window window);

// Whether any pixel of the window's picture, or of its middle fifth with MIDDLE, is COLOUR.
testing::AssertionResult Shows(Window window, Colour colour, bool middle = false);

// The box of the pixels of COLOUR in the picture (driver::ColourBox); none when there are none.
std::optional<Box> ColourBox(const Shot& shot, Colour colour);

// Whether the window shows the picture of SHOT, pixel for pixel.
testing::AssertionResult ShowsImage(Window window, const Shot& shot);

// Runs INPUT, then waits until the window shows another picture than before and has stopped
// changing: the program has handled the input and drawn what it asked for.
testing::AssertionResult DrawnAfter(Window window, const std::string& what,
                                    const std::function<testing::AssertionResult()>& input);

// Waits until the window shows the same picture at two polls in a row, WHEN saying after what.
testing::AssertionResult Settled(Window window, const std::string& when);

// The probe's answer to a request, within kWaitLimit; empty, with the reason in *why, when it
// gives none.
std::string Probe(const std::string& request, std::string* why);

// Whether every one of RESULTS holds, each judged, as one check with several conditions is: the
// messages of those that do not, a line each. None is no check, and fails.
testing::AssertionResult AllOf(std::initializer_list<testing::AssertionResult> results);

// The text's lines indented, each long one cut short, for a message.
std::string TextLines(const std::string& text);

// Whether a line of TEXT is LINE, neither of them empty; the text's lines when none is.
testing::AssertionResult HasLine(const std::string& text, const std::string& line);

// WaitFor a condition that is a check's: until CONDITION holds, what it said last when it does
// not within kWaitLimit.
testing::AssertionResult WaitUntilHolds(const std::string& what,
                                        const std::function<testing::AssertionResult()>& condition);

} // namespace e2e
