// Starts a program with this process's standard handles, waits for it to end and prints its
// exit code, for the tests and the commands:
//   launcher [--idle] PROGRAM.EXE [ARGUMENT...]
//       ...the program's own output..., then "launcher: exit N"
// That line is the answer, never this process's own exit status, which the wineserver can turn
// into a SIGKILL while the process ends (docs/testing.md, "Exit codes"). The line is written
// before this process begins to end. With --idle, "launcher: idle" comes first, once the program
// waits for input with nothing left in its queue (WaitForInputIdle): a window's program has then
// handled its first WM_PAINT, so that its first frame is drawn, whatever it draws. A program
// that ends first, or never reads messages (a console program), gives no such line.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One argument as the C runtime of the program started will split it again: quoted, with the
// backslashes before a quote, and the quote itself, escaped.
std::string Quoted(const char* argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char* c = argument; *c != '\0'; ++c) {
        if (*c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(*c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += *c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// WaitForInputIdle, from user32, which is loaded only for --idle: imported, it was loaded, with
// Wine's display driver behind it, at every start of the launcher, the GoogleTest programs'
// among them, a cost many times larger where i386 code is emulated. Null when it cannot be had.
using WaitForInputIdleFunction = DWORD(WINAPI*)(HANDLE, DWORD);
WaitForInputIdleFunction LoadWaitForInputIdle() {
    HMODULE user32 = LoadLibraryA("user32.dll");
    // Through void (*)(), which a function pointer may be cast from without a warning.
    return user32 != nullptr
               ? reinterpret_cast<WaitForInputIdleFunction>(
                     reinterpret_cast<void (*)()>(GetProcAddress(user32, "WaitForInputIdle")))
               : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const bool idle = argc > 1 && std::strcmp(argv[1], "--idle") == 0;
    const int first = idle ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: launcher [--idle] PROGRAM.EXE [ARGUMENT...]\n");
        return 2;
    }
    std::string commandLine = Quoted(argv[first]);
    for (int i = first + 1; i < argc; ++i) {
        commandLine += ' ' + Quoted(argv[i]);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    std::fflush(stdout);
    if (!CreateProcessA(argv[first], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::printf("launcher: cannot start %s (error %lu)\n", argv[first],
                    static_cast<unsigned long>(GetLastError()));
        std::fflush(stdout);
        return 1;
    }
    CloseHandle(process.hThread);
    const WaitForInputIdleFunction waitForInputIdle = idle ? LoadWaitForInputIdle() : nullptr;
    if (waitForInputIdle != nullptr && waitForInputIdle(process.hProcess, INFINITE) == 0) {
        std::printf("launcher: idle\n");
        std::fflush(stdout);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    std::printf("launcher: exit %lu\n", static_cast<unsigned long>(code));
    std::fflush(stdout);
    return 0;
}
