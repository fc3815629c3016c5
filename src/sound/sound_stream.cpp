// The stream's thread. It mixes a chunk, writes it, and waits: for the device to have room,
// for the clock to say a chunk has been heard, or for the wake descriptor. While nothing
// sounds it mixes nothing and sleeps on the wake descriptor. It touches nothing
// but the device, the mix function and its own figures: no X, no log, no allocation once
// running, except after its device failed (closing it, making and opening another, and one
// line on standard error for the loss and one for the return).
#include "sound_stream.h"
#include "stream_device.h"
#include "stream_priority.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

static const long stream_exit_wait_ms = 1000; // longest the exit waits for the thread
static const long stream_max_wait_ms = 50;    // longest wait before the thread looks again
static const int stream_max_fds = 8;          // device descriptors waited on, at most
// A sound server's stream, just made, does not play steadily at once (PulseAudio's took up to
// 1.5 s here, with the device telling nothing and taking nothing): the queue does not grow for
// what happens in that time. The title screen, silent, shows meanwhile.
static const long stream_settle_ms = 2000;
static const long long chunk_ns = stream_chunk_frames * 1000000000LL / stream_rate;
// While no device is open the mixer is played on by the clock; after a longer stall of the
// thread than this, only this much is played to catch up (the rest is let go).
static const long away_catch_up_ms = 1000;

static long long monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long (*stream_clock_ns)() = monotonic_ns;

static bool always_sounding() {
    return false;
}

bool (*stream_silent)() = always_sounding;
StreamFigures stream_figures;

enum StreamState { PARKED, PLAYING, STOPPING };

static StreamDevice* device = nullptr;
static stream_mix_function mix = nullptr;
static int wake_fd = -1;
static std::atomic<int> state{PARKED};
static std::atomic<bool> resting{false}; // the thread sleeps while nothing sounds
// Read-modify-written by the thread as it begins a rest and by every wake, so that each sees
// what the other did before it (a full barrier; ThreadSanitizer knows it, unlike a fence).
static std::atomic<unsigned> rest_barrier{0};
static std::thread worker;
static std::mutex ended_mutex;
static std::condition_variable ended_signal;
static bool ended = false;
// The queue, set at open and then grown by the thread only.
static StreamQueueSizes sizes = stream_queue_sizes(0);   // start, low-water mark and step
static long queue_frames = sizes.start;                  // kept written ahead of what is heard
static long queue_ceiling = stream_queue_ceiling_frames; // the most it grows to on this device
static long device_room = 0;                             // frames the device holds at most
static long long first_start_ns = -1; // the clock at this device's first start; -1 before it
static bool below_low = false;        // queued has been below the mark since the last growth
static bool abandoned = false;        // a thread stuck in the device was left behind with it
static bool opened = false;           // the thread runs (the main thread's own account)
static ProcessThreads before_open;    // the process's threads before the device was opened

