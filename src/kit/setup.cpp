// Starting Allegro, AllegroGL and loadpng, and opening the OpenGL screen.
#include "setup.h"
#include "kit_internal.h"

#include <allegro.h>
#include <alleggl.h>
#include <loadpng.h>
#include <cstdlib>
#include <string>

namespace ol {

static bool allegro_running = false;
static bool screen_open = false;

// Registered after Allegro's own exit handler, so it runs first: from here on the GL context
// and Allegro's drivers are going away and objects destroyed later must not touch them.
static void mark_shut_down() {
    screen_open = false;
    allegro_running = false;
}

static std::string failure_reason;

// Notes the step that failed, with Allegro's own words where it has any; returns false.
static bool failed(const char* step) {
    failure_reason = step;
    if (allegro_error[0] != '\0') {
        failure_reason += ": ";
        failure_reason += allegro_error;
    }
    return false;
}

bool Setup::SetupProgram(bool keyboard, bool mouse, bool timer, void (*afterInit)()) {
    if (allegro_running)
        return true;
    failure_reason.clear();
    // Without an X display allegro_init fails, and going on would crash in install_timer.
    if (allegro_init() != 0) {
        // Allegro says nothing when it cannot reach the X server; the display it tried tells.
        failed("allegro_init");
        const char* display = std::getenv("DISPLAY");
        failure_reason += display != nullptr ? std::string(" (X display \"") + display + "\")"
                                             : std::string(" (DISPLAY is not set)");
        return false;
    }
    if (afterInit != nullptr)
        afterInit();
    if (install_allegro_gl() != 0)
        return failed("install_allegro_gl");
    if (keyboard && install_keyboard() != 0)
        return failed("install_keyboard");
    if (timer && install_timer() != 0)
        return failed("install_timer");
    // install_mouse reports the number of buttons, or -1 without a mouse.
    if (mouse && install_mouse() < 0)
        return failed("install_mouse");
    register_png_file_type();
    allegro_running = true;
    atexit(mark_shut_down);
    return true;
}

// Puts the fresh context into the kit's 2D drawing state.
static void prepare_2d_state(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel, origin at the top-left corner, y down. Pixel (i, j) is the square
    // [i, i+1) x [j, j+1), so rectangles with whole-number corners cover whole pixels.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glLineWidth(1.0f);
    kit_reset_gl_state();
}

// An OpenGL window of that size; AllegroGL's full screen (a video-mode switch with the keyboard
// and pointer grabbed) is never asked for.
static bool open_window(int width, int height, int colorDepth, int zDepth) {
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, colorDepth);
    allegro_gl_set(AGL_Z_DEPTH, zDepth);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    allegro_gl_set(AGL_WINDOWED, TRUE);
    // Suggested only: a software renderer cannot honour a required hardware method.
    allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER |
                                    AGL_RENDERMETHOD | AGL_WINDOWED);
    return set_gfx_mode(GFX_OPENGL_WINDOWED, width, height, 0, 0) == 0;
}

bool Setup::SetupScreen(int width, int height, bool fullscreen, int colorDepth, int zDepth,
                        int refreshRate) {
    if (!allegro_running)
        return false;
    screen_open = false;
    set_color_depth(colorDepth);
    if (refreshRate > 0)
        request_refresh_rate(refreshRate);
    // The window opens at the frame's size; full screen then makes it the desktop's size.
    if (!open_window(width, height, colorDepth, zDepth))
        return false;
    prepare_2d_state(width, height);
    kit_open_frame(width, height, fullscreen);
    screen_open = true;
    return true;
}

const std::string& Setup::FailureReason() {
    return failure_reason;
}

bool Setup::IsScreenOpen() {
    return screen_open && screen != nullptr;
}

bool kit_allegro_running() {
    return allegro_running;
}

} // namespace ol
