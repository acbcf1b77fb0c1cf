// Runs a program's own entry point and window procedure with its main window watched: when the
// first frame is swapped (and when each step of the start-up before it ends) and the CPU time
// that took, how many timer messages arrive and advance the model, what a frame costs.
//   bench_PROGRAM [--ticks SECONDS] [--frames COUNT] [--drive timer|key] [--command ID]...
//           [--breakdown FRAMES] [--block-seconds S] [--block-frames N]
//           [--turns NAME --turn I --turn-count N]
// With none of these it only starts: it closes the window once the first frame is swapped.
// The ticks and the frames are measured in blocks (S seconds, N frames). With --turns, the
// processes started with the same NAME take those blocks in turns, 0, 1, ... N-1, 0, ..., each
// waiting while another one runs: several programs measured at the same moments, so that what
// else the machine does falls on all of them alike.
// Prints one "name value" line per figure on stdout.
#include "bench_driver.h"

#include <GL/gl.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first frames run code that the emulator has not translated yet; counting starts later.
constexpr double kWarmUpSeconds = 1.0;
constexpr int kWarmUpFrames = 20;
constexpr UINT kStartTicks = WM_APP + 1;
constexpr UINT kStartFrames = WM_APP + 2;
constexpr UINT_PTR kAnyTimerId = 101;

// How long one process waits for its turn before it goes on alone (and says so).
constexpr DWORD kTurnTimeoutMs = 120000;

struct Options {
    double tickSeconds = 0.0;
    int frames = 0;
    UINT driveMessage = WM_TIMER;
    std::vector<WORD> commands;
    int breakdownFrames = 0;
    double blockSeconds = 0.5;
    int blockFrames = 100;
    std::string turns;
    int turn = 0;
    int turnCount = 1;
};

struct FramePhase {
    int command;
    int frames;
    double cpuSeconds;
    double processCpuSeconds;
    double wallSeconds;
};

Options options;
HHOOK creationHook = nullptr;
HWND watched = nullptr;
WNDPROC programProc = nullptr;

// The start-up's milestones, on the clock the launcher reads.
double mainUnixSeconds = 0.0, createBeginUnixSeconds = 0.0, createEndUnixSeconds = 0.0;
double firstPaintBeginUnixSeconds = 0.0, firstSwapUnixSeconds = 0.0;
bool firstSwapSeen = false;
// The start-up's time on the CPU: this process's threads', and its servers' so far.
double firstSwapCpuSeconds = 0.0, firstSwapServersCpuSeconds = 0.0;
SIZE_T mainWorkingSet = 0, firstSwapPeakWorkingSet = 0;
bool ticking = false;
double tickStart = 0.0, tickCpuStart = 0.0, tickProcessCpuStart = 0.0;
double tickSeconds = 0.0, tickCpuSeconds = 0.0, tickProcessCpuSeconds = 0.0;
long timerMessages = 0, ticksHonoured = 0, tickPaints = 0;
long turnTimeouts = 0;
std::vector<HANDLE> turnEvents;
long paints = 0;
std::vector<FramePhase> framePhases;
SIZE_T peakWorkingSet = 0;

SIZE_T PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return memory.PeakWorkingSetSize;
}

double Seconds() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

double FileTimeSeconds(const FILETIME& time) {
    return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
}

// Kernel and user time of the whole process, as Windows reports it (Wine: in 10 ms steps).
double ProcessCpuSeconds() {
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

// The first number of a Linux schedstat file: nanoseconds on the CPU.
bool ReadSchedstat(const char* path, std::uint64_t* onCpu) {
    HANDLE hFile = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    char text[96] = {};
    DWORD length = 0;
    const bool read = ReadFile(hFile, text, sizeof text - 1, &length, nullptr) && length > 0;
    CloseHandle(hFile);
    if (read) {
        *onCpu = std::strtoull(text, nullptr, 10);
    }
    return read;
}

// Time on the CPU of every thread of a Unix process (the /proc folder of its threads), to the
// nanosecond.
double ThreadsCpuSeconds(const char* folder) {
    char pattern[96];
    std::snprintf(pattern, sizeof pattern, "%s\\*", folder);
    WIN32_FIND_DATAA found;
    HANDLE hFind = FindFirstFileA(pattern, &found);
    std::uint64_t onCpu = 0;
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (found.cFileName[0] == '.') {
                continue;
            }
            char path[MAX_PATH];
            std::snprintf(path, sizeof path, "%s\\%s\\schedstat", folder, found.cFileName);
            std::uint64_t threadOnCpu = 0;
            if (ReadSchedstat(path, &threadOnCpu)) {
                onCpu += threadOnCpu;
            }
        } while (FindNextFileA(hFind, &found));
        FindClose(hFind);
    }
    return double(onCpu) * 1e-9;
}

