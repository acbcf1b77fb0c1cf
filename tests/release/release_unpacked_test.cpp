// One architecture's programs as a Windows user starts them from the unpacked release archive:
// each opens its window with its title and draws, and Alt+F4 through the window manager ends it
// with exit code 0. The release test (release_test.cpp) runs this in a session of its own per
// architecture, with Wine's own settings and a window manager, and judges its output.
//   release_unpacked_test [GOOGLETEST-OPTION...] UNPACKED/ARCH
#include "end_to_end.h"

#include <filesystem>

namespace e2e {
namespace {

// Runs in FOLDER while it lives, and back where it was then: the launcher, and with it the
// program, starts in the current folder, as a user's double click starts it in its own.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder) {
        std::error_code error;
        before_ = std::filesystem::current_path(error);
        std::filesystem::current_path(folder, error);
        entered_ = !error;
        why_ = error.message();
    }
    ~InFolder() {
        std::error_code error;
        std::filesystem::current_path(before_, error);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

    testing::AssertionResult Entered() const {
        return entered_ ? testing::AssertionSuccess() : testing::AssertionFailure() << why_;
    }

  private:
    std::filesystem::path before_;
    bool entered_ = false;
    std::string why_;
};

// A shipped program: its name, its window's title, and the colour of its first frame in the
// middle of its window.
struct Shipped {
    const char* name;
    const char* title;
    Colour colour;
};

void PrintTo(const Shipped& shipped, std::ostream* out) {
    *out << shipped.name << ".exe";
}

class UnpackedProgram : public testing::TestWithParam<Shipped> {
  protected:
    // Each start's output by its absolute path, since each program starts in its own folder.
    static void SetUpTestSuite() {
        session.launches.settings.folder = std::filesystem::absolute(session.folder).string();
    }
};

TEST_P(UnpackedProgram, OpensItsWindowDrawsAndEndsWithZeroOnAltF4) {
    const Shipped& shipped = GetParam();
    const std::filesystem::path folder = std::filesystem::absolute(programs.at(0));
    const std::string exe = (folder / (std::string(shipped.name) + ".exe")).string();
    const std::string label = folder.filename().string() + "/" + shipped.name + ".exe";

    Launched program;
    {
        const InFolder there(folder);
        EXPECT_TRUE(there.Entered()) << label << " starts in its own folder " << folder;
        EXPECT_TRUE(Launch(exe, shipped.title, &program))
            << label << " opens its window titled \"" << shipped.title << "\"";
    }
    if (program.window != 0) {
        EXPECT_TRUE(WaitFor("a first frame of " + label,
                            [&](std::string* said) {
                                const testing::AssertionResult shows =
                                    Shows(program.window, shipped.colour, true);
                                *said = shows.message();
                                return static_cast<bool>(shows);
                            }))
            << label << " draws its first frame\n    "
            << Keep(TakeShot(program.window, shipped.name));
        EXPECT_TRUE(Keys(program.window, "alt+F4", true))
            << label << " takes Alt+F4 through the window manager";
    }
    const std::string status = ExitOf(&program);
    EXPECT_EQ(status, "0") << label << " ends with 0 (got " << status << ")";
}

INSTANTIATE_TEST_SUITE_P(FromTheArchive, UnpackedProgram,
                         testing::Values(Shipped{"tarvex1", "Tarvex", kRed},
                                         Shipped{"ruvane", "Robot Ruvane", kMidGrey}),
                         [](const testing::TestParamInfo<Shipped>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace e2e
