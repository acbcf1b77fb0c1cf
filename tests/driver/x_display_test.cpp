// The driver's X side on a real Xvfb of the test's own, with no Wine: a window of the test's own
// X client, found by its title and process, pictured, focused, typed at and clicked; and each way
// it fails said, never a pass and never a hang: a window that is not there, a focus that never
// comes, a key name that does not exist, a picture that cannot be read, a display that is not
// there.
// GoogleTest before Xlib, whose None and Bool are macros.
#include <gtest/gtest.h>

#include "test_display.h"
#include "wait.h"
#include "window_waits.h"
#include "x_display.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace driver {
namespace {

constexpr char kTitle[] = "Driver Test";

// The limit of a wait that is to fail, the pace's first polls, and of one that is to hold.
constexpr std::chrono::milliseconds kShort(300);
constexpr std::chrono::milliseconds kLong(10000);

std::string Hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "%lx", window);
    return text;
}

class XDisplayTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(Connect(&session, TestDisplayName().c_str(), &why)) << why;
        // The test's own client: a red window with a title and its process, as Wine's have.
        client = XOpenDisplay(TestDisplayName().c_str());
        ASSERT_NE(client, nullptr);
        window = ShowTestWindow(client, kTitle, getpid(), 10, 20, 60, 40, 0xff0000);
    }

    void TearDown() override {
        Disconnect(&session);
        XCloseDisplay(client);
    }

    // The next event of the test's window of TYPE, waiting up to LIMIT: the server has sent
    // what a request made once the requests before it are answered, so that a short limit
    // suffices for an event that is not to come.
    bool NextEvent(int type, XEvent* event, std::chrono::milliseconds limit = kLong) {
        std::string why;
        return WaitUntil(
            limit, "an event",
            [&](std::string*) {
                XSync(client, False);
                while (XPending(client) > 0) {
                    XNextEvent(client, event);
                    if (event->type == type) {
                        return true;
                    }
                }
                return false;
            },
            &why);
    }

    XSession session;
    Display* client = nullptr;
    Window window = 0;
};

TEST_F(XDisplayTest, FindsAShownWindowByItsTitleAndItsProcess) {
    EXPECT_EQ(ShownWindows(session, kTitle, 0), std::vector<Window>{window}) << "by its title";
    EXPECT_EQ(ShownWindows(session, kTitle, getpid()), std::vector<Window>{window})
        << "by its title and its process";
    EXPECT_TRUE(ShownWindows(session, kTitle, getpid() + 1).empty()) << "another process's";
    EXPECT_TRUE(ShownWindows(session, "Driver", 0).empty()) << "a title that only begins so";
    XUnmapWindow(client, window);
    XSync(client, False);
    EXPECT_TRUE(ShownWindows(session, kTitle, 0).empty()) << "a window that is not shown";
}

TEST_F(XDisplayTest, PicturesAWindowAsTheScreenShowsIt) {
    std::string why;
    const std::optional<Picture> picture = Grab(session, window, &why);
    ASSERT_TRUE(picture.has_value()) << why;
    EXPECT_EQ(picture->width, 60);
    EXPECT_EQ(picture->height, 40);
    EXPECT_EQ(ColourBox(*picture, {255, 0, 0}), (Box{.width = 60, .height = 40, .x = 0, .y = 0}))
        << "red throughout";
}

TEST_F(XDisplayTest, APictureThatCannotBeTakenSaysWhy) {
    std::string why;
    XUnmapWindow(client, window);
    XSync(client, False);
    EXPECT_FALSE(Grab(session, window, &why).has_value()) << "a window that is not shown";
    EXPECT_NE(why.find("it is not shown"), std::string::npos) << why;
    XDestroyWindow(client, window);
    XSync(client, False);
    EXPECT_FALSE(Grab(session, window, &why).has_value()) << "a window that is gone";
    EXPECT_NE(why.find("it is gone"), std::string::npos) << why;
}

TEST_F(XDisplayTest, GivesTheFocusAndPressesKeysByXdotoolsNames) {
    std::string why;
    ASSERT_TRUE(Focus(session, window, false, std::chrono::seconds(10), &why)) << why;
    ASSERT_TRUE(PressKeys(session, "shift+a Down", &why)) << why;
    XEvent event;
    ASSERT_TRUE(NextEvent(KeyPress, &event)) << "a key press reaches the window";
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), XK_Shift_L);
    ASSERT_TRUE(NextEvent(KeyPress, &event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), XK_a);
    EXPECT_TRUE(event.xkey.state & ShiftMask) << "a with shift held";
    ASSERT_TRUE(NextEvent(KeyPress, &event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), XK_Down);
}

