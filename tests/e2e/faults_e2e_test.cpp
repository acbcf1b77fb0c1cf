// Both programs side by side with a second instance of themselves, and both where the platform
// refuses an OpenGL context (an X display without GLX; an 8-bit PseudoColor screen): every window
// opens, answers, takes keys, menu commands and resizes, and ends with exit code 0.
//   faults_e2e_test [GOOGLETEST-OPTION...] two-instances|"no GLX"|"8-bit PseudoColor"
//       tarvex1.exe ruvane.exe --window-probe=window_probe.exe
// Each case runs in a Wine session of its own, on a display of the kind it names, as ctest starts
// it (every process under one wineserver must see the same display). The case is the first word
// of the command line rather than a --gtest_filter: a filter that names no test leaves this
// GoogleTest with nothing to run and exit code 0, where a case that is none must fail; and the
// checks of a case without a context begin with its name.
#include "end_to_end.h"

#include <cstdlib>
#include <optional>
#include <regex.h>
#include <sstream>
#include <string_view>

namespace e2e {
namespace {

constexpr char kTarvex[] = "Tarvex";
constexpr char kRuvane[] = "Robot Ruvane";
constexpr char kAbout[] = "About OpenGL";

const std::string& Tarvex1() {
    return programs.at(1);
}

const std::string& Ruvane() {
    return programs.at(2);
}

testing::AssertionResult Failure(const std::string& why) {
    return testing::AssertionFailure() << why;
}

// One instance that Launch started, with why no window came when none did, for the checks of its
// window to say.
struct Instance {
    Launched program;
    std::string said;
};

Instance LaunchOne(const std::string& exe, const std::string& title) {
    Instance instance;
    if (const testing::AssertionResult shown = Launch(exe, title, &instance.program); !shown) {
        instance.said = shown.message();
    }
    return instance;
}

std::string NoWindowFound(const char* which, const Instance& instance) {
    return std::string("no ") + which + "window was found" +
           (instance.said.empty() ? "" : ": " + instance.said);
}

// Whether the instance's window was found.
testing::AssertionResult FoundWindow(const Instance& instance) {
    return instance.program.window != 0 ? testing::AssertionSuccess()
                                        : Failure(NoWindowFound("", instance));
}

// Whether both windows were found, and they are not one window.
testing::AssertionResult TwoDistinctWindows(const Instance& first, const Instance& second) {
    if (first.program.window != 0 && second.program.window != 0) {
        return first.program.window != second.program.window
                   ? testing::AssertionSuccess()
                   : Failure("both are the window " + std::to_string(first.program.window));
    }
    std::string why;
    if (first.program.window == 0) {
        why = NoWindowFound("first ", first);
    }
    if (second.program.window == 0) {
        why += (why.empty() ? "" : "\n") + NoWindowFound("second ", second);
    }
    return Failure(why);
}

// The probe's count of the windows titled TITLE that have a running message loop, its
// "answers N" line; empty, with *why when the probe said it, when it gave none.
std::string Answers(const std::string& title, std::string* why) {
    std::istringstream lines(Probe("answers " + title, why));
    constexpr std::string_view kAnswers = "answers ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(kAnswers, 0) == 0) {
            return line.substr(kAnswers.size());
        }
    }
    return "";
}

// Whether COUNT windows of that title answer.
testing::AssertionResult Answering(const std::string& title, int count) {
    std::string why;
    const std::string answered = Answers(title, &why);
    if (answered == std::to_string(count)) {
        return testing::AssertionSuccess();
    }
    return Failure((answered.empty() ? "no count of" : answered) + " \"" + title +
                   "\" windows answered, not " + std::to_string(count) +
                   (why.empty() ? "" : " (" + why + ")"));
}

// The window's picture cut to its client area, which the probe gives for TITLE ("client TITLE":
// "LEFT TOP WIDTH HEIGHT" within the window): the frame and the menu bar have colours of their
// own. Not taken, saying why, when the window cannot be looked at.
Shot ClientShot(Window window, const std::string& title, const std::string& name) {
    std::string why;
    const std::string answer = Probe("client " + title, &why);
    std::istringstream words(answer);
    Box client = {};
    if (!(words >> client.x >> client.y >> client.width >> client.height) || client.width <= 0 ||
        client.height <= 0) {
        Shot none;
        none.name = name;
        none.why = "the probe gives no client area of \"" + title +
                   "\": " + (why.empty() ? "\"" + answer + "\"" : why);
        return none;
    }
    Shot shot = TakeShot(window, name);
    if (shot.taken) {
        shot.picture = driver::Crop(shot.picture, client);
        if (shot.picture.width == 0 || shot.picture.height == 0) {
            shot.taken = false;
            shot.why =
                "the client area lies outside the picture of the window " + std::to_string(window);
        }
    }
    return shot;
}

