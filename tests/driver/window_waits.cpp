// The shared waits on windows, on WaitUntil.
#include "window_waits.h"

#include "wait.h"

#include <algorithm>

namespace driver {

Window WaitForWindow(const XSession& session, const std::string& title,
                     std::chrono::milliseconds limit, const std::string& what,
                     const std::function<bool()>& giveUp, std::string* why) {
    Window found = 0;
    bool gaveUp = false;
    WaitUntil(
        limit, what,
        [&](std::string* said) {
            const std::vector<Window> shown = ShownWindows(session, title, 0);
            // Search sorts by id, so of several windows with the title this is the one with the
            // lowest id, not the topmost.
            found = shown.empty() ? 0 : shown.front();
            // Asked only when no window is found, so a window that shows as its process ends still
            // wins; an empty giveUp counts as false.
            gaveUp = found == 0 && giveUp && giveUp();
            *said = "none yet: no window titled \"" + title + "\" is shown";
            // Giving up also returns true, which ends WaitUntil without writing why: the caller
            // then gets 0, and why as it was.
            return found != 0 || gaveUp;
        },
        why);
    return found;
}

Window WaitForNewWindow(const XSession& session, const std::vector<Window>& before,
                        std::chrono::milliseconds limit, const std::string& what,
                        std::string* why) {
    Window found = 0;
    WaitUntil(
        limit, what,
        [&](std::string* said) {
            for (const Window window : AllShownWindows(session)) {
                // An id missing from before counts as new, even if the window existed then but was
                // not shown.
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    found = window;
                    return true;
                }
            }
            *said = "none yet: no window is shown that was not before";
            return false;
        },
        why);
    return found;
}

bool WaitForNewPicture(const XSession& session, Window window, const Picture& before,
                       std::chrono::milliseconds limit, const std::string& what, std::string* why) {
    return WaitUntil(
        limit, what,
        [&](std::string* said) {
            // On failure Grab puts its reason in said and the wait goes on, since a window not
            // shown yet may still come.
            const std::optional<Picture> now = Grab(session, window, said);
            if (!now) {
                return false;
            }
            *said = "the window " + std::to_string(window) + " still shows the picture from before";
            return DifferingPixels(before, *now) != 0;
        },
        why);
}

bool WaitForStillPicture(const XSession& session, Window window, std::chrono::milliseconds limit,
                         const std::string& what, std::string* why) {
    std::optional<Picture> last;
    return WaitUntil(
        limit, what,
        [&](std::string* said) {
            std::optional<Picture> now = Grab(session, window, said);
            if (!now) {
                // last is kept, so the next picture is compared with the one from before the gap.
                return false;
            }
            // The first picture has nothing to match, so at least two polls are needed: pictures
            // A, B, B hold at the third, and a limit of 0 cannot succeed.
            const bool still = last && DifferingPixels(*last, *now) == 0;
            *said = last ? "the picture changed since the last look"
                         : "no earlier picture of the window to compare with yet";
            last = std::move(now);
            return still;
        },
        why);
}

} // namespace driver
