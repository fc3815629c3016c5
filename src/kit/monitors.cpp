// The monitors: the choices made from their rectangles, and their reading from RandR, Xinerama
// or the screen itself.
#include "monitors.h"
#include "frame.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace ol {

// The oldest RandR that tells of monitors (XRRGetMonitors).
static const int randr_monitors_major = 1, randr_monitors_minor = 5;

// The square of the distance from the point to the rectangle (0 inside it).
static long long distance_squared(const ScreenRect& r, int x, int y) {
    // The last pixel held is r.x + r.w - 1, so the distance is counted from there: for x = 0, w =
    // 1920, the point 1919 gives 0 and 1920 gives 1.
    const long long dx = x < r.x ? r.x - x : x >= r.x + r.w ? x - (r.x + r.w - 1) : 0;
    const long long dy = y < r.y ? r.y - y : y >= r.y + r.h ? y - (r.y + r.h - 1) : 0;
    return dx * dx + dy * dy;
}

// The area two rectangles share, in pixels. Spans 0 to 1920 and 1800 to 2200 share 1800 to 1920,
// 120 across.
static long long overlap(const ScreenRect& a, const ScreenRect& b) {
    const long long left = a.x > b.x ? a.x : b.x;
    const long long right = a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w;
    const long long top = a.y > b.y ? a.y : b.y;
    const long long bottom = a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h;
    // Both extents are tested before multiplying: for rectangles apart both ways, two negative
    // extents would give a positive area.
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

int Monitors::Under(const std::vector<ScreenRect>& monitors, int x, int y) {
    int best = -1;
    long long best_distance = 0;
    for (int i = 0; i < int(monitors.size()); i++) {
        const long long d = distance_squared(monitors[i], x, y);
        // The strict comparison keeps the lowest index among equals, such as overlapping monitors
        // that both hold the point at distance 0.
        if (best < 0 || d < best_distance)
            best = i, best_distance = d;
    }
    return best;
}

int Monitors::Choose(const std::vector<ScreenRect>& monitors, const ScreenRect& window) {
    const int cx = window.x + window.w / 2, cy = window.y + window.h / 2;
    int best = -1;
    long long best_overlap = 0, best_distance = 0;
    for (int i = 0; i < int(monitors.size()); i++) {
        const long long o = overlap(monitors[i], window);
        const long long d = distance_squared(monitors[i], cx, cy);
        // With two 1920-wide monitors side by side, a window at x = 1520, 800 wide, overlaps each
        // by 400 columns; its centre, 1920, is at distance 0 from the second and 1 from the first,
        // so the second wins. A window off every monitor ties at overlap 0 and goes to the
        // nearest.
        if (best < 0 || o > best_overlap || (o == best_overlap && d < best_distance))
            best = i, best_overlap = o, best_distance = d;
    }
    return best;
}

ScreenRect Monitors::WorkArea(const ScreenRect& monitor, const std::vector<Strut>& struts,
                              const std::vector<ScreenRect>& offered, int screenWidth,
                              int screenHeight) {
    const ScreenRect* largest = nullptr;
    for (const ScreenRect& a : offered) {
        // Containment must be whole, so an area that spans several monitors is passed over.
        const bool within = a.w > 0 && a.h > 0 && a.x >= monitor.x && a.y >= monitor.y &&
                            a.x + a.w <= monitor.x + monitor.w &&
                            a.y + a.h <= monitor.y + monitor.h;
        if (within &&
            (largest == nullptr || (long long)a.w * a.h > (long long)largest->w * largest->h))
            largest = &a;
    }
    if (largest != nullptr)
        return *largest;

    // The monitor's edges, cut back by each strip that lies on it.
    long left = monitor.x, right = long(monitor.x) + monitor.w;
    long top = monitor.y, bottom = long(monitor.y) + monitor.h;
    // x1 and y1 are pixels the strip still holds, while right and bottom above are one past the
    // monitor's last.
    const auto on_monitor = [&](long x0, long y0, long x1, long y1) { // the strip's pixels, held
        return x1 >= x0 && y1 >= y0 && x0 < long(monitor.x) + monitor.w && x1 >= monitor.x &&
               y0 < long(monitor.y) + monitor.h && y1 >= monitor.y;
    };
    for (const Strut& s : struts) {
        // Struts are measured from the screen's edge, so s.left is itself the first free column:
        // 40 covers columns 0 to 39, and a monitor that starts at 1920 is not touched. Of several
        // strips the deepest counts.
        if (s.left > 0 && on_monitor(0, s.left_start_y, s.left - 1, s.left_end_y) && s.left > left)
            left = s.left;
        if (s.right > 0 &&
            on_monitor(screenWidth - s.right, s.right_start_y, screenWidth - 1, s.right_end_y) &&
            screenWidth - s.right < right)
            right = screenWidth - s.right;
        if (s.top > 0 && on_monitor(s.top_start_x, 0, s.top_end_x, s.top - 1) && s.top > top)
            top = s.top;
        // Measured up from the screen's bottom, not the monitor's: on a screen 1200 high, a strip
        // of 150 starts at 1050 and takes only 30 rows from a monitor that ends at 1080.
        if (s.bottom > 0 &&
            on_monitor(s.bottom_start_x, screenHeight - s.bottom, s.bottom_end_x,
                       screenHeight - 1) &&
            screenHeight - s.bottom < bottom)
            bottom = screenHeight - s.bottom;
    }
    if (right <= left || bottom <= top)
        return monitor;
    return ScreenRect{int(left), int(top), int(right - left), int(bottom - top)};
}

void Frame::WindowSizeFor(int areaWidth, int areaHeight, int frameWidth, int frameHeight,
                          int* width, int* height) {
    // At least 1 each way, as both are divisors below.
    const int fw = frameWidth < 1 ? 1 : frameWidth;
    const int fh = frameHeight < 1 ? 1 : frameHeight;
    if (areaWidth < 1 || areaHeight < 1) { // no area at all: the frame's own size
        *width = fw, *height = fh;
        return;
    }
    // The largest whole multiple that fits both ways: an 800 x 600 frame in 1920 x 1050 goes 2
    // times across but once down, so the window stays 800 x 600.
    const int across = areaWidth / fw, down = areaHeight / fh;
    const int times = across < down ? across : down;
    if (times < 1) { // smaller than the frame: the frame's shape, as large as fits
        const FrameBox fit = Frame::Fit(areaWidth, areaHeight, fw, fh);
        *width = fit.w, *height = fit.h;
        return;
    }
    *width = fw * times;
    *height = fh * times;
}

ScreenRect Monitors::WindowOn(const ScreenRect& area, const FrameExtents& borders, int frameWidth,
                              int frameHeight) {
    const int across = borders.left + borders.right, down = borders.top + borders.bottom;
    int w = 0, h = 0;
    // Borders larger than the area make these sizes negative, which yields the frame's own size.
    Frame::WindowSizeFor(area.w - across, area.h - down, frameWidth, frameHeight, &w, &h);
    // In an area of 1920 x 1050 at 0, 0 with borders of 1, 1, 30 and 1, an 800 x 600 window has
    // its borders start at 559, 209 and itself at 560, 239.
    int left = area.x + (area.w - w - across) / 2, top = area.y + (area.h - h - down) / 2;
    // A window too large for the area would start before it; it is held to the left and top edges
    // and runs over the others.
    if (left < area.x)
        left = area.x;
    if (top < area.y)
        top = area.y;
    return ScreenRect{left + borders.left, top + borders.top, w, h};
}

// ---------------------------------------------------------------------------------------------
// Reading them

static void read_randr(Display* display, Window root, std::vector<ScreenRect>* out) {
    // Each early return leaves the list empty, which sends kit_read_monitors on to Xinerama's
    // screens.
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base) ||
        !XRRQueryVersion(display, &major, &minor))
        return;
    if (major < randr_monitors_major ||
        (major == randr_monitors_major && minor < randr_monitors_minor))
        return;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (monitors == nullptr)
        return;
    for (int i = 0; i < count; i++)
        if (monitors[i].width > 0 && monitors[i].height > 0)
            out->push_back(
                ScreenRect{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
    XRRFreeMonitors(monitors);
}

static void read_xinerama(Display* display, std::vector<ScreenRect>* out) {
    int event_base = 0, error_base = 0;
    if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display))
        return;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (screens == nullptr)
        return;
    // No screen is skipped here, since a screen's place in the list serves as its Xinerama index.
    for (int i = 0; i < count; i++)
        out->push_back(
            ScreenRect{screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height});
    XFree(screens);
}

void kit_read_monitors(Display* display, int screen, MonitorLayout* layout) {
    const Window root = RootWindow(display, screen);
    layout->screen_w = DisplayWidth(display, screen);
    layout->screen_h = DisplayHeight(display, screen);
    layout->monitors.clear();
    layout->xinerama.clear();
    std::vector<ScreenRect> xinerama;
    // Read even where RandR answers, because the indices below are looked up in it.
    read_xinerama(display, &xinerama);
    read_randr(display, root, &layout->monitors);
    if (layout->monitors.empty())
        layout->monitors = xinerama;
    if (layout->monitors.empty())
        layout->monitors.push_back(ScreenRect{0, 0, layout->screen_w, layout->screen_h});
    for (const ScreenRect& m : layout->monitors) {
        int index = -1;
        // The search stops at the first match, so screens with the same rectangle share the lowest
        // index.
        for (int i = 0; i < int(xinerama.size()) && index < 0; i++)
            if (xinerama[i].x == m.x && xinerama[i].y == m.y && xinerama[i].w == m.w &&
                xinerama[i].h == m.h)
                index = i;
        // One entry per monitor, -1 included, keeps the two lists in step.
        layout->xinerama.push_back(index);
    }
}

} // namespace ol
