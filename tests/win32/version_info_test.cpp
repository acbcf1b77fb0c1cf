// The version resources of the built programs, read back through the version API as Explorer
// and installers read them.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Each entry in the table becomes one parameterized test, which loads that executable's version
// resource into a byte buffer and queries the buffer. Strings are compared first, then the binary
// fixed block, so the textual and numeric versions are both held to the project's version macros.
// Query results point into the buffer, which must therefore outlive them.
struct Program {
    const char* path;
    const char* fileName;
    const char* description;
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a parameter
// instead of its raw bytes.
void PrintTo(const Program& program, std::ostream* out) {
    *out << program.fileName;
}

const Program kPrograms[] = {
    {TARVEX1_PROGRAM_PATH, "tarvex1.exe", "Tarvex: a red square bouncing in a blue window"},
    {RUVANE_PROGRAM_PATH, "ruvane.exe", "Ruvane: a wire-frame viewer of three robot-arm parts"},
};

// The whole version resource of a file; empty when it has none.
std::vector<char> ReadVersionInfo(const char* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<char> info(size);
    // A failed read also yields an empty vector, so callers need just one check.
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, info.data())) {
        info.clear();
    }
    return info;
}

// A string of the English (United States), Unicode block; "<missing>" when absent.
std::string VersionString(std::vector<char>& info, const char* name) {
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) ||
        text == nullptr) {
        return "<missing>";
    }
    // Copied, because text points into info.
    return std::string(text);
}

class VersionInfo : public testing::TestWithParam<Program> {};

TEST_P(VersionInfo, NamesTheProgramAndTheProjectVersion) {
    std::vector<char> info = ReadVersionInfo(GetParam().path);
    ASSERT_FALSE(info.empty()) << GetParam().path << " has no version resource";

    EXPECT_EQ(VersionString(info, "FileDescription"), GetParam().description);
    EXPECT_EQ(VersionString(info, "ProductName"), "Tarvex and Ruvane OpenGL demonstrations");
    EXPECT_EQ(VersionString(info, "FileVersion"), PROJECT_VERSION_TEXT);
    EXPECT_EQ(VersionString(info, "ProductVersion"), PROJECT_VERSION_TEXT);
    EXPECT_EQ(VersionString(info, "OriginalFilename"), GetParam().fileName);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Checked before fixed is dereferenced below.
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first: version 2.5.3 gives 0x00020005 here and 0x00030000 below.
    constexpr DWORD kMostSignificant = MAKELONG(PROJECT_VERSION_MINOR, PROJECT_VERSION_MAJOR);
    constexpr DWORD kLeastSignificant = MAKELONG(0, PROJECT_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, kMostSignificant);
    EXPECT_EQ(fixed->dwFileVersionLS, kLeastSignificant);
    EXPECT_EQ(fixed->dwProductVersionMS, kMostSignificant);
    EXPECT_EQ(fixed->dwProductVersionLS, kLeastSignificant);
    EXPECT_EQ(fixed->dwFileType, DWORD{VFT_APP});
    // Only flag bits that the mask declares valid count.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "a debug or pre-release build";
}

INSTANTIATE_TEST_SUITE_P(Programs, VersionInfo, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                             // Test names cannot contain a dot and must be unique: "tarvex1.exe"
                             // gives "tarvex", so a further program needs a different
                             // six-character prefix.
                             return std::string(info.param.fileName).substr(0, 6);
                         });

} // namespace
