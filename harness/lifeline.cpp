// Runs a command for as long as another process runs, and no longer:
//   lifeline PID COMMAND...
// ends with COMMAND's status (128 + the signal's number for one killed by a signal) when it
// ends first; when process PID ends first, kills COMMAND by SIGKILL and ends with 1, saying so.
// A ctest fixture's setup entry starts a shared session this way with ctest's pid: the session
// outlives the entry, as it must, but not the ctest that runs its entries, even one that is
// killed or interrupted and so never runs the fixture's cleanup. COMMAND is meant to be a
// namespace's holder (unshare --kill-child), whose death takes every process of the session.
// Both ends are awaited as events, through pidfds, never polled.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int PidFd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int StatusOf(int status) {
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long watched = argc >= 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc < 3 || end == argv[1] || *end != '\0' || watched <= 0) {
        std::fprintf(stderr, "usage: lifeline PID COMMAND...\n");
        return 2;
    }
    const int watchedFd = PidFd(static_cast<pid_t>(watched));
    if (watchedFd < 0) {
        std::fprintf(stderr, "lifeline: no process %ld to live with: %s\n", watched,
                     std::strerror(errno));
        return 1;
    }
    const pid_t command = fork();
    if (command < 0) {
        std::fprintf(stderr, "lifeline: cannot start %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    if (command == 0) {
        close(watchedFd);
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "lifeline: cannot run %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    const int commandFd = PidFd(command);
    if (commandFd < 0) {
        kill(command, SIGKILL);
        std::fprintf(stderr, "lifeline: cannot watch %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    pollfd ends[2] = {{commandFd, POLLIN, 0}, {watchedFd, POLLIN, 0}};
    while (poll(ends, 2, -1) < 0 && errno == EINTR) {
    }
    int status = 0;
    if ((ends[0].revents & POLLIN) == 0) {
        kill(command, SIGKILL);
        waitpid(command, &status, 0);
        std::fprintf(stderr, "lifeline: process %ld ended, and %s (pid %d) with it\n", watched,
                     argv[2], static_cast<int>(command));
        return 1;
    }
    waitpid(command, &status, 0);
    return StatusOf(status);
}
