// drive: the driver as one small command, for the commands a user types (scripts/run.sh,
// scripts/screenshots.sh, bench/start_rate.sh) and their tests: a subcommand for each step, a
// program started, a window awaited or pictured, keys pressed, each waiting in this process
// within its own limit (--limit, whole seconds) at the harness's pace and saying what did not
// come in the harness's words. Exit codes: 0 done, 1 a failure said on standard error, 2 words
// it does not take, with its usage. The subcommands (drive --help gives their words):
//   start         a program under the launcher, restarted once without a window (driver::Launch);
//                 prints "PID WINDOW OUTPUT", the launcher's pid, the window (0 when none came)
//                 and the file of what it wrote, which the calls on the start are given
//   first-frame, wait-exit, exit-code
//                 on a start: its program's first wait for input (start --idle), its end and exit
//                 code (--until-closed: as long as the user keeps it), its exit code now
//   window, windows, new-window, gone, geometry
//                 a window by its title (--while: as long as that process runs), every shown
//                 window, the first one not among those shown before, a window's end, its place
//   focus, press  the focus (--activate: the window manager's) and then keys, or keys alone
//   shot, drawn-after, settled, shows
//                 a window's picture as a PNG, a new picture after keys that then stays still, a
//                 still picture, a pixel of a colour in it
//   size, colour-box
//                 a PNG's size, the box of a colour's pixels in it (ImageMagick's -fuzz 8%)
//
// A start's launcher outlives the `drive start` that made it: its parent is a process of drive's
// own that stays until the launcher has ended and then writes how it ended beside its output,
// so that later subcommands, which are no parent of it, still give the exit code. The folder of
// the starts (--log) holds each start's output and the processes whose windows were handed out,
// so that the starts of one run share them as the starts of one test do.
#include "png_file.h"
#include "programs.h"
#include "wait.h"
#include "window_waits.h"
#include "x_display.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using driver::Box;
using driver::Colour;
using driver::Picture;
using std::chrono::milliseconds;

