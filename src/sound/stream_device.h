// The output device as the sound stream sees it: signed 16-bit stereo frames at the stream's
// rate, written without blocking, waited on with poll. ALSA's default device is the real one
// (alsa_device.cpp); tests put a fake here.
#pragma once

#include <cstdint>
#include <poll.h>
#include <string>

// What write and avail return when the device ran dry and stopped (ALSA's report).
constexpr long device_underrun = -1;
// Any other failure: the device is gone or broken; the stream falls silent.
constexpr long device_failed = -2;

class StreamDevice {
  public:
    virtual ~StreamDevice() = default;
    // Opens the device for `rate` frames a second with room for at least `room` frames, woken
    // once `chunk` frames are free. False, with the reason in `why`, when it cannot; nothing
    // else here is called then but the destructor.
    virtual bool open(int rate, long room, long chunk, std::string& why) = 0;
    // Frames the device holds at most (known once open).
    virtual long room() = 0;
    // Frames it takes at a time, the period it granted (known once open); 0 when it tells none.
    virtual long period() { return 0; }
    // Frames that can be written now, or device_underrun / device_failed.
    virtual long avail() = 0;
    // Frames written and not yet heard, as the device tells it (a device that never blocks,
    // or a plugin, may say 0 throughout); negative when it cannot tell.
    virtual long delay() = 0;
    // Writes up to `count` frames without blocking: how many it took, or device_underrun /
    // device_failed.
    virtual long write(const int16_t* frames, long count) = 0;
    // Makes a stopped device ready to be filled again; false when that fails.
    virtual bool prepare() = 0;
    // Starts playing what has been written.
    virtual bool start() = 0;
    // The descriptors to wait on for room: fills at most `max` of `fds`, returns how many.
    virtual int poll_fds(pollfd* fds, int max) = 0;
    // After poll: whether the device has room (it may want to read its descriptors itself).
    virtual bool ready(pollfd* fds, int count) = 0;
};

// Makes the device the game plays on; tests put a maker of fakes here.
extern StreamDevice* (*make_stream_device)();
