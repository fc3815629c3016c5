// A look at a TrueType/OpenType file's table directory before FreeType opens it. FreeType
// reads tables lazily, so a file cut short can open and even render the first glyphs while
// the rest of the face is missing.
#pragma once

namespace ol {

// False when the file is an sfnt font whose table directory, or any table it lists, runs past
// the end of the file. Files of any other kind are left for FreeType to judge (true), as is a
// file that cannot be opened (FreeType then fails on it anyway).
bool font_file_complete(const char* path);

} // namespace ol
