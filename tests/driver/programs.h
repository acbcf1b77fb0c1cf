// Windows programs started under Wine through the launcher (tests/e2e/launcher.cpp), as a user
// starts them, their windows, and their exit codes: the launcher's line "launcher: exit N", never
// the status of a Wine process, which the wineserver may turn into a SIGKILL while it ends. A
// start that shows no window while its program runs is ended and made once more: Wine, now and
// then, starts a program that never maps its window. Ends only processes it started.
#pragma once

#include "x_display.h"

#include <chrono>
#include <set>
#include <string>
#include <sys/types.h>

namespace driver {

// How programs are started: Wine's loader of the session's architecture (WINE_SESSION_LOADER,
// else wine), the launcher (E2E_LAUNCHER), the folder of each start's output, and whether the
// launcher says when its program first waits for input ("launcher: idle"), which costs it a
// load of user32.
struct LaunchSettings {
    std::string wine;
    std::string launcher;
    std::string folder;
    bool idle = false;
};

// The settings from the environment, with the output in FOLDER.
LaunchSettings LaunchSettingsFromEnvironment(const std::string& folder);

// One started launcher and its program: the launcher's process, the file that holds what the
// launcher, its program and Wine wrote, and the program's window once it was found. ended and
// status are set once the launcher's process has been reaped.
struct Launched {
    pid_t pid = 0;
    std::string output;
    bool idle = false; // whether the launcher was asked to say when its program waits for input
    Window window = 0;
    bool ended = false;
    int status = 0;
};

// What every start of a test shares: the settings, and the Unix processes whose windows were
// handed out already, since Wine may unmap a program's window for a moment while it sets up its
// context, and a second instance's window must not be taken for the first's.
struct Launches {
    LaunchSettings settings;
    std::set<int> claimedOwners;
    int started = 0;
};

// Starts one more instance of EXE under the launcher and waits up to LIMIT for a window titled
// TITLE that was not shown before and whose process no earlier start was handed; false when none
// came, with *notes saying why: an instance that ended first (and what it wrote), or one still
// running without a window after two starts. *launched is the last start either way.
bool Launch(const XSession& session, Launches* launches, const std::string& exe,
            const std::string& title, std::chrono::milliseconds limit, Launched* launched,
            std::string* notes);

// Waits up to LIMIT until a window titled TITLE whose process no start was handed is shown, or
// the process of LAUNCHED has ended; the window, 0 when none came, with *why.
Window WindowOf(const XSession& session, Launches* launches, const std::string& title,
                Launched* launched, std::chrono::milliseconds limit, std::string* why);

// Whether the process of LAUNCHED has ended, reaping it the first time.
bool Ended(Launched* launched);

// The program's exit code as its launcher printed it, or, when it printed none, "no exit code"
// and how the launcher's process ended.
std::string ExitCodeOf(Launched* launched);

// Waits up to LIMIT for LAUNCHED to end and gives its exit code (ExitCodeOf), or "timeout" when
// it did not end, which it is then made to.
std::string WaitExit(Launched* launched, std::chrono::milliseconds limit);

// Whether the program has waited for input with nothing left in its queue (the launcher's
// "launcher: idle", with LaunchSettings.idle): it has handled its first WM_PAINT. Says why not.
bool WaitsForInput(Launched* launched, std::string* said);

// The last lines of what the launcher, its program and Wine wrote, each behind PREFIX.
std::string LastLines(const std::string& path, int count, const std::string& prefix);

// What /proc/PID/NAME holds; empty when it cannot be read, as for a process that has just ended.
// Read without the streams of the C++ library, whose buffer throws on the error that such a read
// gives (ESRCH).
std::string ProcessFile(pid_t pid, const std::string& name);

// The file's Windows path, on drive Z:, which is the host's root.
std::string WindowsPath(const std::string& path);

} // namespace driver
