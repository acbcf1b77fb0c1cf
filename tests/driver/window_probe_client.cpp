// The window probe's requests and answers, on its pipes.
#include "window_probe_client.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace driver {

namespace {

// Begins the line that closes an answer; the exit code follows it.
constexpr char kStatusLine[] = "probe status ";

} // namespace

bool StartProbe(const std::string& wine, const std::string& probeExe, WindowProbe* probe,
                std::string* why) {
    int requests[2];
    int answers[2];
    // Close-on-exec keeps the probe from inheriting this side's ends: holding the write end of its
    // own requests, it would never see them end. The copies made by dup2 below lose the flag and
    // stay open.
    if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
        *why = "no pipes for the window probe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests[0], 0);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string loader = wine;
    std::string exe = probeExe;
    std::string serve = "serve";
    char* argv[] = {loader.data(), exe.data(), serve.data(), nullptr};
    const int error = posix_spawnp(&probe->pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The probe holds its own copies now; with answers[1] still open here, Ask would never read
    // end of file after the probe ended.
    close(requests[0]);
    close(answers[1]);
    if (error != 0) {
        close(requests[1]);
        close(answers[0]);
        *why = "cannot start the window probe with " + wine;
        return false;
    }
    probe->requests = requests[1];
    probe->answers = answers[0];
    return true;
}

// Closes the pipes first, then reaps the process. The reset at the end makes a second call do
// nothing and a later Ask report that the probe was not started.
void StopProbe(WindowProbe* probe) {
    if (probe->requests >= 0) {
        close(probe->requests);
        close(probe->answers);
    }
    if (probe->pid > 0) {
        // It ends at the end of its requests; a probe that hangs is not waited for.
        for (int tenths = 0; tenths < 100 && waitpid(probe->pid, nullptr, WNOHANG) == 0; ++tenths) {
            usleep(100000);
        }
        // Zero means still running after about 10 s (100 sleeps of 0.1 s). Had the loop reaped it,
        // this call would give -1, and no signal would go to a pid that may be in use again.
        if (waitpid(probe->pid, nullptr, WNOHANG) == 0) {
            kill(probe->pid, SIGKILL);
            waitpid(probe->pid, nullptr, 0);
        }
    }
    *probe = WindowProbe{};
}

bool Ask(WindowProbe* probe, const std::string& request, std::chrono::milliseconds limit,
         std::string* answer, int* status, std::string* why) {
    answer->clear();
    if (probe->requests < 0) {
        *why = "probe: the window probe was not started";
        return false;
    }
    const std::string line = request + "\n";
    if (write(probe->requests, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        *why = "probe: no answer to \"" + request + "\": the probe has ended";
        return false;
    }
    for (;;) {
        // Lines already buffered are used up before polling, since one read can bring several
        // lines or part of one.
        const std::size_t end = probe->pending.find('\n');
        if (end != std::string::npos) {
            std::string each = probe->pending.substr(0, end);
            probe->pending.erase(0, end + 1);
            if (!each.empty() && each.back() == '\r') {
                each.pop_back();
            }
            // For "probe status 3" atoi starts at the 3, as the prefix is counted without its
            // terminating null. Text after this line stays in pending for the next call.
            if (each.rfind(kStatusLine, 0) == 0) {
                *status = std::atoi(each.c_str() + sizeof kStatusLine - 1);
                return true;
            }
            *answer += each + "\n";
            continue;
        }
        // Within the limit for each line, as a read with a timeout waits.
        pollfd ready = {.fd = probe->answers, .events = POLLIN, .revents = 0};
        // The limit starts anew with each poll, so an answer that keeps arriving may take longer
        // than it in total.
        const int polled = poll(&ready, 1, static_cast<int>(limit.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled == 0) {
            *why = "timeout: the probe's answer to \"" + request + "\" did not happen within " +
                   std::to_string(limit.count() / 1000) + " s";
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(probe->answers, buffer, sizeof buffer);
        if (got <= 0) {
            *why = "probe: no answer to \"" + request + "\": the probe has ended";
            return false;
        }
        probe->pending.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace driver
