// The waits on a display's windows that the end-to-end tests and drive share: a window of a
// title, a window that was not shown before, a picture other than one taken before, a picture
// that stays still. Each polls within its limit at the harness's pace (WaitUntil) and says, when
// it gives up, what did not come (WHAT) and what it saw last.
#pragma once

#include "x_display.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace driver {

// The first shown window titled TITLE, once there is one; 0, with *why, when none came within
// LIMIT, or at once when GIVE_UP (if given) holds, for a wait that ends with a process.
Window WaitForWindow(const XSession& session, const std::string& title,
                     std::chrono::milliseconds limit, const std::string& what,
                     const std::function<bool()>& giveUp, std::string* why);

// The first shown window not among BEFORE, once there is one; 0, with *why, when none came.
Window WaitForNewWindow(const XSession& session, const std::vector<Window>& before,
                        std::chrono::milliseconds limit, const std::string& what, std::string* why);

// Whether the window came to show another picture than BEFORE within LIMIT.
bool WaitForNewPicture(const XSession& session, Window window, const Picture& before,
                       std::chrono::milliseconds limit, const std::string& what, std::string* why);

// Whether the window showed the same picture at two polls in a row within LIMIT: a program
// that waits for input draws nothing more once it has handled it.
bool WaitForStillPicture(const XSession& session, Window window, std::chrono::milliseconds limit,
                         const std::string& what, std::string* why);

} // namespace driver
