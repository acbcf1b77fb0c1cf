// The viewer's menu and dialog templates as windres compiled them, read byte by byte from the
// resources of this test and, once it is built, of the program itself.
#include "resource_ids.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// The tests below look resources up by bare numbers. Pinning the header's names to the same
// numbers here makes a renumbering on either side stop the build, instead of showing up as a
// missing resource at run time.
static_assert(IDR_MAIN_MENU == 101 && IDD_ABOUT == 102);
static_assert(IDM_EXIT == 40001 && IDM_ABOUT == 40002);
static_assert(IDM_CYLINDER == 40011 && IDM_ARM1 == 40012 && IDM_ARM2 == 40013);
static_assert(IDC_GL_VENDOR == 1000 && IDC_GL_RENDERER == 1001 && IDC_GL_VERSION == 1002 &&
              IDC_GL_EXTENSIONS == 1003);
// 1004 is passed over here and in kControls. IDC_ERROR_FIRST begins a run of six labels, 1007 to
// 1012.
static_assert(IDC_GLU_VERSION == 1005 && IDC_GLU_EXTENSIONS == 1006 && IDC_ERROR_FIRST == 1007);

namespace {

constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The raw bytes of one resource, read front to back.
struct Reader {
    // Borrowed from the loaded module, so a Reader must not outlive the fixture's handle.
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t offset;
    // Set by the first read past the end and never cleared, so one check after a whole parse
    // covers every read in it.
    bool overrun;
};

// Takes the low byte first: 0x16, 0x00 gives 22. A read that does not fit returns 0 and leaves the
// offset alone, so a Reader with null bytes and size 0 is never dereferenced.
WORD ReadWord(Reader& reader) {
    if (reader.offset + 2 > reader.size) {
        reader.overrun = true;
        return 0;
    }
    const WORD value =
        static_cast<WORD>(reader.bytes[reader.offset] | reader.bytes[reader.offset + 1] << 8);
    reader.offset += 2;
    return value;
}

DWORD ReadDword(Reader& reader) {
    // Two statements, because the operands of | have no fixed order of evaluation and the low word
    // must be read first. The words 0x00C0 and 0x80C8 give 0x80C800C0.
    const DWORD low = ReadWord(reader);
    return low | DWORD{ReadWord(reader)} << 16;
}

std::int16_t ReadShort(Reader& reader) {
    return static_cast<std::int16_t>(ReadWord(reader));
}

// Rounds up to a multiple of 4, counted from the start of the resource: 78 becomes 80, and 80
// stays.
void AlignToDword(Reader& reader) {
    reader.offset = (reader.offset + 3) & ~std::size_t{3};
}

// A zero-terminated UTF-16 string, narrowed; the templates hold only ASCII.
std::string ReadString(Reader& reader) {
    std::string text;
    // An overrun reads as 0 and so ends the loop too. The terminator is consumed, which leaves the
    // offset on the next field.
    for (WORD c = ReadWord(reader); c != 0 && !reader.overrun; c = ReadWord(reader)) {
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

// A name-or-ordinal field: 0xFFFF then the ordinal, or a string ("" when the field is 0).
struct NameOrOrdinal {
    int ordinal; // -1 for a string
    std::string text;
};

NameOrOrdinal ReadNameOrOrdinal(Reader& reader) {
    const std::size_t start = reader.offset;
    if (ReadWord(reader) == 0xFFFF) {
        return {ReadWord(reader), ""};
    }
    // The word just read was the string's first character, or its terminator, so it is read again
    // as text. An empty field thus consumes exactly one word.
    reader.offset = start;
    return {-1, ReadString(reader)};
}

struct Module {
    const char* name;
    const char* path; // null: this test's own module
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures in place of
// the struct's raw bytes.
void PrintTo(const Module& module, std::ostream* out) {
    *out << module.name;
}

const Module kModules[] = {
    {"ThisTest", nullptr},
#ifdef RUVANE_PROGRAM_PATH
    {"Program", RUVANE_PROGRAM_PATH},
#endif
};

// The last argument is the vector whose address Languages passes through the enumeration.
// Returning TRUE keeps it going, so that a second language is seen as well.
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
    reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
    return TRUE;
}

// Runs each test once per row of kModules, with the module's handle open for the length of that
// test.
class Templates : public testing::TestWithParam<Module> {
  protected:
    void SetUp() override {
        const Module& module = GetParam();
        if (module.path == nullptr) {
            handle = GetModuleHandleA(nullptr);
        } else {
            // Mapped as data, the program's resources can be read without running any of its code.
            handle = LoadLibraryExA(module.path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
            // Only this handle holds a reference that must be given back; GetModuleHandleA adds
            // none.
            loaded = true;
        }
        ASSERT_NE(handle, nullptr) << "cannot load " << module.path;
    }

    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the handle may be null.
        if (loaded && handle != nullptr) {
            FreeLibrary(handle);
        }
    }

    // The resource's bytes in the English (United States) language.
    Reader Resource(LPCSTR type, int id) {
        const HRSRC found = FindResourceExA(handle, type, MAKEINTRESOURCEA(id), kEnglishUs);
        if (found == nullptr) {
            return {nullptr, 0, 0, true};
        }
        const auto* bytes =
            static_cast<const std::uint8_t*>(LockResource(LoadResource(handle, found)));
        return {bytes, SizeofResource(handle, found), 0, bytes == nullptr};
    }

    // The enumeration finishes before the call returns, so passing the address of a local is
    // sound. A resource that does not exist leaves the list empty, which fails the comparison with
    // a single language.
    std::vector<WORD> Languages(LPCSTR type, int id) {
        std::vector<WORD> languages;
        EnumResourceLanguagesA(handle, type, MAKEINTRESOURCEA(id), AddLanguage,
                               reinterpret_cast<LONG_PTR>(&languages));
        return languages;
    }

    HMODULE handle = nullptr;
    bool loaded = false;
};

constexpr DWORD kPush = 0x50010001;  // BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE
constexpr DWORD kGroup = 0x50000007; // BS_GROUPBOX | WS_CHILD | WS_VISIBLE
constexpr DWORD kLabel = 0x50020000; // SS_LEFT | WS_GROUP | WS_CHILD | WS_VISIBLE
// Dialog templates name the predefined button and static classes by these ordinals instead of by
// string.
constexpr int kButton = 0x0080;
constexpr int kStatic = 0x0082;

struct ExpectedControl {
    WORD id;
    int classOrdinal;
    const char* text;
    DWORD style;
    std::int16_t x, y, cx, cy;
};

// Rows stand in template order, which is also the order in which the dialog creates its controls
// and the Tab key visits them. 0xFFFF is the identifier -1 of controls that no code addresses.
const ExpectedControl kControls[] = {
    {1, kButton, "OK", kPush, 90, 249, 50, 14},
    {1000, kStatic, "vendor", kLabel, 61, 29, 153, 8},
    {0xFFFF, kButton, "glGetString", kGroup, 7, 11, 217, 102},
    {0xFFFF, kStatic, "Vendor:", kLabel, 23, 29, 26, 8},
    {0xFFFF, kStatic, "Renderer:", kLabel, 17, 44, 32, 8},
    {0xFFFF, kStatic, "Version:", kLabel, 23, 59, 26, 8},
    {0xFFFF, kStatic, "Extensions:", kLabel, 12, 74, 37, 8},
    {1001, kStatic, "Renderer", kLabel, 61, 44, 152, 8},
    {1002, kStatic, "Version", kLabel, 61, 59, 150, 8},
    {1003, kStatic, "Extensions", kLabel, 61, 74, 156, 36},
    {0xFFFF, kButton, "gluGetString", kGroup, 7, 117, 217, 55},
    {0xFFFF, kStatic, "Version:", kLabel, 15, 137, 35, 8},
    {0xFFFF, kStatic, "Extensions:", kLabel, 15, 153, 37, 8},
    {1005, kStatic, "Version", kLabel, 61, 137, 153, 8},
    {1006, kStatic, "Extensions", kLabel, 61, 153, 153, 12},
    {0xFFFF, kButton, "Errors", kGroup, 7, 177, 217, 64},
    {1007, kStatic, "", kLabel, 18, 195, 89, 8},
    {1008, kStatic, "", kLabel, 18, 208, 89, 8},
    {1009, kStatic, "", kLabel, 18, 221, 89, 8},
    {1010, kStatic, "", kLabel, 115, 195, 103, 8},
    {1011, kStatic, "", kLabel, 115, 208, 103, 8},
    {1012, kStatic, "", kLabel, 115, 221, 103, 8},
};

TEST_P(Templates, DialogIsOnlyInEnglishUs) {
    EXPECT_EQ(Languages(RT_DIALOG, 102), std::vector<WORD>{kEnglishUs});
}

TEST_P(Templates, DialogHeader) {
    Reader reader = Resource(RT_DIALOG, 102);
    ASSERT_NE(reader.bytes, nullptr) << "no English (United States) dialog 102";
    const DWORD style = ReadDword(reader);
    // An extended template starts with the words 1 and 0xFFFF, which read as this value; its
    // fields are laid out differently, so the checks below would then mean nothing.
    EXPECT_NE(style, 0xFFFF0001u) << "an extended template";
    EXPECT_EQ(style, 0x80C800C0u);
    EXPECT_EQ(ReadDword(reader), 0u) << "extended style";
    EXPECT_EQ(ReadWord(reader), 22) << "controls";
    EXPECT_EQ(ReadShort(reader), 0) << "x";
    EXPECT_EQ(ReadShort(reader), 0) << "y";
    EXPECT_EQ(ReadShort(reader), 231) << "cx";
    EXPECT_EQ(ReadShort(reader), 270) << "cy";
    const NameOrOrdinal menu = ReadNameOrOrdinal(reader);
    EXPECT_EQ(menu.ordinal, -1);
    EXPECT_EQ(menu.text, "") << "a menu";
    const NameOrOrdinal windowClass = ReadNameOrOrdinal(reader);
    EXPECT_EQ(windowClass.ordinal, -1);
    EXPECT_EQ(windowClass.text, "") << "a class of its own";
    EXPECT_EQ(ReadString(reader), "About OpenGL");
    // Point size and font name are present only because the style includes DS_SETFONT (0x40).
    EXPECT_EQ(ReadWord(reader), 8) << "point size";
    EXPECT_EQ(ReadString(reader), "MS Sans Serif");
    EXPECT_FALSE(reader.overrun);
}

TEST_P(Templates, DialogControls) {
    Reader reader = Resource(RT_DIALOG, 102);
    ASSERT_NE(reader.bytes, nullptr) << "no English (United States) dialog 102";
    // Skips the style and extended style, four bytes each.
    reader.offset = 8;
    const WORD count = ReadWord(reader);
    // Must stop the test on a mismatch, since count bounds the index into kControls below.
    ASSERT_EQ(count, std::size(kControls));
    // Past the rest of the header: the rectangle, menu, class, caption and font.
    reader.offset += 8;
    ReadNameOrOrdinal(reader);
    ReadNameOrOrdinal(reader);
    ReadString(reader);
    ReadWord(reader);
    ReadString(reader);

    for (std::size_t i = 0; i < count; ++i) {
        const ExpectedControl& want = kControls[i];
        SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + want.text + "\"");
        // Each control starts on a DWORD boundary, while the strings before it end on any even
        // offset. The header with its caption and font takes 78 bytes, so the first control is at
        // 80.
        AlignToDword(reader);
        EXPECT_EQ(ReadDword(reader), want.style) << "style";
        EXPECT_EQ(ReadDword(reader), 0u) << "extended style";
        EXPECT_EQ(ReadShort(reader), want.x) << "x";
        EXPECT_EQ(ReadShort(reader), want.y) << "y";
        EXPECT_EQ(ReadShort(reader), want.cx) << "cx";
        EXPECT_EQ(ReadShort(reader), want.cy) << "cy";
        EXPECT_EQ(ReadWord(reader), want.id) << "identifier";
        const NameOrOrdinal windowClass = ReadNameOrOrdinal(reader);
        EXPECT_EQ(windowClass.ordinal, want.classOrdinal) << "class \"" << windowClass.text << "\"";
        const NameOrOrdinal text = ReadNameOrOrdinal(reader);
        EXPECT_EQ(text.ordinal, -1) << "text";
        EXPECT_EQ(text.text, want.text) << "text";
        EXPECT_EQ(ReadWord(reader), 0) << "creation data";
    }
    EXPECT_FALSE(reader.overrun);
    // Allows for padding up to the next DWORD, but not for another control.
    EXPECT_LE(reader.size - reader.offset, 3u) << "bytes after the last control";
}

struct ExpectedMenuEntry {
    WORD flags;
    int command; // -1 for a popup, which has none
    const char* text;
};

// The tree is flattened depth first: a popup is followed by its own items, and MF_END marks the
// last entry of a level. "E&xit" closes File, "Arm2" closes Robot, and "&Help" carries the flag as
// the last popup on the bar, ahead of its one item.
const ExpectedMenuEntry kMenuEntries[] = {
    {MF_POPUP, -1, "&File"},          {MF_END, 40001, "E&xit"},  {MF_POPUP, -1, "Robot"},
    {MF_CHECKED, 40011, "Cylinder"},  {0, 40012, "Arm1"},        {MF_END, 40013, "Arm2"},
    {MF_POPUP | MF_END, -1, "&Help"}, {MF_END, 40002, "&About"},
};

TEST_P(Templates, MenuIsOnlyInEnglishUs) {
    EXPECT_EQ(Languages(RT_MENU, 101), std::vector<WORD>{kEnglishUs});
}

TEST_P(Templates, MenuEntries) {
    Reader reader = Resource(RT_MENU, 101);
    ASSERT_NE(reader.bytes, nullptr) << "no English (United States) menu 101";
    EXPECT_EQ(ReadWord(reader), 0) << "version: a standard menu template";
    EXPECT_EQ(ReadWord(reader), 0) << "header size";
    for (std::size_t i = 0; i < std::size(kMenuEntries); ++i) {
        const ExpectedMenuEntry& want = kMenuEntries[i];
        SCOPED_TRACE("entry " + std::to_string(i + 1) + " \"" + want.text + "\"");
        const WORD flags = ReadWord(reader);
        EXPECT_EQ(flags, want.flags) << "flags";
        // A popup stores no command word. Reading one would swallow the first character of its
        // text and shift every later entry.
        const int command = (flags & MF_POPUP) != 0 ? -1 : ReadWord(reader);
        EXPECT_EQ(command, want.command) << "command";
        EXPECT_EQ(ReadString(reader), want.text) << "text";
    }
    EXPECT_FALSE(reader.overrun);
    EXPECT_LE(reader.size - reader.offset, 3u) << "bytes after the last entry";
}

// The platform builds the menu bar the window class names from the template.
TEST_P(Templates, MenuLoadsWithOnlyCylinderChecked) {
    const HMENU menu = LoadMenuA(handle, MAKEINTRESOURCEA(101));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    // Submenus are fetched by position, counted from 0: File, Robot, Help.
    const HMENU robot = GetSubMenu(menu, 1);
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(GetMenuItemCount(robot), 3);
    EXPECT_EQ(GetMenuState(robot, 40011, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    // GetMenuState answers -1 for a command it cannot find, which has the MF_CHECKED bit set, so
    // these two checks also fail if the item is absent.
    EXPECT_EQ(GetMenuState(robot, 40012, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(robot, 40013, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 40001u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 2), 0), 40002u);
    // A menu attached to no window is not freed with one; destroying the bar takes its submenus
    // along.
    DestroyMenu(menu);
}

INSTANTIATE_TEST_SUITE_P(Modules, Templates, testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<Module>& info) {
                             // The name becomes the suffix of the test's name, as in
                             // Modules/Templates.DialogHeader/ThisTest, so it must be unique and
                             // free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

} // namespace
