// Programs started under Wine and the launcher, their windows and their exit codes.
#include "programs.h"

#include "wait.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a Windows program through Wine and a launcher, ties it to the X window it shows, and
// reads its exit code from the text the launcher wrote. Launch notes the windows already shown,
// spawns with output to a numbered file, and waits for a new window or the process's end. Ended
// and EndInstance reap the process and record it in Launched, so no later wait uses a pid that is
// gone. ExitCodeOf and WaitsForInput look in the output file first, which outlives the process.
// Launches carries the claimed window owners and the start counter from one Launch to the next.
extern char** environ;

namespace driver {

namespace {

// Whole seconds, rounded down: 1500 ms gives "1 s".
std::string Seconds(std::chrono::milliseconds limit) {
    return std::to_string(limit.count() / 1000) + " s";
}

std::string Basename(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The launcher's command, its output to PATH, with Wine's error messages kept there too.
pid_t Spawn(const LaunchSettings& settings, const std::string& exe, const std::string& path) {
    std::vector<std::string> words = {settings.wine, settings.launcher};
    if (settings.idle) {
        words.push_back("--idle");
    }
    words.push_back(WindowsPath(exe));
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // The caller's own WINEDEBUG is left out of the copy, so that the child gets just the one
        // entry built below and not two under one name.
        if (std::strncmp(*variable, "WINEDEBUG=", 10) != 0) {
            environment.emplace_back(*variable);
        }
    }
    const char* debug = std::getenv("WINEDEBUG");
    // With WINEDEBUG=-all the child gets "-all,err+all"; unset or empty gives "err+all". Ours
    // comes last so that it still turns the error messages on.
    environment.push_back(std::string("WINEDEBUG=") +
                          (debug != nullptr && *debug != '\0' ? std::string(debug) + "," : "") +
                          "err+all");
    std::vector<char*> argv;
    // argv and envp point into the strings of words and environment, so neither vector may change
    // between here and the spawn.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Duplicating descriptor 1 makes both streams share one file offset. Opening the path a second
    // time would give each its own offset, and they would overwrite each other. It has to follow
    // the open of descriptor 1, as the actions run in order.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error instead of setting errno, and pid has no defined value after
    // a failure, hence the explicit 0.
    return error == 0 ? pid : 0;
}

// The newest process whose command line holds NAME, as pkill -n -f finds it; 0 when none.
pid_t NewestProcessNamed(const std::string& name) {
    pid_t newest = 0;
    unsigned long long newestStart = 0;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) {
        return 0;
    }
    while (const dirent* entry = readdir(processes)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        // atoi gives 0 for entries that are not processes, such as "self", so this check drops
        // them too.
        if (pid <= 0 || pid == getpid()) {
            continue;
        }
        if (ProcessFile(pid, "cmdline").find(name) == std::string::npos) {
            continue;
        }
        const std::string line = ProcessFile(pid, "stat");
        // The command's name may itself hold spaces and parentheses, as in "42 (a) b) S 1", so
        // only the last ')' surely ends it.
        const std::size_t command = line.rfind(')');
        // substr throws when its start lies beyond the end; this also passes over a process that
        // ended after its cmdline was read, whose stat is empty.
        if (command == std::string::npos || command + 2 > line.size()) {
            continue;
        }
        // The start time is the 22nd field, the 20th after the command's name in parentheses.
        std::istringstream fields(line.substr(command + 2));
        std::string field;
        for (int i = 0; i < 20 && fields >> field; ++i) {
        }
        const unsigned long long start = std::strtoull(field.c_str(), nullptr, 10);
        // Start times are counted in clock ticks, so two processes can tie; the one listed later
        // then wins.
        if (newest == 0 || start >= newestStart) {
            newest = pid;
            newestStart = start;
        }
    }
    closedir(processes);
    return newest;
}

// Ends the newest instance of EXE, the one LAUNCHED has just started, and waits up to LIMIT for
// the launcher to end with it; a launcher still running then is killed, and said so.
void EndInstance(const std::string& exe, Launched* launched, std::chrono::milliseconds limit,
                 std::string* notes) {
    // The launcher's command line holds the program's name as well, but a program it started is
    // younger, so the newest match is the program. The launcher is then given the chance to end by
    // itself and write its last lines.
    if (const pid_t instance = NewestProcessNamed(Basename(exe)); instance != 0) {
        kill(instance, SIGTERM);
    }
    std::string why;
    if (!WaitUntil(
            limit, "the end of the launcher of " + Basename(exe),
            [&](std::string*) { return Ended(launched); }, &why)) {
        *notes +=
            "note: the launcher of " + Basename(exe) + " did not end with it, and is killed\n";
        // SIGKILL cannot be caught or ignored, so the blocking waitpid after it returns. ended is
        // set by hand because the process is reaped here and not by Ended.
        kill(launched->pid, SIGKILL);
        waitpid(launched->pid, &launched->status, 0);
        launched->ended = true;
    }
}

// A shown window titled TITLE, not among BEFORE, whose process no start was handed; 0 if none.
Window UnclaimedWindow(const XSession& session, const Launches& launches, const std::string& title,
                       const std::vector<Window>& before) {
    for (const Window window : ShownWindows(session, title, 0)) {
        if (std::find(before.begin(), before.end(), window) != before.end()) {
            continue;
        }
        const int owner = WindowPid(session, window);
        // A window without a known process is passed over, since it cannot be checked against the
        // claimed owners. If process 100 was claimed by an earlier start and maps another window,
        // that window is missing from before, yet its owner rules it out.
        if (owner != 0 && launches.claimedOwners.count(owner) == 0) {
            return window;
        }
    }
    return 0;
}

// Waits up to LIMIT for a new window of that title (UnclaimedWindow) or the end of LAUNCHED.
Window WindowOrEnd(const XSession& session, const Launches& launches, const std::string& title,
                   const std::vector<Window>& before, Launched* launched, const std::string& what,
                   std::chrono::milliseconds limit, std::string* why) {
    Window found = 0;
    WaitUntil(
        limit, what,
        [&](std::string* said) {
            found = UnclaimedWindow(session, launches, title, before);
            // The window is looked for before the process, so one found in the same check counts
            // even if the process has just ended. An early end stops the wait without using up the
            // limit; a result of 0 can mean either, and callers ask Ended to tell them apart.
            if (found != 0 || Ended(launched)) {
                return true;
            }
            *said = "no new window titled \"" + title + "\" yet; its process " +
                    std::to_string(launched->pid) + " runs";
            return false;
        },
        why);
    return found;
}

// What follows PREFIX on the last line of the file that begins with it and whose rest is digits
// (with DIGITS) or nothing: a line written under Wine, without its CR.
bool LastLine(const std::string& path, const std::string& prefix, bool digits, std::string* rest) {
    std::ifstream file(path);
    bool found = false;
    std::string each;
    // Reads on to the end of the file, so a later match replaces an earlier one. With the prefix
    // "launcher: exit " and digits, "launcher: exit 3" gives "3" while "launcher: exit 3x" is
    // passed over. Without a match *rest keeps its value.
    while (std::getline(file, each)) {
        if (!each.empty() && each.back() == '\r') {
            each.pop_back();
        }
        if (each.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string after = each.substr(prefix.size());
        if (digits ? !after.empty() && after.find_first_not_of("0123456789") == std::string::npos
                   : after.empty()) {
            *rest = after;
            found = true;
        }
    }
    return found;
}

} // namespace

LaunchSettings LaunchSettingsFromEnvironment(const std::string& folder) {
    const char* loader = std::getenv("WINE_SESSION_LOADER");
    const char* launcher = std::getenv("E2E_LAUNCHER");
    // A loader set to nothing counts as unset. A missing launcher becomes an empty string, which
    // Launch refuses.
    return {.wine = loader != nullptr && *loader != '\0' ? loader : "wine",
            .launcher = launcher != nullptr ? launcher : "",
            .folder = folder,
            .idle = false};
}

bool Ended(Launched* launched) {
    // pid 0 has to stop here: waitpid and kill both read 0 as the caller's whole process group.
    if (launched->ended || launched->pid == 0) {
        return true;
    }
    // WNOHANG makes this a glance: it returns 0 while the process runs, so Ended can be polled.
    // The status is stored just once, as a reaped process cannot be waited for again.
    if (waitpid(launched->pid, &launched->status, WNOHANG) == launched->pid) {
        launched->ended = true;
    } else if (kill(launched->pid, 0) != 0) {
        // Reaped elsewhere, or never a child of this process: gone either way.
        launched->ended = true;
    }
    return launched->ended;
}

bool Launch(const XSession& session, Launches* launches, const std::string& exe,
            const std::string& title, std::chrono::milliseconds limit, Launched* launched,
            std::string* notes) {
    notes->clear();
    *launched = Launched{};
    if (launches->settings.launcher.empty()) {
        *notes = "no launcher to start \"" + exe + "\" with (E2E_LAUNCHER is not set)";
        return false;
    }
    // Taken once, ahead of both attempts, so a window that already had this title is not mistaken
    // for the new one.
    const std::vector<Window> before = ShownWindows(session, title, 0);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        *launched = Launched{};
        // The counter lives in Launches and rises with each attempt, so a second attempt writes
        // launch-2.txt and leaves the first's launch-1.txt to be read.
        launched->output =
            launches->settings.folder + "/launch-" + std::to_string(++launches->started) + ".txt";
        launched->idle = launches->settings.idle;
        launched->pid = Spawn(launches->settings, exe, launched->output);
        if (launched->pid == 0) {
            *notes += "cannot start " + launches->settings.wine + "\n";
            return false;
        }
        std::string why;
        launched->window = WindowOrEnd(session, *launches, title, before, launched,
                                       "a new window titled \"" + title + "\" (attempt " +
                                           std::to_string(attempt) + ")",
                                       limit, &why);
        if (launched->window != 0) {
            // Claiming the owner, not the window, also covers windows the same process maps later.
            launches->claimedOwners.insert(WindowPid(session, launched->window));
            return true;
        }
        // A program that ended by itself is not tried again; its exit code and last 20 lines go
        // into the notes. This must be asked before EndInstance, after which the process has ended
        // in any case.
        if (Ended(launched)) {
            *notes += "note: " + Basename(exe) + " ended with " + ExitCodeOf(launched) +
                      " before a window titled \"" + title + "\" was shown\n" +
                      LastLines(launched->output, 20, "    wine: ");
            return false;
        }
        *notes += "note: no new window titled \"" + title + "\" within " + Seconds(limit) +
                  " (attempt " + std::to_string(attempt) + ")\n";
        EndInstance(exe, launched, limit, notes);
    }
    return false;
}

