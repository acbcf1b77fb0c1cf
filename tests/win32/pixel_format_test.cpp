// The viewer's pixel format and palette handling on the real platform. This module's imports of
// the pixel format, palette, invalidation and heap functions are redirected through recorders,
// so that each test compares the calls really made with a table of the calls expected.
#include "palette_entries.h"
#include "pixel_format.h"
#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// These hold the real functions. RedirectImport is handed their addresses in Recorders::SetUp, and
// each recorder below forwards through its own pointer, so a recorded call still has its real
// effect.
decltype(&UpdateColors) realUpdateColors;
decltype(&InvalidateRect) realInvalidateRect;
void*(__cdecl* realMalloc)(std::size_t);
void(__cdecl* realFree)(void*);

// Forwards first and then logs. The result is logged as kAny because the expected tables leave it
// open; only the fact, the order and the arguments of the call matter.
BOOL WINAPI RecordUpdateColors(HDC hdc) {
    const BOOL result = realUpdateColors(hdc);
    RecordCall("UpdateColors", {Bits(hdc)}, kAny);
    return result;
}

// A null rect is logged as 0, which is how the tables tell an invalidation of the whole client
// area from one of a part.
BOOL WINAPI RecordInvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    const BOOL result = realInvalidateRect(hwnd, rect, erase);
    RecordCall("InvalidateRect", {Bits(hwnd), Bits(rect), Bits(erase)}, kAny);
    return result;
}

// The returned address is logged as the result, so that a test can look it up and require the same
// block in the later CreatePalette and free calls.
void* __cdecl RecordMalloc(std::size_t bytes) {
    void* result = realMalloc(bytes);
    RecordCall("malloc", {Bits(bytes)}, Bits(result));
    return result;
}

// Logs before it forwards, unlike the other recorders: there is no result to wait for, and the
// value of a pointer may no longer be used once its block is freed.
void __cdecl RecordFree(void* block) {
    RecordCall("free", {Bits(block)}, kAny);
    realFree(block);
}

// One shown window with the viewer's format for all tests: only a visible window keeps an
// update region, and Wine takes two seconds to destroy a shown window.
HWND sharedWindow = nullptr;
// The context of sharedWindow, held from the first PixelFormatTest until Recorders::TearDown.
// Windows lets a window's pixel format be set only once, so this context cannot go back to having
// none; tests that need that state call UseFreshWindow.
HDC sharedDC = nullptr;

class Recorders : public testing::Environment {
  public:
    // Runs once, after the last test. The window is still null when no PixelFormatTest ran, for
    // example when a filter picks only ViewerPixelFormat. The context is released while its window
    // still exists.
    void TearDown() override {
        if (sharedWindow != nullptr) {
            ReleaseDC(sharedWindow, sharedDC);
            DestroyWindow(sharedWindow);
        }
    }

    // Runs once, before the first test, so the redirections are in place before any fixture
    // creates a window or calls the code under test.
    void SetUp() override {
        RecordPixelFormatCalls();
        RecordPaletteCalls();
        RedirectImport("gdi32.dll", "UpdateColors", &RecordUpdateColors, &realUpdateColors);
        RedirectImport("user32.dll", "InvalidateRect", &RecordInvalidateRect, &realInvalidateRect);
        RedirectImport("msvcrt.dll", "malloc", &RecordMalloc, &realMalloc);
        RedirectImport("msvcrt.dll", "free", &RecordFree, &realFree);
    }
};

// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the environment and deletes it, so nothing here may do so.
const testing::Environment* const kRecorders = testing::AddGlobalTestEnvironment(new Recorders);

constexpr char kTestClass[] = "RuvanePixelFormatTest";

