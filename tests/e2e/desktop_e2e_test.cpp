// ruvane.exe as on a user's desktop: a prefix with Wine's own settings and a real window manager
// (openbox) on a display of its own. The window manager frames and lists the window; the arrow
// keys, the menus by mouse and the About dialog work; File / Exit ends it with 0.
//   desktop_e2e_test [GOOGLETEST-OPTION...] path/to/ruvane.exe
//       --window-probe=path/to/window_probe.exe
// inside a session started with --desktop --window-manager, as ctest runs it.
#include "viewer.h"

#include <algorithm>
#include <sstream>

namespace e2e {
namespace {

constexpr char kTitle[] = "Robot Ruvane";

std::string Hex(unsigned long value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

std::string Text(const std::optional<ClientArea>& client) {
    return client ? std::to_string(client->width) + "x" + std::to_string(client->height) + " at " +
                        std::to_string(client->left) + "," + std::to_string(client->top)
                  : "nothing";
}

// Whether the window manager lists WINDOW among its clients (the root's _NET_CLIENT_LIST).
testing::AssertionResult Listed(Window window) {
    const std::optional<std::vector<long>> clients =
        driver::Property(session.x, driver::Root(session.x), "_NET_CLIENT_LIST");
    if (!clients || clients->empty()) {
        return testing::AssertionFailure() << "no _NET_CLIENT_LIST on the root window";
    }
    std::string listed;
    for (const long client : *clients) {
        if (static_cast<Window>(client) == window) {
            return testing::AssertionSuccess();
        }
        listed += (listed.empty() ? "" : ", ") + Hex(static_cast<unsigned long>(client));
    }
    return testing::AssertionFailure() << "no " << Hex(window) << " among " << listed;
}

// Clicks the TITLEth title of the window's menu bar, TITLES being the titles' places
// (MenuBarTitles), then the ITEMth of the ITEMS items of the popup it opens; fails when no popup
// opened or it did not close.
testing::AssertionResult ClickMenu(Window window, const std::vector<Pixel>& titles, int title,
                                   int item, int items) {
    if (title > static_cast<int>(titles.size())) {
        return testing::AssertionFailure()
               << "no title " << title << " on the menu bar (found " << titles.size() << ")";
    }
    const std::vector<Window> before = driver::AllShownWindows(session.x);
    const Pixel place = titles[static_cast<std::size_t>(title - 1)];
    if (testing::AssertionResult clicked = ClickAt(window, place.column, place.row); !clicked) {
        return clicked;
    }
    std::string why;
    const Window popup = NewWindow(before, &why);
    if (popup == 0) {
        return testing::AssertionFailure() << why;
    }
    const std::optional<Box> shown = driver::ScreenGeometry(session.x, popup);
    if (!shown) {
        return testing::AssertionFailure() << "the popup " << Hex(popup) << " is gone";
    }
    if (testing::AssertionResult clicked = ClickOnScreen(
            shown->x + shown->width / 2, shown->y + shown->height * (2 * item - 1) / (2 * items));
        !clicked) {
        return clicked;
    }
    return WaitUntilHolds("the popup menu closing", [&] { return Gone(popup); });
}

TEST(RuvaneOnADesktop, FramedAndListedItsViewsMenusAndAboutDialogAndFileExit) {
    Launched program;
    ASSERT_TRUE(Start(programs.at(0), kTitle, &program, kMidGrey, true));
    const Window window = program.window;
    EXPECT_TRUE(Listed(window)) << "the window manager lists the window";
    const std::optional<std::vector<long>> extents =
        driver::Property(session.x, window, "_NET_FRAME_EXTENTS");
    // Left, right, top, bottom.
    const std::optional<long> frameTop =
        extents && extents->size() >= 3 ? std::optional<long>((*extents)[2]) : std::nullopt;
    EXPECT_TRUE(frameTop && *frameTop > 10)
        << "the window manager frames the window (caption "
        << (frameTop ? std::to_string(*frameTop) : "none") << " pixels high)";

    // The client area's place in the X window, which the window manager reparented into its frame.
    std::string probeWhy;
    const std::optional<ClientArea> onScreen =
        ClientAreaFrom(Probe(std::string("screen ") + kTitle, &probeWhy));
    const std::optional<Box> placed = driver::ScreenGeometry(session.x, window);
    std::optional<ClientArea> client;
    if (onScreen && placed) {
        client = ClientArea{onScreen->left - placed->x, onScreen->top - placed->y, onScreen->width,
                            onScreen->height};
    }
    EXPECT_TRUE(client && client->width > 350 && client->top > 10)
        << "a client area below the menu bar (" << Text(client) << ")"
        << (probeWhy.empty() ? "" : "\n    " + probeWhy);

    EXPECT_TRUE(Keys(window, "", true)) << "the window manager makes the window active";
    const Shot first = TakeShot(window, "first");
    EXPECT_TRUE(AllOf({GreyAt(first, client, {{0, 20}}), WhiteAt(first, client, {{0, 30}})}))
        << "the first frame shows the cylinder\n    " << Keep(first);
    EXPECT_TRUE(Presses(window, "Right", 18));
    const Shot turned = TakeShot(window, "turned");
    EXPECT_TRUE(
        AllOf({GreyAt(turned, client, {{10, 0}, {20, 10}}), WhiteAt(turned, client, {{-10, 0}})}))
        << "after 18 x Right the cylinder lies right of the centre\n    " << Keep(turned);

    const std::vector<Pixel> menuBar = MenuBarTitles(first, client);
    EXPECT_TRUE(DrawnAfter(window, "Robot / Arm2 by mouse", [&] {
        return ClickMenu(window, menuBar, 2, 3, 3);
    })) << "Robot / Arm2 by mouse";
    const Shot arm2 = TakeShot(window, "arm2");
    EXPECT_TRUE(
        AllOf({GreyAt(arm2, client, {{-50, 0}, {10, 0}}), WhiteAt(arm2, client, {{-60, 0}})}))
        << "Arm2 at its first view\n    " << Keep(arm2);

    EXPECT_TRUE(ClickMenu(window, menuBar, 3, 1, 1)) << "Help / About by mouse";
    std::string why;
    const Window dialog = FindWindow(kAboutTitle, &why);
    EXPECT_NE(dialog, 0u) << "Help / About opens \"About OpenGL\""
                          << (dialog != 0 ? "" : "\n    no window was found: " + why);
    std::string probed;
    EXPECT_TRUE(AboutDialogControls(&probed));
    EXPECT_TRUE(ShowsOwnRenderer(probed))
        << "the dialog shows the renderer's own string (" << AboutRenderer(probed) << ")";
    const Pixel ok = PixelAfter(probed, "IDOK at: ");
    const Pixel at = PixelAfter(probed, "dialog at: ");
    // On the screen: the window manager's frame moves the dialog's X window away from its corner.
    EXPECT_TRUE(ClickOnScreen(at.column + ok.column, at.row + ok.row));
    EXPECT_TRUE(WaitUntilHolds("the About dialog closing", [] { return NoWindow(kAboutTitle); }));
    EXPECT_TRUE(NoWindow(kAboutTitle)) << "OK closes the dialog";

    EXPECT_TRUE(ClickMenu(window, menuBar, 1, 1, 1)) << "File / Exit by mouse";
    EXPECT_EQ(ExitOf(&program), "0") << "File / Exit ends the process with 0";
}

} // namespace
} // namespace e2e
