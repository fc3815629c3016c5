// The game's sound stream: one thread that does nothing but mix and write to the output
// device. It keeps the device a queue ahead of what is heard, never more (it writes by a
// monotonic clock as well as by the device, so a device that never blocks is still written in
// real time), starts only with a full queue and refills it to full after an underrun. Its
// figures are atomics, read by any thread.
//
// The queue starts short, for a sound heard soon after it is played. When what is queued falls
// below the low-water mark (the thread was kept from writing in time, by a busy machine) the
// queue grows a step, up to the ceiling; it never shrinks while the game runs and is kept
// nowhere, so every start begins short again.
//
// A device that fails (a sound server gone, a headset pulled out) is closed, and the thread
// tries to make and open the output again once every stream_reopen_ms, meanwhile playing the
// mixer on by the clock into nothing: when one opens it starts with the start's queue, as at a
// first open, and what sounds then is heard, nothing from before. One line on standard error
// says the sound is lost, one that it is back; no line per try.
#pragma once

#include <atomic>
#include <cstdint>

class StreamDevice;

constexpr int stream_rate = 44100;        // frames a second, signed 16-bit stereo
constexpr long stream_chunk_frames = 256; // mixed and written at a time (5.8 ms)
// The queue and its growth, chosen by measurement through sound servers (docs/performance.md),
// from the period the device granted (it takes what it plays a period at a time): at every start
// two periods, but never less than the least start, and a growth one period, in whole chunks; the
// low-water mark half of what the queue holds at its lowest while the thread keeps up (a chunk
// short of full).
constexpr long stream_queue_least_frames = 1024;                   // the shortest start (23.2 ms)
constexpr long stream_queue_start_periods = 2;                     // periods in the start
constexpr long stream_queue_ceiling_frames = 4096;                 // the most it grows to (92.9 ms)
constexpr long stream_device_frames = stream_queue_ceiling_frames; // room asked of the device
// After a device failed: the first try to open one again, and each after a failed try, this
// long after the last (a device that opens and fails at once is not tried back to back).
constexpr long stream_reopen_ms = 1000;
// A device that tells more underruns than this within a second, each after the queue was
// filled again, plays nothing of what it is given (PipeWire's ALSA plugin with its server gone
// says so, and says it again at once, for ever): it has failed, as one that says so.
constexpr int stream_dead_underruns_a_second = 20;

struct StreamQueueSizes {
    long start; // frames queued at every start
    long low;   // the low-water mark: a fall below it grows the queue
    long step;  // one growth
};
// The sizes for a device that granted `period` frames (0 or less: it told none).
StreamQueueSizes stream_queue_sizes(long period);

// Fills `frames` stereo frames (2 values each) of signed 16-bit sound.
using stream_mix_function = void (*)(int16_t* out, long frames);

// Nanoseconds on a monotonic clock; tests put a clock they drive here (the pace of the tries to
// open a device again is by it too).
extern long long (*stream_clock_ns)();

// Whether nothing sounds now (no voice plays, or none above volume 0). Asked on the stream's
// thread before each chunk; while it holds the thread mixes and writes nothing and sleeps (what
// the device holds plays out and it runs dry, which is no underrun). When something sounds again
// (stream_wake, or a look every 50 ms) a full queue is written at once, as at the start. The
// driver puts the mixer's answer here before stream_open; by default something always sounds.
extern bool (*stream_silent)();

struct StreamFigures {
    std::atomic<long> queue_frames{0}; // the queue the stream keeps (the device may grant less)
    std::atomic<long> queue_start_frames{0}; // the queue it started with
    std::atomic<long> growths{0};            // times the queue grew
    std::atomic<long> lowest_frames{0};      // the least queued at any pass since the first start
    std::atomic<long> underruns_device{0};   // the device said it ran dry
    std::atomic<long> underruns_timed{0};    // the clock and the device both say all was heard
    std::atomic<long> underruns_settling{0}; // of both, those while the stream settled
    std::atomic<long> starts{0};             // times the device was started with a full queue
    std::atomic<long long> frames_written{0};
    // The clock's account of what is heard: at heard_since_ns (the monotonic clock),
    // heard_frames of the stream had been heard; from then on the stream rate, until both
    // change (read the time again after the frames to be sure of a pair).
    std::atomic<long long> heard_since_ns{0};
    std::atomic<long long> heard_frames{0};
    std::atomic<bool> failed{false}; // the device broke and none is open yet; silent meanwhile
    std::atomic<long> losses{0};     // times a device failed
    std::atomic<long> reopens{0};    // times one was opened again after that
    std::atomic<long> device_period_frames{0}; // the period the device granted (0: told none)
    // The thread's scheduling: a real-time priority above 0, a nice value below 0, or 0 when
    // it runs as every other thread.
    std::atomic<int> priority{0};
};
extern StreamFigures stream_figures;

// Opens `device` (taking it) and starts the thread, which waits for stream_begin. Everything
// that can fail is here: false, with the reason in `why`, and nothing left running then. The
// devices opened after a failure are made by make_stream_device (stream_device.h).
bool stream_open(StreamDevice* device, stream_mix_function mix, const char*& why);
// The thread fills the queue, starts the device and goes on mixing. Cannot fail.
void stream_begin();
// A voice may sound now (it started, or its volume changed): a sleeping stream wakes at once.
// Cheap while the stream is awake; any thread.
void stream_wake();
// Ends the thread, whatever the device does, within a second, and closes the device. True when the
// thread ended; false when it had to be left inside the device (it ends by itself once out,
// without mixing again).
bool stream_close();
// One line for standard error: the queue and the underruns.
void stream_report(char* out, int size);