Window WindowOf(const XSession& session, Launches* launches, const std::string& title,
                Launched* launched, std::chrono::milliseconds limit, std::string* why) {
    // The empty list lets a window that is already shown count, unlike in Launch; claimed owners
    // are still ruled out.
    const Window window = WindowOrEnd(session, *launches, title, {}, launched,
                                      "a window titled \"" + title + "\"", limit, why);
    if (window == 0 && why->empty()) {
        *why = "no window titled \"" + title + "\": its process ended with " + ExitCodeOf(launched);
    }
    return window;
}

std::string ExitCodeOf(Launched* launched) {
    if (launched->pid == 0) {
        return "no exit code (no process was started)";
    }
    std::string code;
    // The printed line is looked for first, so a launcher that wrote "launcher: exit 0" and was
    // then killed still gives "0".
    if (LastLine(launched->output, "launcher: exit ", true, &code)) {
        return code;
    }
    // Ended also fills in status, so it has to run before status is read below.
    if (!Ended(launched)) {
        return "no exit code (the launcher's process runs)";
    }
    const int status = launched->status;
    // A death by signal is given as shells give it: SIGKILL, 9, becomes 128 + 9 = 137.
    return "no exit code (the launcher's process ended with " +
           std::to_string(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status)) + ")";
}

