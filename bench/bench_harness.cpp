// Runs a program's own entry point and window procedure with its main window watched: when the
// first frame is swapped (and when each step of the start-up before it ends), how many timer
// messages arrive and advance the model, what a frame costs.
//   harness [--ticks SECONDS] [--frames COUNT] [--drive timer|key] [--command ID]...
//           [--breakdown FRAMES]
// With none of these it only starts: it closes the window once the first frame is swapped.
// Prints one "name value" line per figure on stdout.
#include "bench_harness.h"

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
// Both messages are posted to the watched window and consumed by WatchingProc, so the program
// never sees them. Posting lets the current handler return before the next stage begins.
constexpr UINT kStartTicks = WM_APP + 1;
constexpr UINT kStartFrames = WM_APP + 2;
constexpr UINT_PTR kAnyTimerId = 101;

// A stage whose number stays zero is skipped. With all three at zero the run measures only the
// start-up.
struct Options {
    double tickSeconds = 0.0;
    int frames = 0;
    UINT driveMessage = WM_TIMER;
    std::vector<WORD> commands;
    int breakdownFrames = 0;
};

// One measured run of driven frames. `command` is 0 when no WM_COMMAND was sent, and `frames`
// holds the paints that really happened, not the messages sent.
struct FramePhase {
    int command;
    int frames;
    double cpuSeconds;
    double wallSeconds;
};

Options options;
HHOOK creationHook = nullptr;
HWND watched = nullptr;
// The window procedure that WatchingProc replaced. Every message still meant for the program has
// to be forwarded through it.
WNDPROC programProc = nullptr;

// The start-up's milestones, on the clock the launcher reads.
double mainUnixSeconds = 0.0, createBeginUnixSeconds = 0.0, createEndUnixSeconds = 0.0;
double firstPaintBeginUnixSeconds = 0.0, firstSwapUnixSeconds = 0.0;
bool firstSwapSeen = false;
SIZE_T mainWorkingSet = 0, firstSwapPeakWorkingSet = 0;
bool ticking = false;
double tickStart = 0.0, tickCpuStart = 0.0, tickEnd = 0.0, tickCpuEnd = 0.0;
// These three count only while `ticking` is set, whereas `paints` below counts every WM_PAINT of
// the run.
long timerMessages = 0, ticksHonoured = 0, tickPaints = 0;
long paints = 0;
std::vector<FramePhase> framePhases;
SIZE_T peakWorkingSet = 0;

// The peak is a high-water mark that never falls, so each reading covers everything the process
// did before it. That is why the moment of each call matters.
SIZE_T PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return memory.PeakWorkingSetSize;
}

// Reads the performance counter, whose origin is arbitrary, so only differences between two
// results mean anything. The frequency is fetched once and kept.
double Seconds() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// A FILETIME is a 64-bit count of 100 ns units split into two halves. High 1 and low 0 give
// 4294967296 units, or about 429.5 seconds.
double FileTimeSeconds(const FILETIME& time) {
    return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
}

// Kernel and user time of the whole process.
double ProcessCpuSeconds() {
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

// Wall-clock time as seconds since 1970, to compare with the launcher's clock.
double UnixSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME system time counts from 1601, and the constant is the number of seconds from then
    // to 1970.
    return FileTimeSeconds(now) - 11644473600.0;
}

// Sends the messages straight to the window procedure, without the message loop. UpdateWindow then
// forces the WM_PAINT at once, but only if the program invalidated something, so `count` messages
// may yield fewer paints.
void DriveFrames(HWND hwnd, int count) {
    const WPARAM wParam = options.driveMessage == WM_KEYDOWN ? VK_RIGHT : kAnyTimerId;
    for (int i = 0; i < count; ++i) {
        SendMessageA(hwnd, options.driveMessage, wParam, 0);
        UpdateWindow(hwnd);
    }
}

