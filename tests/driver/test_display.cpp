// The driver's test display: Xvfb started before the first case, as a GoogleTest environment.
#include "test_display.h"

#include <X11/Xatom.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace driver {

namespace {

std::string displayName;

class TestDisplay : public testing::Environment {
  public:
    void SetUp() override {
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

    void TearDown() override {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

  private:
    pid_t server = 0;
};

const testing::Environment* const kTestDisplay = testing::AddGlobalTestEnvironment(new TestDisplay);

} // namespace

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
    XChangeProperty(client, window, XInternAtom(client, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XSelectInput(client, window, ExposureMask | KeyPressMask | ButtonPressMask);
    XMapWindow(client, window);
    for (XEvent event; XNextEvent(client, &event), event.type != Expose;) {
    }
    return window;
}

} // namespace driver
