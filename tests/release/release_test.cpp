// The release archive as a Windows user takes it: scripts/release.sh writes it and its
// checksums, it unpacks into an empty folder with exactly the files it should hold, the checksums
// hold, each executable is a lean GUI program of its width (tests/win32/check_pe.sh), and each
// runs from the unpacked folder in a fresh prefix with Wine's own settings under a window manager
// (release_unpacked_test, in a session per architecture, side by side). Meanwhile the same sources
// are built again from a clone in another folder, with another umask, another time zone and the
// clock two days ahead: both builds must give the same bytes, the archive and SHA256SUMS alike.
// A program of this machine that needs no display; it starts the sessions, each through
// harness/with_wine.sh, and judges each by its program's status and GoogleTest's closing lines;
// its own verdict is its exit status (tests/e2e/verdict.h).
//   release_test [GOOGLETEST-OPTION...] REPOSITORY
// It needs both Windows trees of REPOSITORY built, build/win32 and build/win64, with their
// launchers, and release_unpacked_test beside it. Its scratch folder is under TMPDIR, removed at
// its end with every process it started ended.
#include <gtest/gtest.h>

#include "verdict.h"
#include "wait.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace release {
namespace {

namespace fs = std::filesystem;

// How long one command is waited for: only a guard against a hang, never the test, far above the
// longest that a release build or a session has taken, and under the 600 s that ctest gives the
// whole entry. A command still running then is ended, and the check says "timeout".
constexpr std::chrono::milliseconds kRunLimit = std::chrono::seconds(540);
// How long a command asked to end is given before it is killed: release.sh and
// harness/with_wine.sh end their builds and sessions on SIGTERM.
constexpr std::chrono::milliseconds kEndLimit = std::chrono::seconds(60);

constexpr const char* kArches[] = {"win32", "win64"};

// The repository, from the command line.
fs::path root;

// A command to run: its words (the first found on PATH), what it sets in the environment over
// this process's, the folder it runs in (this one's when empty), the files its output and its
// errors are appended to (this process's own when empty), and its umask (this one's when unset).
struct Command {
    std::vector<std::string> words{};
    std::vector<std::string> environment{};
    std::string folder{};
    std::string output{};
    std::string errors{};
    std::optional<mode_t> umask{};
};

// A started command, the first process of a process group of its own, so that all of it can be
// ended. outcome is set once it has ended: its exit code (128 + the signal's number for one
// killed by a signal), or why it has none.
struct Child {
    std::string what{};
    pid_t pid = 0;
    std::optional<std::string> outcome{};
};

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

Child Spawn(const std::string& what, const Command& command) {
    Child child{.what = what};
    std::vector<std::string> words = command.words;
    std::vector<std::string> environment = command.environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text = *variable;
        const std::string_view name = text.substr(0, text.find('=') + 1);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& set) { return set.starts_with(name); })) {
            environment.emplace_back(text);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    constexpr int kAppend = O_WRONLY | O_CREAT | O_APPEND;
    if (!command.output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, command.output.c_str(), kAppend, 0644);
    }
    if (!command.errors.empty() && command.errors == command.output) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else if (!command.errors.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, command.errors.c_str(), kAppend, 0644);
    }
    if (!command.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The child's umask is this process's at the spawn, and this process starts no other.
    const mode_t before = command.umask ? ::umask(*command.umask) : 0;
    std::vector<char*> argv = Pointers(words);
    std::vector<char*> envp = Pointers(environment);
    const int error =
        posix_spawnp(&child.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    if (command.umask) {
        ::umask(before);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        child.pid = 0;
        child.outcome = "not started (" + words[0] + ": " + std::strerror(error) + ")";
    }
    return child;
}

// Whether the child has ended, reaping it the first time.
bool Ended(Child* child) {
    if (child->outcome) {
        return true;
    }
    if (child->pid == 0) {
        child->outcome = "not started";
        return true;
    }
    int status = 0;
    if (waitpid(child->pid, &status, WNOHANG) != child->pid) {
        return false;
    }
    child->outcome =
        std::to_string(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    return true;
}

// Waits up to kRunLimit for the child to end and gives its outcome; one still running then is
// asked to end, killed with all of its group if it does not within kEndLimit, and reaped.
std::string Finish(Child* child) {
    std::string why;
    const auto ended = [&](std::string* said) {
        *said = child->what + " runs (process " + std::to_string(child->pid) + ")";
        return Ended(child);
    };
    if (driver::WaitUntil(kRunLimit, "the end of " + child->what, ended, &why)) {
        return *child->outcome;
    }
    kill(-child->pid, SIGTERM);
    std::string ignored;
    if (!driver::WaitUntil(kEndLimit, "the end of " + child->what, ended, &ignored)) {
        kill(-child->pid, SIGKILL);
        waitpid(child->pid, nullptr, 0);
    }
    child->outcome = "timeout: " + why;
    return *child->outcome;
}

// Runs the command to its end (Finish).
std::string RunToEnd(const std::string& what, const Command& command) {
    Child child = Spawn(what, command);
    return Finish(&child);
}

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The lines of TEXT, each without its LF, a last one without an LF too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The text indented, each long line cut short, for a message.
std::string Indented(const std::string& text) {
    std::string indented;
    for (std::string line : Lines(text)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        indented += "    " + (line.size() > 92 ? line.substr(0, 92) + " ..." : line) + "\n";
    }
    return indented;
}

// The last COUNT lines of the file, indented.
std::string Tail(const fs::path& path, std::size_t count) {
    std::vector<std::string> lines = Lines(ReadFile(path).value_or(""));
    lines.erase(lines.begin(), lines.end() - std::min(count, lines.size()));
    std::string tail;
    for (const std::string& line : lines) {
        tail += "    " + line + "\n";
    }
    return tail;
}

testing::AssertionResult IsFile(const fs::path& path) {
    std::error_code error;
    if (!path.empty() && fs::is_regular_file(path, error)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no file \"" << path.string() << "\"";
}

// Whether the files hold the same bytes; says where they first differ.
testing::AssertionResult SameBytes(const fs::path& first, const fs::path& second) {
    for (const fs::path& path : {first, second}) {
        if (testing::AssertionResult file = IsFile(path); !file) {
            return file;
        }
    }
    const std::string a = ReadFile(first).value_or("");
    const std::string b = ReadFile(second).value_or("");
    const auto [at, unused] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (a == b) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << first.string() << " (" << a.size() << " bytes) and " << second.string() << " ("
           << b.size() << " bytes) differ from byte " << (at - a.begin() + 1);
}

// Whether every line of the file ends in CR LF, the last one too, as Notepad wants them; says
// which line does not.
testing::AssertionResult CrlfLines(const fs::path& path) {
    if (testing::AssertionResult file = IsFile(path); !file) {
        return file;
    }
    const std::string text = ReadFile(path).value_or("");
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (lines[line].empty() || lines[line].back() != '\r') {
            return testing::AssertionFailure() << "line " << line + 1 << " does not end in CR LF";
        }
    }
    if (!text.ends_with("\r\n")) {
        return testing::AssertionFailure() << "the file does not end in CR LF";
    }
    return testing::AssertionSuccess();
}

// The regular files under FOLDER, as find . -type f names them, in order, on one line.
std::string Listing(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_regular_file(error) && !entry->is_symlink(error)) {
            files.push_back("./" + fs::relative(entry->path(), folder, error).string());
        }
    }
    std::sort(files.begin(), files.end());
    std::string listing;
    for (const std::string& file : files) {
        listing += (listing.empty() ? "" : " ") + file;
    }
    return listing;
}