// This process's threads, Mesa's own included. Under Wine a process is a Linux process whose
// /proc is on drive Z:, but "self" there would be the wineserver, which opens files for its
// clients: the launcher passes the Unix process id in BENCH_UNIX_PID. Without it (Windows), the
// process times.
bool schedstatClock = false;
char taskFolder[64] = {};

double CpuSeconds() {
    return schedstatClock ? ThreadsCpuSeconds(taskFolder) : ProcessCpuSeconds();
}

// The processes that serve this one's start-up, the wineserver and the X server, whose Unix ids
// the launcher passes in BENCH_SERVER_PIDS: their threads' time on the CPU so far, which the
// launcher also reads just before it starts this process. 0 without them.
double ServersCpuSeconds() {
    char pids[128] = {};
    const DWORD length = GetEnvironmentVariableA("BENCH_SERVER_PIDS", pids, sizeof pids);
    if (length == 0 || length >= sizeof pids) {
        return 0.0;
    }
    double onCpu = 0.0;
    for (char* pid = std::strtok(pids, " "); pid != nullptr; pid = std::strtok(nullptr, " ")) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "Z:\\proc\\%s\\task", pid);
        onCpu += ThreadsCpuSeconds(folder);
    }
    return onCpu;
}

// Uses the threads' schedstat clock when BENCH_UNIX_PID names a process that has one.
void ChooseCpuClock() {
    char pid[24] = {};
    const DWORD length = GetEnvironmentVariableA("BENCH_UNIX_PID", pid, sizeof pid);
    if (length == 0 || length >= sizeof pid) {
        return;
    }
    std::snprintf(taskFolder, sizeof taskFolder, "Z:\\proc\\%s\\task", pid);
    schedstatClock = true;
    schedstatClock = CpuSeconds() > 0.0;
}

// Wall-clock time as seconds since 1970, to compare with the launcher's clock.
double UnixSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FileTimeSeconds(now) - 11644473600.0;
}

void DriveFrames(HWND hwnd, int count) {
    const WPARAM wParam = options.driveMessage == WM_KEYDOWN ? VK_RIGHT : kAnyTimerId;
    for (int i = 0; i < count; ++i) {
        SendMessageA(hwnd, options.driveMessage, wParam, 0);
        UpdateWindow(hwnd);
    }
}

// The turns: one auto-reset event per process, set by the one before it when its block ends,
// and manual-reset events where all of them meet. The handles stay open until the process ends,
// so that an event lives until every process has seen it.
HANDLE TurnEvent(const char* what, int index, bool manualReset) {
    char name[160];
    std::snprintf(name, sizeof name, "Local\\bench_%s_%s_%d", options.turns.c_str(), what, index);
    return CreateEventA(nullptr, manualReset, FALSE, name);
}

bool myTurn = false;

void WaitTurn() {
    if (options.turns.empty() || myTurn) {
        return;
    }
    if (WaitForSingleObject(turnEvents[options.turn], kTurnTimeoutMs) != WAIT_OBJECT_0) {
        // The one before has gone: the rest runs alone, and the output says so.
        ++turnTimeouts;
        options.turns.clear();
    }
    myTurn = true;
}

void PassTurn() {
    if (options.turns.empty() || !myTurn) {
        return;
    }
    myTurn = false;
    SetEvent(turnEvents[(options.turn + 1) % options.turnCount]);
}

