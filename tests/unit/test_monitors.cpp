// The game's monitor and its window on desktops of several layouts, from the rectangles alone:
// the monitor under the pointer at start, the monitor a window is on, the work area the docks
// leave and the window centred in it; and switching between full screen and the window never
// moves the game to another monitor.
#include <gtest/gtest.h>

#include "kit/monitors.h"

#include <string>
#include <vector>

namespace {

using ol::Monitors;
using ol::ScreenRect;
using ol::Strut;

const int frame_w = 800, frame_h = 600;
const ol::FrameExtents no_borders = {0, 0, 0, 0};

struct Layout {
    const char* name;
    std::vector<ScreenRect> monitors;
    int screen_w, screen_h;
    std::vector<Strut> struts;
    std::vector<ScreenRect> offered; // _GTK_WORKAREAS_D<n>
};

// A dock along the top of the screen over the pixels x0 to x1, height pixels high.
Strut top_dock(long height, long x0, long x1) {
    Strut s = {};
    s.top = height, s.top_start_x = x0, s.top_end_x = x1;
    return s;
}

Strut bottom_dock(long height, long x0, long x1) {
    Strut s = {};
    s.bottom = height, s.bottom_start_x = x0, s.bottom_end_x = x1;
    return s;
}

Strut left_dock(long width, long y0, long y1) {
    Strut s = {};
    s.left = width, s.left_start_y = y0, s.left_end_y = y1;
    return s;
}

const Layout one = {"one monitor", {{0, 0, 1920, 1080}}, 1920, 1080, {}, {}};
const Layout side = {
    "side by side", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 3840, 1080, {}, {}};
const Layout unequal = {
    "side by side, unequal", {{0, 0, 2560, 1440}, {2560, 0, 1280, 1024}}, 3840, 1440, {}, {}};
const Layout stacked = {"stacked", {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}, 1920, 2160, {}, {}};
// A panel along the top of the right monitor only, a dock at the bottom of the left one, and a
// dock at the left edge of the lower half of the screen, which no monitor of these holds.
const Layout docked = {"docks on one monitor each",
                       {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
                       3840,
                       1080,
                       {top_dock(32, 1920, 3839), bottom_dock(48, 0, 1919)},
                       {}};
const Layout docked_stacked = {"stacked, a dock beside the lower one",
                               {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}},
                               1920,
                               2160,
                               {left_dock(64, 1080, 2159)},
                               {}};
const Layout small = {"a monitor smaller than the frame",
                      {{0, 0, 1920, 1080}, {1920, 0, 640, 480}},
                      2560,
                      1080,
                      {},
                      {}};
// The desktop's own work areas win over the struts (here a panel the struts do not tell of).
const Layout offered = {
    "work areas offered",       {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},  3840, 1080,
    {top_dock(32, 1920, 3839)}, {{0, 27, 1920, 1053}, {1920, 27, 1920, 1053}}};

// Two outputs showing the same pixels.
const Layout mirrored = {"mirrored", {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, 1920, 1080, {}, {}};

const Layout* const layouts[] = {&one,    &side,           &unequal, &stacked,
                                 &docked, &docked_stacked, &small,   &offered};

std::string text(const ScreenRect& r) {
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

ScreenRect work_area(const Layout& l, int monitor) {
    return Monitors::WorkArea(l.monitors[monitor], l.struts, l.offered, l.screen_w, l.screen_h);
}

TEST(Monitors, TheGameStartsOnTheMonitorUnderThePointer) {
    struct Case {
        const Layout* layout;
        int x, y, monitor;
    };
    const Case cases[] = {
        {&one, 100, 100, 0},       {&side, 400, 300, 0},
        {&side, 2880, 540, 1},     {&side, 1919, 540, 0}, // the last column of the left monitor
        {&side, 1920, 540, 1},     // on the seam: the first column of the right one
        {&stacked, 960, 1079, 0},  // the last row of the upper monitor
        {&stacked, 960, 1080, 1},  // the first row of the lower one
        {&unequal, 3000, 1300, 1}, // below the smaller monitor, on neither: the nearer one
        {&unequal, 2559, 1439, 0}, // the bottom-right corner of the larger one
        {&small, 2000, 479, 1},    // the small monitor's last row
        {&small, 2000, 480, 1},    // just below it, on no monitor: the small one is nearest
        {&mirrored, 100, 100, 0},  // on both: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + ", pointer at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        EXPECT_EQ(Monitors::Under(c.layout->monitors, c.x, c.y), c.monitor);
    }
    EXPECT_EQ(Monitors::Under({}, 0, 0), -1);
}

TEST(Monitors, AWindowIsOnTheMonitorItOverlapsMost) {
    struct Case {
        const Layout* layout;
        ScreenRect window;
        int monitor;
        const char* what;
    };
    const Case cases[] = {
        {&side, {1520, 240, 800, 600}, 1, "astride the seam, halves equal: its centre's"},
        {&side, {1519, 240, 800, 600}, 0, "one column more on the left"},
        {&side, {1800, 240, 800, 600}, 1, "mostly on the right"},
        {&side, {1920, 0, 1920, 1080}, 1, "full screen on the right"},
        {&side, {0, 0, 3840, 1080}, 1, "across both, equally: its centre on the seam's right"},
        {&mirrored, {100, 100, 800, 600}, 0, "on two monitors showing the same: the first"},
        {&side, {5000, 100, 800, 600}, 1, "on no monitor: the nearest to its centre"},
        {&stacked, {160, 480, 1600, 1200}, 1, "astride the horizontal seam: its centre's"},
        {&stacked, {560, 1320, 800, 600}, 1, "wholly on the lower one"},
        {&unequal, {2000, 100, 1000, 800}, 0, "more of it on the larger monitor"},
        {&unequal, {2400, 0, 1400, 1000}, 1, "more of it on the smaller monitor"},
        {&small, {1800, 0, 800, 600}, 1, "on the small monitor and beyond it"},
        {&one, {-300, -200, 800, 600}, 0, "partly off the only monitor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + ", window " + text(c.window) + ": " + c.what);
        EXPECT_EQ(Monitors::Choose(c.layout->monitors, c.window), c.monitor);
    }
    EXPECT_EQ(Monitors::Choose({}, ScreenRect{0, 0, 800, 600}), -1);
}

// The window F11 gives: the largest whole multiple of the frame that fits the monitor's work
// area, centred in it; on a monitor smaller than the frame the largest 4:3 that fits.
TEST(Monitors, TheWindowFitsTheWorkAreaOfItsMonitorCentred) {
    struct Case {
        const Layout* layout;
        int monitor;
        ScreenRect area, window;
    };
    const Case cases[] = {
        {&one, 0, {0, 0, 1920, 1080}, {560, 240, 800, 600}},
        {&side, 0, {0, 0, 1920, 1080}, {560, 240, 800, 600}},
        {&side, 1, {1920, 0, 1920, 1080}, {2480, 240, 800, 600}},
        {&unequal, 0, {0, 0, 2560, 1440}, {480, 120, 1600, 1200}},
        {&unequal, 1, {2560, 0, 1280, 1024}, {2800, 212, 800, 600}},
        {&stacked, 0, {0, 0, 1920, 1080}, {560, 240, 800, 600}},
        {&stacked, 1, {0, 1080, 1920, 1080}, {560, 1320, 800, 600}},
        {&docked, 0, {0, 0, 1920, 1032}, {560, 216, 800, 600}},         // its dock at the bottom
        {&docked, 1, {1920, 32, 1920, 1048}, {2480, 256, 800, 600}},    // its panel at the top
        {&docked_stacked, 0, {0, 0, 1920, 1080}, {560, 240, 800, 600}}, // the dock is below
        {&docked_stacked, 1, {64, 1080, 1856, 1080}, {592, 1320, 800, 600}},
        {&small, 0, {0, 0, 1920, 1080}, {560, 240, 800, 600}},
        {&small, 1, {1920, 0, 640, 480}, {1920, 0, 640, 480}}, // below the frame's size, 4:3
        {&offered, 1, {1920, 27, 1920, 1053}, {2480, 253, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + ", monitor " + std::to_string(c.monitor));
        const ScreenRect area = work_area(*c.layout, c.monitor);
        EXPECT_EQ(text(area), text(c.area));
        EXPECT_EQ(text(Monitors::WindowOn(area, no_borders, frame_w, frame_h)), text(c.window));
    }
}

// With the window manager's borders around it, the window and its borders fit the work area and
// are centred in it; the window itself lies inside them.
TEST(Monitors, TheWindowWithItsBordersIsCentred) {
    struct Case {
        ScreenRect area;
        ol::FrameExtents borders;
        ScreenRect window;
        const char* what;
    };
    const Case cases[] = {
        {{1920, 0, 1920, 1080}, {1, 1, 20, 1}, {2480, 249, 800, 600}, "a title bar"},
        {{0, 0, 1600, 1200}, {1, 1, 20, 1}, {400, 309, 800, 600}, "twice would fit, not with them"},
        {{0, 0, 1602, 1221}, {1, 1, 20, 1}, {1, 20, 1600, 1200}, "twice fits with them, exactly"},
        {{0, 0, 1920, 1080}, {0, 0, 0, 0}, {560, 240, 800, 600}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(Monitors::WindowOn(c.area, c.borders, frame_w, frame_h)), text(c.window));
    }
}

// A dock that would leave nothing of a monitor is not believed: the whole monitor, as with none.
TEST(Monitors, AStrutThatCoversTheMonitorLeavesItWhole) {
    const ScreenRect monitor = {1920, 0, 1920, 1080};
    const ScreenRect area =
        Monitors::WorkArea(monitor, {top_dock(1080, 1920, 3839)}, {}, 3840, 1080);
    EXPECT_EQ(text(area), text(monitor));
}

// Full screen covers the game's monitor, F11 gives the window on it: from either, the monitor
// chosen again is the same, on every monitor of every layout, however many times it is pressed.
TEST(Monitors, SwitchingNeverChangesTheMonitor) {
    for (const Layout* l : layouts) {
        for (int m = 0; m < int(l->monitors.size()); m++) {
            SCOPED_TRACE(std::string(l->name) + ", monitor " + std::to_string(m));
            int game = m;
            for (int press = 0; press < 4; press++) {
                const ScreenRect full = l->monitors[game];
                game = Monitors::Choose(l->monitors, full);
                ASSERT_EQ(game, m) << "full screen, press " << press;
                const ScreenRect window =
                    Monitors::WindowOn(work_area(*l, game), no_borders, frame_w, frame_h);
                game = Monitors::Choose(l->monitors, window);
                ASSERT_EQ(game, m) << "the window " << text(window) << ", press " << press;
            }
        }
    }
}

} // namespace
