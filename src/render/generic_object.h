// A point of the world.
#pragma once

class dynamic_point_class {
  public:
    float x, y, z;

    dynamic_point_class() { set_to_zero(); }
    void set_to_zero() { x = 0, y = 0, z = 0; }
};