// How long a wait lasts when it is not told: the end-to-end library's guard against a hang.
constexpr milliseconds kDefaultLimit{120'000};

// The words of one call: the options, then the operands.
struct Words {
    milliseconds limit = kDefaultLimit;
    std::string what;
    bool idle = false;
    bool activate = false;
    bool untilClosed = false;
    std::string log;
    pid_t whilePid = 0;
    std::vector<std::string> operands;
};

// A start as the subcommands after `drive start` know it: the launcher's process and its output.
struct Started {
    pid_t pid = 0;
    std::string output;
};

struct Subcommand {
    const char* name;
    const char* usage;   // the words after the name
    const char* options; // the options it takes, by name without their dashes
    int fewest;
    int most; // -1: any number
    int (*run)(const Words& words);
};

// Words the call does not take: says why with its subcommand's usage, and returns 2.
int Refuse(const std::string& why);

int Fail(const std::string& why) {
    std::cerr << why << "\n";
    return 1;
}

std::string Hex(Window window) {
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

// A whole number of the kind given: seconds, a pid, a window id (decimal or 0x hex).
bool WholeNumber(const std::string& text, int base, unsigned long* value) {
    if (text.empty() || text.size() > 20 || text[0] == '-' || text[0] == '+') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    *value = std::strtoul(text.c_str(), &end, base);
    return errno == 0 && *end == '\0';
}

// Black, white, red and blue by name, as X and ImageMagick both name them, else rgb(R,G,B) or
// #RRGGBB.
std::optional<Colour> ParseColour(const std::string& text) {
    static const std::pair<const char*, Colour> kNamed[] = {{"black", {0, 0, 0}},
                                                            {"white", {255, 255, 255}},
                                                            {"red", {255, 0, 0}},
                                                            {"blue", {0, 0, 255}}};
    for (const auto& [name, colour] : kNamed) {
        if (text == name) {
            return colour;
        }
    }
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    int used = 0;
    const bool read =
        (std::sscanf(text.c_str(), "rgb(%u,%u,%u)%n", &red, &green, &blue, &used) == 3 ||
         std::sscanf(text.c_str(), "#%2x%2x%2x%n", &red, &green, &blue, &used) == 3) &&
        used == static_cast<int>(text.size());
    if (!read || red > 255 || green > 255 || blue > 255) {
        return std::nullopt;
    }
    return Colour{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                  static_cast<std::uint8_t>(blue)};
}

// The X display of the call, connected by the subcommands that need it.
driver::XSession x;

bool Connected(std::string* why) {
    return x.display != nullptr || driver::Connect(&x, nullptr, why);
}

// The display, connected at the first call that acts on it, once the words have been checked;
// a display that cannot be opened ends the call with 1.
const driver::XSession& X() {
    if (std::string why; !Connected(&why)) {
        std::cerr << why << "\n";
        std::exit(1);
    }
    return x;
}

// The keys of the operands from FIRST on, chord after chord.
std::string KeysOf(const Words& words, std::size_t first) {
    std::string keys;
    for (std::size_t i = first; i < words.operands.size(); ++i) {
        keys += (keys.empty() ? "" : " ") + words.operands[i];
    }
    return keys;
}

std::string WhatOr(const Words& words, const std::string& otherwise) {
    return words.what.empty() ? otherwise : words.what;
}

// ---- Starts and their ends

std::filesystem::path ExitPath(const std::string& output) {
    return std::filesystem::path(output).replace_extension(".exit");
}

std::filesystem::path ClaimedPath(const std::string& folder) {
    return std::filesystem::path(folder) / "claimed-owners";
}

// What the keeper of the start wrote once its launcher had ended: its exit code, or how it
// ended without one.
std::optional<std::string> ExitWritten(const Started& started) {
    std::ifstream file(ExitPath(started.output));
    std::string said;
    if (!file || !std::getline(file, said)) {
        return std::nullopt;
    }
    return said;
}

bool Ended(const Started& started) {
    return started.pid == 0 || ExitWritten(started) ||
           (kill(started.pid, 0) != 0 && errno == ESRCH);
}

std::string ExitCode(const Started& started) {
    if (started.pid == 0) {
        return "no exit code (no process was started)";
    }
    if (std::optional<std::string> said = ExitWritten(started)) {
        return *said;
    }
    driver::Launched launched{.pid = started.pid, .output = started.output};
    const std::string code = driver::ExitCodeOf(&launched);
    if (!launched.ended) {
        return code;
    }
    // Its keeper may have written since; else the keeper itself was ended before its launcher.
    if (std::optional<std::string> said = ExitWritten(started)) {
        return *said;
    }
    return code.starts_with("no exit code") ? "no exit code (the launcher's process ended unseen)"
                                            : code;
}

// Writes what ExitCodeOf says of LAUNCHED, which has ended, beside its output, whole or not at all.
void WriteExit(driver::Launched* launched) {
    const std::filesystem::path path = ExitPath(launched->output);
    const std::string scratch = path.string() + ".new";
    {
        std::ofstream file(scratch);
        file << driver::ExitCodeOf(launched) << "\n";
    }
    std::rename(scratch.c_str(), path.c_str());
}

// The keeper's wait: the launcher's end, written before the launcher is reaped, so that its pid
// names no process only once how it ended can be read.
void Keep(driver::Launched* launched) {
    siginfo_t info = {};
    while (waitid(P_PID, static_cast<id_t>(launched->pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
            return;
        }
    }
    launched->ended = true;
    launched->status =
        info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status, 0) : W_EXITCODE(0, info.si_status);
    WriteExit(launched);
    waitpid(launched->pid, nullptr, 0);
}

// The starts already made in the folder, which the numbers of their outputs go on from, and
// the processes whose windows they were handed.
driver::Launches LaunchesIn(const std::string& folder, bool idle) {
    driver::Launches launches;
    launches.settings = driver::LaunchSettingsFromEnvironment(folder);
    launches.settings.idle = idle;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("launch-") && name.ends_with(".txt")) {
            ++launches.started;
        }
    }
    std::ifstream claimed(ClaimedPath(folder));
    for (int owner = 0; claimed >> owner;) {
        launches.claimedOwners.insert(owner);
    }
    return launches;
}