// Looks at the window's client area (ClientShot), into *shot: whether it shows any pixel of
// COLOUR; none, with *why, when it could not be looked at.
std::optional<bool> ClientColour(const Instance& instance, const std::string& title, Colour colour,
                                 Shot* shot, std::string* why) {
    *shot = ClientShot(instance.program.window, title, "client");
    if (!shot->taken) {
        *why = "the client area of the window " + std::to_string(instance.program.window) +
               " could not be looked at: " + shot->why;
        return std::nullopt;
    }
    return ColourBox(*shot, colour).has_value();
}

// Whether the window's client area shows COLOUR; *shot is the picture looked at.
testing::AssertionResult Drawing(const Instance& instance, const std::string& title, Colour colour,
                                 Shot* shot) {
    std::string why;
    const std::optional<bool> shows = ClientColour(instance, title, colour, shot, &why);
    if (shows == false) {
        why = "no pixel of " + driver::Describe(colour) + " in the client area of the window " +
              std::to_string(instance.program.window);
    }
    return shows == true ? testing::AssertionSuccess() : Failure(why);
}

// Whether the window's client area could be looked at and shows no pixel of COLOUR.
testing::AssertionResult DrawingNo(const Instance& instance, const std::string& title,
                                   Colour colour, Shot* shot) {
    std::string why;
    const std::optional<bool> shows = ClientColour(instance, title, colour, shot, &why);
    if (shows == true) {
        why = "the client area of the window " + std::to_string(instance.program.window) +
              " shows " + driver::Describe(colour);
    }
    return shows == false ? testing::AssertionSuccess() : Failure(why);
}

// Waits until the window's client area shows COLOUR.
testing::AssertionResult AwaitDrawing(const std::string& what, const Instance& instance,
                                      const std::string& title, Colour colour) {
    return WaitUntilHolds(what, [&] {
        Shot shot;
        return Drawing(instance, title, colour, &shot);
    });
}

// Whether the X display answers a client: a connection of its own to DISPLAY, and a round trip.
testing::AssertionResult DisplayAnswers() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        return Failure(std::string("no connection to the display \"") +
                       (name != nullptr ? name : "") + "\"");
    }
    XSync(display, False);
    XCloseDisplay(display);
    return testing::AssertionSuccess();
}