// Returns null when either the class or the window cannot be made. The class is registered on the
// first call only, since a second registration of the same name would fail; the static keeps the
// outcome, so a failure is also remembered. Without WS_VISIBLE the window starts hidden, and
// callers show it if they need an update region.
HWND CreateTestWindow() {
    static const bool registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kTestClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    if (!registered) {
        return nullptr;
    }
    return CreateWindowExA(0, kTestClass, "Ruvane palette test",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 50, 50, 400,
                           400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Tests that need a device context without a pixel format get a fresh hidden window.
class PixelFormatTest : public testing::Test {
  protected:
    // The first test to get here creates the shared window, shows it and gives it the viewer's
    // format through ApplyPixelFormat; later tests find it ready. Fatal failures here keep the
    // test body from running.
    void SetUp() override {
        if (sharedWindow == nullptr) {
            sharedWindow = CreateTestWindow();
            ASSERT_NE(sharedWindow, nullptr);
            ShowWindow(sharedWindow, SW_SHOW);
            sharedDC = GetDC(sharedWindow);
            ApplyPixelFormat(sharedDC);
        }
        hwnd = sharedWindow;
        hdc = sharedDC;
        ASSERT_NE(GetPixelFormat(hdc), 0);
    }

    // Also runs when a test stopped early at a failed ASSERT, so it undoes everything a test may
    // have left behind in the shared window and the globals.
    void TearDown() override {
        // Recording ends first, so that the clean-up calls below stay out of the log.
        StopRecordingCalls();
        // Both overrides are globals; left set, they would feed a false description or result to
        // the next test.
        describedFormat.reset();
        realizeResult.reset();
        // A palette cannot be deleted properly while it is selected into a device context, so the
        // stock palette goes back in before the loop.
        SelectPalette(hdc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
        for (HPALETTE palette : palettes) {
            DeleteObject(palette);
        }
        if (freshWindow != nullptr) {
            ReleaseDC(freshWindow, freshDC);
            DestroyWindow(freshWindow);
        }
    }

    // Points hwnd and hdc at a new hidden window, whose device context has no pixel format.
    void UseFreshWindow() {
        // Stored in members rather than locals so that TearDown releases the context and destroys
        // the window however the test ends.
        freshWindow = CreateTestWindow();
        ASSERT_NE(freshWindow, nullptr);
        freshDC = GetDC(freshWindow);
        hwnd = freshWindow;
        hdc = freshDC;
        ASSERT_EQ(GetPixelFormat(hdc), 0);
    }

    // Clears the captured table header as well as starting the log, so that values from an earlier
    // test's palette cannot satisfy this test's checks.
    static void StartRecording() {
        paletteTableVersion = 0;
        paletteTableEntries = 0;
        StartRecordingCalls();
    }

    static void StopRecording() {
        StopRecordingCalls();
    }

    // A real palette of two entries, deleted after the test.
    HPALETTE MakePalette() {
        // LOGPALETTE declares an array of one entry, so a struct of the same layout with room for
        // two stands in for it. CreatePalette copies the entries, which lets the table be a local.
        struct {
            WORD version, count;
            PALETTEENTRY entries[2];
        } table = {0x300, 2, {{10, 20, 30, 0}, {40, 50, 60, 0}}};
        HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&table));
        palettes.push_back(palette);
        return palette;
    }

    // GetUpdateRect returns zero for an empty update region. Passing FALSE keeps the query from
    // triggering a background erase, and the query does not validate anything.
    bool UpdatePending() {
        RECT update;
        return GetUpdateRect(hwnd, &update, FALSE) != 0;
    }

    // Stricter than UpdatePending: an update rectangle that covers only part of the client area
    // gives false.
    bool WholeClientPending() {
        RECT update, client;
        GetClientRect(hwnd, &client);
        return GetUpdateRect(hwnd, &update, FALSE) != 0 && EqualRect(&update, &client) != 0;
    }

    HPALETTE CurrentPalette() {
        return static_cast<HPALETTE>(GetCurrentObject(hdc, OBJ_PAL));
    }

    HWND hwnd = nullptr;
    HDC hdc = nullptr;
    HWND freshWindow = nullptr;
    HDC freshDC = nullptr;
    // Palettes for TearDown to delete. Tests add one as soon as they own it, so that a later
    // failed ASSERT does not leak it.
    std::vector<HPALETTE> palettes;
};

TEST(ViewerPixelFormat, EveryField) {
    // nSize 40, nVersion 1, dwFlags 0x25, RGBA, 24 colour bits, 32 depth bits, main plane,
    // everything else 0; little-endian as the platform reads it.
    const std::uint8_t expected[40] = {40, 0, 1, 0, 0x25, 0, 0, 0, 0, 24, 0, 0, 0, 0,
                                       0,  0, 0, 0, 0,    0, 0, 0, 0, 32, 0, 0, 0, 0};
    // Guarantees that the 40 bytes copied below are the whole structure, with none left unchecked.
    static_assert(sizeof(kViewerPixelFormat) == sizeof(expected));
    std::uint8_t actual[40];
    std::memcpy(actual, &kViewerPixelFormat, sizeof(actual));
    // Comparing bytes also covers the fields that must be zero. Byte 9 is the colour depth, 24,
    // and byte 23 the depth buffer, 32; dwFlags 0x25 is double buffer 1, draw to window 4 and
    // OpenGL support 0x20.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "byte " << i;
    }
}

