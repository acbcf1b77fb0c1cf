// The end-to-end tests' session, starts, input and checks of what windows show.
#include "end_to_end.h"

#include "png_file.h"
#include "window_waits.h"
#include "wait.h"

#include <algorithm>
#include <sstream>

namespace e2e {

// The helpers below take the display connection, the picture folder and its count, the launches
// and the probe from this one object, so it has to be filled in before the first of them runs.
Session session;
std::vector<std::string> programs;

namespace {

std::string Hex(Window window) {
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

// WHY is a reference on purpose: callers write Result(call(..., &why), why), and a copy might be
// made before the call has filled it in. On success WHY is dropped, so a failure text can be
// passed whatever the outcome.
testing::AssertionResult Result(bool ok, const std::string& why) {
    return ok ? testing::AssertionSuccess() : testing::AssertionFailure() << why;
}

} // namespace

// A failed grab is not an assertion here: it leaves taken false and the reason in why, so look at
// taken before using the picture.
Shot TakeShot(Window window, const std::string& name) {
    Shot shot;
    shot.name = name;
    if (std::optional<Picture> picture = driver::Grab(session.x, window, &shot.why)) {
        shot.picture = std::move(*picture);
        shot.taken = true;
    }
    return shot;
}

// Tests stream this into an EXPECT, and GoogleTest evaluates that text only when the check fails,
// so a check that holds writes no file.
std::string Keep(const Shot& shot) {
    if (!shot.taken) {
        return "no picture: " + shot.why;
    }
    char number[8];
    // The count goes up before it is used and stays up when the write fails, so no number comes
    // twice: with kept at 4, a shot named "first" becomes 05-first.png.
    std::snprintf(number, sizeof number, "%02d-", ++session.kept);
    const std::string path = session.folder + "/" + number + shot.name + ".png";
    std::string why;
    if (!driver::WritePng(shot.picture, path, &why)) {
        return "picture not kept: " + why;
    }
    return "picture: " + path;
}

// The condition runs again and again until it holds or kWaitLimit has passed, and writes into
// *said what it found instead.
testing::AssertionResult WaitFor(const std::string& what,
                                 const std::function<bool(std::string* said)>& condition) {
    std::string why;
    return Result(driver::WaitUntil(kWaitLimit, what, condition, &why), why);
}

testing::AssertionResult Launch(const std::string& exe, const std::string& title,
                                Launched* program) {
    std::string notes;
    const bool shown =
        driver::Launch(session.x, &session.launches, exe, title, kWaitLimit, program, &notes);
    // Printed even when the window came, since Result drops its text on success and the notes
    // would be lost.
    if (!notes.empty()) {
        std::cout << notes;
    }
    return Result(shown, "no window titled \"" + title + "\"\n" + notes);
}

// A shown window may have nothing drawn in it yet, so after the launch this polls until COLOUR
// appears, with MIDDLE only in the middle fifth of the window.
testing::AssertionResult Start(const std::string& exe, const std::string& title, Launched* program,
                               Colour colour, bool middle) {
    if (testing::AssertionResult shown = Launch(exe, title, program); !shown) {
        return shown;
    }
    return WaitFor("a first frame in the \"" + title + "\" window (shows " +
                       driver::Describe(colour) + (middle ? " middle" : "") + ")",
                   [&](std::string* said) {
                       const testing::AssertionResult shows =
                           Shows(program->window, colour, middle);
                       *said = shows.message();
                       return static_cast<bool>(shows);
                   });
}

testing::AssertionResult Start(const std::string& exe, const std::string& title,
                               Launched* program) {
    if (testing::AssertionResult shown = Launch(exe, title, program); !shown) {
        return shown;
    }
    return WaitFor(
        "a first frame in the \"" + title + "\" window (has_picture)", [&](std::string* said) {
            // Any picture that can be read ends the wait, whatever it shows. The comma expression
            // sets *said and then yields false.
            return TakeShot(program->window, "first").taken || (*said = "no picture yet", false);
        });
}

std::string ExitOf(Launched* program) {
    return driver::WaitExit(program, kWaitLimit);
}

testing::AssertionResult Keys(Window window, const std::string& keys, bool activate) {
    std::string why;
    // KeyNamesKnown also refuses an empty sequence, but here empty keys mean "only give the
    // focus", so that refusal is passed over. Checking the names first means a misspelt one fails
    // before the focus has moved.
    if (!driver::KeyNamesKnown(keys, &why) && !keys.empty()) {
        return Result(false, why);
    }
    if (!driver::Focus(session.x, window, activate, kWaitLimit, &why)) {
        return Result(false, why + (keys.empty() ? "" : "\n    for the keys " + keys));
    }
    return keys.empty() ? testing::AssertionSuccess() : KeysToFocus(keys);
}

// Names no window: the keys go to whatever has the focus at that moment, so the caller must have
// seen to the focus first.
testing::AssertionResult KeysToFocus(const std::string& keys) {
    std::string why;
    return Result(driver::PressKeys(session.x, keys, &why), why);
}

testing::AssertionResult ClickAt(Window window, int x, int y) {
    std::string why;
    return Result(driver::Click(session.x, window, x, y, &why), why);
}

testing::AssertionResult ClickOnScreen(int x, int y) {
    std::string why;
    return Result(driver::ClickOnScreen(session.x, x, y, &why), why);
}

testing::AssertionResult CloseBox(Window window) {
    const std::optional<Box> geometry = driver::Geometry(session.x, window);
    if (!geometry) {
        return Result(false, "no close box: the window " + Hex(window) + " is gone");
    }
    // Only the size is used, as Click counts from the window's own corner: a window 300 wide is
    // clicked at (290, 11). The point lies inside the X window, so this suits a caption drawn
    // there, not a window manager's frame around it.
    return ClickAt(window, geometry->width - 10, 11);
}

// BEFORE must be listed ahead of the input that opens the window, as a window already in it never
// counts as new. Gives 0, with the reason in WHY, when none came.
Window NewWindow(const std::vector<Window>& before, std::string* why) {
    return driver::WaitForNewWindow(session.x, before, kWaitLimit, "a new window", why);
}

Window FindWindow(const std::string& title, std::string* why) {
    return driver::WaitForWindow(session.x, title, kWaitLimit, "a window titled \"" + title + "\"",
                                 nullptr, why);
}

// Looks once and does not wait, at windows of any process (pid 0). For a window that is still
// closing, poll it through WaitUntilHolds.
testing::AssertionResult NoWindow(const std::string& title) {
    const std::vector<Window> shown = driver::ShownWindows(session.x, title, 0);
    if (shown.empty()) {
        return testing::AssertionSuccess();
    }
    std::string ids;
    for (const Window window : shown) {
        ids += (ids.empty() ? "" : " ") + std::to_string(window);
    }
    return Result(false, "shown: a window titled \"" + title + "\" (" + ids + ")");
}

testing::AssertionResult Gone(Window window) {
    // FindWindow and NewWindow give 0 when they fail, and 0 is in no list of windows: without this
    // check a window that was never found would pass as gone.
    if (window == 0) {
        return Result(false, "no window was found");
    }
    const std::vector<Window> shown = driver::AllShownWindows(session.x);
    return Result(std::find(shown.begin(), shown.end(), window) == shown.end(),
                  "the window " + std::to_string(window) + " is still shown");
}

testing::AssertionResult Shows(Window window, Colour colour, bool middle) {
    Shot shot = TakeShot(window, "shows");
    if (!shot.taken) {
        return Result(false, shot.why);
    }
    if (middle) {
        // The middle fifth, as ImageMagick's -gravity center -crop 20%x20% cuts it.
        const int width = (shot.picture.width + 2) / 5;
        // Adding 2 before dividing rounds to the nearest whole pixel: 62 gives 12 and 63 gives 13.
        // A picture 63 wide is then cut from x = (63 - 13) / 2 = 25.
        const int height = (shot.picture.height + 2) / 5;
        shot.picture = driver::Crop(shot.picture, {.width = width,
                                                   .height = height,
                                                   .x = (shot.picture.width - width) / 2,
                                                   .y = (shot.picture.height - height) / 2});
    }
    // One pixel of exactly this colour is enough.
    return Result(ColourBox(shot, colour).has_value(), "no pixel of " + driver::Describe(colour) +
                                                           " in the window " +
                                                           std::to_string(window));
}

// None stands both for a picture without the colour and for a shot that was not taken, so a check
// that a colour is absent has to look at taken as well.
std::optional<Box> ColourBox(const Shot& shot, Colour colour) {
    return shot.taken ? driver::ColourBox(shot.picture, colour) : std::nullopt;
}

testing::AssertionResult ShowsImage(Window window, const Shot& shot) {
    if (!shot.taken) {
        return Result(false, "no screenshot: the picture to look at was not taken: " + shot.why);
    }
    const Shot now = TakeShot(window, "shown");
    if (!now.taken) {
        return Result(false, now.why);
    }
    const long differing = driver::DifferingPixels(shot.picture, now.picture);
    // Returning here keeps the passing case free of files: the text below calls Keep twice, and
    // would be built before Result could drop it.
    if (differing == 0) {
        return testing::AssertionSuccess();
    }
    // A negative count means the sizes differ. The two Keep calls may run in either order, so
    // either picture may get the lower number.
    return Result(false, (differing < 0 ? std::string("pictures of two sizes")
                                        : std::to_string(differing) + " pixels differ") +
                             " between " + shot.name + " and the window now\n    " + Keep(shot) +
                             "\n    " + Keep(now));
}

testing::AssertionResult DrawnAfter(Window window, const std::string& what,
                                    const std::function<testing::AssertionResult()>& input) {
    // Taken ahead of the input, because a picture taken after it could already show the change,
    // and the wait for a new one would then run out.
    const Shot before = TakeShot(window, "before");
    if (!before.taken) {
        return Result(false, before.why);
    }
    if (testing::AssertionResult given = input(); !given) {
        return given;
    }
    std::string why;
    if (!driver::WaitForNewPicture(session.x, window, before.picture, kWaitLimit,
                                   "a new picture after \"" + what + "\"", &why)) {
        return Result(false, why) << "\n    " << Keep(before);
    }
    // The first new picture may be only partly drawn, so stillness is awaited too. Stillness alone
    // would not do, as the old picture is still until the program reacts.
    return Settled(window, "after \"" + what + "\"");
}

testing::AssertionResult Settled(Window window, const std::string& when) {
    std::string why;
    return Result(
        driver::WaitForStillPicture(session.x, window, kWaitLimit, "a still picture " + when, &why),
        why);
}

// The status is dropped and a failed request gives "", so callers judge by the text, with WHY
// telling the reason for a failure.
std::string Probe(const std::string& request, std::string* why) {
    std::string answer;
    int status = 0;
    if (!driver::Ask(&session.probe, request, kWaitLimit, &answer, &status, why)) {
        return "";
    }
    return answer;
}

// The results are worked out before the call, so a failing one does not stop the later ones, and
// the messages of the failed ones are joined line by line.
testing::AssertionResult AllOf(std::initializer_list<testing::AssertionResult> results) {
    // An empty list would otherwise pass without having checked anything.
    if (results.size() == 0) {
        return Result(false, "no condition given");
    }
    std::string failed;
    for (const testing::AssertionResult& result : results) {
        if (!result) {
            failed += (failed.empty() ? "" : "\n") + std::string(result.message());
        }
    }
    return Result(failed.empty(), failed);
}

std::string TextLines(const std::string& text) {
    constexpr std::size_t kLongest = 92;
    std::istringstream lines(text);
    std::string shown;
    for (std::string line; std::getline(lines, line);) {
        // A line of 100 characters shows its first 92 and then " ...".
        shown += (shown.empty() ? "    " : "\n    ") +
                 (line.size() > kLongest ? line.substr(0, kLongest) + " ..." : line);
    }
    return shown;
}

testing::AssertionResult HasLine(const std::string& text, const std::string& line) {
    // An empty value comes from a measurement that failed, such as a Probe without an answer, and
    // must not be taken for a comparison.
    if (text.empty() || line.empty()) {
        return Result(false, "an empty value: its measurement gave nothing");
    }
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);) {
        // The whole line has to match, not a part of it.
        if (each == line) {
            return testing::AssertionSuccess();
        }
    }
    return Result(false, "no line \"" + line + "\" in:\n" + TextLines(text));
}

// CONDITION is called once per poll, so it should only look: a click or key press in it would be
// repeated. Its last failure message becomes what the timeout reports.
testing::AssertionResult
WaitUntilHolds(const std::string& what,
               const std::function<testing::AssertionResult()>& condition) {
    return WaitFor(what, [&](std::string* said) {
        const testing::AssertionResult holds = condition();
        *said = holds.message();
        return static_cast<bool>(holds);
    });
}

} // namespace e2e