// Measures one phase per requested command, in the order given. It runs inside WatchingProc, which
// the sent messages re-enter, and that is how `paints` advances during the loop.
void RunFramePhases(HWND hwnd) {
    std::vector<int> commands(options.commands.begin(), options.commands.end());
    // Without any command a single phase still runs, on the state the program is already in.
    if (commands.empty()) {
        commands.push_back(0);
    }
    for (int command : commands) {
        if (command != 0) {
            SendMessageA(hwnd, WM_COMMAND, WPARAM(command), 0);
            UpdateWindow(hwnd);
        }
        DriveFrames(hwnd, kWarmUpFrames);
        // Read after the warm-up so that its paints stay out of the difference. If 20 warm-up and
        // 200 measured messages each cause a paint, the phase records 200.
        const long paintsBefore = paints;
        const double cpuStart = ProcessCpuSeconds(), wallStart = Seconds();
        DriveFrames(hwnd, options.frames);
        framePhases.push_back({command, int(paints - paintsBefore), ProcessCpuSeconds() - cpuStart,
                               Seconds() - wallStart});
    }
}

// Closes the tick interval and queues the frame stage, which therefore starts only after the
// current timer message is finished.
void EndTicking() {
    ticking = false;
    tickEnd = Seconds();
    tickCpuEnd = ProcessCpuSeconds();
    PostMessageA(watched, kStartFrames, 0, 0);
}

// A thread timer: it reaches this procedure, not the window, so it is not counted as a tick.
void CALLBACK EndWarmUp(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer set with SetTimer repeats until killed, so it is removed on its first firing;
    // otherwise the tick stage would be started again.
    KillTimer(nullptr, timer);
    PostMessageA(watched, kStartTicks, 0, 0);
}

// Stands in front of the program's procedure and moves the run through its stages: first paint,
// warm-up timer, kStartTicks, counted timer messages, kStartFrames, and finally WM_CLOSE. Stages
// that were not asked for are passed over.
LRESULT CALLBACK WatchingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        createBeginUnixSeconds = UnixSeconds();
        const LRESULT result = CallWindowProcA(programProc, hwnd, message, wParam, lParam);
        createEndUnixSeconds = UnixSeconds();
        return result;
    }
    case WM_PAINT: {
        // Taken before forwarding, so that the gap to the swap time below is the duration of the
        // first WM_PAINT alone.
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
        // The fingerprint is compared across the program's handler, which tells a timer message
        // that moved the model from one the program ignored.
        const std::uint64_t before = ModelFingerprint();
        const LRESULT result = CallWindowProcA(programProc, hwnd, message, wParam, lParam);
        if (ticking) {
            ++timerMessages;
            ticksHonoured += ModelFingerprint() != before;
            // Elapsed time is checked only when a timer message arrives, so the interval can run a
            // little past the requested length. The rates are divided by the measured length
            // instead.
            if (Seconds() - tickStart >= options.tickSeconds) {
                EndTicking();
            }
        }
        return result;
    }
    case kStartTicks: {
        if (options.tickSeconds > 0.0) {
            ticking = true;
            tickStart = Seconds();
            tickCpuStart = ProcessCpuSeconds();
        } else {
            PostMessageA(hwnd, kStartFrames, 0, 0);
        }
        return 0;
    }
    case kStartFrames: {
        if (options.frames > 0) {
            RunFramePhases(hwnd);
        }
        // Taken before the breakdown, whose experiments the program itself never makes.
        peakWorkingSet = PeakWorkingSet();
        if (options.breakdownFrames > 0) {
            RunBreakdown(hwnd, options.breakdownFrames);
        }
        // Posted rather than sent, so this handler returns first. The close then reaches the
        // program's own procedure, as if the user had closed the window.
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    }
    return CallWindowProcA(programProc, hwnd, message, wParam, lParam);
}

// Watches the program's main window from its creation on, before WM_CREATE reaches it.
LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    // The hook fires once the window exists but before its creation messages are sent. Only the
    // first window of the class is taken, since a second one would overwrite `programProc`.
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

// Each option takes exactly one value, so a trailing option without one fails, as does an unknown
// name. Text that is not a number reads as 0, and any --drive value other than "key" means the
// timer.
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
        } else {
            return false;
        }
    }
    return true;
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
            const double start = ProcessCpuSeconds();
            // Integer division drops the remainder, and the divisor below is rounded in the same
            // way. With 105 frames each turn makes 10 calls, and the total is divided by 100.
            for (int call = 0; call < frames / kTurns; ++call) {
                pieces[i].frame();
            }
            cpuSeconds[i] += ProcessCpuSeconds() - start;
        }
    }
    for (int i = 0; i < count; ++i) {
        std::printf("breakdown_%s%s %.4f\n", prefix, pieces[i].name,
                    cpuSeconds[i] * 1000.0 / (frames / kTurns * kTurns));
    }
}

