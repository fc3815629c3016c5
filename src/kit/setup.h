// Starting Allegro with its OpenGL driver, and opening the OpenGL screen.
#pragma once

#include <string>

namespace ol {

class Setup {
  public:
    // Allegro, AllegroGL, keyboard, mouse, timer and PNG saving. False (never a crash)
    // when Allegro cannot start, e.g. without an X display.
    static bool SetupProgram(bool keyboard = true, bool mouse = true, bool timer = true);

    // A double-buffered OpenGL screen. Full screen where the X server can switch modes,
    // otherwise a window of the same size. Leaves 2D pixel coordinates (origin top-left,
    // y down), no depth test, alpha blending and smoothed lines.
    static bool SetupScreen(int width, int height, bool fullscreen = true, int colorDepth = 32,
                            int zDepth = 8, int refreshRate = 0);

    // True between a successful SetupScreen and the end of the process.
    static bool IsScreenOpen();

    // A relative name taken against the folder that holds the executable; an absolute
    // name is returned as it is.
    static std::string ToAbsolutePathname(const std::string& pathname);
};

} // namespace ol