// Starts the thread with every signal blocked that is sent to the process as a whole (a close
// request, a timer, a child's end): those are the main thread's. A fault of the thread's own
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL) still reaches the process's handler.
static std::thread start_thread_without_signals(void (*function)()) {
    sigset_t all, before;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    struct RestoreMask {
        const sigset_t& mask;
        ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{before}; // also when std::thread throws
    return std::thread(function);
}

// Written once in stream_open, then only by the thread.
static int16_t chunk[stream_chunk_frames * 2];

// --- The clock's account ------------------------------------------------------------------
// What the clock says is still queued: the frames written since the anchor, less what the
// stream rate has played since it.
static long long anchor_ns = 0;
static long long anchor_frames = 0;

static long clock_queued(long long now) {
    const long long heard = (now - anchor_ns) * stream_rate / 1000000000LL;
    return static_cast<long>(anchor_frames - heard);
}

static void anchor(long long now, long queued) {
    anchor_ns = now;
    anchor_frames = queued;
    stream_figures.heard_since_ns = -1; // no pair while they change
    stream_figures.heard_frames = stream_figures.frames_written - queued;
    stream_figures.heard_since_ns = now;
}

// --- Waiting ------------------------------------------------------------------------------

static void drain_wake() {
    uint64_t n;
    while (read(wake_fd, &n, sizeof n) > 0) {
    }
}

static void wake() {
    const uint64_t one = 1;
    // A full counter (never, at one write per state change) already wakes the thread.
    if (write(wake_fd, &one, sizeof one) < 0) {
    }
}

// Waits up to `timeout_ns` for the wake descriptor and, with `for_room`, the device's room.
static void wait(long long timeout_ns, bool for_room) {
    pollfd fds[stream_max_fds + 1];
    fds[0] = {wake_fd, POLLIN, 0};
    int n = 1;
    if (for_room)
        n += device->poll_fds(fds + 1, stream_max_fds);
    timeout_ns = std::clamp(timeout_ns, 0LL, stream_max_wait_ms * 1000000LL);
    const timespec t{static_cast<time_t>(timeout_ns / 1000000000LL),
                     static_cast<long>(timeout_ns % 1000000000LL)};
    if (ppoll(fds, n, &t, nullptr) > 0) {
        if (fds[0].revents != 0)
            drain_wake();
        if (for_room && n > 1)
            device->ready(fds + 1, n - 1);
    }
}

static bool stopping() {
    return state.load() == STOPPING;
}

// --- Writing ------------------------------------------------------------------------------

// Mixes one chunk and writes it, waiting for room as needed. Frames written, or a device
// status (device_underrun, device_failed); 0 when stopped.
static long write_chunk() {
    mix(chunk, stream_chunk_frames);
    long done = 0;
    while (done < stream_chunk_frames) {
        if (stopping())
            return 0;
        const long n = device->write(chunk + done * 2, stream_chunk_frames - done);
        if (n < 0)
            return n;
        done += n;
        stream_figures.frames_written += n;
        if (done < stream_chunk_frames)
            wait(stream_max_wait_ms * 1000000LL, true);
    }
    return done;
}

// Writes chunks until a whole queue is written: the frames written, or what write_chunk gave
// when it could not go on (0 when stopping, negative when the device failed).
static long write_queue() {
    long queued = 0;
    while (queued < queue_frames) {
        const long n = write_chunk();
        if (n <= 0)
            return n;
        queued += n;
    }
    return queued;
}

// Fills the queue to full, then starts the device: the stream never starts short (a device
// that starts itself at its first period gets the rest of the queue at once).
static long fill_and_start() {
    const long queued = write_queue();
    if (queued <= 0)
        return queued;
    if (!device->start())
        return device_failed;
    stream_figures.starts++;
    if (first_start_ns < 0)
        first_start_ns = stream_clock_ns();
    anchor(stream_clock_ns(), queued);
    return queued;
}

// Writes a full queue at once into a device that is still running but heard all it had (its
// own account and the clock's agree): the queue is full again, and the clock starts afresh.
static long refill() {
    const long queued = write_queue();
    if (queued > 0)
        anchor(stream_clock_ns(), queued);
    return queued;
}

static bool settling() {
    return stream_clock_ns() - first_start_ns < stream_settle_ms * 1000000LL;
}

// What was queued at a look (before writing): the lowest is kept, and one below the low-water
// mark grows the queue a step, up to its ceiling.
static void look_at_queue(long queued) {
    if (settling())
        return;
    if (queued < stream_figures.lowest_frames)
        stream_figures.lowest_frames = queued;
    if (queued >= sizes.low) {
        below_low = false;
        return;
    }
    // One step for each fall below the mark: the chunks written on the way up again do not
    // count as falls of their own.
    if (below_low || queue_frames >= queue_ceiling)
        return;
    below_low = true;
    queue_frames = std::min(queue_frames + sizes.step, queue_ceiling);
    stream_figures.queue_frames = queue_frames;
    stream_figures.growths++;
}

// An underrun: counted, and a look at an empty queue.
static void ran_dry(std::atomic<long>& count) {
    count++;
    if (settling())
        stream_figures.underruns_settling++;
    look_at_queue(0);
}

// The underruns the device told in the second begun at dry_since_ns (-1: none yet); reset for
// each device opened.
static long long dry_since_ns = -1;
static int dry_this_second = 0;

// One more underrun told by the device: whether it has now told too many to be playing at all.
static bool runs_dry_for_good() {
    const long long now = stream_clock_ns();
    if (dry_since_ns < 0 || now - dry_since_ns >= 1000000000LL) {
        dry_since_ns = now;
        dry_this_second = 0;
    }
    return ++dry_this_second > stream_dead_underruns_a_second;
}

// The device told of an underrun: made ready, counted, and started again with a full queue.
// False when it has failed instead: one that cannot be made ready again (a sound server gone
// says so), or that is dry again too often to be playing at all; that is no underrun of the
// queue.
static bool recover_told_underrun() {
    if (!device->prepare() || runs_dry_for_good())
        return false;
    ran_dry(stream_figures.underruns_device);
    return fill_and_start() != device_failed;
}

// One pass: write what is due, or wait. False when the device has failed for good.
static bool pass() {
    const long room = device->avail();
    if (room == device_underrun)
        return recover_told_underrun();
    if (room < 0)
        return false;

    const long long now = stream_clock_ns();
    long queued = clock_queued(now);
    const long told = device->delay();
    // A device that has heard more than the clock says (its clock runs fast against ours)
    // is believed; one that tells nothing (0) leaves the clock in charge.
    if (told > 0 && told < queued) {
        anchor(now, told);
        queued = told;
    }
    queued = std::max(queued, told);
    if (queued > 0)
        look_at_queue(queued);
    if (queued <= 0 && room < device_room - stream_chunk_frames) {
        // The clock says all was heard, yet the device holds sound still: it has not begun to
        // play (a sound server's stream begins a little after it is started). Not an underrun.
        wait(chunk_ns, true);
        return true;
    }
    if (queued <= 0) {
        ran_dry(stream_figures.underruns_timed);
        return refill() != device_failed;
    }

    if (queue_frames - queued >= stream_chunk_frames) {
        if (room < stream_chunk_frames) {
            wait(static_cast<long long>(queued) * 1000000000LL / stream_rate, true);
            return true;
        }
        const long n = write_chunk();
        if (n == device_underrun)
            return recover_told_underrun();
        if (n < 0)
            return false;
        anchor_frames += n;
        return true;
    }
    // Full: wait until the clock has heard a chunk's worth.
    const long over = queued - (queue_frames - stream_chunk_frames);
    wait(static_cast<long long>(over) * 1000000000LL / stream_rate + 1, false);
    return true;
}

// --- Resting while nothing sounds --------------------------------------------------------

// Back from a rest: a full queue at once, before anything else. The device has run dry and
// stopped (started again with a full queue), or still runs with all heard (refilled), or still
// plays what it held before the rest (topped up to full). None of these is an underrun, nor a
// fall below the low-water mark.
static bool wake_with_full_queue() {
    const long room = device->avail();
    if (room == device_underrun)
        return device->prepare() && fill_and_start() != device_failed;
    if (room < 0)
        return false;
    if (clock_queued(stream_clock_ns()) <= 0)
        return refill() != device_failed;
    while (queue_frames - clock_queued(stream_clock_ns()) >= stream_chunk_frames) {
        const long n = write_chunk();
        if (n == device_underrun)
            return device->prepare() && fill_and_start() != device_failed;
        if (n <= 0)
            return n == 0; // 0: stopping
        anchor_frames += n;
    }
    return true;
}

// Sleeps, mixing nothing, while nothing sounds; then fills the queue. False when the device
// has failed for good.
static bool rest_while_silent() {
    resting = true;
    // Paired with stream_wake's: either the waker sees the rest and wakes the thread, or the
    // thread's next look sees what the waker changed.
    rest_barrier.fetch_add(1);
    while (!stopping() && stream_silent())
        wait(stream_max_wait_ms * 1000000LL, false);
    resting = false;
    return stopping() || wake_with_full_queue();
}

// --- Losing the device, and finding it again -------------------------------------------

static const char lost_line[] =
    "kelvo: sound lost: the output device failed; the game plays on and opens it again once it "
    "can\n";
static const char back_line[] = "kelvo: sound back: the output device is open again\n";

// One line on standard error: one write, no lock, nothing allocated.
static void say(const char* line) {
    if (write(STDERR_FILENO, line, std::strlen(line)) < 0) {
    }
}

// The queue for the device just opened, at the first open and at each after a loss: its start,
// capped by what the device holds (whole chunks); the device settles from its own first start.
static void fit_queue_to_device() {
    dry_since_ns = -1;
    dry_this_second = 0;
    device_room = device->room();
    queue_ceiling = std::min(stream_queue_ceiling_frames, device_room);
    queue_ceiling -= queue_ceiling % stream_chunk_frames;
    sizes = stream_queue_sizes(device->period());
    stream_figures.device_period_frames = device->period();
    queue_frames = std::min(sizes.start, queue_ceiling);
    stream_figures.queue_frames = queue_frames;
    below_low = false;
    first_start_ns = -1;
}

// When the device was last lost, by the clock: the first try to open one again is due a
// stream_reopen_ms after it.
static long long lost_at_ns = 0;

// The device failed: closed, and said.
static void lose_device() {
    lost_at_ns = stream_clock_ns(); // before it is closed, which whoever watches may see
    delete device;
    device = nullptr;
    stream_figures.heard_since_ns = -1; // nothing is heard until a device is back
    stream_figures.failed = true;
    stream_figures.losses++;
    say(lost_line);
}

// While no device is open: the mixer played on from `from` to `now` by the clock, into nothing,
// so that its voices go on as if heard (a strike played meanwhile ends meanwhile). While
// nothing sounds there is nothing to play on. Returns the clock played up to.
static long long play_mixer_on(long long now, long long from) {
    if (stream_silent())
        return now;
    from = std::max(from, now - away_catch_up_ms * 1000000LL);
    for (; now - from >= chunk_ns; from += chunk_ns)
        mix(chunk, stream_chunk_frames);
    return from;
}

// One try: a new device made, opened and started with the start's queue (as at the first
// open, with what sounds now). False, and nothing open, when any of that fails or the stream
// stops meanwhile.
static bool open_again() {
    static std::string why; // kept for its room; nobody reads it
    device = make_stream_device();
    note_process_threads(before_open);
    if (device->open(stream_rate, stream_device_frames, stream_chunk_frames, why)) {
        raise_threads_started_since(before_open);
        fit_queue_to_device();
        if (queue_frames >= stream_chunk_frames && fill_and_start() > 0)
            return true;
    }
    delete device;
    device = nullptr;
    return false;
}

// Tries to open the output again every stream_reopen_ms by the clock, the first one that long
// after the loss, playing the mixer on meanwhile; waits on nothing but the clock and the stop.
// True once a device plays; false when the stream stops first.
static bool find_device_again() {
    const long long reopen_ns = stream_reopen_ms * 1000000LL;
    long long played_to = lost_at_ns;
    long long next_try = lost_at_ns + reopen_ns;
    while (!stopping()) {
        long long now = stream_clock_ns();
        played_to = play_mixer_on(now, played_to);
        if (now >= next_try) {
            if (open_again()) {
                stream_figures.failed = false;
                stream_figures.reopens++;
                say(back_line);
                return true;
            }
            now = stream_clock_ns();
            next_try = now + reopen_ns;
        }
        wait(next_try - now, false); // cut to stream_max_wait_ms: the mixer is played on
    }
    return false;
}

// --- The thread ---------------------------------------------------------------------------

static void run() {
    raise_stream_priority();
    raise_threads_started_since(before_open); // the device's own (a sound server's client)
    while (state.load() == PARKED)
        wait(stream_max_wait_ms * 1000000LL, false);
    // A device that ran dry before it was ever started is broken, as one that failed.
    bool alive = stopping() || fill_and_start() >= 0;
    if (!alive)
        lose_device();
    while (!stopping()) {
        if (!alive)
            alive = find_device_again();
        else if (stream_silent())
            alive = rest_while_silent();
        else
            alive = pass();
        if (!alive && device != nullptr)
            lose_device();
    }
    std::lock_guard<std::mutex> lock(ended_mutex);
    ended = true;
    ended_signal.notify_all();
}

bool stream_open(StreamDevice* new_device, stream_mix_function mix_function, const char*& why) {
    static std::string reason;
    reason.clear();
    if (abandoned) {
        delete new_device;
        why = "the sound thread of an earlier start is stuck";
        return false;
    }
    note_process_threads(before_open);
    if (!new_device->open(stream_rate, stream_device_frames, stream_chunk_frames, reason)) {
        delete new_device;
        why = reason.c_str();
        return false;
    }
    wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0) {
        delete new_device;
        why = "no event descriptor to wake the sound thread";
        return false;
    }
    device = new_device;
    mix = mix_function;
    fit_queue_to_device();
    stream_figures.queue_start_frames = queue_frames;
    stream_figures.growths = 0;
    stream_figures.lowest_frames = queue_frames;
    stream_figures.underruns_device = 0;
    stream_figures.underruns_timed = 0;
    stream_figures.underruns_settling = 0;
    stream_figures.starts = 0;
    stream_figures.frames_written = 0;
    stream_figures.heard_since_ns = -1;
    stream_figures.heard_frames = 0;
    stream_figures.failed = false;
    stream_figures.losses = 0;
    stream_figures.reopens = 0;
    stream_figures.priority = 0;
    ended = false;
    state = PARKED;
    try {
        worker = start_thread_without_signals(run);
    } catch (const std::system_error&) {
        close(wake_fd);
        wake_fd = -1;
        device = nullptr;
        delete new_device;
        why = "no thread for the sound";
        return false;
    }
    opened = true;
    if (queue_frames < stream_chunk_frames) {
        stream_close();
        why = "the sound device holds too little";
        return false;
    }
    return true;
}