// Must run with the program's OpenGL context current. `draw` must not swap, because the pixels are
// read from the back buffer afterwards.
void ReportFrameChecksum(HWND hwnd, const char* name, void (*draw)()) {
    RECT client = {};
    GetClientRect(hwnd, &client);
    std::vector<unsigned char> pixels(std::size_t(client.right) * client.bottom * 3);
    draw();
    // The default alignment pads each row to 4 bytes. A client area 101 pixels wide has rows of
    // 303 bytes, which would be written as 304 and overrun the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, client.right, client.bottom, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // FNV-1a: a pixel that differs all but surely changes it.
    std::uint32_t hash = 2166136261u;
    // The hash depends on byte order as well as values, and the multiplication wraps at 32 bits by
    // design.
    for (unsigned char byte : pixels) {
        hash = (hash ^ byte) * 16777619u;
    }
    std::printf("checksum_%s %ldx%ld:%08x\n", name, client.right, client.bottom,
                static_cast<unsigned>(hash));
}

// Only a first call gives the intended figure, so `once` should not have run earlier in the
// process. The peak also includes whatever memory was used before it.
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
                     "[--command ID]... [--breakdown FRAMES]\n",
                     argv[0]);
        return 2;
    }
    mainUnixSeconds = UnixSeconds();
    mainWorkingSet = PeakWorkingSet();
    // Must be in place before WinMain creates its window. The hook covers this thread only, the
    // one on which WinMain is called.
    creationHook = SetWindowsHookExA(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
    // WinMain takes a writable string, hence an array and not a literal. The harness's own options
    // are not passed on through it.
    char commandLine[] = "";
    const int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    UnhookWindowsHookEx(creationHook);

    // Everything is printed after the program has ended, so output does not disturb the timings. A
    // milestone that was never reached prints as zero.
    std::printf("exit_code %d\n", exitCode);
    std::printf("main_unix %.6f\n", mainUnixSeconds);
    std::printf("create_begin_unix %.6f\n", createBeginUnixSeconds);
    std::printf("create_end_unix %.6f\n", createEndUnixSeconds);
    std::printf("first_paint_begin_unix %.6f\n", firstPaintBeginUnixSeconds);
    std::printf("first_swap_unix %.6f\n", firstSwapUnixSeconds);
    std::printf("main_peak_working_set %lu\n", static_cast<unsigned long>(mainWorkingSet));
    std::printf("first_swap_peak_working_set %lu\n",
                static_cast<unsigned long>(firstSwapPeakWorkingSet));
    std::printf("peak_working_set %lu\n", static_cast<unsigned long>(peakWorkingSet));
    // `tickEnd` stays zero if the window closed before the interval was over, and then no rates
    // are printed.
    if (options.tickSeconds > 0.0 && tickEnd > tickStart) {
        const double seconds = tickEnd - tickStart;
        std::printf("timer_messages_per_second %.3f\n", timerMessages / seconds);
        std::printf("ticks_honoured_per_second %.3f\n", ticksHonoured / seconds);
        std::printf("tick_paints_per_second %.3f\n", tickPaints / seconds);
        if (tickPaints > 0) {
            // Process CPU time spread over the paints in the interval: 0.5 s over 250 paints gives
            // 2.0 ms.
            std::printf("tick_cpu_ms_per_frame %.4f\n",
                        (tickCpuEnd - tickCpuStart) * 1000.0 / tickPaints);
        }
    }
    for (const FramePhase& phase : framePhases) {
        // A phase whose messages caused no repaint has nothing to divide by and is left out.
        if (phase.frames > 0) {
            std::printf("frame_cpu_ms %d %.4f\n", phase.command,
                        phase.cpuSeconds * 1000.0 / phase.frames);
            std::printf("frame_wall_ms %d %.4f\n", phase.command,
                        phase.wallSeconds * 1000.0 / phase.frames);
        }
    }
    std::fflush(stdout);
    return exitCode;
}
