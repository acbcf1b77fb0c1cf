// The driver's test display: Xvfb started before the first case, as a GoogleTest environment.
#include "test_display.h"

#include <X11/Xatom.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace driver {

namespace {

// Filled by SetUp and handed out by reference through TestDisplayName, so it is empty until the
// environment has started the server.
std::string displayName;

class TestDisplay : public testing::Environment {
  public:
    void SetUp() override {
        server = StartXvfb({"-screen", "0", "320x240x24", "-noreset"}, &displayName);
        ASSERT_GT(server, 0) << "Xvfb gave no display number";
    }

    void TearDown() override {
        // A failed start leaves -1 here, and kill with -1 would signal every process this user may
        // signal.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

  private:
    pid_t server = 0;
};

// Registering during static initialisation puts the environment in place before main runs the
// tests; GoogleTest owns the object and deletes it.
const testing::Environment* const kTestDisplay = testing::AddGlobalTestEnvironment(new TestDisplay);

} // namespace

pid_t StartXvfb(std::vector<const char*> options, std::string* name) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        std::vector<const char*> words = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten",
                                          "tcp",  "-nolisten",  "unix",     "-nolock"};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back(nullptr);
        execvp("Xvfb", const_cast<char* const*>(words.data()));
        _exit(127);
    }
    // With this copy of the write end open, a server that died early would never give end of file
    // and the read below would block.
    close(pipeFds[1]);
    // Xvfb writes the number and its newline in two writes: a read can end between them.
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(pipeFds[0]);
    // End of file leaves c at its last byte, so "12" without a newline fails just as no output
    // does. A failed fork ends here too, since no write end is left open.
    if (server < 0 || c != '\n' || number.empty()) {
        if (server > 0) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
        return -1;
    }
    *name = ":" + number;
    return server;
}

const std::string& TestDisplayName() {
    return displayName;
}

Window ShowTestWindow(Display* client, const char* title, long pid, int x, int y, int width,
                      int height, unsigned long colour) {
    const int screen = DefaultScreen(client);
    const Window window =
        XCreateSimpleWindow(client, RootWindow(client, screen), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, colour);
    XStoreName(client, window, title);
    // Xlib reads format 32 data as an array of long, whatever a long's width, which is why pid is
    // a long.
    XChangeProperty(client, window, XInternAtom(client, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    // Selected before mapping: otherwise the first Expose could be missed and the loop below would
    // wait for good.
    XSelectInput(client, window, ExposureMask | KeyPressMask | ButtonPressMask);
    XMapWindow(client, window);
    for (XEvent event; XNextEvent(client, &event), event.type != Expose;) {
    }
    return window;
}

} // namespace driver
