// Programs started under the launcher, on stand-ins for Wine's loader that print what the
// launcher and Wine print, and windows of the test's own X client for the windows they show: the
// exit code is the launcher's last line of its kind, whatever the process's status; a program
// that ends without a window says how and what Wine wrote; one still running without a window
// is ended and started once more, its launcher killed when it does not end with it; a second
// instance is never handed the first's window.
#include <gtest/gtest.h>

#include "programs.h"
#include "test_display.h"

#include <atomic>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace driver {
namespace {

constexpr std::chrono::milliseconds kLimit(1000);

class ProgramsTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(Connect(&session, TestDisplayName().c_str(), &why)) << why;
        folder = testing::TempDir() + "programs-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(folder.begin(), folder.end(), '/', '-');
        folder = testing::TempDir() + std::filesystem::path(folder).filename().string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        launches.settings = {
            .wine = "", .launcher = folder + "/launcher.exe", .folder = folder, .idle = false};
    }

    void TearDown() override {
        Disconnect(&session);
        std::filesystem::remove_all(folder);
    }

    // A stand-in for Wine's loader, named NAME, made of the shell's LINES; the loader to start
    // with from now on.
    void Loader(const std::string& name, const std::string& lines) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << lines << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        launches.settings.wine = path;
    }

    // Whether any process runs the stand-in loader NAME.
    bool LoaderRuns(const std::string& name) {
        const std::string path = folder + "/" + name;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
            if (pid > 0 && ProcessFile(pid, "cmdline").find(path) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    XSession session;
    Launches launches;
    std::string folder;
};

struct ExitCase {
    const char* name;
    const char* lines;
    const char* exitCode;
};

class ExitCodeTest : public ProgramsTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodeTest, IsTheLaunchersLastLineOfItsKind) {
    Loader(GetParam().name, GetParam().lines);
    Launched program;
    std::string notes;
    EXPECT_FALSE(Launch(session, &launches, "x.exe", "Tarvex", kLimit, &program, &notes))
        << "no window came";
    EXPECT_EQ(WaitExit(&program, kLimit), GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, ExitCodeTest,
    testing::Values(
        ExitCase{"failing",
                 "echo 'err:module:import_dll Library OPENGL32.dll not found' >&2\n"
                 "echo 'launcher: exit 3'",
                 "3"},
        // The wineserver kills a process that takes long to end, after its line.
        ExitCase{"killed_after_exit", "printf 'launcher: exit 0\\r\\n'\nkill -9 $$", "0"},
        ExitCase{"wrote_after_exit",
                 "echo 'launcher: exit 4'\necho '0024:err:process:terminate_process' >&2", "4"},
        ExitCase{"killed_first", "kill -9 $$",
                 "no exit code (the launcher's process ended with 137)"}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramsTest, AProgramThatEndsWithoutAWindowSaysHowAndWhatWineWrote) {
    Loader("failing", "echo 'err:module:import_dll Library OPENGL32.dll not found' >&2\n"
                      "echo 'launcher: exit 3'");
    Launched program;
    std::string notes;
    EXPECT_FALSE(Launch(session, &launches, "x.exe", "Tarvex", kLimit, &program, &notes));
    EXPECT_NE(notes.find("note: x.exe ended with 3 before a window titled \"Tarvex\" was shown\n"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("    wine: err:module:import_dll Library OPENGL32.dll not found\n"),
              std::string::npos)
        << notes;
}

TEST_F(ProgramsTest, WaitsForInputOnceTheLauncherAskedToSaidSo) {
    const std::string idle = "for word; do [ \"$word\" != --idle ] || echo 'launcher: idle'; done\n"
                             "echo 'launcher: exit 0'";
    struct Row {
        bool asked;
        std::string lines;
        bool waits;
        std::string said;
    };
    for (const Row& row :
         {Row{true, idle, true, ""}, Row{false, idle, false, "the launcher was not asked to say"},
          Row{true, "echo 'launcher: exit 3'", false, "ended before it waited for input: 3"}}) {
        Loader("idle", row.lines);
        launches.settings.idle = row.asked;
        Launched program;
        std::string notes;
        Launch(session, &launches, "x.exe", "Tarvex", kLimit, &program, &notes);
        WaitExit(&program, kLimit);
        std::string said;
        EXPECT_EQ(WaitsForInput(&program, &said), row.waits)
            << row.lines << "; asked: " << row.asked;
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
    }
}

struct WindowlessCase {
    const char* name;
    const char* lines;
    std::size_t killed; // launchers killed for not ending with their program
};

class WindowlessTest : public ProgramsTest, public testing::WithParamInterface<WindowlessCase> {};

TEST_P(WindowlessTest, IsEndedAndStartedOnceMoreThenLeavesNothing) {
    Loader(GetParam().name, GetParam().lines);
    Launched program;
    std::string notes;
    EXPECT_FALSE(Launch(session, &launches, "x.exe", "Tarvex", kLimit, &program, &notes));
    EXPECT_NE(notes.find("note: no new window titled \"Tarvex\" within 1 s (attempt 1)\n"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("note: no new window titled \"Tarvex\" within 1 s (attempt 2)\n"),
              std::string::npos)
        << notes;
    std::size_t killed = 0;
    for (std::size_t at = 0;
         (at = notes.find("did not end with it, and is killed", at)) != std::string::npos; ++at) {
        ++killed;
    }
    EXPECT_EQ(killed, GetParam().killed) << notes;
    EXPECT_FALSE(LoaderRuns(GetParam().name)) << "a stand-in loader is left running";
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, WindowlessTest,
    testing::Values(WindowlessCase{"windowless", "while :; do sleep 0.2; done", 0},
                    WindowlessCase{"deaf", "trap '' TERM\nwhile :; do sleep 0.2; done", 2}),
    [](const testing::TestParamInfo<WindowlessCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(ProgramsTest, ASecondInstanceIsNeverHandedTheFirstsWindow) {
    // Each start writes its pid; the test's client shows a window for it, as Wine shows the
    // program's, and for the second start first shows one more window of the first's process,
    // as Wine may map a program's window anew.
    Loader("windowed", "echo $$ >> \"" + folder + "/pids\"\nwhile :; do sleep 0.2; done");
    Display* client = XOpenDisplay(TestDisplayName().c_str());
    ASSERT_NE(client, nullptr);
    std::atomic<bool> done = false;
    std::vector<long> pids;
    std::thread shower([&] {
        std::size_t shown = 0;
        while (!done && shown < 2) {
            std::ifstream file(folder + "/pids");
            std::vector<long> now;
            for (long pid; file >> pid;) {
                now.push_back(pid);
            }
            if (now.size() > shown) {
                if (shown == 1) {
                    ShowTestWindow(client, "Tarvex", now[0], 0, 0, 20, 20, 0x0000ff);
                }
                ShowTestWindow(client, "Tarvex", now[shown], 0, 0, 20, 20, 0xff0000);
                pids = now;
                ++shown;
            }
            usleep(20000);
        }
    });
    Launched first;
    Launched second;
    std::string notes;
    EXPECT_TRUE(Launch(session, &launches, "x.exe", "Tarvex", kLimit * 10, &first, &notes))
        << notes;
    EXPECT_TRUE(Launch(session, &launches, "x.exe", "Tarvex", kLimit * 10, &second, &notes))
        << notes;
    done = true;
    shower.join();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_EQ(WindowPid(session, first.window), pids[0]) << "the first start's window";
    EXPECT_EQ(WindowPid(session, second.window), pids[1])
        << "the second start's, not the first's shown anew";
    for (Launched* program : {&first, &second}) {
        kill(program->pid, SIGTERM);
        WaitExit(program, kLimit);
    }
    XCloseDisplay(client);
}

TEST_F(ProgramsTest, ALaunchWithoutALauncherSaysSo) {
    launches.settings.launcher = "";
    Launched program;
    std::string notes;
    EXPECT_FALSE(Launch(session, &launches, "x.exe", "Tarvex", kLimit, &program, &notes));
    EXPECT_EQ(notes, "no launcher to start \"x.exe\" with (E2E_LAUNCHER is not set)");
}

TEST(WindowsPath, IsTheUnixPathOnDriveZ) {
    EXPECT_EQ(WindowsPath("/tmp/a b/x.exe"), "Z:\\tmp\\a b\\x.exe");
    EXPECT_EQ(WindowsPath("/tmp/./c/../x.exe"), "Z:\\tmp\\x.exe");
}

} // namespace
} // namespace driver
