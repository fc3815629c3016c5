// A picture of the frame's size, kept off screen, for what does not move: drawn into once,
// then laid over the whole frame at the start of every frame in place of the clear, pixel for
// pixel, alpha included. It lives in the OpenGL context: a screen opened anew starts without
// one, and Ready() reads false until it is drawn again.
#pragma once

#include "rgba.h"

namespace ol {

class Layer {
  public:
    // Where OpenGL offers framebuffer objects (not over indirect GLX's OpenGL 1.4), and none
    // has failed to be made since the screen opened. Without them there is no layer: the
    // frame is drawn whole each time.
    static bool Offered();
    // True while the layer holds what was drawn into it last (since this screen opened).
    static bool Ready();
    // Drawing goes into the layer, made at first use and filled with the background (every
    // channel), from here until EndDrawing; false, with drawing still going to the frame,
    // where no layer can be made.
    static bool BeginDrawing(Rgba background);
    // Drawing goes to the frame again, and the layer is ready.
    static void EndDrawing();
    // The layer's pixels over the whole frame, every channel, nothing blended. False, with the
    // frame untouched, while it is not ready.
    static bool LayDown();
    // How many times the layer has been drawn into since the process began: a frame that
    // finds nothing changed draws nothing into it.
    static long Redraws();
};

} // namespace ol
