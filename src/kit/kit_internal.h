// What the kit's own files share and the game never sees: whether Allegro and the screen
// are up, and the few pieces of OpenGL state the kit keeps track of to avoid redundant
// switches (texturing is the costly one on a software renderer).
#pragma once

namespace ol {

// True from a successful SetupProgram until Allegro shuts down at exit.
bool kit_allegro_running();

// Binds the texture for drawing, or turns texturing off for 0; nothing is sent to OpenGL when
// that is already the state.
void kit_use_texture(unsigned texture);
// Deletes a texture made by the kit; safe when no screen is open any more.
void kit_delete_texture(unsigned& texture);
// glLineWidth, only on a change.
void kit_line_width(float width);

} // namespace ol
