// What the tests of ruvane.exe know of the viewer: its projection, its outline's pixels, its menu
// bar's titles, key presses, and its About dialog as the window probe reads it.
#include "viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace e2e {

namespace {

// The angle between two rim vertices: the viewer's step, its float 3.1415 / 8, not pi / 8.
constexpr double kRimStep = 0.39268749952316284;
constexpr double kRimRadius = 20.0;

// Within 2 pixels of a point: the square around its pixel.
constexpr int kSquare = 5;

// How near to the viewer's grey an outline's pixel is, in ImageMagick's -fuzz.
constexpr double kGreyFuzzPercent = 5.0;

// A title's text is darker than this level (of 65535) in ImageMagick's gray, 100 of 255.
constexpr int kDarkLevel = 100 * 257;

// Columns of the menu bar between two titles: the spaces within a title are narrower.
constexpr int kTitleGap = 6;

testing::AssertionResult Result(bool ok, const std::string& why) {
    return ok ? testing::AssertionSuccess() : testing::AssertionFailure() << why;
}

std::string Text(ModelPoint point) {
    std::ostringstream text;
    text << "(" << point.x << ", " << point.y << ")";
    return text.str();
}

// The colours of a picture, each with how many pixels have it, in the order they first come.
std::string Colours(const Picture& picture) {
    std::vector<std::pair<Colour, int>> counts;
    for (const Colour colour : picture.pixels) {
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& count) { return count.first == colour; });
        if (found == counts.end()) {
            counts.emplace_back(colour, 1);
        } else {
            ++found->second;
        }
    }
    std::string text;
    for (const auto& [colour, count] : counts) {
        text +=
            (text.empty() ? "" : ", ") + std::to_string(count) + " x " + driver::Describe(colour);
    }
    return text;
}

bool HasGrey(const Picture& square) {
    return std::any_of(square.pixels.begin(), square.pixels.end(), [](Colour colour) {
        return driver::Alike(colour, kMidGrey, kGreyFuzzPercent);
    });
}

bool AllWhite(const Picture& square) {
    return std::all_of(square.pixels.begin(), square.pixels.end(),
                       [](Colour colour) { return colour.red == 255; });
}

// TEST on the square around each point's pixel; WHAT names a point where it does not hold.
testing::AssertionResult AtPoints(const Shot& shot, const std::optional<ClientArea>& client,
                                  const std::vector<ModelPoint>& points,
                                  bool (*test)(const Picture& square), const std::string& what) {
    if (!shot.taken) {
        return Result(false, "no screenshot: the picture to look at was not taken: " + shot.why);
    }
    if (!client || client->width <= 0 || client->height <= 0) {
        return Result(false, "no client area to place the points in");
    }
    if (points.empty()) {
        return Result(false, "no point to look at");
    }
    std::string failed;
    for (const ModelPoint point : points) {
        const Pixel pixel = ToPixel(*client, point);
        const Picture square = driver::Crop(shot.picture, {.width = kSquare,
                                                           .height = kSquare,
                                                           .x = pixel.column - kSquare / 2,
                                                           .y = pixel.row - kSquare / 2});
        if (!square.pixels.empty() && test(square)) {
            continue;
        }
        failed += (failed.empty() ? "" : "\n") + std::string("not ") + what + " model point " +
                  Text(point) + ", pixel (" + std::to_string(pixel.column) + ", " +
                  std::to_string(pixel.row) + "): " +
                  (square.pixels.empty() ? "it is outside the picture"
                                         : "the square shows " + Colours(square));
    }
    return Result(failed.empty(), failed);
}

// The probe's own renderer string, among the About dialog's controls.
constexpr char kRendererLabel[] = "probe GL_RENDERER: ";

// The rest of the first line of TEXT that begins with LABEL; none when no line does.
std::optional<std::string> LineAfter(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(label, 0) == 0) {
            return line.substr(label.size());
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ClientArea> ClientAreaFrom(const std::string& text) {
    std::istringstream line(text.substr(0, text.find('\n')));
    ClientArea area = {};
    std::string extra;
    if (!(line >> area.left >> area.top >> area.width >> area.height) || line >> extra) {
        return std::nullopt;
    }
    return area;
}

Pixel ToPixel(const ClientArea& client, ModelPoint point) {
    const double scale = std::min(client.width, client.height) / 200.0;
    return {static_cast<int>(client.left + client.width / 2.0 + point.x * scale),
            static_cast<int>(client.top + client.height / 2.0 - point.y * scale)};
}

std::vector<ModelPoint> RimVertices() {
    // To 6 decimals, as the points were always given.
    const auto rounded = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", value);
        return std::strtod(text, nullptr);
    };
    std::vector<ModelPoint> vertices;
    for (int k = 0; k < 16; ++k) {
        vertices.push_back({rounded(kRimRadius * std::sin(k * kRimStep)),
                            rounded(kRimRadius * std::cos(k * kRimStep))});
    }
    return vertices;
}

