// The window probe (tests/e2e/window_probe.cpp), one Windows process for a whole test, since
// every Wine process costs a second or more of CPU to start where i386 code is emulated: it looks
// at the programs' windows from inside the same Wine session (client areas, message loops,
// dialog texts, whether the platform gives a context) and answers requests on a pair of pipes.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace driver {

struct WindowProbe {
    pid_t pid = 0;
    int requests = -1;
    int answers = -1;
    std::string pending; // what was read past the last answer's end
};

// Starts the probe under Wine's loader WINE; false, saying why, when it cannot. It ends when its
// requests' pipe closes: at StopProbe, or with this process however it ends.
bool StartProbe(const std::string& wine, const std::string& probeExe, WindowProbe* probe,
                std::string* why);
void StopProbe(WindowProbe* probe);

// The probe's answer to one request ("client Robot Ruvane"), its lines as `window_probe REQUEST`
// prints them, and the exit code that request has; false, saying why, when the probe has ended
// or a line of its answer does not come within LIMIT.
bool Ask(WindowProbe* probe, const std::string& request, std::chrono::milliseconds limit,
         std::string* answer, int* status, std::string* why);

} // namespace driver
