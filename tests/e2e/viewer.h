// What the end-to-end tests of ruvane.exe (ruvane_e2e_test, desktop_e2e_test) know of the
// viewer: where its projection puts a model point, whether the outline passes there, where the
// menu bar's titles are, key presses and the frame they lead to, and the About dialog's controls
// as the window probe reads them. No other program has this viewer, so none of it is in
// end_to_end.h. A client area is its place in the X window, "LEFT TOP WIDTH HEIGHT" in pixels, as
// the window probe's `client` request prints it.
#pragma once

#include "end_to_end.h"

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The client area's place in the X window, in pixels.
struct ClientArea {
    int left;
    int top;
    int width;
    int height;
};

// The four whole numbers of TEXT's first line, such as the probe's answer "4 42 392 354"; none
// when that line holds anything else.
std::optional<ClientArea> ClientAreaFrom(const std::string& text);

// A point of the model, in the viewer's units.
struct ModelPoint {
    double x;
    double y;
};

// A pixel of the window: its column and its row.
struct Pixel {
    int column;
    int row;
    bool operator==(const Pixel&) const = default;
};

// The pixel of model point POINT under the viewer's projection: 200 units along the client
// area's shorter side, the origin at its centre, the y axis up. Each coordinate is cut toward
// zero, as the tests always placed their points.
Pixel ToPixel(const ClientArea& client, ModelPoint point);

// The cylinder's 16 rim vertices, 20 units from the axis, from the top clockwise, each
// coordinate rounded to 6 decimals.
std::vector<ModelPoint> RimVertices();

// Whether the outline passes each model point: a pixel of the viewer's grey (kMidGrey within
// 5 %) within 2 pixels of it, in the 5x5 square around its pixel. Names each point where it does
// not, with the colours that square shows.
testing::AssertionResult GreyAt(const Shot& shot, const std::optional<ClientArea>& client,
                                const std::vector<ModelPoint>& points);

// Whether the 5x5 square around each model point's pixel is white: the least red of its pixels
// is 255. Names each point where it is not, with the colours that square shows.
testing::AssertionResult WhiteAt(const Shot& shot, const std::optional<ClientArea>& client,
                                 const std::vector<ModelPoint>& points);

// The grey level ImageMagick 6 (Q16) gives a pixel in -colorspace gray, 0 to 65535.
int GreyLevel(Colour colour);

// The middle of each title of the menu bar, from the left: runs of columns with dark (text)
// pixels in the 12 rows of the menu bar that end 4 rows above the client area, a gap of 6 columns
// or more starting the next title. None when there is no picture or no client area.
std::vector<Pixel> MenuBarTitles(const Shot& shot, const std::optional<ClientArea>& client);

// COUNT presses of KEY, one at a time, to the window that has the focus, and the window's frame
// they lead to (DrawnAfter).
testing::AssertionResult Presses(Window window, const std::string& key, int count);

// The caption of the viewer's About dialog.
constexpr char kAboutTitle[] = "About OpenGL";

// The About dialog's controls as the window probe reads them (`dialog About OpenGL`: "ID: text"
// lines, "IDOK at: X Y", "dialog at: X Y", and the probe's own "probe GL_RENDERER: ..."), once
// the dialog has filled them in: once the probe's renderer line is there. *controls is what the
// probe read last either way.
testing::AssertionResult AboutDialogControls(std::string* controls);

// The probe's own GL_RENDERER string among the About dialog's controls; empty when it is not
// there.
std::string AboutRenderer(const std::string& controls);

// Whether the About dialog's renderer control (1001) shows the probe's own renderer string, that
// string not empty: the dialog shows what the platform's OpenGL says.
testing::AssertionResult ShowsOwnRenderer(const std::string& controls);

// The two numbers of the line of TEXT that begins with LABEL ("IDOK at: "), as a pixel; (0, 0)
// when there is no such line, a click there then closing nothing.
Pixel PixelAfter(const std::string& text, const std::string& label);

} // namespace e2e
