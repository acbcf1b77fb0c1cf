// One ctest entry, the CPU it runs on and the CPU time its processes took: runs the entry's
// command, on the one CPU that ctest gave it when it has one, then closes its output with
//   entry_cpu: S.SS s of CPU
// the user and system time of every process of the command, however it was parented, and ends
// with the command's status (128 + the signal's number for one killed by a signal), so that a
// verdict is the command's alone.
//   entry_cpu COMMAND...
// Every process is counted because this one is the child subreaper of its descendants: Wine
// starts a program by a double fork, and the program's process, orphaned at once, would go to
// the first process of the PID namespace and be reaped there, outside the entry, as in the test
// run's shared session. Here it comes back to this process, which reaps every descendant,
// orphaned or not, before it sums what they took (getrusage of its children). A session of its
// own has a PID namespace of its own, whose first process, a child here, reaps that session's
// processes, the detached wineserver and services included.
// A descendant still running a minute after the command ended (ENTRY_CPU_OUTLIVING_SECONDS) would
// outlive the entry: it is killed, named and counted; a process that it then hands over is
// killed too.
// Nor does any outlive ctest: this process gets SIGTERM when ctest ends, killed or not (its parent
// death signal), and on that signal, SIGINT (Ctrl-C reaches the whole process group) or SIGHUP it
// kills every descendant, each as it is handed over, and ends as killed by that signal would.
// The CPU: an entry that runs a Wine session of its own asks ctest for one (RESOURCE_GROUPS
// "cpus:1"), and gets it when the run gives ctest the machine's CPUs to share out (cpu_resources
// in scripts/test.sh), as CTEST_RESOURCE_GROUP_0_CPUS="id:N,slots:1". A Wine program, its
// wineserver and its display hand each other every message and frame; on one CPU each hand-off
// is a switch, on two a wake-up of another CPU, which costs far more where the CPUs are a
// virtual machine's (docs/testing.md, "An entry's CPU"). Without one, it runs where the
// scheduler puts it; and so does an entry given several (the release test), which puts its
// sessions on them itself.
#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// How long the descendants that outlive the command are waited for before they are killed: far
// longer than the second that the wineserver gives a Wine process to end after ExitProcess.
// ENTRY_CPU_OUTLIVING_SECONDS sets another, for the tests.
constexpr int kOutlivingSeconds = 60;

int OutlivingSeconds() {
    const char* given = std::getenv("ENTRY_CPU_OUTLIVING_SECONDS");
    const int seconds = given != nullptr ? std::atoi(given) : 0;
    return seconds > 0 ? seconds : kOutlivingSeconds;
}

// The CPU that ctest gave the entry; -1 when it gave none or several, -2 when its variable
// names no CPU.
int GivenCpu() {
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const char* cpus = std::getenv("CTEST_RESOURCE_GROUP_0_CPUS");
    if (count == nullptr || std::strcmp(count, "1") != 0 || cpus == nullptr) {
        return -1;
    }
    if (std::strncmp(cpus, "id:", 3) != 0) {
        return -2;
    }
    char* end = nullptr;
    const long cpu = std::strtol(cpus + 3, &end, 10);
    if (end == cpus + 3 || (*end != ',' && *end != '\0') || cpu < 0 || cpu >= CPU_SETSIZE) {
        return -2;
    }
    return static_cast<int>(cpu);
}

// Reaps every child that has ended, keeping the command's status when it is among them; false
// once no child is left.
bool ReapEnded(pid_t command, int* status, bool* commandEnded) {
    for (;;) {
        int childStatus = 0;
        const pid_t pid = waitpid(-1, &childStatus, WNOHANG);
        if (pid > 0) {
            if (pid == command) {
                *status = childStatus;
                *commandEnded = true;
            }
            continue;
        }
        return !(pid < 0 && errno == ECHILD);
    }
}