// Waits until every process of the turns has got as far: before the first block, so that no
// start-up runs beside one, and after the last, so that no process ends beside one.
void MeetAll(const char* what) {
    if (options.turns.empty()) {
        return;
    }
    if (turnEvents.empty()) {
        for (int i = 0; i < options.turnCount; ++i) {
            turnEvents.push_back(TurnEvent("turn", i, false));
        }
    }
    std::vector<HANDLE> events;
    for (int i = 0; i < options.turnCount; ++i) {
        events.push_back(TurnEvent(what, i, true));
    }
    SetEvent(events[options.turn]);
    if (WaitForMultipleObjects(DWORD(events.size()), events.data(), TRUE, kTurnTimeoutMs) !=
        WAIT_OBJECT_0) {
        ++turnTimeouts;
        options.turns.clear();
    }
    // The first process takes the first turn.
    myTurn = options.turn == 0;
}

void RunFramePhases(HWND hwnd) {
    std::vector<int> commands(options.commands.begin(), options.commands.end());
    if (commands.empty()) {
        commands.push_back(0);
    }
    for (int command : commands) {
        // Choosing the part and the warm-up frames share the turn of the phase's first block.
        WaitTurn();
        if (command != 0) {
            SendMessageA(hwnd, WM_COMMAND, WPARAM(command), 0);
            UpdateWindow(hwnd);
        }
        DriveFrames(hwnd, kWarmUpFrames);
        FramePhase phase = {command, 0, 0.0, 0.0, 0.0};
        for (int left = options.frames; left > 0; left -= options.blockFrames) {
            WaitTurn();
            const long paintsBefore = paints;
            const double cpuStart = CpuSeconds(), processCpuStart = ProcessCpuSeconds();
            const double wallStart = Seconds();
            DriveFrames(hwnd, left < options.blockFrames ? left : options.blockFrames);
            const double wall = Seconds() - wallStart;
            const double processCpu = ProcessCpuSeconds() - processCpuStart;
            const double cpu = CpuSeconds() - cpuStart;
            PassTurn();
            const int frames = int(paints - paintsBefore);
            phase.frames += frames;
            phase.cpuSeconds += cpu;
            phase.processCpuSeconds += processCpu;
            phase.wallSeconds += wall;
            if (frames > 0) {
                std::printf("frame_block_cpu_ms %d %.4f\n", command, cpu * 1000.0 / frames);
            }
        }
        framePhases.push_back(phase);
    }
}

int TickBlocks() {
    const int blocks = int(options.tickSeconds / options.blockSeconds + 0.5);
    return blocks > 0 ? blocks : 1;
}

int tickBlocksDone = 0;

double TickBlockSeconds() {
    return options.tickSeconds / TickBlocks();
}

long tickBlockPaints = 0;

void BeginTickBlock() {
    WaitTurn();
    ticking = true;
    tickBlockPaints = tickPaints;
    tickStart = Seconds();
    tickCpuStart = CpuSeconds();
    tickProcessCpuStart = ProcessCpuSeconds();
}

void EndTickBlock() {
    ticking = false;
    tickSeconds += Seconds() - tickStart;
    tickProcessCpuSeconds += ProcessCpuSeconds() - tickProcessCpuStart;
    const double cpu = CpuSeconds() - tickCpuStart;
    PassTurn();
    tickCpuSeconds += cpu;
    if (tickPaints > tickBlockPaints) {
        std::printf("tick_block_cpu_ms %.4f\n", cpu * 1000.0 / (tickPaints - tickBlockPaints));
    }
    if (++tickBlocksDone < TickBlocks()) {
        BeginTickBlock();
    } else {
        PostMessageA(watched, kStartFrames, 0, 0);
    }
}

// A thread timer: it reaches this procedure, not the window, so it is not counted as a tick.
void CALLBACK EndWarmUp(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostMessageA(watched, kStartTicks, 0, 0);
}

