// The start of every frame: what does not move (the arena's near and far faces, on black),
// drawn once into the kit's layer and laid down from it, frame after frame, until what it
// shows changes.
#pragma once

// Every pixel of the frame set to black with the arena's near and far faces drawn over it,
// exactly as a clear and arena.draw() would leave it. When the camera, the arena's size or
// colour, or the screen have changed since the layer was drawn, or the screen was opened anew,
// the layer is drawn again as soon as they hold still for a second frame; until then, and
// where there is no layer, the faces are drawn straight into the frame. Call it with the
// arena's colour already set for this frame.
void draw_static_layer();