// The children that run now, found in /proc by their parent, killed; their names, " PID (name)".
std::string KillChildren() {
    const pid_t self = getpid();
    std::string killed;
    DIR* proc = opendir("/proc");
    for (dirent* entry = proc ? readdir(proc) : nullptr; entry != nullptr; entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') {
            continue;
        }
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        std::FILE* stat = std::fopen(path.c_str(), "r");
        if (stat == nullptr) {
            continue;
        }
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
        const char* open = std::strchr(line, '(');
        const char* close = std::strrchr(line, ')');
        char state = 0;
        long parent = 0;
        if (!read || open == nullptr || close == nullptr ||
            std::sscanf(close + 1, " %c %ld", &state, &parent) != 2 || parent != self) {
            continue;
        }
        kill(static_cast<pid_t>(pid), SIGKILL);
        killed += " " + std::to_string(pid) + " " + std::string(open, close + 1);
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return killed;
}

// Kills every descendant: the children, then those that their ends hand over, until none is
// left.
void KillAll(const sigset_t& childSignal) {
    while (!KillChildren().empty()) {
        const timespec pause = {0, 10000000};
        for (int status = 0; waitpid(-1, &status, WNOHANG) > 0;) {
        }
        sigtimedwait(&childSignal, nullptr, &pause);
    }
    for (int status = 0; waitpid(-1, &status, 0) > 0;) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: entry_cpu COMMAND...\n");
        return 2;
    }
    const int cpu = GivenCpu();
    if (cpu == -2) {
        std::fprintf(stderr, "entry_cpu: no CPU in CTEST_RESOURCE_GROUP_0_CPUS=\"%s\"\n",
                     std::getenv("CTEST_RESOURCE_GROUP_0_CPUS"));
        return 1;
    }
    if (cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            std::fprintf(stderr, "entry_cpu: cannot run on CPU %d: %s\n", cpu,
                         std::strerror(errno));
            return 1;
        }
    }
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::fprintf(stderr, "entry_cpu: cannot reap the command's processes: %s\n",
                     std::strerror(errno));
        return 1;
    }
    // SIGCHLD and the ending signals are taken by sigwaitinfo and sigtimedwait alone, and
    // unblocked again in the command; SIGCHLD's default action, which a caller may have set to
    // ignore, so that children are still there to reap.
    signal(SIGCHLD, SIG_DFL);
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigset_t awaited = childSignal;
    for (const int ending : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&awaited, ending);
    }
    sigprocmask(SIG_BLOCK, &awaited, nullptr);
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) {
        std::fprintf(stderr, "entry_cpu: ctest ended before its entry began\n");
        return 1;
    }
    std::fflush(stdout);
    const pid_t command = fork();
    if (command < 0) {
        std::fprintf(stderr, "entry_cpu: cannot start %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    if (command == 0) {
        sigprocmask(SIG_UNBLOCK, &awaited, nullptr);
        execvp(argv[1], argv + 1);
        std::fprintf(stderr, "entry_cpu: cannot run %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }

    int status = 0;
    bool commandEnded = false;
    while (ReapEnded(command, &status, &commandEnded) && !commandEnded) {
        const int signal = sigwaitinfo(&awaited, nullptr);
        if (signal > 0 && signal != SIGCHLD) {
            KillAll(childSignal);
            std::printf("entry_cpu: ended by signal %d; every process of the entry killed\n",
                        signal);
            return 128 + signal;
        }
    }
    // Then what it handed over, within the limit: a wait for each SIGCHLD, which stays pending
    // while it is blocked, so that none is missed between a reap and the wait.
    timespec deadline = {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int outliving = OutlivingSeconds();
    deadline.tv_sec += outliving;
    bool killed = false;
    while (ReapEnded(command, &status, &commandEnded)) {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (!killed && now.tv_sec >= deadline.tv_sec) {
            std::printf("entry_cpu: still running %d s after the command ended, killed:%s\n",
                        outliving, KillChildren().c_str());
            killed = true;
        }
        const timespec left = {killed ? 1 : deadline.tv_sec - now.tv_sec, 0};
        const int signal = sigtimedwait(&awaited, nullptr, &left);
        if (signal > 0 && signal != SIGCHLD) {
            KillAll(childSignal);
            killed = true;
        }
    }

    rusage children = {};
    getrusage(RUSAGE_CHILDREN, &children);
    const long hundredths = (children.ru_utime.tv_sec + children.ru_stime.tv_sec) * 100 +
                            (children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 10000;
    std::printf("entry_cpu: %ld.%02ld s of CPU\n", hundredths / 100, hundredths % 100);
    std::fflush(stdout);
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