LRESULT CALLBACK WatchingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        createBeginUnixSeconds = UnixSeconds();
        const LRESULT result = CallWindowProcA(programProc, hwnd, message, wParam, lParam);
        createEndUnixSeconds = UnixSeconds();
        return result;
    }
    case WM_PAINT: {
        if (!firstSwapSeen) {
            firstPaintBeginUnixSeconds = UnixSeconds();
        }
        const LRESULT result = CallWindowProcA(programProc, hwnd, message, wParam, lParam);
        ++paints;
        if (ticking) {
            ++tickPaints;
        }
        if (!firstSwapSeen) {
            // The program's WM_PAINT has returned, so its first SwapBuffers is done.
            firstSwapSeen = true;
            firstSwapUnixSeconds = UnixSeconds();
            firstSwapPeakWorkingSet = PeakWorkingSet();
            firstSwapCpuSeconds = CpuSeconds();
            firstSwapServersCpuSeconds = ServersCpuSeconds();
            if (options.tickSeconds > 0.0 || options.frames > 0 || options.breakdownFrames > 0) {
                SetTimer(nullptr, 0, UINT(kWarmUpSeconds * 1000), EndWarmUp);
            } else {
                // Asked for nothing but the start-up: no warm-up to wait for.
                PostMessageA(hwnd, kStartFrames, 0, 0);
            }
        }
        return result;
    }
    case WM_TIMER: {
        const std::uint64_t before = ModelFingerprint();
        const LRESULT result = CallWindowProcA(programProc, hwnd, message, wParam, lParam);
        if (ticking) {
            ++timerMessages;
            ticksHonoured += ModelFingerprint() != before;
            if (Seconds() - tickStart >= TickBlockSeconds()) {
                EndTickBlock();
            }
        }
        return result;
    }
    case kStartTicks: {
        MeetAll("ready");
        if (options.tickSeconds > 0.0) {
            BeginTickBlock();
        } else {
            PostMessageA(hwnd, kStartFrames, 0, 0);
        }
        return 0;
    }
    case kStartFrames: {
        if (options.frames > 0) {
            RunFramePhases(hwnd);
        }
        MeetAll("done");
        // Taken before the breakdown, whose experiments the program itself never makes.
        peakWorkingSet = PeakWorkingSet();
        if (options.breakdownFrames > 0) {
            RunBreakdown(hwnd, options.breakdownFrames);
        }
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    }
    return CallWindowProcA(programProc, hwnd, message, wParam, lParam);
}

// Watches the program's main window from its creation on, before WM_CREATE reaches it.
LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && watched == nullptr) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        char name[64] = {};
        GetClassNameA(hwnd, name, sizeof name);
        if (std::strcmp(name, BENCH_WINDOW_CLASS) == 0) {
            watched = hwnd;
            programProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchingProc)));
        }
    }
    return CallNextHookEx(creationHook, code, wParam, lParam);
}

bool ParseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        if (option == "--ticks") {
            options.tickSeconds = std::atof(value);
        } else if (option == "--frames") {
            options.frames = std::atoi(value);
        } else if (option == "--drive") {
            options.driveMessage = std::strcmp(value, "key") == 0 ? WM_KEYDOWN : WM_TIMER;
        } else if (option == "--breakdown") {
            options.breakdownFrames = std::atoi(value);
        } else if (option == "--command") {
            options.commands.push_back(WORD(std::atoi(value)));
        } else if (option == "--block-seconds") {
            options.blockSeconds = std::atof(value);
        } else if (option == "--block-frames") {
            options.blockFrames = std::atoi(value);
        } else if (option == "--turns") {
            options.turns = value;
        } else if (option == "--turn") {
            options.turn = std::atoi(value);
        } else if (option == "--turn-count") {
            options.turnCount = std::atoi(value);
        } else {
            return false;
        }
    }
    return options.blockFrames > 0 && options.blockSeconds > 0.0 && options.turnCount > 0 &&
           options.turn >= 0 && options.turn < options.turnCount;
}

} // namespace

void TimePieces(const char* prefix, const FramePiece* pieces, int count, int frames) {
    constexpr int kTurns = 10;
    std::vector<double> cpuSeconds(count, 0.0);
    for (int i = 0; i < count; ++i) {
        for (int warm = 0; warm < kWarmUpFrames; ++warm) {
            pieces[i].frame();
        }
    }
    for (int turn = 0; turn < kTurns; ++turn) {
        for (int i = 0; i < count; ++i) {
            const double start = CpuSeconds();
            for (int call = 0; call < frames / kTurns; ++call) {
                pieces[i].frame();
            }
            cpuSeconds[i] += CpuSeconds() - start;
        }
    }
    for (int i = 0; i < count; ++i) {
        std::printf("breakdown_%s%s %.4f\n", prefix, pieces[i].name,
                    cpuSeconds[i] * 1000.0 / (frames / kTurns * kTurns));
    }
}

