// The drawing kit: everything the game draws goes through these.
#pragma once

#include "bitmap.h"
#include "canvas.h"
#include "frame.h"
#include "gfx_rend.h"
#include "rgba.h"
#include "setup.h"
#include "text_renderer.h"
