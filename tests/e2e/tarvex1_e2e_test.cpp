// tarvex1.exe as a user meets it: the window, the moving square, a resize, and each way out, by
// mouse and by keyboard.
//   tarvex1_e2e_test [GOOGLETEST-OPTION...] path/to/tarvex1.exe
#include "end_to_end.h"

namespace e2e {
namespace {

constexpr char kTitle[] = "Tarvex";

// The square keeps 50 of the 250 world units along the client area's shorter side.
int SquarePixels(const Box& client) {
    return (50 * std::min(client.width, client.height) + 125) / 250;
}

std::string Size(const std::optional<Box>& box) {
    return box ? std::to_string(box->width) + "x" + std::to_string(box->height) : "nothing";
}

TEST(Tarvex1, TheWindowItsMovingSquareAResizeAndTheCloseBox) {
    Launched program;
    ASSERT_TRUE(Start(programs.at(0), kTitle, &program, kRed));
    const std::optional<Box> outside = driver::Geometry(session.x, program.window);
    ASSERT_TRUE(outside.has_value()) << "the window's geometry";
    EXPECT_EQ(std::to_string(outside->x) + "," + std::to_string(outside->y), "100,100")
        << "window at 100,100";
    EXPECT_EQ(Size(outside), "250x250") << "window 250x250 outside";

    const Shot first = TakeShot(program.window, "first");
    const std::optional<Box> client = ColourBox(first, kBlue);
    EXPECT_TRUE(client && client->width > 200 && client->height > 150)
        << "a blue client area (" << Size(client) << ")\n    " << Keep(first);
    const std::optional<Box> square = ColourBox(first, kRed);
    ASSERT_TRUE(client && square) << "a blue client area and a red square\n    " << Keep(first);
    const int size = SquarePixels(*client);
    EXPECT_TRUE(std::abs(square->width - size) <= 1 && std::abs(square->height - size) <= 1)
        << "a red square of " << size << " pixels (got " << Size(square) << ")\n    "
        << Keep(first);

    // A later frame with the square elsewhere along both axes.
    std::optional<Box> moved;
    EXPECT_TRUE(WaitFor("a frame with the square moved on", [&](std::string* said) {
        moved = ColourBox(TakeShot(program.window, "second"), kRed);
        *said =
            moved ? "the square is at " + std::to_string(moved->x) + "," + std::to_string(moved->y)
                  : "no square";
        return moved && moved->x != square->x && moved->y != square->y;
    }));
    EXPECT_TRUE(moved && moved->x != square->x && moved->y != square->y)
        << "the square moved diagonally (" << square->x << "," << square->y << " -> "
        << (moved ? std::to_string(moved->x) + "," + std::to_string(moved->y) : "nothing") << ")";

    std::string why;
    EXPECT_TRUE(driver::Resize(session.x, program.window, 450, 300, &why)) << why;
    Shot resized;
    std::optional<Box> resizedClient;
    EXPECT_TRUE(WaitFor("a frame drawn at the new size", [&](std::string* said) {
        resized = TakeShot(program.window, "resized");
        resizedClient = ColourBox(resized, kBlue);
        *said = "a blue client area of " + Size(resizedClient);
        return resizedClient && resizedClient->width > 400;
    }));
    ASSERT_TRUE(resizedClient) << "a blue client area after the resize\n    " << Keep(resized);
    const std::optional<Box> resizedSquare = ColourBox(resized, kRed);
    const int resizedSize = SquarePixels(*resizedClient);
    EXPECT_TRUE(resizedSquare && std::abs(resizedSquare->width - resizedSize) <= 1 &&
                std::abs(resizedSquare->height - resizedSize) <= 1)
        << "after a resize to a " << Size(resizedClient) << " client the square is " << resizedSize
        << " pixels (got " << Size(resizedSquare) << ")\n    " << Keep(resized);
    EXPECT_TRUE(resizedClient->width > 400 && resizedClient->height < 300 &&
                resizedClient->width > resizedClient->height)
        << "the client area followed the resize to 450x300 (" << Size(resizedClient) << ")\n    "
        << Keep(resized);

    // Out through the close box of the caption.
    EXPECT_TRUE(CloseBox(program.window));
    EXPECT_EQ(ExitOf(&program), "0") << "closing the window ends the process with 0";
}

// Out by the keys a Windows user presses, each way in an instance of its own: the way's name and
// its keys as xdotool names them.
struct WayOut {
    const char* name;
    const char* keys;
};

class Tarvex1WayOut : public testing::TestWithParam<WayOut> {};

TEST_P(Tarvex1WayOut, EndsTheProcessWithZero) {
    Launched program;
    ASSERT_TRUE(Start(programs.at(0), kTitle, &program, kRed));
    EXPECT_TRUE(Keys(program.window, GetParam().keys)) << GetParam().name << " reaches the window";
    EXPECT_EQ(ExitOf(&program), "0") << GetParam().name << " ends the process with 0";
}

INSTANTIATE_TEST_SUITE_P(ByKeyboard, Tarvex1WayOut,
                         testing::Values(WayOut{"Alt+F4", "alt+F4"},
                                         WayOut{"Alt+Space, C", "alt+space c"}));

} // namespace
} // namespace e2e