std::string WaitExit(Launched* launched, std::chrono::milliseconds limit) {
    std::string why;
    if (!WaitUntil(
            limit, "the end of process " + std::to_string(launched->pid),
            [&](std::string* said) {
                *said = "process " + std::to_string(launched->pid) + " runs";
                return Ended(launched);
            },
            &why)) {
        // Nothing waits after this signal; a later call of Ended reaps the process.
        kill(launched->pid, SIGTERM);
        return "timeout";
    }
    return ExitCodeOf(launched);
}

bool WaitsForInput(Launched* launched, std::string* said) {
    // Without the request the line is not expected at all, so the reason given differs from "not
    // yet".
    if (!launched->idle) {
        *said = "the launcher was not asked to say when its program waits for input";
        return false;
    }
    std::string rest;
    // Asked before Ended, so a program that waited for input and has ended since still counts. The
    // line must match whole, as nothing may follow the prefix.
    if (LastLine(launched->output, "launcher: idle", false, &rest)) {
        return true;
    }
    *said = Ended(launched) ? "the program of process " + std::to_string(launched->pid) +
                                  " ended before it waited for input: " + ExitCodeOf(launched)
                            : "the program of process " + std::to_string(launched->pid) +
                                  " has not waited for input yet";
    return false;
}

std::string LastLines(const std::string& path, int count, const std::string& prefix) {
    std::ifstream file(path);
    std::deque<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(prefix + line + "\n");
        // Holds no more than count lines at a time, however long the file: with a count of 2 and
        // lines a, b, c, a is dropped when c comes. A file that cannot be opened gives an empty
        // text.
        if (static_cast<int>(lines.size()) > count) {
            lines.pop_front();
        }
    }
    std::string text;
    for (const std::string& each : lines) {
        text += each;
    }
    return text;
}

std::string ProcessFile(pid_t pid, const std::string& name) {
    const int fd =
        open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    std::string text;
    char buffer[4096];
    // Files under /proc do not tell their size beforehand, so this reads until nothing is left or
    // an error comes, keeping what it has. Appending by length preserves the zero bytes that
    // separate the arguments in cmdline.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

std::string WindowsPath(const std::string& path) {
    // A relative path is taken from the current folder. Dots are resolved in the text alone,
    // without asking the disk: "/tmp/./c/../x.exe" becomes "/tmp/x.exe" even if c does not exist.
    std::string windows = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

} // namespace driver