// The start itself, in the keeper: prints the start's line, says what Launch noted, and returns
// the exit code of `drive start`.
int Launch(const Words& words, driver::Launched* launched) {
    const std::string& exe = words.operands[0];
    const std::string& title = words.operands[1];
    std::string why;
    if (!Connected(&why)) {
        return Fail(why);
    }
    std::error_code error;
    std::filesystem::create_directories(words.log, error);
    driver::Launches launches = LaunchesIn(words.log, words.idle);
    std::string notes;
    const bool shown = driver::Launch(x, &launches, exe, title, words.limit, launched, &notes);
    if (shown) {
        std::ofstream(ClaimedPath(words.log), std::ios::app)
            << driver::WindowPid(x, launched->window) << "\n";
    }
    driver::Disconnect(&x);
    std::cerr << notes << (notes.empty() || notes.ends_with("\n") ? "" : "\n");
    std::cout << launched->pid << " " << launched->window << " "
              << (launched->output.empty() ? "-" : launched->output) << std::endl;
    return shown ? 0 : 1;
}

int Start(const Words& words) {
    // The keeper is a child of this process, which ends once the keeper has said how the start
    // went: the launcher is then the keeper's child, not the caller's.
    int verdict[2];
    if (pipe2(verdict, O_CLOEXEC) != 0) {
        return Fail("drive: no pipe for the start: " + std::string(std::strerror(errno)));
    }
    std::cout.flush();
    const pid_t keeper = fork();
    if (keeper < 0) {
        return Fail("drive: cannot fork the start's keeper: " + std::string(std::strerror(errno)));
    }
    if (keeper > 0) {
        close(verdict[1]);
        char code = 1;
        ssize_t got = 0;
        while ((got = read(verdict[0], &code, 1)) < 0 && errno == EINTR) {
        }
        return got == 1 ? code : Fail("drive: the start ended before it said how it went");
    }
    close(verdict[0]);
    driver::Launched launched;
    const char code = static_cast<char>(Launch(words, &launched));
    std::cout.flush();
    std::cerr.flush();
    // Nothing of the caller's stays open in the keeper: a caller that reads its output through a
    // pipe sees its end now, and the keeper holds no descriptor of the caller's session.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    while (write(verdict[1], &code, 1) < 0 && errno == EINTR) {
    }
    close_range(3, ~0U, 0);
    if (launched.pid != 0) {
        if (driver::Ended(&launched)) {
            WriteExit(&launched);
        } else {
            Keep(&launched);
        }
    }
    _exit(0);
}

// PID OUTPUT, the words that `drive start` printed of a start.
bool StartedOf(const Words& words, Started* started) {
    unsigned long pid = 0;
    if (!WholeNumber(words.operands[0], 10, &pid)) {
        return false;
    }
    started->pid = static_cast<pid_t>(pid);
    started->output = words.operands[1];
    return true;
}

int FirstFrame(const Words& words, const Started& started) {
    const std::string process = "process " + std::to_string(started.pid);
    std::string why;
    std::string ended;
    const bool waited = driver::WaitUntil(
        words.limit, WhatOr(words, "the first frame of " + process),
        [&](std::string* said) {
            driver::Launched launched{.pid = started.pid, .output = started.output, .idle = true};
            if (driver::WaitsForInput(&launched, said)) {
                return true;
            }
            if (Ended(started)) {
                ended = "the program of " + process +
                        " ended before it waited for input: " + ExitCode(started);
                return true;
            }
            return false;
        },
        &why);
    if (!ended.empty()) {
        return Fail(ended);
    }
    return waited ? 0 : Fail(why);
}

int WaitExit(const Words& words, const Started& started) {
    const std::string process = "process " + std::to_string(started.pid);
    if (words.untilClosed) {
        // A program on the user's display, which runs until the user closes it.
        while (!Ended(started)) {
            std::this_thread::sleep_for(milliseconds(500));
        }
        std::cout << ExitCode(started) << "\n";
        return 0;
    }
    std::string why;
    if (!driver::WaitUntil(
            words.limit, WhatOr(words, "the end of " + process),
            [&](std::string* said) {
                *said = process + " runs";
                return Ended(started);
            },
            &why)) {
        kill(started.pid, SIGTERM);
        return Fail(why);
    }
    std::cout << ExitCode(started) << "\n";
    return 0;
}

// ---- Windows

bool WindowOf(const std::string& text, Window* window) {
    unsigned long id = 0;
    if (!WholeNumber(text, 0, &id) || id == 0) {
        return false;
    }
    *window = static_cast<Window>(id);
    return true;
}

bool Shown(Window window) {
    const std::vector<Window> shown = driver::AllShownWindows(X());
    return std::find(shown.begin(), shown.end(), window) != shown.end();
}

