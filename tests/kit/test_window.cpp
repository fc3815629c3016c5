// The window's icon as the desktop reads it: _NET_WM_ICON holds the pictures that could be
// read, in the order given; when none could, the icon is left as it was.
#include <gtest/gtest.h>

#include "kit_support.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// "WxH" of every picture in the window's icon property, read through a connection of our own.
static std::vector<std::string> window_icon_sizes() {
    std::vector<std::string> sizes;
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (!display)
        return sizes;
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, _xwin.window, icon, 0, 1L << 24, False, XA_CARDINAL, &type,
                           &format, &count, &left, &data) == Success &&
        data) {
        const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i + 1 < count; i += 2 + v[i] * v[i + 1])
            sizes.push_back(std::to_string(v[i]) + "x" + std::to_string(v[i + 1]));
        XFree(data);
    }
    XCloseDisplay(display);
    return sizes;
}

TEST(WindowIcon, HoldsTheReadablePicturesInOrder) {
    const std::string icon = KELVO_DATA_DIR "/icons/org.kelvo.Kelvo-";
    const std::string s48 = icon + "48.png", s64 = icon + "64.png", s128 = icon + "128.png";
    const std::string missing = scratch_folder() + "/no-such-icon.png";
    // A PNG signature and then nothing: the decoder must give up on it.
    const std::string cut = write_scratch_file("cut.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10});
    struct Case {
        std::vector<std::string> files;
        bool set;
        std::vector<std::string> sizes; // the property afterwards
    };
    const Case cases[] = {
        {{s48, s64, s128}, true, {"48x48", "64x64", "128x128"}},
        {{s128, missing, s48}, true, {"128x128", "48x48"}},
        {{cut, s64}, true, {"64x64"}},
        {{missing, cut}, false, {"64x64"}}, // nothing readable: the last icon stays
    };
    for (const Case& c : cases) {
        std::vector<const char*> names;
        for (const std::string& f : c.files)
            names.push_back(f.c_str());
        SCOPED_TRACE(c.files.front());
        EXPECT_EQ(ol::Setup::SetWindowIcon(names.data(), int(names.size())), c.set);
        EXPECT_EQ(window_icon_sizes(), c.sizes);
    }
}