// The project's version as CMakeLists.txt's project() gives it; empty when it gives none.
std::string ProjectVersion() {
    constexpr std::string_view kProject = "project(tarvex_ruvane VERSION ";
    for (const std::string& line : Lines(ReadFile(root / "CMakeLists.txt").value_or(""))) {
        if (line.starts_with(kProject)) {
            const std::string rest = line.substr(kProject.size());
            const std::size_t end = rest.find_first_not_of("0123456789.");
            return end != std::string::npos && rest[end] == ' ' ? rest.substr(0, end) : "";
        }
    }
    return "";
}

// The CPU that ctest gave the entry for the session of the INDEXth architecture, as
// CTEST_RESOURCE_GROUP_N_CPUS="id:C,slots:1" says, when it gave two (harness/entry_cpu.cpp says
// why); empty when it did not, and the session runs where the scheduler puts it.
std::string SessionCpu(int index) {
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const std::string variable = "CTEST_RESOURCE_GROUP_" + std::to_string(index) + "_CPUS";
    const char* cpus = std::getenv(variable.c_str());
    if (count == nullptr || std::string(count) != "2" || cpus == nullptr) {
        return "";
    }
    std::string cpu = cpus;
    if (cpu.starts_with("id:")) {
        cpu.erase(0, 3);
    }
    return cpu.substr(0, cpu.find(','));
}