int FindWindow(const Words& words) {
    const std::string& title = words.operands[0];
    bool ended = false;
    std::string why;
    const Window found = driver::WaitForWindow(
        X(), title, words.limit, WhatOr(words, "a window titled \"" + title + "\""),
        [&] { return ended = words.whilePid != 0 && kill(words.whilePid, 0) != 0; }, &why);
    if (ended) {
        return Fail("no window titled \"" + title + "\": the process " +
                    std::to_string(words.whilePid) + " has ended");
    }
    if (found == 0) {
        return Fail(why);
    }
    std::cout << found << "\n";
    return 0;
}

int ListWindows(const Words&) {
    for (const Window window : driver::AllShownWindows(X())) {
        std::cout << window << "\n";
    }
    return 0;
}

int NewWindow(const Words& words) {
    std::vector<Window> before;
    for (const std::string& operand : words.operands) {
        std::istringstream ids(operand);
        for (std::string id; ids >> id;) {
            Window window = 0;
            if (!WindowOf(id, &window)) {
                return Refuse("\"" + id + "\" is no window id");
            }
            before.push_back(window);
        }
    }
    std::string why;
    const Window found =
        driver::WaitForNewWindow(X(), before, words.limit, WhatOr(words, "a new window"), &why);
    if (found == 0) {
        return Fail(why);
    }
    std::cout << found << "\n";
    return 0;
}

int Gone(const Words& words, Window window) {
    std::string why;
    return driver::WaitUntil(
               words.limit, WhatOr(words, "the end of the window " + Hex(window)),
               [&](std::string* said) {
                   *said = "the window " + std::to_string(window) + " is still shown";
                   return !Shown(window);
               },
               &why)
               ? 0
               : Fail(why);
}

int Geometry(const Words&, Window window) {
    const std::optional<Box> box = driver::Geometry(X(), window);
    if (!box) {
        return Fail("no geometry of the window " + Hex(window) + ": it is gone");
    }
    std::cout << box->x << " " << box->y << " " << box->width << " " << box->height << "\n";
    return 0;
}

// ---- Input

// Refuses, as words it does not take, keys that have no name.
bool KnownKeys(const std::string& keys) {
    std::string why;
    if (keys.empty() || driver::KeyNamesKnown(keys, &why)) {
        return true;
    }
    Refuse(why);
    return false;
}

int Press(const std::string& keys) {
    std::string why;
    return driver::PressKeys(X(), keys, &why) ? 0 : Fail(why);
}

int Focus(const Words& words, Window window) {
    const std::string keys = KeysOf(words, 1);
    if (!KnownKeys(keys)) {
        return 2;
    }
    std::string why;
    if (!driver::Focus(X(), window, words.activate, words.limit, &why)) {
        return Fail(why + (keys.empty() ? "" : "\n    for the keys " + keys));
    }
    return keys.empty() ? 0 : Press(keys);
}

// ---- Pictures

// The window's picture, waiting while the window is there and not shown yet; none, with why,
// when the wait gave up or the window is gone.
std::optional<Picture> PictureOf(const Words& words, Window window, std::string* why) {
    std::optional<Picture> picture;
    bool gone = false;
    std::string wait;
    driver::WaitUntil(
        words.limit, WhatOr(words, "a picture of the window " + Hex(window)),
        [&](std::string* said) {
            picture = driver::Grab(X(), window, said);
            gone = !picture && !driver::Geometry(X(), window);
            return picture || gone;
        },
        &wait);
    if (!picture) {
        *why = gone ? "no picture of the window " + Hex(window) + ": it is gone" : wait;
    }
    return picture;
}

int Shot(const Words& words, Window window) {
    std::string why;
    const std::optional<Picture> picture = PictureOf(words, window, &why);
    if (!picture) {
        return Fail(why);
    }
    return driver::WritePng(*picture, words.operands[1], &why) ? 0 : Fail(why);
}

// Waits until two pictures in a row, at the wait's pace, are the same.
int Settled(const Words& words, Window window, const std::string& when) {
    std::string why;
    return driver::WaitForStillPicture(X(), window, words.limit, "a still picture " + when, &why)
               ? 0
               : Fail(why);
}