void ReportFrameChecksum(HWND hwnd, const char* name, void (*draw)()) {
    RECT client = {};
    GetClientRect(hwnd, &client);
    std::vector<unsigned char> pixels(std::size_t(client.right) * client.bottom * 3);
    draw();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, client.right, client.bottom, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // FNV-1a: a pixel that differs all but surely changes it.
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : pixels) {
        hash = (hash ^ byte) * 16777619u;
    }
    std::printf("checksum_%s %ldx%ld:%08x\n", name, client.right, client.bottom,
                static_cast<unsigned>(hash));
}

void ReportFirstCall(const char* piece, void (*once)()) {
    const double start = Seconds();
    once();
    const double wallMs = (Seconds() - start) * 1000.0;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("first_%s_wall_ms %.1f\nfirst_%s_peak_working_set %lu\n", piece, wallMs, piece,
                static_cast<unsigned long>(memory.PeakWorkingSetSize));
}

int main(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: %s [--ticks SECONDS] [--frames COUNT] [--drive timer|key] "
                     "[--command ID]... [--breakdown FRAMES] [--block-seconds S] "
                     "[--block-frames N] [--turns NAME --turn I --turn-count N]\n",
                     argv[0]);
        return 2;
    }
    mainUnixSeconds = UnixSeconds();
    mainWorkingSet = PeakWorkingSet();
    ChooseCpuClock();
    creationHook = SetWindowsHookExA(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
    char commandLine[] = "";
    const int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    UnhookWindowsHookEx(creationHook);

    std::printf("exit_code %d\n", exitCode);
    std::printf("main_unix %.6f\n", mainUnixSeconds);
    std::printf("create_begin_unix %.6f\n", createBeginUnixSeconds);
    std::printf("create_end_unix %.6f\n", createEndUnixSeconds);
    std::printf("first_paint_begin_unix %.6f\n", firstPaintBeginUnixSeconds);
    std::printf("first_swap_unix %.6f\n", firstSwapUnixSeconds);
    std::printf("first_swap_cpu_s %.6f\n", firstSwapCpuSeconds);
    std::printf("first_swap_servers_cpu_s %.6f\n", firstSwapServersCpuSeconds);
    std::printf("main_peak_working_set %lu\n", static_cast<unsigned long>(mainWorkingSet));
    std::printf("first_swap_peak_working_set %lu\n",
                static_cast<unsigned long>(firstSwapPeakWorkingSet));
    std::printf("peak_working_set %lu\n", static_cast<unsigned long>(peakWorkingSet));
    std::printf("cpu_clock %s\n", schedstatClock ? "schedstat" : "process_times");
    std::printf("turn_timeouts %ld\n", turnTimeouts);
    if (options.tickSeconds > 0.0 && tickSeconds > 0.0) {
        std::printf("timer_messages_per_second %.3f\n", timerMessages / tickSeconds);
        std::printf("ticks_honoured_per_second %.3f\n", ticksHonoured / tickSeconds);
        std::printf("tick_paints_per_second %.3f\n", tickPaints / tickSeconds);
        if (tickPaints > 0) {
            std::printf("tick_cpu_ms_per_frame %.4f\n", tickCpuSeconds * 1000.0 / tickPaints);
            std::printf("tick_process_cpu_ms_per_frame %.4f\n",
                        tickProcessCpuSeconds * 1000.0 / tickPaints);
        }
    }
    for (const FramePhase& phase : framePhases) {
        if (phase.frames > 0) {
            std::printf("frame_cpu_ms %d %.4f\n", phase.command,
                        phase.cpuSeconds * 1000.0 / phase.frames);
            std::printf("frame_process_cpu_ms %d %.4f\n", phase.command,
                        phase.processCpuSeconds * 1000.0 / phase.frames);
            std::printf("frame_wall_ms %d %.4f\n", phase.command,
                        phase.wallSeconds * 1000.0 / phase.frames);
        }
    }
    std::fflush(stdout);
    return exitCode;
}