void stream_begin() {
    state = PLAYING;
    wake();
}

void stream_wake() {
    rest_barrier.fetch_add(1);
    if (resting.load())
        wake();
}

bool stream_close() {
    if (!opened || abandoned)
        return !abandoned;
    state = STOPPING;
    wake();
    bool done;
    {
        std::unique_lock<std::mutex> lock(ended_mutex);
        done = ended_signal.wait_for(lock, std::chrono::milliseconds(stream_exit_wait_ms),
                                     [] { return ended; });
    }
    if (!done) {
        // Stuck inside the device: left behind with it (both stay as they are); once out, it
        // sees the stop and ends without mixing again.
        worker.detach();
        abandoned = true;
        return false;
    }
    worker.join();
    opened = false;
    delete device; // none when it was lost and not found again
    device = nullptr;
    close(wake_fd);
    wake_fd = -1;
    return true;
}

void stream_report(char* out, int size) {
    const long q = stream_figures.queue_frames;
    const long q0 = stream_figures.queue_start_frames;
    const long low = stream_figures.lowest_frames;
    const long told = stream_figures.underruns_device, timed = stream_figures.underruns_timed;
    const long settling = stream_figures.underruns_settling;
    const long losses = stream_figures.losses, reopens = stream_figures.reopens;
    char lost[120] = "";
    if (losses > 0)
        std::snprintf(lost, sizeof lost, ", the device failed %ld times and was opened again %ld%s",
                      losses, reopens, stream_figures.failed ? " (none open at the end)" : "");
    const int priority = stream_figures.priority;
    char scheduling[40];
    if (priority > 0)
        std::snprintf(scheduling, sizeof scheduling, "real-time priority %d", priority);
    else if (priority < 0)
        std::snprintf(scheduling, sizeof scheduling, "nice %d", priority);
    else
        std::snprintf(scheduling, sizeof scheduling, "normal priority");
    std::snprintf(out, size,
                  "sound stream: queue %ld frames (%.1f ms), from %ld (%.1f ms) grown %ld times, "
                  "lowest %ld (%.1f ms); %ld underruns after it settled, %ld while it settled "
                  "(%ld told by the device, %ld by the clock); device period %ld frames, %s%s",
                  q, q * 1000.0 / stream_rate, q0, q0 * 1000.0 / stream_rate,
                  stream_figures.growths.load(), low, low * 1000.0 / stream_rate,
                  told + timed - settling, settling, told, timed,
                  stream_figures.device_period_frames.load(), scheduling, lost);
}
