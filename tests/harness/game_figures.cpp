// The game's own figures for the end-to-end harness, worked out by the game's code: the arena's
// faces as drawn on its 800 x 600 frame with the camera at rest, the far face's scale, the lives
// a game starts with, and the sound stream's rate and the least its queue starts with; and,
// asked for a device's period, the frames the queue starts with on that device.
// The harness reads them at start (lib.sh), so a changed value reaches every script.
//
// Usage: game_figures   Prints NAME=VALUE lines, one figure each, for the shell to read.
//        game_figures queue-start PERIOD   Prints the frames of the queue's start on a device
//                                          that granted PERIOD frames.
#include "game/arena_size.h"
#include "game/rules.h"
#include "render/camera.h"
#include "render/drawing_primitives.h"
#include "sound/sound_stream.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Half the width and the height of the arena's face at depth z, pixels on the frame, to the
// nearest pixel. The projection puts the middle of the frame at x 0, y 0 at every depth.
static void print_face(const char* name, float z) {
    const float half_w = get_point_x(arena_width / 2, 0, z) - get_point_x(0, 0, z);
    const float half_h = get_point_y(0, -arena_height / 2, z) - get_point_y(0, 0, z);
    std::printf("%s_HALF_W=%ld %s_HALF_H=%ld\n", name, std::lround(half_w), name,
                std::lround(-half_h));
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "queue-start") == 0) {
        std::printf("%ld\n", stream_queue_sizes(std::atol(argv[2])).start);
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: game_figures [queue-start PERIOD]\n");
        return 1;
    }
    camera.set_to_origin();
    print_face("NEAR", 0);
    print_face("FAR", arena_depth);
    // How much smaller than at the near face a length at the far face is drawn (a pan of the
    // camera moves the far face by this share of the near face's move).
    const float far_scale = (get_point_x(1, 0, arena_depth) - get_point_x(0, 0, arena_depth)) /
                            (get_point_x(1, 0, 0) - get_point_x(0, 0, 0));
    std::printf("FAR_SCALE=%.6f\n", far_scale);
    std::printf("START_LIVES=%ld\n", std::lround(start_lives));
    std::printf("STREAM_RATE=%d STREAM_QUEUE_LEAST=%ld\n", stream_rate, stream_queue_least_frames);
    return 0;
}
