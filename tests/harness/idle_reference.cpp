// The bare reference for the waiting screens' CPU bounds: an AllegroGL program with nothing of
// the game's, doing what a waiting screen does. It opens an 800 x 600 double-buffered OpenGL
// window as the game does, with Allegro's keyboard, mouse and timer, draws one frame and shows
// it, then looks at the mouse and the keys every 10 ms, with Allegro's own X event handling,
// until Escape or a click or a close request. What it costs on this machine, measured beside the
// game in the same run, is what any AllegroGL program waiting there costs.
#include <allegro.h>
#include <alleggl.h>
#include <GL/gl.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

static const int width = 800, height = 600;
static const int rest_ms = 10; // as the game's waits

static std::atomic<bool> closed{false};
static void on_close() {
    closed = true;
}

int main() {
    if (allegro_init() != 0 || install_allegro_gl() != 0 || install_keyboard() != 0 ||
        install_timer() != 0 || install_mouse() < 0) {
        std::fprintf(stderr, "idle_reference: no Allegro\n");
        return 1;
    }
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, 32);
    allegro_gl_set(AGL_Z_DEPTH, 24);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    allegro_gl_set(AGL_WINDOWED, TRUE);
    allegro_gl_set(AGL_SUGGEST, AGL_COLOR_DEPTH | AGL_Z_DEPTH | AGL_DOUBLEBUFFER |
                                    AGL_RENDERMETHOD | AGL_WINDOWED);
    set_color_depth(32);
    if (set_gfx_mode(GFX_OPENGL_WINDOWED, width, height, 0, 0) != 0) {
        std::fprintf(stderr, "idle_reference: no OpenGL window: %s\n", allegro_error);
        return 1;
    }
    set_window_title("idle reference");
    set_close_button_callback(on_close);

    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.2f);
    glVertex2f(0.5f, -0.2f);
    glVertex2f(0.5f, 0.2f);
    glVertex2f(-0.5f, 0.2f);
    glEnd();
    allegro_gl_flip();

    while (!closed && !key[KEY_ESC] && !(mouse_b & 1))
        std::this_thread::sleep_for(std::chrono::milliseconds(rest_ms));
    return 0;
}
END_OF_MAIN()