TEST_F(XDisplayTest, AKeyNameThatDoesNotExistIsRefusedAndNothingIsPressed) {
    std::string why;
    EXPECT_TRUE(KeyNamesKnown("alt+F4 alt+space c ctrl+Return", &why)) << why;
    ASSERT_TRUE(Focus(session, window, false, std::chrono::seconds(10), &why)) << why;
    EXPECT_FALSE(PressKeys(session, "a alt+NoSuchKey", &why));
    EXPECT_EQ(why, "no key is named \"NoSuchKey\" (in \"alt+NoSuchKey\")");
    XEvent event;
    XSync(session.display, False);
    EXPECT_FALSE(NextEvent(KeyPress, &event, kShort)) << "not even the a before it";
    EXPECT_FALSE(KeyNamesKnown("", &why));
    EXPECT_EQ(why, "no key to press");
    EXPECT_FALSE(KeyNamesKnown("alt+", &why));
    EXPECT_EQ(why, "no key is named \"\" (in \"alt+\")");
}

TEST_F(XDisplayTest, AFocusThatNeverComesFailsWithinItsLimit) {
    std::string why;
    XUnmapWindow(client, window);
    XSync(client, False);
    EXPECT_FALSE(Focus(session, window, false, kShort, &why))
        << "an unmapped window takes no focus";
    EXPECT_EQ(why.substr(0, why.find('\n')),
              "timeout: the focus on the window 0x" + Hex(window) + " did not happen within 0.3 s")
        << why;
    // No window manager on this display: nothing makes a window active.
    XMapWindow(client, window);
    XSync(client, False);
    EXPECT_FALSE(Focus(session, window, true, kShort, &why));
    EXPECT_NE(why.find("the window manager making the window"), std::string::npos) << why;
    EXPECT_NE(why.find("\n    active: "), std::string::npos) << "what was active instead: " << why;
}

TEST_F(XDisplayTest, ClicksWithinTheWindow) {
    std::string why;
    ASSERT_TRUE(Click(session, window, 7, 9, &why)) << why;
    XEvent event;
    ASSERT_TRUE(NextEvent(ButtonPress, &event)) << "the click reaches the window";
    EXPECT_EQ(event.xbutton.button, 1u);
    EXPECT_EQ(event.xbutton.x, 7);
    EXPECT_EQ(event.xbutton.y, 9);
}

TEST_F(XDisplayTest, MeasuresMovesAndResizesAWindowAndReadsItsProperties) {
    EXPECT_EQ(WindowPid(session, window), getpid()) << "its _NET_WM_PID";
    EXPECT_EQ(Geometry(session, window), (Box{.width = 60, .height = 40, .x = 10, .y = 20}));
    EXPECT_EQ(ScreenGeometry(session, window), (Box{.width = 60, .height = 40, .x = 10, .y = 20}));
    EXPECT_EQ(Property(session, window, "_NET_WM_PID"), std::vector<long>{getpid()});
    EXPECT_FALSE(Property(session, window, "_NET_FRAME_EXTENTS").has_value())
        << "a property the window does not have";
    const std::vector<Window> all = AllShownWindows(session);
    EXPECT_NE(std::find(all.begin(), all.end(), window), all.end()) << "among every shown one";

    std::string why;
    ASSERT_TRUE(Move(session, window, 30, 40, &why)) << why;
    ASSERT_TRUE(Resize(session, window, 70, 50, &why)) << why;
    XSync(client, False);
    EXPECT_EQ(Geometry(session, window), (Box{.width = 70, .height = 50, .x = 30, .y = 40}))
        << "moved and resized";

    XDestroyWindow(client, window);
    XSync(client, False);
    EXPECT_FALSE(Geometry(session, window).has_value()) << "a window that is gone";
    EXPECT_FALSE(ScreenGeometry(session, window).has_value()) << "a window that is gone";
    EXPECT_EQ(WindowPid(session, window), 0) << "a window that is gone";
    EXPECT_FALSE(Resize(session, window, 70, 50, &why)) << "a window that is gone";
    EXPECT_NE(why.find("it is gone"), std::string::npos) << why;
}

