// The stream's queue sized from the device's period: a device that takes a period at a time
// must hold two to be written while it plays one.
#include "sound_stream.h"

#include <algorithm>

static long whole_chunks_up(long frames) {
    return (frames + stream_chunk_frames - 1) / stream_chunk_frames * stream_chunk_frames;
}

StreamQueueSizes stream_queue_sizes(long period) {
    const long one = whole_chunks_up(std::clamp(
        period, stream_chunk_frames, stream_queue_ceiling_frames / stream_queue_start_periods));
    StreamQueueSizes sizes;
    sizes.start = std::max(stream_queue_least_frames, stream_queue_start_periods * one);
    // A thread that keeps up writes a chunk as soon as one has been heard: the queue is then at
    // its lowest, a chunk short of full. Half of that is the mark: well below what keeping up
    // brings, well above running dry.
    sizes.low = (sizes.start - stream_chunk_frames) / 2;
    sizes.step = one;
    return sizes;
}
