// The layer of what does not move, and what it was drawn from.
#include "static_layer.h"

#include "arena.h"
#include "camera.h"
#include "../kit/ol.h"

#include <allegro.h>
#include <cstring>

// Everything the layer's pixels depend on, compared bit for bit.
struct layer_inputs {
    float camera_x, camera_y, camera_z, camera_depth;
    float arena_width, arena_height, arena_depth;
    float red, green, blue, alpha;
    int screen_w, screen_h;
};

// What the layer was drawn from last; only meaningful while the kit says the layer is ready
// (a screen opened anew makes it not ready) and nothing else has been drawn into it since. And what
// the frame before this one showed: the layer is drawn anew only once what it shows holds still for
// two frames, so that a camera moved frame after frame (the camera keys held) costs no drawing and
// reading back of the layer each time, only the faces drawn straight as without a layer. Both are
// set here only.
static layer_inputs drawn_from;
static long drawn_as = -1; // the kit's count of drawings into the layer after ours
static layer_inputs last_frame;
static bool last_frame_seen = false;

static bool same(const layer_inputs& a, const layer_inputs& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

static layer_inputs current_inputs() {
    layer_inputs in;
    std::memset(&in, 0, sizeof in); // no padding left to compare
    in.camera_x = camera.x, in.camera_y = camera.y, in.camera_z = camera.z;
    in.camera_depth = camera.depth;
    in.arena_width = arena.width, in.arena_height = arena.height, in.arena_depth = arena.depth;
    in.red = arena.color.r, in.green = arena.color.g, in.blue = arena.color.b;
    in.alpha = arena.color.a;
    in.screen_w = SCREEN_W, in.screen_h = SCREEN_H;
    return in;
}

void draw_static_layer() {
    const layer_inputs now = current_inputs();
    const bool holding_still = last_frame_seen && same(now, last_frame);
    last_frame = now;
    last_frame_seen = true;
    if (ol::Layer::Ready() && ol::Layer::Redraws() == drawn_as && same(now, drawn_from)) {
        ol::Layer::LayDown();
        return;
    }
    if (holding_still && ol::Layer::BeginDrawing(ol::Rgba::BLACK)) {
        arena.draw();
        ol::Layer::EndDrawing();
        drawn_from = now;
        drawn_as = ol::Layer::Redraws();
        ol::Layer::LayDown();
        return;
    }
    // Still changing, or no layer: straight into the frame.
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    arena.draw();
}