int DrawnAfter(const Words& words, Window window) {
    const std::string keys = KeysOf(words, 1);
    if (!KnownKeys(keys)) {
        return 2;
    }
    std::string why;
    const std::optional<Picture> before = driver::Grab(X(), window, &why);
    if (!before) {
        return Fail(why);
    }
    if (Press(keys) != 0) {
        return 1;
    }
    if (!driver::WaitForNewPicture(X(), window, *before, words.limit,
                                   WhatOr(words, "a new picture after \"" + keys + "\""), &why)) {
        return Fail(why);
    }
    return Settled(words, window, "after \"" + keys + "\"");
}

int Shows(const Words& words, Window window) {
    const std::optional<Colour> colour = ParseColour(words.operands[1]);
    if (!colour) {
        return Refuse("no colour is named \"" + words.operands[1] + "\"");
    }
    std::string why;
    return driver::WaitUntil(
               words.limit,
               WhatOr(words,
                      "a pixel of " + driver::Describe(*colour) + " in the window " + Hex(window)),
               [&](std::string* said) {
                   const std::optional<Picture> picture = driver::Grab(X(), window, said);
                   if (picture && driver::ColourBox(*picture, *colour)) {
                       return true;
                   }
                   if (picture) {
                       *said = "no pixel of " + driver::Describe(*colour) + " in the window " +
                               std::to_string(window);
                   }
                   return false;
               },
               &why)
               ? 0
               : Fail(why);
}

std::optional<Picture> ReadPicture(const std::string& path) {
    std::string why;
    std::optional<Picture> picture = driver::ReadPng(path, &why);
    if (!picture) {
        Fail(why);
    }
    return picture;
}

int Size(const Words& words) {
    const std::optional<Picture> picture = ReadPicture(words.operands[0]);
    if (!picture) {
        return 1;
    }
    std::cout << picture->width << " " << picture->height << "\n";
    return 0;
}

int ColourBox(const Words& words) {
    const std::optional<Colour> colour = ParseColour(words.operands[1]);
    if (!colour) {
        return Refuse("no colour is named \"" + words.operands[1] + "\"");
    }
    const std::optional<Picture> picture = ReadPicture(words.operands[0]);
    if (!picture) {
        return 1;
    }
    const std::optional<Box> box = driver::ColourBox(*picture, *colour);
    if (!box) {
        return Fail("no pixel of " + driver::Describe(*colour) + " in " + words.operands[0]);
    }
    std::cout << box->width << " " << box->height << " " << box->x << " " << box->y << "\n";
    return 0;
}

// ---- The subcommands

// A subcommand on the display whose first operand is a window.
template <int (*Run)(const Words&, Window)> int OnWindow(const Words& words) {
    Window window = 0;
    if (!WindowOf(words.operands[0], &window)) {
        return Refuse("\"" + words.operands[0] + "\" is no window id");
    }
    return Run(words, window);
}

// A subcommand on a start, PID OUTPUT.
template <int (*Run)(const Words&, const Started&)> int OnStart(const Words& words) {
    Started started;
    if (!StartedOf(words, &started)) {
        return Refuse("\"" + words.operands[0] + "\" is no process id");
    }
    return Run(words, started);
}

int PrintExitCode(const Words&, const Started& started) {
    std::cout << ExitCode(started) << "\n";
    return 0;
}

int PressOnly(const Words& words) {
    const std::string keys = KeysOf(words, 0);
    if (!KnownKeys(keys)) {
        return 2;
    }
    return Press(keys);
}

int SettledWindow(const Words& words, Window window) {
    return Settled(words, window, WhatOr(words, "of the window " + Hex(window)));
}