// One architecture's session: its process and the file of everything it wrote.
struct Session {
    Child child;
    fs::path log;
};

// The release and everything started from it, made once by the first test that asks: the second
// build started in the background, the archive written and unpacked, and the two sessions
// started on it, so that the builds and the sessions run side by side whatever the order of the
// tests.
struct Release {
    fs::path work;
    std::string releaseOutcome;
    fs::path archive;
    fs::path sums;
    std::string version;
    fs::path unpacked;
    std::string listing; // of the unpacked folder, before the archive was copied beside
    fs::path clone;
    fs::path secondLog;
    Child secondBuild;
    std::map<std::string, Session> sessions;
};

Release* made = nullptr;

// The clone of the repository's commit with the work tree's changes on top, those added to the
// index and those not, so that a test run before a commit compares the same sources; then
// scripts/release.sh in it, in the background, with another umask, time zone and clock.
Child StartSecondBuild(const Release& release) {
    const auto failed = [&](const std::string& why) {
        std::ofstream(release.secondLog, std::ios::app) << "release_test: " << why << "\n";
        return Child{.what = "the second build", .outcome = "not started (" + why + ")"};
    };
    const std::string log = release.secondLog.string();
    const std::string rootText = root.string();
    if (const std::string cloned = RunToEnd(
            "git clone",
            {.words = {"git", "clone", "-q", "--no-hardlinks", rootText, release.clone.string()},
             .output = log,
             .errors = log});
        cloned != "0") {
        return failed("git clone ended with " + cloned);
    }
    const fs::path changed = release.work / "changed";
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{"git", "-C", rootText, "diff", "--no-renames", "--name-only",
                                   "-z", "HEAD"},
          std::vector<std::string>{"git", "-C", rootText, "ls-files", "-z", "-o",
                                   "--exclude-standard"}}) {
        if (const std::string listed = RunToEnd(
                "git " + list[3], {.words = list, .output = changed.string(), .errors = log});
            listed != "0") {
            return failed("git " + list[3] + " ended with " + listed);
        }
    }
    const std::string names = ReadFile(changed).value_or("");
    for (std::size_t at = 0, next; at < names.size(); at = next + 1) {
        next = names.find('\0', at);
        const std::string name = names.substr(at, next - at);
        std::error_code error;
        if (fs::exists(fs::symlink_status(root / name))) {
            fs::create_directories((release.clone / name).parent_path(), error);
            fs::copy(root / name, release.clone / name,
                     fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks, error);
        } else {
            fs::remove(release.clone / name, error);
        }
        if (error) {
            return failed("cannot bring " + name + " into the clone: " + error.message());
        }
    }
    return Spawn("the second build", {.words = {"faketime", "-f", "+2d", "scripts/release.sh"},
                                      .environment = {"TZ=Pacific/Chatham"},
                                      .folder = release.clone.string(),
                                      .output = log,
                                      .errors = log,
                                      .umask = 0077});
}