TEST_F(XDisplayTest, WaitsForAWindowAndItsPictureAndSaysWhatDidNotCome) {
    std::string why;
    EXPECT_EQ(WaitForWindow(session, kTitle, kLong, "the window", nullptr, &why), window) << why;
    EXPECT_EQ(WaitForWindow(session, "No Such Title", kShort, "a window titled \"No Such Title\"",
                            nullptr, &why),
              0u);
    EXPECT_EQ(why, "timeout: a window titled \"No Such Title\" did not happen within 0.3 s\n"
                   "    none yet: no window titled \"No Such Title\" is shown");
    EXPECT_EQ(WaitForWindow(
                  session, "No Such Title", kLong, "a window", [] { return true; }, &why),
              0u)
        << "a wait that gives up at once";
    EXPECT_EQ(WaitForNewWindow(session, AllShownWindows(session), kShort, "a new window", &why),
              0u);
    EXPECT_EQ(why, "timeout: a new window did not happen within 0.3 s\n"
                   "    none yet: no window is shown that was not before");

    EXPECT_TRUE(WaitForStillPicture(session, window, kLong, "a still picture", &why)) << why;
    const std::optional<Picture> before = Grab(session, window, &why);
    ASSERT_TRUE(before.has_value()) << why;
    EXPECT_FALSE(WaitForNewPicture(session, window, *before, kShort, "a new picture", &why));
    EXPECT_NE(why.find("still shows the picture from before"), std::string::npos) << why;
    XSetWindowBackground(client, window, 0x0000ff);
    XClearWindow(client, window);
    XSync(client, False);
    EXPECT_TRUE(WaitForNewPicture(session, window, *before, kLong, "a new picture", &why)) << why;
}

TEST_F(XDisplayTest, ClicksOnTheScreenOnWhateverWindowIsThere) {
    std::string why;
    ASSERT_TRUE(ClickOnScreen(session, 10 + 7, 20 + 9, &why)) << why;
    XEvent event;
    ASSERT_TRUE(NextEvent(ButtonPress, &event)) << "the click reaches the window there";
    EXPECT_EQ(event.xbutton.x, 7);
    EXPECT_EQ(event.xbutton.y, 9);
}

// In a process of its own, with a display of its own that goes away under it.
void LookAtADisplayThatGoes() {
    std::string name;
    const pid_t server = StartXvfb({}, &name);
    if (server < 0) {
        std::exit(3);
    }
    XSession session;
    std::string why;
    if (!Connect(&session, name.c_str(), &why)) {
        std::exit(3);
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    ShownWindows(session, kTitle, 0);
    std::exit(0);
}

TEST(XDisplayDeathTest, ADisplayThatIsGoneEndsTheTestSayingSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LookAtADisplayThatGoes(), testing::ExitedWithCode(1),
                "driver: the X display :[0-9]+ is gone");
}

// The test display's start on a stand-in Xvfb: the number is taken whole, though Xvfb writes it
// and its newline apart, and a server that ends before its newline gives none.
struct XvfbStart {
    const char* name;
    const char* lines;
    const char* display; // "" for no display
};

class StartXvfbTest : public testing::TestWithParam<XvfbStart> {};

TEST_P(StartXvfbTest, TakesTheWholeNumberOrNone) {
    const std::string folder = testing::TempDir() + "xvfb-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string script = folder + "/Xvfb";
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "#!/bin/sh\nout=/proc/self/fd/$2\n%s\n", GetParam().lines);
    std::fclose(file);
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (folder + ":" + path).c_str(), 1);
    std::string name;
    const pid_t server = StartXvfb({}, &name);
    setenv("PATH", path.c_str(), 1);
    if (GetParam().display[0] == '\0') {
        EXPECT_EQ(server, -1) << "a server that gave no whole number is no display";
    } else {
        ASSERT_GT(server, 0) << "the stand-in wrote its number";
        EXPECT_EQ(name, GetParam().display);
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, StartXvfbTest,
    testing::Values(XvfbStart{"apart", "printf 21 >$out; sleep 0.2; echo >$out; exec sleep 30",
                              ":21"},
                    XvfbStart{"ending_first", "printf 21 >$out", ""}),
    [](const testing::TestParamInfo<XvfbStart>& info) { return std::string(info.param.name); });

TEST(XDisplay, ADisplayThatIsNotThereSaysSo) {
    XSession session;
    std::string why;
    EXPECT_FALSE(Connect(&session, ":4095", &why));
    EXPECT_EQ(why, "cannot open the display :4095");
}

} // namespace
} // namespace driver
