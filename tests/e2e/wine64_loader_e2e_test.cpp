// Every Wine process of a 64-bit session, its services and desktop, the launcher and the program
// it started among them, runs with the kernel's address-space randomisation off and its heap below
// the page where Wine maps the shared user data (harness/wine64_loader.sh).
//   wine64_loader_e2e_test [GOOGLETEST-OPTION...] path/to/tarvex1.exe
#include "end_to_end.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace e2e {
namespace {

// Where Wine maps the shared user data of every Windows process.
constexpr unsigned long long kSharedUserData = 0x7ffe0000;

// The personality flag that setarch -R sets, ADDR_NO_RANDOMIZE.
constexpr unsigned long kAddrNoRandomize = 0x0040000;

testing::AssertionResult Failure(const std::string& why) {
    return testing::AssertionFailure() << why;
}

// A check of several conditions at once: it holds when every one does, and says what each that
// does not hold said.
testing::AssertionResult All(std::initializer_list<testing::AssertionResult> conditions) {
    std::string why;
    for (const testing::AssertionResult& condition : conditions) {
        if (!condition) {
            why += (why.empty() ? "" : "; ") + std::string(condition.message());
        }
    }
    return why.empty() ? testing::AssertionSuccess() : Failure(why);
}

// The whole of a file of /proc; empty when it cannot be read, as for a process that has ended.
std::string ProcFile(int pid, const char* name) {
    return driver::ProcessFile(pid, name);
}

// The pids of the processes that run with the session's prefix, those whose environment holds
// WINEPREFIX=$WINEPREFIX (harness/wine_session.sh's wine_session_pids), in increasing order.
std::vector<int> SessionPids() {
    const char* prefix = std::getenv("WINEPREFIX");
    const std::string variable = std::string("WINEPREFIX=") + (prefix != nullptr ? prefix : "");
    std::vector<int> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            continue;
        }
        const int pid = std::atoi(name.c_str());
        std::istringstream environment(ProcFile(pid, "environ"));
        for (std::string each; std::getline(environment, each, '\0');) {
            if (each == variable) {
                pids.push_back(pid);
                break;
            }
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Those of the session's processes that run Wine's 64-bit loader.
std::vector<int> WineProcesses() {
    std::vector<int> wine;
    for (const int pid : SessionPids()) {
        std::error_code error;
        const std::string exe =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
        constexpr std::string_view kLoader = "/wine64";
        if (!error && exe.size() >= kLoader.size() &&
            exe.compare(exe.size() - kLoader.size(), kLoader.size(), kLoader) == 0) {
            wine.push_back(pid);
        }
    }
    return wine;
}

std::string Words(const std::vector<int>& pids) {
    std::string words;
    for (const int pid : pids) {
        words += (words.empty() ? "" : " ") + std::to_string(pid);
    }
    return words;
}

// Whether PID, a process that was found, is among PIDS.
testing::AssertionResult HasPid(const std::vector<int>& pids, int pid) {
    if (pid == 0) {
        return Failure("an empty value: its measurement gave nothing");
    }
    if (std::find(pids.begin(), pids.end(), pid) == pids.end()) {
        return Failure("no word \"" + std::to_string(pid) + "\" in \"" + Words(pids) + "\"");
    }
    return testing::AssertionSuccess();
}

// The process's command line, its words on one line.
std::string CommandLine(int pid) {
    std::string line = ProcFile(pid, "cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// Whether the process runs with ADDR_NO_RANDOMIZE in its personality; says what it has when not.
testing::AssertionResult Unrandomized(int pid) {
    std::string personality = ProcFile(pid, "personality");
    if (!personality.empty() && personality.back() == '\n') {
        personality.pop_back();
    }
    if (personality.empty() ||
        personality.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return Failure("no personality of process " + std::to_string(pid));
    }
    if ((std::stoul(personality, nullptr, 16) & kAddrNoRandomize) == 0) {
        return Failure("personality " + personality);
    }
    return testing::AssertionSuccess();
}

// Whether the process has a heap and it ends at or below ADDRESS; says where it lies when not.
testing::AssertionResult HeapBelow(int pid, unsigned long long address) {
    std::istringstream maps(ProcFile(pid, "maps"));
    constexpr std::string_view kHeap = " [heap]";
    for (std::string line; std::getline(maps, line);) {
        if (line.size() < kHeap.size() ||
            line.compare(line.size() - kHeap.size(), kHeap.size(), kHeap) != 0) {
            continue;
        }
        const std::string range = line.substr(0, line.find(' '));
        const std::size_t dash = range.find('-');
        if (dash == std::string::npos ||
            std::stoull(range.substr(dash + 1), nullptr, 16) > address) {
            return Failure("heap at " + range);
        }
        return testing::AssertionSuccess();
    }
    return Failure("no heap in the maps of " + std::to_string(pid));
}

TEST(Wine64Loader, EveryWineProcessRunsUnrandomizedItsHeapBelowTheSharedUserData) {
    Launched launched;
    ASSERT_TRUE(Start(programs.at(0), "Tarvex", &launched));
    const int program = driver::WindowPid(session.x, launched.window);
    const std::vector<int> processes = WineProcesses();
    EXPECT_TRUE(All({HasPid(processes, program), HasPid(processes, launched.pid)}))
        << "the session's 64-bit Wine processes, the program's among them (" << Words(processes)
        << ")";
    for (const int process : processes) {
        EXPECT_TRUE(All({Unrandomized(process), HeapBelow(process, kSharedUserData)}))
            << "process " << process << " (" << CommandLine(process)
            << ") runs unrandomized, its heap below the shared user data";
    }

    EXPECT_TRUE(CloseBox(launched.window));
    EXPECT_EQ(ExitOf(&launched), "0") << "tarvex1.exe ends with 0";
}

} // namespace
} // namespace e2e