TEST_F(PixelFormatTest, ApplyChoosesTheClosestFormatAndSetsIt) {
    UseFreshWindow();
    StartRecording();
    ApplyPixelFormat(hdc);
    StopRecording();
    // Fatal, because the next line indexes the log.
    ASSERT_GE(RecordedCalls().size(), 1);
    // The chosen index depends on the display, so it is read from the logged ChoosePixelFormat
    // call; the table then requires SetPixelFormat to receive that same index.
    const std::uintptr_t chosen = RecordedCalls()[0].result;
    EXPECT_NE(chosen, 0u);
    EXPECT_TRUE(CallsAre({
        {"ChoosePixelFormat", {Bits(hdc), Bits(&kViewerPixelFormat), kAny, kAny}, kAny},
        {"SetPixelFormat", {Bits(hdc), chosen, Bits(&kViewerPixelFormat), kAny}, kAny},
    }));
    EXPECT_EQ(Bits(GetPixelFormat(hdc)), chosen);

    PIXELFORMATDESCRIPTOR format = {};
    DescribePixelFormat(hdc, GetPixelFormat(hdc), sizeof(format), &format);
    const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    // The system picks the closest format, which may carry more flags or more colour bits than
    // requested, so only the wanted flags and a minimum depth are checked.
    EXPECT_EQ(format.dwFlags & wanted, wanted);
    EXPECT_EQ(format.iPixelType, PFD_TYPE_RGBA);
    EXPECT_GE(format.cColorBits, 24);
}

TEST_F(PixelFormatTest, RgbaFormatGetsNoPaletteAndNoPaletteCall) {
    const int format = GetPixelFormat(hdc);
    PIXELFORMATDESCRIPTOR description = {};
    DescribePixelFormat(hdc, format, sizeof(description), &description);
    // The expectations below hold only where the chosen format needs no palette, so the test stops
    // here on a display where it does.
    ASSERT_EQ(description.dwFlags & PFD_NEED_PALETTE, 0u) << "this display has palette formats";

    const HPALETTE before = CurrentPalette();
    StartRecording();
    const HPALETTE palette = BuildLogicalPalette(hdc);
    StopRecording();
    EXPECT_EQ(palette, nullptr);
    // The table ends after the two queries: nothing is allocated, created or selected once the
    // description lacks PFD_NEED_PALETTE. The 40 is the size of PIXELFORMATDESCRIPTOR.
    EXPECT_TRUE(CallsAre({
        {"GetPixelFormat", {Bits(hdc), kAny, kAny, kAny}, Bits(format)},
        {"DescribePixelFormat", {Bits(hdc), Bits(format), 40, kAny}, kAny},
    }));
    EXPECT_EQ(CurrentPalette(), before);
    EXPECT_EQ(before, GetStockObject(DEFAULT_PALETTE));
}

