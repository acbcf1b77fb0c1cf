// The waits, at harness/wait.sh's pace.
#include "wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace driver {

namespace {

// A limit as the messages say it: "60 s", "0.2 s".
std::string Seconds(std::chrono::milliseconds limit) {
    // Whole tenths, rounded down: 250 ms gives 2 and so "0.2 s", while 60000 ms gives 600 and so
    // "60 s".
    const long tenths = static_cast<long>(limit.count() / 100);
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

} // namespace

bool WaitUntil(std::chrono::milliseconds limit, const std::string& what,
               const std::function<bool(std::string* said)>& condition, std::string* why) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (int polls = 0;; ++polls) {
        std::string said;
        if (condition(&said)) {
            return true;
        }
        // Checked after the condition, so a state that came during the last sleep still counts,
        // even past the deadline.
        if (std::chrono::steady_clock::now() >= deadline) {
            *why = "timeout: " + what + " did not happen within " + Seconds(limit);
            if (!said.empty()) {
                *why += "\n    " + said;
            }
            return false;
        }
        // The sleep is not cut to the deadline: a 400 ms limit polls near 0, 100, 300 and 600 ms,
        // and gives up at the last.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * std::min(polls + 1, 5)));
    }
}

} // namespace driver