Release& Made() {
    if (made != nullptr) {
        return *made;
    }
    made = new Release;
    Release& release = *made;
    std::string folder = (fs::temp_directory_path() / "release_test-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::cerr << "release_test: cannot make " << folder << ": " << std::strerror(errno) << "\n";
        std::exit(1);
    }
    release.work = folder;
    release.clone = release.work / "elsewhere" / "tarvex";
    release.secondLog = release.work / "second-build.log";
    release.secondBuild = StartSecondBuild(release);

    // release.sh's progress on this output; its last line of output, the archive's path.
    const fs::path written = release.work / "release.out";
    release.releaseOutcome =
        RunToEnd("scripts/release.sh", {.words = {(root / "scripts" / "release.sh").string()},
                                        .output = written.string()});
    const std::vector<std::string> lines = Lines(ReadFile(written).value_or(""));
    release.archive = lines.empty() ? "" : lines.back();
    release.sums = release.archive.parent_path() / "SHA256SUMS";
    release.version = ProjectVersion();

    release.unpacked = release.work / "unpacked";
    std::error_code error;
    fs::create_directory(release.unpacked, error);
    std::cout << "release_test: unzip ended with "
              << RunToEnd("unzip", {.words = {"unzip", "-q", release.archive.string(), "-d",
                                              release.unpacked.string()}})
              << "\n";
    release.listing = Listing(release.unpacked);
    fs::copy_file(release.archive, release.unpacked / release.archive.filename(), error);

    // A session per architecture, each prefix fresh over one that was booted and never used:
    // what a user's first start of Wine sees. The launcher comes from the architecture's tree.
    const fs::path program =
        fs::read_symlink("/proc/self/exe", error).parent_path() / "release_unpacked_test";
    for (int index = 0; const std::string arch : kArches) {
        std::vector<std::string> words;
        if (const std::string cpu = SessionCpu(index++); !cpu.empty()) {
            words = {"taskset", "-c", cpu};
            std::cout << "release_test: the " << arch << " session runs on CPU " << cpu << "\n";
        }
        for (const std::string& word :
             {(root / "harness" / "with_wine.sh").string(), std::string("--desktop"),
              std::string("--window-manager"), std::string("--fresh"), std::string("--"),
              program.string(), (release.unpacked / arch).string()}) {
            words.push_back(word);
        }
        Session& session = release.sessions[arch];
        session.log = release.work / (arch + "-session.log");
        session.child =
            Spawn("the " + arch + " session",
                  {.words = words,
                   .environment =
                       {"WINE_SESSION_ARCH=" + arch,
                        "E2E_LAUNCHER=" +
                            (root / "build" / arch / "tests" / "e2e" / "launcher.exe").string(),
                        "E2E_PICTURES=" + (release.work / (arch + "-pictures")).string()},
                   .output = session.log.string(),
                   .errors = session.log.string()});
    }
    return release;
}

// At the end, whatever the tests that ran: every command started has ended, and the scratch
// folder is gone.
class Cleanup : public testing::Environment {
  public:
    void TearDown() override {
        if (made == nullptr) {
            return;
        }
        Finish(&made->secondBuild);
        for (auto& [arch, session] : made->sessions) {
            Finish(&session.child);
        }
        std::error_code error;
        if (!made->work.empty()) {
            fs::remove_all(made->work, error);
        }
        delete made;
        made = nullptr;
    }
};

TEST(ReleaseArchive, IsWrittenAndNamedForTheProjectsVersion) {
    const Release& release = Made();
    EXPECT_EQ(release.releaseOutcome, "0") << "release.sh ends with 0";
    EXPECT_TRUE(IsFile(release.archive))
        << "release.sh names its archive (" << release.archive.string() << ")";
    EXPECT_FALSE(release.version.empty())
        << "the archive is named for the project's version: CMakeLists.txt's project() gives "
           "none";
    EXPECT_EQ(release.archive.filename().string(),
              "tarvex-ruvane-" + release.version + "-windows.zip")
        << "the archive is named for the project's version " << release.version;
}

TEST(ReleaseArchive, HoldsTheFourProgramsAndAReadmeForNotepad) {
    const Release& release = Made();
    EXPECT_EQ(release.listing, "./README.txt ./win32/ruvane.exe ./win32/tarvex1.exe "
                               "./win64/ruvane.exe ./win64/tarvex1.exe")
        << "the archive holds the four programs and README.txt (" << release.listing << ")";
    const std::string readme = ReadFile(release.unpacked / "README.txt").value_or("");
    const std::string named = "Tarvex and Ruvane " + release.version + ":";
    const std::vector<std::string> lines = Lines(readme);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.starts_with(named); }))
        << "README.txt names the version: no line begins \"" << named << "\" in:\n"
        << Indented(readme);
    EXPECT_TRUE(CrlfLines(release.unpacked / "README.txt"))
        << "README.txt ends every line in CR LF, with no bare LF";
}