TEST_F(PixelFormatTest, DeviceContextWithoutFormatGetsNoPalette) {
    UseFreshWindow();
    StartRecording();
    const HPALETTE palette = BuildLogicalPalette(hdc);
    StopRecording();
    EXPECT_EQ(palette, nullptr);
    // A context without a format reports index 0, and that 0 is passed on to DescribePixelFormat.
    EXPECT_TRUE(CallsAre({
        {"GetPixelFormat", {Bits(hdc), kAny, kAny, kAny}, 0},
        {"DescribePixelFormat", {Bits(hdc), 0, 40, kAny}, kAny},
    }));
}

// Each level is i * 255 / 7 with the fraction dropped: 2 * 255 / 7 is 72.86 and gives 72, not 73.
// The two-bit levels are exact multiples of 85.
constexpr std::uint8_t kThreeBitLevels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
constexpr std::uint8_t kTwoBitLevels[4] = {0, 85, 170, 255};

// The first call, with a null buffer, only asks for the number of entries; the second fills the
// vector. A count of zero gives an empty vector.
std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette) {
    std::vector<PALETTEENTRY> entries(GetPaletteEntries(palette, 0, 0, nullptr));
    if (!entries.empty()) {
        GetPaletteEntries(palette, 0, entries.size(), entries.data());
    }
    return entries;
}

// The whole palette-needing path through BuildLogicalPalette itself, with only the description
// replaced: this display has no palette formats to describe.
TEST_F(PixelFormatTest, PaletteFormatIsBuiltSelectedRealizedAndItsTableFreed) {
    const int format = GetPixelFormat(hdc);
    // Eight index bits: red has 3 bits from bit 0, green 3 from bit 3 and blue 2 from bit 6.
    // GetPixelFormat still reports the window's real index.
    describedFormat = PaletteFormat(8, 3, 0, 3, 3, 2, 6);
    StartRecording();
    const HPALETTE palette = BuildLogicalPalette(hdc);
    StopRecording();
    ASSERT_NE(palette, nullptr);
    palettes.push_back(palette);

    ASSERT_GE(RecordedCalls().size(), 3);
    // The third call is the malloc. Its address must reappear in CreatePalette and in free, which
    // shows that the block filled is the one released.
    const std::uintptr_t table = RecordedCalls()[2].result;
    EXPECT_NE(table, 0u);
    EXPECT_TRUE(CallsAre({
        {"GetPixelFormat", {Bits(hdc), kAny, kAny, kAny}, Bits(format)},
        {"DescribePixelFormat", {Bits(hdc), Bits(format), 40, kAny}, kAny},
        {"malloc", {sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY), kAny, kAny, kAny}, table},
        {"CreatePalette", {table, kAny, kAny, kAny}, Bits(palette)},
        {"SelectPalette", {Bits(hdc), Bits(palette), FALSE, kAny}, kAny},
        {"RealizePalette", {Bits(hdc), kAny, kAny, kAny}, kAny},
        {"free", {table, kAny, kAny, kAny}, kAny},
    }));
    EXPECT_EQ(paletteTableVersion, 0x300);
    EXPECT_EQ(paletteTableEntries, 256);
    EXPECT_EQ(CurrentPalette(), palette);

    const std::vector<PALETTEENTRY> entries = EntriesOf(palette);
    ASSERT_EQ(entries.size(), 256u);
    // Red changes with each entry, green every 8 entries and blue every 64, following the bit
    // positions of the layout.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PALETTEENTRY& entry = entries[i];
        EXPECT_EQ(entry.peRed, kThreeBitLevels[i % 8]) << "entry " << i;
        EXPECT_EQ(entry.peGreen, kThreeBitLevels[(i / 8) % 8]) << "entry " << i;
        EXPECT_EQ(entry.peBlue, kTwoBitLevels[i / 64]) << "entry " << i;
        EXPECT_EQ(entry.peFlags, 0) << "entry " << i;
    }
    // A case worked by hand: 42 is 00 101 010 in binary, so red is level 2 (72), green level 5
    // (182) and blue level 0.
    EXPECT_EQ(entries[42].peRed, 72);
    EXPECT_EQ(entries[42].peGreen, 182);
    EXPECT_EQ(entries[42].peBlue, 0);
}

