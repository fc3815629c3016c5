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

// Window pixels per frame unit across and down, as the frame is drawn now (1 x 1 in a window
// of the frame's size). The kit's own drawing works its pixels out with these: lines' coverage,
// the glyphs' size and place, the width of smoothed lines.
float kit_scale_x();
float kit_scale_y();
// Set by the frame (frame.cpp) as the box changes, and to 1 x 1 while the frame is drawn again
// for a screenshot (replay.cpp).
void kit_set_scale(float x, float y);

// After the screen is opened at the frame's size (frame.cpp): watches the window's size and,
// for full screen, makes the window the desktop's size. False when the window cannot be
// watched (it then stays the frame's size).
bool kit_open_frame(int width, int height, bool fullScreen);
// Reads what the window system has told of the window since the last look, without waiting;
// where its size changed, the frame follows it (the new box drawn into, the mouse range), a
// redraw is asked for (x_events.h) and true is returned: what was drawn before may not have
// survived the window's new buffers. On the drawing thread, before a frame is drawn.
bool kit_follow_window();
// Drawing goes into the box again (viewport, scissor and scale), after anything that drew
// elsewhere.
void kit_draw_into_box();
// A clear of the frame (Canvas::Fill), made a clear of the whole window where the box is not
// all of it: a software renderer clears a whole buffer much faster than a part of it. black:
// the clear leaves the bars black, as the page flip wants them. False, with nothing done,
// where the box is the whole window.
bool kit_clear_whole_window(bool black);
// The page flip: the bars beside the box cleared black (unless a clear has left them so), then
// the frame shown.
void kit_show_frame();
// Where the frame lies in the window's buffer, in OpenGL's window coordinates (origin
// bottom-left).
void kit_box_in_buffer(int* x, int* y, int* w, int* h);

// What was drawn since the last fill, kept while the frame is drawn at any scale but 1 x 1
// so that a screenshot can draw it again at the frame's own size (replay.cpp). Every call
// does nothing while the record is not kept or is being played.
bool kit_recording();
// True while the record is being drawn again.
bool kit_replaying();
// A fill that writes the colour starts the record again; an alpha-only one is kept in it.
void kit_record_fill(Rgba color, int mode);
// Quads in frame units, as queued (texture, smoothed or not), copied from v.
void kit_record_quads(unsigned texture, bool smooth, const KitVertex* v, int quads);
// GfxRend::Line's arguments.
void kit_record_line(float x1, float y1, float x2, float y2, Rgba color, float width);
// A text renderer's Print: the renderer, the text, the pen.
void kit_record_text(const void* renderer, const char* text, int length, int x, int y);
// Draws a recorded Print again (text_renderer.cpp).
void kit_print_recorded(const void* renderer, const char* text, int length, int x, int y);
// Nothing recorded can be drawn again (a text renderer went away).
void kit_forget_record();
// The texture is deleted: a record that draws with it cannot be drawn again.
void kit_record_texture_gone(unsigned texture);
// For a context made anew: the screenshot's target is gone with the old one.
void kit_forget_replay_target();
// The frame at its own size, 1 x 1, made ready to be read with glReadPixels from (0, 0):
// drawn again from the record into a target of the frame's size. False, with nothing
// changed, where that cannot be done (no framebuffer objects, the record incomplete): the
// box is then read and brought to the frame's size instead (Bitmap::CopyFromScreen).
bool kit_begin_frame_read();
// Reading goes back to the window's buffer, drawing into the box.
void kit_end_frame_read();

} // namespace ol
