// The camera: a position plus one projection scale; it looks towards negative z.
#pragma once

#include "generic_object.h"

class camera_class : public dynamic_point_class {
  public:
    float depth; // a length at this distance in front of the camera is drawn at its own size

    camera_class() { set_to_origin(); }
    void set_to_origin() { x = 0, y = 0, depth = 512, z = depth; }
};

extern camera_class camera;