// Whether a line of TEXT matches PATTERN, an extended regular expression (grep -E).
testing::AssertionResult HasLineMatching(const std::string& text, const std::string& pattern) {
    if (text.empty()) {
        return Failure("an empty value: its measurement gave nothing");
    }
    // POSIX's own, as grep -E has it.
    regex_t expression;
    if (regcomp(&expression, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
        return Failure("no regular expression: \"" + pattern + "\"");
    }
    std::istringstream lines(text);
    std::string shown;
    bool matched = false;
    for (std::string line; !matched && std::getline(lines, line);) {
        matched = regexec(&expression, line.c_str(), 0, nullptr, 0) == 0;
        shown += "\n    " + line;
    }
    regfree(&expression);
    return matched ? testing::AssertionSuccess()
                   : Failure("no line matches \"" + pattern + "\" in:" + shown);
}

// Resizes the X window, then waits until the COUNT windows of that title answer again, their
// loops having taken the new size.
void Resize(const Instance& instance, int width, int height, const std::string& title, int count) {
    std::string why;
    EXPECT_TRUE(driver::Resize(session.x, instance.program.window, width, height, &why)) << why;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    EXPECT_TRUE(WaitUntilHolds("an answer from " + std::to_string(count) + " \"" + title +
                                   "\" windows after a resize to " + size,
                               [&] { return Answering(title, count); }));
}

// Whether the shown windows are BEFORE again (no popup menu is left) and the viewer answers.
testing::AssertionResult MenuClosed(const std::vector<Window>& before) {
    if (before.empty()) {
        return Failure("an empty value: its measurement gave nothing");
    }
    if (driver::AllShownWindows(session.x) != before) {
        return Failure("other windows are shown than before");
    }
    return Answering(kRuvane, 1);
}

std::string Ids(const Instance& first, const Instance& second) {
    return std::to_string(first.program.window) + ", " + std::to_string(second.program.window);
}

// Two instances of each program on the session's display, both drawing.
void TwoInstances(const std::string&) {
    Instance first = LaunchOne(Tarvex1(), kTarvex);
    Instance second = LaunchOne(Tarvex1(), kTarvex);
    EXPECT_TRUE(TwoDistinctWindows(first, second))
        << "two tarvex1 windows open (" << Ids(first, second) << ")";
    std::string why;
    EXPECT_TRUE(driver::Move(session.x, second.program.window, 400, 100, &why)) << why;
    EXPECT_TRUE(AwaitDrawing("the first tarvex1's square", first, kTarvex, kRed));
    EXPECT_TRUE(AwaitDrawing("the second tarvex1's square", second, kTarvex, kRed));
    EXPECT_TRUE(
        WaitUntilHolds("an answer from both tarvex1", [] { return Answering(kTarvex, 2); }));
    EXPECT_TRUE(Answering(kTarvex, 2)) << "both tarvex1 windows answer";
    Shot shot;
    EXPECT_TRUE(Drawing(first, kTarvex, kRed, &shot))
        << "the first tarvex1 draws its square\n    " << Keep(shot);
    EXPECT_TRUE(Drawing(second, kTarvex, kRed, &shot))
        << "the second tarvex1 draws its square\n    " << Keep(shot);
    EXPECT_TRUE(Keys(second.program.window, "alt+F4")) << "Alt+F4 reaches the second tarvex1";
    EXPECT_EQ(ExitOf(&second.program), "0") << "Alt+F4 ends the second tarvex1 with 0";
    EXPECT_TRUE(
        WaitUntilHolds("an answer from the first tarvex1", [] { return Answering(kTarvex, 1); }));
    EXPECT_TRUE(Answering(kTarvex, 1)) << "the first tarvex1 still answers";
    EXPECT_TRUE(CloseBox(first.program.window));
    EXPECT_EQ(ExitOf(&first.program), "0") << "the close box ends the first tarvex1 with 0";

    first = LaunchOne(Ruvane(), kRuvane);
    second = LaunchOne(Ruvane(), kRuvane);
    EXPECT_TRUE(TwoDistinctWindows(first, second))
        << "two ruvane windows open (" << Ids(first, second) << ")";
    EXPECT_TRUE(AwaitDrawing("the second ruvane's part", second, kRuvane, kMidGrey));
    EXPECT_TRUE(WaitUntilHolds("an answer from both ruvane", [] { return Answering(kRuvane, 2); }));
    EXPECT_TRUE(Answering(kRuvane, 2)) << "both ruvane windows answer";
    EXPECT_TRUE(Drawing(second, kRuvane, kMidGrey, &shot))
        << "the ruvane on top draws its part\n    " << Keep(shot);
    EXPECT_TRUE(Keys(second.program.window, "F10 Down Return"))
        << "F10, Down, Return reaches the second ruvane";
    EXPECT_EQ(ExitOf(&second.program), "0") << "File / Exit ends the second ruvane with 0";
    EXPECT_TRUE(AwaitDrawing("the first ruvane's part", first, kRuvane, kMidGrey));
    EXPECT_TRUE(Drawing(first, kRuvane, kMidGrey, &shot))
        << "the first ruvane draws its part\n    " << Keep(shot);
    EXPECT_TRUE(Keys(first.program.window, "alt+F4")) << "Alt+F4 reaches the first ruvane";
    EXPECT_EQ(ExitOf(&first.program), "0") << "Alt+F4 ends the first ruvane with 0";
}

// Both programs on a display that gives them no OpenGL context.
void NoContext(const std::string& kind) {
    EXPECT_TRUE(DisplayAnswers()) << kind << ": the X display starts";
    std::string why;
    const std::string probed = Probe("context", &why);
    std::istringstream lines(probed);
    for (std::string line; std::getline(lines, line);) {
        std::cout << kind << ": probe: " << line << "\n";
    }
    EXPECT_TRUE(HasLineMatching(probed, "^tarvex1 .* context no"))
        << kind << ": no OpenGL context for tarvex1's request" << (why.empty() ? "" : "\n    ")
        << why;
    EXPECT_TRUE(HasLineMatching(probed, "^ruvane .* context no"))
        << kind << ": no OpenGL context for ruvane's request" << (why.empty() ? "" : "\n    ")
        << why;

    Instance first = LaunchOne(Tarvex1(), kTarvex);
    EXPECT_TRUE(FoundWindow(first)) << kind << ": tarvex1 opens its window";
    EXPECT_TRUE(WaitUntilHolds("an answer from tarvex1", [] { return Answering(kTarvex, 1); }));
    EXPECT_TRUE(Answering(kTarvex, 1)) << kind << ": tarvex1 answers";
    Shot shot;
    EXPECT_TRUE(DrawingNo(first, kTarvex, kRed, &shot))
        << kind << ": tarvex1 draws no square\n    " << Keep(shot);
    EXPECT_TRUE(Keys(first.program.window, "Up Down a Escape space"))
        << kind << ": keys reach tarvex1";
    Resize(first, 600, 200, kTarvex, 1);
    Resize(first, 1, 1, kTarvex, 1);
    Resize(first, 300, 500, kTarvex, 1);
    Instance second = LaunchOne(Tarvex1(), kTarvex);
    EXPECT_TRUE(TwoDistinctWindows(first, second))
        << kind << ": a second tarvex1 opens beside the first";
    EXPECT_TRUE(
        WaitUntilHolds("an answer from both tarvex1", [] { return Answering(kTarvex, 2); }));
    EXPECT_TRUE(Answering(kTarvex, 2)) << kind << ": both tarvex1 answer after keys and resizes";
    EXPECT_TRUE(Keys(second.program.window, "alt+F4"))
        << kind << ": Alt+F4 reaches the second tarvex1";
    EXPECT_EQ(ExitOf(&second.program), "0") << kind << ": Alt+F4 ends tarvex1 with 0";
    EXPECT_TRUE(CloseBox(first.program.window));
    EXPECT_EQ(ExitOf(&first.program), "0") << kind << ": the close box ends tarvex1 with 0";

    first = LaunchOne(Ruvane(), kRuvane);
    EXPECT_TRUE(FoundWindow(first)) << kind << ": ruvane opens its window";
    EXPECT_TRUE(WaitUntilHolds("an answer from ruvane", [] { return Answering(kRuvane, 1); }));
    EXPECT_TRUE(Answering(kRuvane, 1)) << kind << ": ruvane answers";
    EXPECT_TRUE(DrawingNo(first, kRuvane, kMidGrey, &shot))
        << kind << ": ruvane draws no part\n    " << Keep(shot);
    EXPECT_TRUE(Keys(first.program.window, "Up Up Left Right Down Home a"))
        << kind << ": keys reach ruvane";
    // Robot / Arm1, then Robot / Arm2, by keyboard; each command is handled once the window
    // answers again with its menu closed.
    const std::vector<Window> windows = driver::AllShownWindows(session.x);
    EXPECT_TRUE(KeysToFocus("F10 Right Down Down Return")) << kind << ": Robot / Arm1 pressed";
    EXPECT_TRUE(
        WaitUntilHolds("the Robot menu closing after Arm1", [&] { return MenuClosed(windows); }));
    EXPECT_TRUE(KeysToFocus("F10 Right Down Down Down Return")) << kind << ": Robot / Arm2 pressed";
    EXPECT_TRUE(
        WaitUntilHolds("the Robot menu closing after Arm2", [&] { return MenuClosed(windows); }));
    Resize(first, 700, 300, kRuvane, 1);
    // Help / About: the dialog opens and OK closes it, with no context to ask for strings.
    EXPECT_TRUE(Keys(first.program.window, "F10 Right Right Down Return"))
        << kind << ": F10, Right, Right, Down, Return reaches ruvane";
    const Window dialog = FindWindow(kAbout, &why);
    EXPECT_NE(dialog, 0u) << kind << ": Help / About opens its dialog\n    " << why;
    if (dialog != 0) {
        EXPECT_TRUE(Keys(dialog, "Return")) << kind << ": Return reaches the dialog";
    }
    EXPECT_TRUE(WaitUntilHolds("the About dialog closing", [] { return NoWindow(kAbout); }));
    EXPECT_TRUE(NoWindow(kAbout)) << kind << ": OK closes the dialog";
    second = LaunchOne(Ruvane(), kRuvane);
    EXPECT_TRUE(TwoDistinctWindows(first, second))
        << kind << ": a second ruvane opens beside the first";
    EXPECT_TRUE(WaitUntilHolds("an answer from both ruvane", [] { return Answering(kRuvane, 2); }));
    EXPECT_TRUE(Answering(kRuvane, 2))
        << kind << ": both ruvane answer after keys, commands and resizes";
    EXPECT_TRUE(CloseBox(second.program.window));
    EXPECT_EQ(ExitOf(&second.program), "0") << kind << ": the close box ends ruvane with 0";
    EXPECT_TRUE(Keys(first.program.window, "F10 Down Return"))
        << kind << ": F10, Down, Return reaches ruvane";
    EXPECT_EQ(ExitOf(&first.program), "0") << kind << ": File / Exit ends ruvane with 0";
}

// The cases by the names the command line gives them.
struct Case {
    const char* kind;
    void (*run)(const std::string& kind);
};

constexpr Case kCases[] = {
    {"two-instances", TwoInstances},
    {"no GLX", NoContext},
    {"8-bit PseudoColor", NoContext},
};

TEST(Faults, TheCaseTheCommandLineNames) {
    ASSERT_EQ(programs.size(), 3u) << "usage: faults_e2e_test [GOOGLETEST-OPTION...] CASE "
                                      "tarvex1.exe ruvane.exe --window-probe=window_probe.exe";
    for (const Case& each : kCases) {
        if (programs[0] == each.kind) {
            each.run(each.kind);
            return;
        }
    }
    FAIL() << "faults_e2e: unknown case " << programs[0];
}

} // namespace
} // namespace e2e