TEST(ReleaseArchive, ItsChecksumsListAndHoldForEveryFile) {
    const Release& release = Made();
    const std::string sums = ReadFile(release.sums).value_or("");
    // The name in each line, as cut -d ' ' -f 3 finds it after the checksum and two blanks.
    std::string listed;
    for (const std::string& line : Lines(sums)) {
        std::istringstream fields(line);
        std::string field;
        for (int at = 0; at < 3 && std::getline(fields, field, ' '); ++at) {
        }
        listed += (listed.empty() ? "" : " ") + field;
    }
    EXPECT_EQ(listed, release.archive.filename().string() +
                          " README.txt win32/ruvane.exe win32/tarvex1.exe win64/ruvane.exe "
                          "win64/tarvex1.exe")
        << "SHA256SUMS lists the archive and the five files in it";
    const fs::path said = release.work / "sha256sum.out";
    EXPECT_EQ(
        RunToEnd("sha256sum -c", {.words = {"sha256sum", "--quiet", "-c", release.sums.string()},
                                  .folder = release.unpacked.string(),
                                  .output = said.string(),
                                  .errors = said.string()}),
        "0")
        << "sha256sum -c SHA256SUMS passes where the archive was unpacked\n"
        << Indented(ReadFile(said).value_or(""));
}

// A shipped executable: its architecture, its name, and the DLLs it must import, no others.
struct Shipped {
    const char* arch;
    const char* name;
    std::vector<std::string> imports;
};

const std::vector<std::string> kSystemDlls = {"KERNEL32.dll", "msvcrt.dll", "USER32.dll",
                                              "GDI32.dll", "OPENGL32.dll"};

std::vector<std::string> With(std::vector<std::string> dlls, const std::string& more) {
    dlls.push_back(more);
    return dlls;
}

void PrintTo(const Shipped& shipped, std::ostream* out) {
    *out << shipped.arch << "/" << shipped.name << ".exe";
}

class ShippedProgram : public testing::TestWithParam<Shipped> {};

TEST_P(ShippedProgram, IsLeanAndImportsOnlySystemDlls) {
    const Release& release = Made();
    const Shipped& shipped = GetParam();
    const std::string label = std::string(shipped.arch) + "/" + shipped.name + ".exe";
    std::vector<std::string> words = {"bash", (root / "tests" / "win32" / "check_pe.sh").string(),
                                      shipped.arch, (release.unpacked / label).string()};
    words.insert(words.end(), shipped.imports.begin(), shipped.imports.end());
    const fs::path said = release.work / (std::string(shipped.arch) + "-" + shipped.name + ".pe");
    EXPECT_EQ(
        RunToEnd("check_pe.sh", {.words = words, .output = said.string(), .errors = said.string()}),
        "0")
        << label << " is lean and imports only system DLLs\n"
        << Indented(ReadFile(said).value_or(""));
}

INSTANTIATE_TEST_SUITE_P(InTheArchive, ShippedProgram,
                         testing::Values(Shipped{"win32", "tarvex1", kSystemDlls},
                                         Shipped{"win32", "ruvane", With(kSystemDlls, "GLU32.dll")},
                                         Shipped{"win64", "tarvex1", kSystemDlls},
                                         Shipped{"win64", "ruvane",
                                                 With(kSystemDlls, "GLU32.dll")}),
                         [](const testing::TestParamInfo<Shipped>& info) {
                             return std::string(info.param.arch) + "_" + info.param.name;
                         });

// GoogleTest's verdict in a program's output, read by harness/run_gtest.sh's rules: the count of
// tests that ran and of those that passed from its closing lines, and its FAILED lines. A line
// written under Wine ends in CR LF.
struct Verdict {
    std::optional<int> ran;
    std::optional<int> passed;
    int failedLines = 0;
};

