// The one camera the scene is seen through.
#include "camera.h"

camera_class camera;
