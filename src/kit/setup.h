// Starting Allegro with its OpenGL driver, and opening the OpenGL screen.
#pragma once

#include <string>

namespace ol {

class Setup {
  public:
    // Allegro, AllegroGL, keyboard, mouse, timer and PNG saving. False (never a crash)
    // when Allegro cannot start, e.g. without an X display. afterInit, when given, runs
    // right after allegro_init has succeeded and before anything else starts: the place to
    // replace the signal handlers that allegro_init installs.
    static bool SetupProgram(bool keyboard = true, bool mouse = true, bool timer = true,
                             void (*afterInit)() = nullptr);

    // Why the last SetupProgram returned false, in one line: the step that failed and, where
    // Allegro said anything, its allegro_error. Empty when it has not failed.
    static const std::string& FailureReason();

    // A double-buffered OpenGL screen of width x height: the frame the program draws, whose
    // size SCREEN_W and SCREEN_H read whatever the window's. Full screen is a window the
    // desktop's size (asked of the window manager as full screen; the screen's size without
    // one), the frame drawn at its pixels in the box that fits (frame.h); the video mode is
    // never switched and nothing is grabbed. Leaves 2D coordinates in frame units (origin
    // top-left, y down), no depth test, alpha blending and smoothed lines.
    static bool SetupScreen(int width, int height, bool fullscreen = true, int colorDepth = 32,
                            int zDepth = 8, int refreshRate = 0);

    // True between a successful SetupScreen and the end of the process.
    static bool IsScreenOpen();

    // The window's title and its WM_CLASS instance and class names. Call it between
    // SetupProgram and SetupScreen: Allegro sets the title to the program's name when it
    // starts, and the OpenGL window takes both when it is made.
    static void SetWindowNames(const char* title, const char* instance, const char* wmClass);

    // Tells the desktop whose the open window is: its title as _NET_WM_NAME (UTF-8), the
    // process (_NET_WM_PID) and the machine it runs on (WM_CLIENT_MACHINE), and that it answers
    // the window manager's pings (_NET_WM_PING among its WM_PROTOCOLS; the answers come from
    // WindowEvents, x_events.h, which must watch too). False when no screen is open.
    static bool DescribeWindow(const char* title);

    // Asks the driver to flip only at the display's vertical refresh, every that many
    // refreshes (1: vertical sync; 0: as fast as drawn), through whichever of
    // GLX_EXT_swap_control, GLX_MESA_swap_control and GLX_SGI_swap_control (which cannot ask 0)
    // it offers. False when none is offered or no screen is open: the flips go on as the
    // driver's default has them.
    static bool AskSwapInterval(int interval);

    // The open window's icon (_NET_WM_ICON) from PNG files, one size each; relative names
    // are taken beside the executable. Files that cannot be read are left out. False when
    // none could be read or no screen is open.
    static bool SetWindowIcon(const char* const* files, int count);

    // A relative name taken against the folder that holds the executable; an absolute
    // name is returned as it is.
    static std::string ToAbsolutePathname(const std::string& pathname);

    // Where to write a file of that name: beside the executable when that folder can be
    // written, otherwise in the working directory (an installed game's folder is read-only).
    static std::string ToWritablePathname(const std::string& name);
};

} // namespace ol
