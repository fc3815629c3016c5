// The back buffer as a whole: clearing it and showing it.
#pragma once

#include "rgba.h"

namespace ol {

enum PixelWrite { COLOR_ONLY, ALPHA_ONLY, COLOR_AND_ALPHA };

class Canvas {
  public:
    // Every pixel of the frame set to the colour, in the channels named by mode (the bars
    // beside it are the page flip's). The start of a frame: the window's size is read here.
    static void Fill(Rgba color, PixelWrite mode = COLOR_ONLY);
    // Shows the finished back buffer (page flip), with black bars beside the frame where the
    // window is not its shape (frame.h).
    static void Refresh();
    // Sends everything drawn so far to OpenGL. The kit gathers drawing into few calls and
    // does this itself before it clears, reads or shows the screen; call it before using
    // OpenGL directly, e.g. to read pixels back.
    static void Flush();
};

} // namespace ol
