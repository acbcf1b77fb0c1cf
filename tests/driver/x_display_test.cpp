// The driver's X side on a real Xvfb of the test's own, with no Wine: a window of the test's own
// X client, found by its title and process, pictured, focused, typed at and clicked; and each way
// it fails said, never a pass and never a hang: a window that is not there, a focus that never
// comes, a key name that does not exist, a picture that cannot be read, a display that is not
// there.
// GoogleTest before Xlib, whose None and Bool are macros.
#include <gtest/gtest.h>

#include "wait.h"
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <sys/prctl.h>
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
    // One Xvfb for the suite, on a number it picks itself, ended with the test's process however
    // that ends.
    static void SetUpTestSuite() {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        server = fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24",
                   "-nolisten", "tcp", "-nolisten", "unix", "-nolock", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        char number[16] = {};
        const ssize_t got = read(pipeFds[0], number, sizeof number - 1);
        close(pipeFds[0]);
        ASSERT_GT(got, 0) << "Xvfb gave no display number";
        displayName = ":" + std::string(number, static_cast<std::size_t>(got - 1));
    }

    static void TearDownTestSuite() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(Connect(&session, displayName.c_str(), &why)) << why;
        // The test's own client: a red window with a title and its process, as Wine's have.
        client = XOpenDisplay(displayName.c_str());
        ASSERT_NE(client, nullptr);
        const int screen = DefaultScreen(client);
        window =
            XCreateSimpleWindow(client, RootWindow(client, screen), 10, 20, 60, 40, 0, 0, 0xff0000);
        XStoreName(client, window, kTitle);
        const long pid = getpid();
        XChangeProperty(client, window, XInternAtom(client, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XSelectInput(client, window, ExposureMask | KeyPressMask | ButtonPressMask);
        XMapWindow(client, window);
        // Shown once the server has mapped it and drawn its background.
        for (XEvent event; XNextEvent(client, &event), event.type != Expose;) {
        }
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

    static pid_t server;
    static std::string displayName;
    XSession session;
    Display* client = nullptr;
    Window window = 0;
};

pid_t XDisplayTest::server = 0;
std::string XDisplayTest::displayName;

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

TEST(XDisplay, ADisplayThatIsNotThereSaysSo) {
    XSession session;
    std::string why;
    EXPECT_FALSE(Connect(&session, ":4095", &why));
    EXPECT_EQ(why, "cannot open the display :4095");
}

} // namespace
} // namespace driver
