// ruvane.exe as a user meets it: the window and its menu bar, the first frame, the arrow keys,
// the Robot menu by keyboard and by mouse, Escape out of a menu, the About dialog by its
// mnemonics too, and each way out, by mouse and by keyboard.
//   ruvane_e2e_test [GOOGLETEST-OPTION...] path/to/ruvane.exe
//       --window-probe=path/to/window_probe.exe
#include "viewer.h"

namespace e2e {
namespace {

constexpr char kTitle[] = "Robot Ruvane";

std::string Place(const std::optional<Box>& box) {
    return box ? std::to_string(box->x) + "," + std::to_string(box->y) : "nothing";
}

std::string Size(const std::optional<Box>& box) {
    return box ? std::to_string(box->width) + "x" + std::to_string(box->height) : "nothing";
}

std::string Text(const std::optional<ClientArea>& client) {
    return client ? std::to_string(client->width) + "x" + std::to_string(client->height) + " at " +
                        std::to_string(client->left) + "," + std::to_string(client->top)
                  : "nothing";
}

// Whether Down turns the part away from the picture of SHOT and Up turns it back to it: the arrow
// keys reach the view.
testing::AssertionResult TurnsAndBack(Window window, const Shot& shot) {
    if (testing::AssertionResult down = Presses(window, "Down", 1); !down) {
        return down;
    }
    if (testing::AssertionResult up = Presses(window, "Up", 1); !up) {
        return up;
    }
    return ShowsImage(window, shot);
}

// Why no window was found, for the message of a check that one was.
std::string Found(Window window, const std::string& why) {
    return window != 0 ? "" : "\n    no window was found: " + why;
}

// What the probe said when it gave no answer, for the message of a check on its answer.
std::string Said(const std::string& why) {
    return why.empty() ? "" : "\n    " + why;
}

// A click on Robot / Arm2 in the Robot popup: the third of its three items, five sixths of the way
// down the middle of its column.
testing::AssertionResult ClickArm2(Window popup) {
    const std::optional<Box> place =
        popup != 0 ? driver::Geometry(session.x, popup) : std::optional<Box>();
    if (!place) {
        return testing::AssertionFailure() << "no popup to click in";
    }
    return ClickOnScreen(place->x + place->width / 2, place->y + place->height * 5 / 6);
}

TEST(Ruvane, TheWindowItsViewsItsMenusAndTheAboutDialog) {
    Launched program;
    ASSERT_TRUE(Start(programs.at(0), kTitle, &program, kMidGrey, true));
    const Window window = program.window;
    EXPECT_TRUE(Keys(window, "")) << "the window takes the focus";
    const std::optional<Box> outside = driver::Geometry(session.x, window);
    EXPECT_EQ(Place(outside), "50,50") << "window at 50,50";
    EXPECT_EQ(Size(outside), "400x400") << "window 400x400 outside";

    const Shot first = TakeShot(window, "first");
    std::string probeWhy;
    const std::optional<ClientArea> client =
        ClientAreaFrom(Probe(std::string("client ") + kTitle, &probeWhy));
    EXPECT_TRUE(client && client->width > 350 && client->top > 30)
        << "a client area below the caption and the menu bar (" << Text(client) << ")"
        << Said(probeWhy);
    const std::vector<Pixel> titles = MenuBarTitles(first, client);
    EXPECT_EQ(titles.size(), 3u) << "three titles on the menu bar (found " << titles.size()
                                 << ")\n    " << Keep(first);
    EXPECT_TRUE(GreyAt(first, client, RimVertices()))
        << "the first frame shows the 16-gon's vertices where the projection puts them\n    "
        << Keep(first);
    EXPECT_TRUE(GreyAt(first, client, {{0, 0}}))
        << "the spokes meet at the centre\n    " << Keep(first);
    EXPECT_TRUE(WhiteAt(first, client, {{0, 30}, {-30, 0}}))
        << "nothing beyond the cylinder\n    " << Keep(first);

    // Down turns the part 5 degrees about the screen's horizontal axis: 18 presses stand it on its
    // side, its top cap now facing down the screen.
    EXPECT_TRUE(Presses(window, "Down", 18));
    const Shot tilted = TakeShot(window, "tilted");
    EXPECT_TRUE(
        AllOf({GreyAt(tilted, client, {{0, -10}, {0, -20}}), WhiteAt(tilted, client, {{0, 10}})}))
        << "after 18 x Down the cylinder lies below the centre\n    " << Keep(tilted);
    // Right turns it about its own vertical axis; back up first, then 18 x Right.
    EXPECT_TRUE(Presses(window, "Up", 18));
    EXPECT_TRUE(Presses(window, "Right", 18));
    const Shot turned = TakeShot(window, "turned");
    EXPECT_TRUE(
        AllOf({GreyAt(turned, client, {{10, 0}, {20, 10}}), WhiteAt(turned, client, {{-10, 0}})}))
        << "after 18 x Right the cylinder lies right of the centre\n    " << Keep(turned);

    // Robot / Arm1 with the keyboard: F10 opens the menu bar on File, Right moves to Robot, Down
    // opens it on Cylinder, Down again reaches Arm1.
    EXPECT_TRUE(DrawnAfter(window, "F10 Right Down Down Return", [&] {
        return Keys(window, "F10 Right Down Down Return");
    })) << "F10, Right, Down, Down, Return draws a new picture";
    const Shot arm1 = TakeShot(window, "arm1");
    EXPECT_TRUE(AllOf(
        {GreyAt(arm1, client, {{-70, 0}, {15, 0}}), WhiteAt(arm1, client, {{0, 20}, {-78, 0}})}))
        << "Robot / Arm1 by keyboard shows Arm1 at its first view\n    " << Keep(arm1);

    // Robot / Arm2 with the mouse: the popup is a window of its own, three items high.
    Window popup = 0;
    std::string why;
    if (titles.size() >= 2) {
        const std::vector<Window> before = driver::AllShownWindows(session.x);
        EXPECT_TRUE(ClickAt(window, titles[1].column, titles[1].row));
        popup = NewWindow(before, &why);
    } else {
        why = "no second title on the menu bar to click";
    }
    EXPECT_NE(popup, 0u) << "clicking \"Robot\" opens its popup" << Found(popup, why);
    EXPECT_TRUE(DrawnAfter(window, "a click on Arm2", [&] { return ClickArm2(popup); }));
    const Shot arm2 = TakeShot(window, "arm2");
    EXPECT_TRUE(AllOf(
        {GreyAt(arm2, client, {{-50, 0}, {10, 0}}), WhiteAt(arm2, client, {{-60, 0}, {-70, 0}})}))
        << "Robot / Arm2 by mouse shows Arm2 at its first view\n    " << Keep(arm2);

    // Escape with a menu open: the first closes the popup, the second leaves the menu bar, and the
    // view is as it was; the arrow keys turn the part again, the menu no longer takes them.
    const Shot noMenu = TakeShot(window, "no-menu");
    const std::vector<Window> beforeFile = driver::AllShownWindows(session.x);
    EXPECT_TRUE(Keys(window, "F10 Down")) << "F10, Down reaches the window";
    const Window filePopup = NewWindow(beforeFile, &why);
    EXPECT_NE(filePopup, 0u) << "F10, Down opens the File popup" << Found(filePopup, why);
    if (filePopup != 0) {
        EXPECT_TRUE(KeysToFocus("Escape"));
        EXPECT_TRUE(WaitUntilHolds("the popup closing", [&] { return Gone(filePopup); }));
        EXPECT_TRUE(Gone(filePopup)) << "Escape closes the popup";
        EXPECT_TRUE(KeysToFocus("Escape"));
        EXPECT_TRUE(WaitFor("the picture from before the menu", [&](std::string* said) {
            const Shot now = TakeShot(window, "shown");
            const long differing =
                now.taken ? driver::DifferingPixels(noMenu.picture, now.picture) : -1;
            *said = !now.taken      ? now.why
                    : differing < 0 ? "a picture of another size than no-menu"
                                    : std::to_string(differing) + " pixels differ from no-menu";
            return differing == 0;
        }));
        EXPECT_TRUE(ShowsImage(window, noMenu))
            << "a second Escape leaves the menu and the view as they were";
        EXPECT_TRUE(TurnsAndBack(window, noMenu)) << "the arrow keys turn the part after the menu";
    }

    // Help / About from the keyboard: F10 on File, Right twice to Help.
    EXPECT_TRUE(Keys(window, "F10 Right Right Down Return"))
        << "F10, Right, Right, Down, Return reaches the window";
    Window dialog = FindWindow(kAboutTitle, &why);
    EXPECT_NE(dialog, 0u) << "Help / About opens \"About OpenGL\"" << Found(dialog, why);
    std::string probed;
    EXPECT_TRUE(AboutDialogControls(&probed));
    EXPECT_TRUE(ShowsOwnRenderer(probed))
        << "the dialog shows the renderer's own string (" << AboutRenderer(probed) << ")";
    EXPECT_TRUE(HasLine(probed, "1007: no error")) << "the dialog lists the no-error text first";
    const Pixel ok = PixelAfter(probed, "IDOK at: ");
    EXPECT_TRUE(ClickAt(dialog, ok.column, ok.row));
    EXPECT_TRUE(WaitUntilHolds("the About dialog closing", [] { return NoWindow(kAboutTitle); }));
    EXPECT_TRUE(NoWindow(kAboutTitle)) << "OK closes the dialog";

    // Help / About by its mnemonics, then closed by the dialog's keys: Return presses its default
    // button, Alt+F4 its close box. The way's name and its keys as xdotool names them.
    struct DialogWayOut {
        const char* name;
        const char* keys;
    };
    for (const DialogWayOut way : {DialogWayOut{"Return", "Return"}, {"Alt+F4", "alt+F4"}}) {
        EXPECT_TRUE(Keys(window, "alt+h a")) << "Alt+H, A reaches the window";
        dialog = FindWindow(kAboutTitle, &why);
        EXPECT_NE(dialog, 0u) << "Alt+H, A opens \"About OpenGL\" (to be closed with " << way.name
                              << ")" << Found(dialog, why);
        // Nothing to close: the next opening would wait as long again for nothing.
        if (dialog == 0) {
            break;
        }
        // The X focus first: Wine moves it to the dialog itself only some time after the dialog
        // shows, and when that comes after the key has closed the dialog, no window is left
        // active.
        EXPECT_TRUE(Keys(dialog, way.keys)) << way.name << " reaches the dialog";
        EXPECT_TRUE(
            WaitUntilHolds("the About dialog closing", [] { return NoWindow(kAboutTitle); }));
        EXPECT_TRUE(NoWindow(kAboutTitle)) << way.name << " closes the dialog";
    }

    // File / Exit from the keyboard.
    EXPECT_TRUE(Keys(window, "F10 Down Return")) << "F10, Down, Return reaches the window";
    EXPECT_EQ(ExitOf(&program), "0") << "File / Exit ends the process with 0";
}

TEST(Ruvane, TheCloseBoxEndsTheProcessWithZero) {
    Launched program;
    ASSERT_TRUE(Start(programs.at(0), kTitle, &program, kMidGrey, true));
    EXPECT_TRUE(CloseBox(program.window));
    EXPECT_EQ(ExitOf(&program), "0") << "the close box ends the process with 0";
}

// Out by the keys a Windows user presses, each way in an instance of its own: Alt+F4, File / Exit
// by its mnemonics, and the system menu's Close. The way's name, its keys as xdotool names them,
// and the name of its case.
struct WayOut {
    const char* name;
    const char* keys;
    const char* test;
};

// A way as a failure names it.
void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.name;
}

class RuvaneWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(RuvaneWayOut, EndsTheProcessWithZero) {
    Launched program;
    ASSERT_TRUE(Start(programs.at(0), kTitle, &program, kMidGrey, true));
    EXPECT_TRUE(Keys(program.window, GetParam().keys)) << GetParam().name << " reaches the window";
    EXPECT_EQ(ExitOf(&program), "0") << GetParam().name << " ends the process with 0";
}

INSTANTIATE_TEST_SUITE_P(ByKeyboard, RuvaneWayOut,
                         testing::Values(WayOut{"Alt+F4", "alt+F4", "AltF4"},
                                         WayOut{"Alt+F, X", "alt+f x", "AltFX"},
                                         WayOut{"Alt+Space, C", "alt+space c", "AltSpaceC"}),
                         [](const testing::TestParamInfo<WayOut>& info) {
                             return std::string(info.param.test);
                         });

} // namespace
} // namespace e2e
