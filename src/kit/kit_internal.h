// What the kit's own files share and the game never sees: whether Allegro and the screen
// are up, the few pieces of OpenGL state the kit keeps track of to avoid redundant switches
// (texturing is the costly one on a software renderer), and the queue that gathers quads
// into one draw call.
#pragma once

#include "rgba.h"

namespace ol {

// True from a successful SetupProgram until Allegro shuts down at exit.
bool kit_allegro_running();

// One corner of a queued quad: screen position, texture position, colour.
struct KitVertex {
    float x, y, u, v;
    Rgba color;
};

// Room for that many quads (four corners each, in drawing order) drawn with the texture
// (0: untextured), to be filled in by the caller before any other kit call. Each quad takes
// the colour of its last corner, unless smooth blends the corners' colours across it. Quads
// already queued otherwise are drawn first. Null when more are asked than ever fit.
KitVertex* kit_queue_quads(unsigned texture, int quads, bool smooth = false);
// Queues the lines the kit holds back to draw together with the next ones (gfx_rend.cpp).
// kit_queue_quads and kit_flush do this first, so drawing keeps its order.
void kit_settle_lines();
// Draws whatever is queued. Everything that uses OpenGL other than through the queue (clears,
// reads, page flips, texture changes, smoothed lines) calls this first.
void kit_flush();
// After the screen is opened: forgets the tracked state and the queue, points the vertex
// arrays at the queue.
void kit_reset_gl_state();

// Binds the texture for drawing, or turns texturing off for 0, after drawing the queue;
// nothing is sent to OpenGL when that is already the state.
void kit_use_texture(unsigned texture);
// Deletes a texture made by the kit, after drawing the queue; safe when no screen is open
// any more.
void kit_delete_texture(unsigned& texture);
// glClearColor, only on a change.
void kit_clear_color(Rgba color);
// glLineWidth, only on a change (after drawing the queue).
void kit_line_width(float width);

// After the screen is opened at the frame's size (frame.cpp): watches the window's size and,
// for full screen, makes the window the desktop's size. False when the window cannot be
// watched (it then stays the frame's size, drawn straight).
bool kit_open_frame(int width, int height, bool fullScreen);
// Reads what the window system has told of the window since the last look, without waiting;
// where its size changed, the frame follows it (drawn off screen or straight, the new box, the
// mouse range), a redraw is asked for (x_events.h) and true is returned: what was drawn before
// may not have survived the window's new buffers. On the drawing thread.
bool kit_follow_window();
// The page flip: the frame, scaled into its box where it is drawn off screen, then shown.
void kit_show_frame();
// The framebuffer the frame is drawn into now: the frame's own object while it is drawn off
// screen, 0 (the window's back buffer) otherwise.
unsigned kit_frame_target();

// For a context made anew (kit_open_frame): the layer (layer.h) is gone with the old one.
void kit_forget_layer();

} // namespace ol
