// The display's windows, focus, keys, clicks and pictures, through Xlib and libxdo.
#include "x_display.h"

#include "wait.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex.h>
#include <sstream>

namespace driver {

namespace {

// The last X error of a request, which Xlib reports to a handler rather than to the call: the
// default handler ends the process.
int lastErrorCode = 0;

int RecordError(Display*, XErrorEvent* event) {
    lastErrorCode = event->error_code;
    return 0;
}

// Runs the requests of CALL and says whether the server refused none of them.
template <typename Call> bool WithoutError(Display* display, Call call) {
    XSync(display, False);
    lastErrorCode = 0;
    call();
    XSync(display, False);
    return lastErrorCode == 0;
}

std::string Hex(Window window) {
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

// A title as a regular expression that matches it alone.
std::string ExactPattern(const std::string& title) {
    std::string pattern = "^";
    for (const char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

// The names xdotool gives the modifiers, beside the keysyms' own.
bool KnownKeyName(const std::string& name) {
    static const char* const kAliases[] = {"alt", "ctrl", "control", "shift", "super", "meta"};
    for (const char* alias : kAliases) {
        if (name == alias) {
            return true;
        }
    }
    return XStringToKeysym(name.c_str()) != NoSymbol;
}

// A channel of a TrueColor pixel, by its mask: where its bits lie and their largest value, found
// once for a picture, so that each pixel costs a shift and a scale.
struct ChannelBits {
    unsigned long mask = 0;
    int shift = 0;
    unsigned long maximum = 1;
};

ChannelBits BitsOf(unsigned long mask) {
    ChannelBits bits;
    bits.mask = mask;
    if (mask == 0) {
        return bits;
    }
    while (((mask >> bits.shift) & 1) == 0) {
        ++bits.shift;
    }
    bits.maximum = mask >> bits.shift;
    return bits;
}

// The 8-bit value of a pixel's channel.
std::uint8_t Channel(unsigned long pixel, const ChannelBits& bits) {
    return static_cast<std::uint8_t>(((pixel & bits.mask) >> bits.shift) * 255 / bits.maximum);
}

// A display that goes away ends the test's process, as Xlib ends every client then: said in the
// test's own words first, so that the failure does not read as the test's.
int DisplayGone(Display* display) {
    std::fprintf(stderr, "driver: the X display %s is gone\n", DisplayString(display));
    std::exit(1);
}

// Every window below WINDOW, into ALL. A window that has gone meanwhile has none.
void AddDescendants(Display* display, Window window, std::vector<Window>* all) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        all->push_back(children[i]);
        AddDescendants(display, children[i], all);
    }
    if (children != nullptr) {
        XFree(children);
    }
}

// Whether the window's name (WM_NAME) matches the regular expression, a window without one
// counting as named "".
bool NameMatches(Display* display, Window window, const regex_t& pattern) {
    XTextProperty property = {};
    if (XGetWMName(display, window, &property) == 0 || property.nitems == 0) {
        if (property.value != nullptr) {
            XFree(property.value);
        }
        return regexec(&pattern, "", 0, nullptr, 0) == 0;
    }
    char** names = nullptr;
    int count = 0;
    Xutf8TextPropertyToTextList(display, &property, &names, &count);
    bool matches = false;
    for (int i = 0; i < count && !matches; ++i) {
        matches = regexec(&pattern, names[i], 0, nullptr, 0) == 0;
    }
    if (names != nullptr) {
        XFreeStringList(names);
    }
    XFree(property.value);
    return matches;
}

// The windows that SEARCH asks for (shown, of a name, of a process), the root among them, in the
// order of their ids: what libxdo's xdo_search_windows finds, case aside in names as there, but
// not libxdo's, which frees a list of children a second time when a window goes while it looks
// (3.20160805: a stale pointer after a failed XQueryTree), as Wine's short-lived windows do.
std::vector<Window> Search(const XSession& session, const xdo_search_t& search) {
    regex_t pattern = {};
    const bool byName = (search.searchmask & SEARCH_NAME) != 0;
    if (byName && regcomp(&pattern, search.winname != nullptr ? search.winname : "^$",
                          REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
        return {};
    }
    Display* display = session.display;
    std::vector<Window> all = {DefaultRootWindow(display)};
    AddDescendants(display, all.front(), &all);
    std::vector<Window> windows;
    for (const Window window : all) {
        XWindowAttributes attributes = {};
        if ((search.searchmask & SEARCH_ONLYVISIBLE) != 0 &&
            (XGetWindowAttributes(display, window, &attributes) == 0 ||
             attributes.map_state != IsViewable)) {
            continue;
        }
        if ((search.searchmask & SEARCH_PID) != 0 && WindowPid(session, window) != search.pid) {
            continue;
        }
        if (byName && !NameMatches(display, window, pattern)) {
            continue;
        }
        windows.push_back(window);
    }
    if (byName) {
        regfree(&pattern);
    }
    std::sort(windows.begin(), windows.end());
    return windows;
}

// Asks the window manager to make the window active, as a pager does (_NET_ACTIVE_WINDOW): what
// libxdo's xdo_activate_window sends, but not that, which never frees the properties it reads to
// learn whether the window manager supports it.
void Activate(Display* display, Window window) {
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, attributes.root, False, SubstructureNotifyMask | SubstructureRedirectMask,
               &event);
}

} // namespace

bool Connect(XSession* session, const char* name, std::string* why) {
    XSetErrorHandler(RecordError);
    XSetIOErrorHandler(DisplayGone);
    session->display = XOpenDisplay(name);
    if (session->display == nullptr) {
        const char* shown = name != nullptr ? name : std::getenv("DISPLAY");
        *why = std::string("cannot open the display ") + (shown != nullptr ? shown : "(none)");
        return false;
    }
    session->xdo = xdo_new_with_opened_display(session->display, name, 0);
    if (session->xdo == nullptr) {
        XCloseDisplay(session->display);
        session->display = nullptr;
        *why = "libxdo cannot use the display";
        return false;
    }
    session->xdo->quiet = 1;
    return true;
}

void Disconnect(XSession* session) {
    if (session->xdo != nullptr) {
        // Closes the display it was given too.
        session->xdo->close_display_when_freed = 1;
        xdo_free(session->xdo);
    } else if (session->display != nullptr) {
        XCloseDisplay(session->display);
    }
    *session = XSession{};
}

std::vector<Window> ShownWindows(const XSession& session, const std::string& title, int pid) {
    const std::string pattern = ExactPattern(title);
    xdo_search_t search = {};
    search.winname = pattern.c_str();
    search.searchmask = SEARCH_NAME | SEARCH_ONLYVISIBLE | (pid != 0 ? SEARCH_PID : 0);
    search.only_visible = 1;
    search.pid = pid;
    search.max_depth = -1;
    search.require = xdo_search_t::SEARCH_ALL;
    return Search(session, search);
}

std::vector<Window> AllShownWindows(const XSession& session) {
    xdo_search_t search = {};
    search.searchmask = SEARCH_ONLYVISIBLE;
    search.only_visible = 1;
    search.max_depth = -1;
    search.require = xdo_search_t::SEARCH_ALL;
    return Search(session, search);
}

std::optional<Box> Geometry(const XSession& session, Window window) {
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    bool found = false;
    const bool asked = WithoutError(session.display, [&] {
        found = xdo_get_window_location(session.xdo, window, &x, &y, nullptr) == 0 &&
                xdo_get_window_size(session.xdo, window, &width, &height) == 0;
    });
    if (!asked || !found) {
        return std::nullopt;
    }
    return Box{static_cast<int>(width), static_cast<int>(height), x, y};
}

std::optional<Box> ScreenGeometry(const XSession& session, Window window) {
    XWindowAttributes attributes = {};
    int x = 0;
    int y = 0;
    bool found = false;
    const bool asked = WithoutError(session.display, [&] {
        Window child = 0;
        found = XGetWindowAttributes(session.display, window, &attributes) != 0 &&
                XTranslateCoordinates(session.display, window, attributes.root,
                                      -attributes.border_width, -attributes.border_width, &x, &y,
                                      &child) != 0;
    });
    if (!asked || !found) {
        return std::nullopt;
    }
    return Box{attributes.width, attributes.height, x, y};
}

bool Move(const XSession& session, Window window, int x, int y, std::string* why) {
    if (!WithoutError(session.display, [&] { xdo_move_window(session.xdo, window, x, y); })) {
        *why = "the window " + Hex(window) + " cannot be moved: it is gone";
        return false;
    }
    return true;
}

bool Resize(const XSession& session, Window window, int width, int height, std::string* why) {
    if (!WithoutError(session.display,
                      [&] { xdo_set_window_size(session.xdo, window, width, height, 0); })) {
        *why = "the window " + Hex(window) + " cannot be resized: it is gone";
        return false;
    }
    return true;
}

std::optional<std::vector<long>> Property(const XSession& session, Window window,
                                          const std::string& name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(session.display, name.c_str(), False);
    const bool asked = WithoutError(session.display, [&] {
        XGetWindowProperty(session.display, window, atom, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &left, &data);
    });
    std::optional<std::vector<long>> values;
    if (asked && data != nullptr && format == 32) {
        // Xlib hands 32-bit values over as longs, whatever a long's width.
        const long* longs = reinterpret_cast<const long*>(data);
        values.emplace(longs, longs + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

int WindowPid(const XSession& session, Window window) {
    // Not libxdo's, which reads a property of a window that is gone from a null reply.
    const std::optional<std::vector<long>> pid = Property(session, window, "_NET_WM_PID");
    return pid && !pid->empty() ? static_cast<int>(pid->front()) : 0;
}

Window Root(const XSession& session) {
    return DefaultRootWindow(session.display);
}

bool KeyNamesKnown(const std::string& keys, std::string* why) {
    std::istringstream chords(keys);
    std::string chord;
    bool any = false;
    while (chords >> chord) {
        any = true;
        std::size_t start = 0;
        for (;;) {
            const std::size_t plus = chord.find('+', start);
            const std::string name = chord.substr(start, plus - start);
            if (name.empty() || !KnownKeyName(name)) {
                *why = "no key is named \"" + name + "\" (in \"" + chord + "\")";
                return false;
            }
            if (plus == std::string::npos) {
                break;
            }
            start = plus + 1;
        }
    }
    if (!any) {
        *why = "no key to press";
    }
    return any;
}

bool Focus(const XSession& session, Window window, bool activate, std::chrono::milliseconds limit,
           std::string* why) {
    // Each poll asks again: a request made before a window manager has taken the window in is
    // never answered.
    const std::string what =
        std::string(activate ? "the window manager making " : "the focus on ") + "the window " +
        Hex(window) + (activate ? " active" : "");
    return WaitUntil(
        limit, what,
        [&](std::string* said) {
            const bool asked = WithoutError(session.display, [&] {
                if (activate) {
                    Activate(session.display, window);
                } else {
                    xdo_focus_window(session.xdo, window);
                }
            });
            Window focused = 0;
            if (activate) {
                // The window manager's word (_NET_ACTIVE_WINDOW), read here: libxdo's
                // xdo_get_active_window, like its activation, never frees what it reads.
                const std::optional<std::vector<long>> active =
                    Property(session, Root(session), "_NET_ACTIVE_WINDOW");
                focused = active && !active->empty() ? static_cast<Window>(active->front()) : 0;
            } else {
                xdo_get_focused_window(session.xdo, &focused);
            }
            *said = asked ? std::string(activate ? "active: " : "focused: ") + Hex(focused)
                          : "the window is gone";
            return asked && focused == window;
        },
        why);
}

bool PressKeys(const XSession& session, const std::string& keys, std::string* why) {
    if (!KeyNamesKnown(keys, why)) {
        return false;
    }
    std::istringstream chords(keys);
    std::string chord;
    while (chords >> chord) {
        // xdotool's own pause between keys.
        if (xdo_send_keysequence_window(session.xdo, CURRENTWINDOW, chord.c_str(), 12000) != 0) {
            *why = "the keys \"" + chord + "\" could not be pressed";
            return false;
        }
    }
    XSync(session.display, False);
    return true;
}

bool Click(const XSession& session, Window window, int x, int y, std::string* why) {
    const bool clicked = WithoutError(session.display, [&] {
        xdo_move_mouse_relative_to_window(session.xdo, window, x, y);
        xdo_click_window(session.xdo, CURRENTWINDOW, 1);
    });
    if (!clicked) {
        *why = "no click at " + std::to_string(x) + "," + std::to_string(y) + " in the window " +
               Hex(window) + ": it is gone";
    }
    return clicked;
}

bool ClickOnScreen(const XSession& session, int x, int y, std::string* why) {
    const bool clicked = WithoutError(session.display, [&] {
        xdo_move_mouse(session.xdo, x, y, DefaultScreen(session.display));
        xdo_click_window(session.xdo, CURRENTWINDOW, 1);
    });
    if (!clicked) {
        *why = "no click at " + std::to_string(x) + "," + std::to_string(y) + " on the screen";
    }
    return clicked;
}

std::optional<Picture> Grab(const XSession& session, Window window, std::string* why) {
    XWindowAttributes attributes = {};
    XImage* image = nullptr;
    const bool read = WithoutError(session.display, [&] {
        if (XGetWindowAttributes(session.display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            image =
                XGetImage(session.display, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        }
    });
    if (!read || image == nullptr) {
        if (image != nullptr) {
            XDestroyImage(image);
        }
        *why = "no picture of the window " + Hex(window) +
               (read && attributes.map_state != IsViewable ? ": it is not shown"
                                                           : ": it is gone or cannot be read");
        return std::nullopt;
    }
    Picture picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.reserve(static_cast<std::size_t>(picture.width * picture.height));
    const Visual* visual = attributes.visual;
    const bool trueColour = visual->c_class == TrueColor || visual->c_class == DirectColor;
    // A screen of few colours (an 8-bit PseudoColor one) holds indices into its colour map.
    std::map<unsigned long, Colour> mapped;
    const ChannelBits red = BitsOf(visual->red_mask);
    const ChannelBits green = BitsOf(visual->green_mask);
    const ChannelBits blue = BitsOf(visual->blue_mask);
    // A 24-bit screen's pixels, 32 bits each in this machine's order, read straight from the rows:
    // XGetPixel is a call a pixel, most of a picture's cost.
    const bool direct =
        trueColour && image->bits_per_pixel == 32 &&
        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < picture.height; ++y) {
        const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < picture.width; ++x) {
            unsigned long pixel = 0;
            if (direct) {
                std::uint32_t value = 0;
                std::memcpy(&value, row + 4 * x, sizeof value);
                pixel = value;
            } else {
                pixel = XGetPixel(image, x, y);
            }
            if (trueColour) {
                picture.pixels.push_back(
                    {Channel(pixel, red), Channel(pixel, green), Channel(pixel, blue)});
                continue;
            }
            auto entry = mapped.find(pixel);
            if (entry == mapped.end()) {
                XColor colour = {};
                colour.pixel = pixel;
                XQueryColor(session.display, attributes.colormap, &colour);
                entry = mapped
                            .emplace(pixel, Colour{static_cast<std::uint8_t>(colour.red >> 8),
                                                   static_cast<std::uint8_t>(colour.green >> 8),
                                                   static_cast<std::uint8_t>(colour.blue >> 8)})
                            .first;
            }
            picture.pixels.push_back(entry->second);
        }
    }
    XDestroyImage(image);
    return picture;
}

} // namespace driver

// For LeakSanitizer, in the sanitized builds of programs that link this: libxdo reads the
// keyboard's map with XkbGetMap when it connects, and never frees it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:XkbGetMap\n";
}

// Without the table of the suppressions used, which every program's output would end with.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