testing::AssertionResult GreyAt(const Shot& shot, const std::optional<ClientArea>& client,
                                const std::vector<ModelPoint>& points) {
    return AtPoints(shot, client, points, HasGrey, "grey within 2 pixels of");
}

testing::AssertionResult WhiteAt(const Shot& shot, const std::optional<ClientArea>& client,
                                 const std::vector<ModelPoint>& points) {
    return AtPoints(shot, client, points, AllWhite, "all white around");
}

int GreyLevel(Colour colour) {
    // Rec. 709 luma of the stored (gamma-encoded) values, 0.212656 R + 0.715158 G + 0.072186 B,
    // each 8-bit channel as its 16-bit quantum (times 257), rounded to a whole level: in whole
    // numbers, so that no level comes out one off. Measured against `convert -colorspace gray`
    // on every 24-bit colour.
    const long weighted = 212656L * colour.red + 715158L * colour.green + 72186L * colour.blue;
    return static_cast<int>((257L * weighted + 500000) / 1000000);
}

std::vector<Pixel> MenuBarTitles(const Shot& shot, const std::optional<ClientArea>& client) {
    if (!shot.taken || !client || client->width <= 0 || client->height <= 0) {
        return {};
    }
    const Picture bar = driver::Crop(
        shot.picture,
        {.width = client->width, .height = 12, .x = client->left, .y = client->top - 16});
    std::vector<bool> dark(static_cast<std::size_t>(bar.width), false);
    for (int y = 0; y < bar.height; ++y) {
        for (int x = 0; x < bar.width; ++x) {
            if (GreyLevel(bar.At(x, y)) < kDarkLevel) {
                dark[static_cast<std::size_t>(x)] = true;
            }
        }
    }
    // Runs of dark columns, each with its first and last column.
    std::vector<std::pair<int, int>> runs;
    int gap = kTitleGap;
    for (int x = 0; x < bar.width; ++x) {
        if (!dark[static_cast<std::size_t>(x)]) {
            ++gap;
            continue;
        }
        if (gap >= kTitleGap) {
            runs.emplace_back(x, x);
        }
        runs.back().second = x;
        gap = 0;
    }
    std::vector<Pixel> titles;
    for (const auto& [first, last] : runs) {
        titles.push_back({static_cast<int>(client->left + (first + last) / 2.0), client->top - 10});
    }
    return titles;
}

testing::AssertionResult Presses(Window window, const std::string& key, int count) {
    return DrawnAfter(window, std::to_string(count) + " x " + key, [&] {
        for (int press = 0; press < count; ++press) {
            if (testing::AssertionResult pressed = KeysToFocus(key); !pressed) {
                return pressed;
            }
        }
        return testing::AssertionSuccess();
    });
}

testing::AssertionResult AboutDialogControls(std::string* controls) {
    return WaitFor("a filled-in About dialog", [&](std::string* said) {
        std::string why;
        *controls = Probe(std::string("dialog ") + kAboutTitle, &why);
        if (LineAfter(*controls, kRendererLabel)) {
            return true;
        }
        *said = "no GL_RENDERER line in the probe's reading:" +
                (controls->empty() ? " nothing: " + why : "\n" + TextLines(*controls));
        return false;
    });
}

std::string AboutRenderer(const std::string& controls) {
    return LineAfter(controls, kRendererLabel).value_or("");
}

testing::AssertionResult ShowsOwnRenderer(const std::string& controls) {
    const std::string renderer = AboutRenderer(controls);
    return AllOf(
        {Result(!renderer.empty(), "no renderer string of the probe's own: an empty value"),
         HasLine(controls, "1001: " + renderer)});
}

Pixel PixelAfter(const std::string& text, const std::string& label) {
    Pixel pixel = {0, 0};
    if (const std::optional<std::string> numbers = LineAfter(text, label)) {
        std::istringstream(*numbers) >> pixel.column >> pixel.row;
    }
    return pixel;
}

} // namespace e2e