// One palette entry to spot-check: its index and the colour it must hold.
struct Colour {
    std::uint32_t index;
    std::uint8_t red, green, blue;
};

struct PaletteCase {
    const char* name;
    PIXELFORMATDESCRIPTOR description;
    std::uint32_t entryCount; // 0: no palette
    std::vector<Colour> colours;
};

// The count is 2 to the power of the depth: 1 for depth 0 and 32768 for depth 15. LOGPALETTE
// counts entries in 16 bits, so the 65536 of depth 16 would not fit, and from there on no palette
// is expected. In Depth15At555, index 1 << 10 is red level 1 of 31: 255 / 31 is 8.2, cut to 8.
const PaletteCase kPaletteCases[] = {
    {"Layout332",
     PaletteFormat(8, 3, 0, 3, 3, 2, 6),
     256,
     {{0, 0, 0, 0}, {42, 72, 182, 0}, {255, 255, 255, 255}, {0x92, 72, 72, 170}}},
    {"Depth4OneBitEach",
     PaletteFormat(4, 1, 0, 1, 1, 1, 2),
     16,
     {{0, 0, 0, 0},
      {5, 255, 0, 255},
      {7, 255, 255, 255},
      {8, 0, 0, 0},
      {13, 255, 0, 255},
      {15, 255, 255, 255}}},
    {"EightBitRed",
     PaletteFormat(8, 8, 0, 0, 0, 0, 0),
     256,
     {{0, 0, 0, 0}, {1, 1, 0, 0}, {127, 127, 0, 0}, {200, 200, 0, 0}, {255, 255, 0, 0}}},
    {"Depth15At555",
     PaletteFormat(15, 5, 10, 5, 5, 5, 0),
     32768,
     {{0, 0, 0, 0}, {1 << 10, 8, 0, 0}, {0x7FFF, 255, 255, 255}, {0x03E0, 0, 255, 0}}},
    {"Depth0", PaletteFormat(0, 0, 0, 0, 0, 0, 0), 1, {{0, 0, 0, 0}}},
    {"Depth16", PaletteFormat(16, 5, 11, 6, 5, 5, 0), 0, {}},
    {"Depth24", PaletteFormat(24, 8, 16, 8, 8, 8, 0), 0, {}},
    {"Depth255", PaletteFormat(255, 8, 255, 8, 200, 8, 32), 0, {}},
    {"NoNeedPaletteFlag",
     PaletteFormat(8, 3, 0, 3, 3, 2, 6, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL),
     0,
     {}},
};

// GoogleTest finds this overload by argument type and prints the case's name in messages instead
// of the raw bytes of the structure.
void PrintTo(const PaletteCase& c, std::ostream* out) {
    *out << c.name;
}

class PaletteForFormat : public PixelFormatTest, public testing::WithParamInterface<PaletteCase> {};