const Subcommand kSubcommands[] = {
    {"start", "[--idle] [--limit S] --log FOLDER EXE TITLE", "idle limit log", 2, 2, Start},
    {"first-frame", "[--limit S] [--what WHAT] PID OUTPUT", "limit what", 2, 2,
     OnStart<FirstFrame>},
    {"wait-exit", "[--limit S | --until-closed] [--what WHAT] PID OUTPUT",
     "limit until-closed what", 2, 2, OnStart<WaitExit>},
    {"exit-code", "PID OUTPUT", "", 2, 2, OnStart<PrintExitCode>},
    {"window", "[--limit S] [--while PID] [--what WHAT] TITLE", "limit while what", 1, 1,
     FindWindow},
    {"windows", "", "", 0, 0, ListWindows},
    {"new-window", "[--limit S] [--what WHAT] [BEFORE...]", "limit what", 0, -1, NewWindow},
    {"gone", "[--limit S] [--what WHAT] WINDOW", "limit what", 1, 1, OnWindow<Gone>},
    {"geometry", "WINDOW", "", 1, 1, OnWindow<Geometry>},
    {"focus", "[--activate] [--limit S] WINDOW [KEYS...]", "activate limit", 1, -1,
     OnWindow<Focus>},
    {"press", "KEYS...", "", 1, -1, PressOnly},
    {"shot", "[--limit S] [--what WHAT] WINDOW FILE.png", "limit what", 2, 2, OnWindow<Shot>},
    {"drawn-after", "[--limit S] [--what WHAT] WINDOW KEYS...", "limit what", 2, -1,
     OnWindow<DrawnAfter>},
    {"settled", "[--limit S] [--what WHAT] WINDOW", "limit what", 1, 1, OnWindow<SettledWindow>},
    {"shows", "[--limit S] [--what WHAT] WINDOW COLOUR", "limit what", 2, 2, OnWindow<Shows>},
    {"size", "FILE.png", "", 1, 1, Size},
    {"colour-box", "FILE.png COLOUR", "", 2, 2, ColourBox},
};

void Usage(std::ostream& out) {
    for (const Subcommand& subcommand : kSubcommands) {
        out << "usage: drive " << subcommand.name << (*subcommand.usage != '\0' ? " " : "")
            << subcommand.usage << "\n";
    }
}

// The subcommand of the call, whose usage a refusal gives.
const Subcommand* current = nullptr;

int Refuse(const std::string& why) {
    std::cerr << "drive: " << why << "\nusage: drive " << current->name
              << (*current->usage != '\0' ? " " : "") << current->usage << "\n";
    return 2;
}

// Whether the subcommand takes the option NAME.
bool Takes(const Subcommand& subcommand, const std::string& name) {
    std::istringstream options(subcommand.options);
    for (std::string option; options >> option;) {
        if (option == name) {
            return true;
        }
    }
    return false;
}

int Run(const Subcommand& subcommand, int count, char** argv) {
    current = &subcommand;
    Words words;
    int at = 0;
    for (; at < count && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        const std::string name = argv[at] + 2;
        if (!Takes(subcommand, name)) {
            return Refuse("no option " + std::string(argv[at]) + " for " + subcommand.name);
        }
        const bool valued = name == "limit" || name == "what" || name == "log" || name == "while";
        if (valued && at + 1 == count) {
            return Refuse(std::string(argv[at]) + " needs a value");
        }
        const std::string value = valued ? argv[++at] : "";
        unsigned long number = 0;
        if (name == "limit") {
            if (!WholeNumber(value, 10, &number) || number > 1'000'000'000) {
                return Refuse("--limit needs a whole number of seconds, not \"" + value + "\"");
            }
            words.limit = milliseconds(number * 1000);
        } else if (name == "while") {
            if (!WholeNumber(value, 10, &number) || number == 0) {
                return Refuse("--while needs a process id, not \"" + value + "\"");
            }
            words.whilePid = static_cast<pid_t>(number);
        } else if (name == "what") {
            words.what = value;
        } else if (name == "log") {
            words.log = value;
        } else {
            words.idle |= name == "idle";
            words.activate |= name == "activate";
            words.untilClosed |= name == "until-closed";
        }
    }
    words.operands.assign(argv + at, argv + count);
    const int operands = static_cast<int>(words.operands.size());
    if (operands < subcommand.fewest || (subcommand.most >= 0 && operands > subcommand.most)) {
        return Refuse(std::string(subcommand.name) + " takes " +
                      (*subcommand.usage != '\0' ? subcommand.usage : "no words"));
    }
    if (Takes(subcommand, "log") && words.log.empty()) {
        return Refuse(std::string(subcommand.name) + " needs --log FOLDER");
    }
    const int code = subcommand.run(words);
    if (x.display != nullptr) {
        driver::Disconnect(&x);
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "-h" || name == "--help") {
        Usage(std::cout);
        return 0;
    }
    for (const Subcommand& subcommand : kSubcommands) {
        if (name == subcommand.name) {
            return Run(subcommand, argc - 2, argv + 2);
        }
    }
    std::cerr << "drive: no subcommand " << name << "\n";
    Usage(std::cerr);
    return 2;
}