Verdict ReadVerdict(const std::string& output) {
    // "[==========] N tests from M test suites ran. (...)" and "[  PASSED  ] N tests.".
    constexpr std::string_view kRan = "[==========] ";
    constexpr std::string_view kPassed = "[  PASSED  ] ";
    Verdict verdict;
    for (std::string line : Lines(output)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with(kRan) && line.find(" ran.") != std::string::npos &&
            std::isdigit(static_cast<unsigned char>(line[kRan.size()]))) {
            verdict.ran = std::atoi(line.c_str() + kRan.size());
        } else if (line.starts_with(kPassed) && line.ends_with(".") &&
                   std::isdigit(static_cast<unsigned char>(line[kPassed.size()]))) {
            verdict.passed = std::atoi(line.c_str() + kPassed.size());
        } else if (line.starts_with("[  FAILED  ] ")) {
            ++verdict.failedLines;
        }
    }
    return verdict;
}

class UnpackedSession : public testing::TestWithParam<const char*> {};

// The session's verdict is its program's: a session that reported none, that failed, or whose
// tests passed but whose process then failed, fails here.
TEST_P(UnpackedSession, RunsItsProgramsFromTheUnpackedFolder) {
    Release& release = Made();
    const std::string arch = GetParam();
    Session& session = release.sessions.at(arch);
    const std::string outcome = Finish(&session.child);
    const std::string output = ReadFile(session.log).value_or("");
    std::cout << "--- the " << arch
              << " session (harness/with_wine.sh, release_unpacked_test) ---\n"
              << output << "--- the end of the " << arch << " session, which ended with " << outcome
              << " ---\n";

    const Verdict verdict = ReadVerdict(output);
    EXPECT_TRUE(verdict.ran.has_value())
        << "the " << arch << " session reported no verdict: GoogleTest's closing lines are "
        << "missing, its program did not run to its end (it ended with " << outcome << ")";
    if (verdict.ran) {
        EXPECT_GT(*verdict.ran, 0) << "the " << arch << " session ran no test";
        EXPECT_EQ(verdict.passed.value_or(0), *verdict.ran)
            << "the " << arch << " session: " << verdict.passed.value_or(0) << " of the "
            << *verdict.ran << " tests that ran passed";
    }
    EXPECT_EQ(verdict.failedLines, 0) << "the " << arch << " session reports failed tests ("
                                      << verdict.failedLines << " FAILED lines)";
    const bool allPassed = verdict.ran && *verdict.ran > 0 && verdict.passed == verdict.ran &&
                           verdict.failedLines == 0;
    EXPECT_EQ(outcome, "0") << "the " << arch << " session ends with 0"
                            << (allPassed ? " after its tests had passed" : "") << " (got "
                            << outcome << ")";
}

INSTANTIATE_TEST_SUITE_P(BothArchitectures, UnpackedSession, testing::ValuesIn(kArches),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST(SecondBuild, FromACloneElsewhereGivesTheSameBytes) {
    Release& release = Made();
    const std::string outcome = Finish(&release.secondBuild);
    EXPECT_EQ(outcome, "0") << "the second build, from a clone elsewhere, writes an archive (exit "
                            << outcome << ")\n"
                            << (outcome == "0" ? "" : Tail(release.secondLog, 20));
    const fs::path second = release.clone / "dist" / release.archive.filename();
    const testing::AssertionResult same = SameBytes(release.archive, second);
    std::string differences;
    if (!same) {
        const fs::path said = release.work / "diffoscope.out";
        RunToEnd("diffoscope", {.words = {"diffoscope", "--text", "-", "--max-report-size", "20000",
                                          release.archive.string(), second.string()},
                                .output = said.string(),
                                .errors = said.string()});
        const std::vector<std::string> lines = Lines(ReadFile(said).value_or(""));
        for (std::size_t line = 0; line < std::min<std::size_t>(lines.size(), 100); ++line) {
            differences += lines[line] + "\n";
        }
    }
    EXPECT_TRUE(same) << "both builds give the same archive, byte for byte\n" << differences;
    EXPECT_TRUE(SameBytes(release.sums, release.clone / "dist" / "SHA256SUMS"))
        << "both builds give the same SHA256SUMS";
}

} // namespace
} // namespace release

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: release_test [GOOGLETEST-OPTION...] REPOSITORY\n";
        return 2;
    }
    release::root = std::filesystem::absolute(argv[1]);
    testing::AddGlobalTestEnvironment(new release::Cleanup);
    return e2e::RunAllTestsToAVerdict();
}