TEST_P(PaletteForFormat, BuildsThePaletteTheDescriptionNeeds) {
    const PaletteCase& c = GetParam();
    const HPALETTE before = CurrentPalette();
    StartRecording();
    const HPALETTE palette = BuildPaletteForFormat(hdc, c.description);
    StopRecording();

    // No palette means no calls at all, not even an allocation, and the context keeps the palette
    // it had.
    if (c.entryCount == 0) {
        EXPECT_EQ(palette, nullptr);
        EXPECT_TRUE(CallsAre({}));
        EXPECT_EQ(CurrentPalette(), before);
        return;
    }
    ASSERT_NE(palette, nullptr);
    palettes.push_back(palette);
    ASSERT_GE(RecordedCalls().size(), 1);
    const std::uintptr_t table = RecordedCalls()[0].result;
    EXPECT_TRUE(CallsAre({
        {"malloc",
         {sizeof(LOGPALETTE) + c.entryCount * sizeof(PALETTEENTRY), kAny, kAny, kAny},
         table},
        {"CreatePalette", {table, kAny, kAny, kAny}, Bits(palette)},
        {"SelectPalette", {Bits(hdc), Bits(palette), FALSE, kAny}, kAny},
        {"RealizePalette", {Bits(hdc), kAny, kAny, kAny}, kAny},
        {"free", {table, kAny, kAny, kAny}, kAny},
    }));
    EXPECT_EQ(paletteTableVersion, 0x300);
    EXPECT_EQ(paletteTableEntries, c.entryCount);
    EXPECT_EQ(CurrentPalette(), palette);

    const std::vector<PALETTEENTRY> entries = EntriesOf(palette);
    // Fatal, so that the sampled indices below stay within the vector.
    ASSERT_EQ(entries.size(), c.entryCount);
    for (const Colour& colour : c.colours) {
        const PALETTEENTRY& entry = entries[colour.index];
        EXPECT_EQ(entry.peRed, colour.red) << "entry " << colour.index;
        EXPECT_EQ(entry.peGreen, colour.green) << "entry " << colour.index;
        EXPECT_EQ(entry.peBlue, colour.blue) << "entry " << colour.index;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].peFlags, 0) << "entry " << i;
    }
    // Only the depth 4 case has 16 entries. Its three colours use bits 0 to 2, so bit 3 has no
    // effect and entries 8 to 15 repeat 0 to 7: 13 is 1101 in binary and looks like 5, 0101.
    if (c.entryCount == 16) {
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(std::memcmp(&entries[i], &entries[i + 8], sizeof(PALETTEENTRY)), 0)
                << "entries " << i << " and " << i + 8;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PaletteForFormat, testing::ValuesIn(kPaletteCases),
                         [](const testing::TestParamInfo<PaletteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PixelFormatTest, QueryNewPaletteWithoutPaletteDoesNothing) {
    // Empties the update region first, so that anything pending afterwards comes from the handler.
    ValidateRect(hwnd, nullptr);
    StartRecording();
    EXPECT_EQ(OnQueryNewPalette(hwnd, hdc, nullptr), 0);
    StopRecording();
    EXPECT_TRUE(CallsAre({}));
    EXPECT_FALSE(UpdatePending());
}

TEST_F(PixelFormatTest, QueryNewPaletteRealizesAndRepaintsWithoutErase) {
    const HPALETTE palette = MakePalette();
    ValidateRect(hwnd, nullptr);
    StartRecording();
    const LRESULT result = OnQueryNewPalette(hwnd, hdc, palette);
    StopRecording();
    // The exact count is fatal because the result of the second call is read from the log below.
    ASSERT_EQ(RecordedCalls().size(), 3);
    EXPECT_TRUE(CallsAre({
        {"SelectPalette", {Bits(hdc), Bits(palette), FALSE, kAny}, kAny},
        {"RealizePalette", {Bits(hdc), kAny, kAny, kAny}, kAny},
        {"InvalidateRect", {Bits(hwnd), 0, FALSE, kAny}, kAny},
    }));
    // The handler's return value must be the count RealizePalette gave, not a plain TRUE.
    EXPECT_EQ(Bits(result), RecordedCalls()[1].result);
    EXPECT_EQ(CurrentPalette(), palette);
    EXPECT_TRUE(WholeClientPending());
}

class QueryNewPaletteResult : public PixelFormatTest, public testing::WithParamInterface<UINT> {};

TEST_P(QueryNewPaletteResult, ReturnsExactlyWhatRealizePaletteGave) {
    const HPALETTE palette = MakePalette();
    // Overrides the result of RealizePalette, so that counts this display would not produce can be
    // tested too.
    realizeResult = GetParam();
    EXPECT_EQ(OnQueryNewPalette(hwnd, hdc, palette), static_cast<LRESULT>(GetParam()));
}

// GDI_ERROR is 0xFFFFFFFF. As a UINT it widens without a sign, so a 64-bit LRESULT holds
// 4294967295 rather than -1.
INSTANTIATE_TEST_SUITE_P(Counts, QueryNewPaletteResult,
                         testing::Values(0u, 1u, 7u, 236u, 256u, static_cast<UINT>(GDI_ERROR)),
                         [](const testing::TestParamInfo<UINT>& info) {
                             return "Realized" + std::to_string(info.param);
                         });

TEST_F(PixelFormatTest, PaletteChangedWithoutPaletteDoesNothing) {
    const HWND other = GetDesktopWindow();
    ValidateRect(hwnd, nullptr);
    StartRecording();
    // Tried with another window as the source and then with this one, since without a palette
    // neither may cause a call.
    OnPaletteChanged(hwnd, reinterpret_cast<WPARAM>(other), hdc, nullptr);
    OnPaletteChanged(hwnd, reinterpret_cast<WPARAM>(hwnd), hdc, nullptr);
    StopRecording();
    EXPECT_TRUE(CallsAre({}));
    EXPECT_FALSE(UpdatePending());
}

TEST_F(PixelFormatTest, PaletteChangedByThisWindowDoesNothing) {
    const HPALETTE palette = MakePalette();
    ValidateRect(hwnd, nullptr);
    StartRecording();
    // WM_PALETTECHANGED names in wParam the window that caused the change. Realizing in answer to
    // one's own change could raise the message again without end, so the handler must leave even
    // the selected palette alone.
    OnPaletteChanged(hwnd, reinterpret_cast<WPARAM>(hwnd), hdc, palette);
    StopRecording();
    EXPECT_TRUE(CallsAre({}));
    EXPECT_NE(CurrentPalette(), palette);
    EXPECT_FALSE(UpdatePending());
}

TEST_F(PixelFormatTest, PaletteChangedByAnotherWindowRealizesAndRemapsWithoutRepaint) {
    const HPALETTE palette = MakePalette();
    const HWND other = GetDesktopWindow();
    ValidateRect(hwnd, nullptr);
    StartRecording();
    OnPaletteChanged(hwnd, reinterpret_cast<WPARAM>(other), hdc, palette);
    StopRecording();
    // UpdateColors remaps the pixels already on screen to the newly realized palette, so it has to
    // come last. The table has no InvalidateRect, unlike that of OnQueryNewPalette.
    EXPECT_TRUE(CallsAre({
        {"SelectPalette", {Bits(hdc), Bits(palette), FALSE, kAny}, kAny},
        {"RealizePalette", {Bits(hdc), kAny, kAny, kAny}, kAny},
        {"UpdateColors", {Bits(hdc), kAny, kAny, kAny}, kAny},
    }));
    EXPECT_EQ(CurrentPalette(), palette);
    EXPECT_FALSE(UpdatePending());
}

TEST_F(PixelFormatTest, DestroyWithoutPaletteDeletesNothing) {
    StartRecording();
    DestroyPalette(nullptr);
    StopRecording();
    EXPECT_TRUE(CallsAre({}));
}

TEST_F(PixelFormatTest, DestroyDeletesThePalette) {
    struct {
        WORD version, count;
        PALETTEENTRY entries[1];
    } table = {0x300, 1, {{1, 2, 3, 0}}};
    // Not added to palettes, because DestroyPalette is what deletes it here.
    const HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&table));
    ASSERT_EQ(GetObjectType(palette), DWORD(OBJ_PAL));
    StartRecording();
    DestroyPalette(palette);
    StopRecording();
    EXPECT_TRUE(CallsAre({{"DeleteObject", {Bits(palette), kAny, kAny, kAny}, kAny}}));
    // GetObjectType gives 0 for a handle that is no longer valid, which confirms that the logged
    // DeleteObject took effect.
    EXPECT_EQ(GetObjectType(palette), 0u);
}

} // namespace
