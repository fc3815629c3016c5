// The sound stream's thread against fake devices, on a clock the test drives: it starts and
// restarts only with a full queue, counts underruns as the device tells them and as the clock
// shows them (but not a device late to play), writes a device that never blocks at the clock's
// pace and no faster, sizes its queue from the period the device granted, grows it a step for
// each fall below the low-water mark, up to the ceiling and not while it settles, and ends when
// asked even while the device stalls; a device that fails is closed and another opened at the
// pace chosen, started with the start's queue, the mixer played on by the clock meanwhile. And the
// driver in Allegro's list: first when it finds its device, Allegro's next when it does not, a
// player's choice above both. Also run under ThreadSanitizer.
#include "sound/sound_driver.h"
#include "sound/sound_stream.h"
#include "sound/stream_device.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// --- A clock the test moves ---------------------------------------------------------------

std::atomic<long long> now_ns{0};
long long driven_clock() {
    return now_ns.load();
}
void advance_ms(long long ms) {
    now_ns += ms * 1000000;
}
long frames_in_ms(long long ms) {
    return static_cast<long>(ms * stream_rate / 1000);
}

// Waits (in real time, up to 5 s) until `done` holds; a thread that never gets there fails.
bool eventually(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// --- Fake devices -------------------------------------------------------------------------

enum class Kind {
    NEVER_BLOCKS,       // room always, says nothing of its delay: ALSA's file output over null
    CLOCKED,            // plays at the stream rate by the driven clock, runs dry and stops as ALSA
    STALLS_AT_ONCE,     // takes nothing and is never ready
    STALLS_AFTER_START, // plays a little, then takes nothing and is never ready
    LATE_TO_PLAY // once started, full and silent about its delay until `playing` (a sound server's
                 // new stream), then as NEVER_BLOCKS
};

// The period the fakes grant unless a test says otherwise: two chunks, so that the queue's
// start, mark and step all differ from their least.
const long fake_period = 2 * stream_chunk_frames;

// What the test sees of a device the stream owns (and deletes).
struct DeviceLog {
    std::mutex m;
    Kind kind = Kind::NEVER_BLOCKS;
    bool open_fails = false;
    bool broken = false;             // every call fails, as with a sound server gone
    bool prepare_fails = false;      // run dry, it cannot be made ready again (the same, told late)
    bool always_dry = false;         // run dry at every look, though it takes what is written
    int opens = 0;                   // devices opened (tried)
    int closes = 0;                  // devices closed (deleted), opened or not
    std::vector<long long> open_ns;  // the clock at each try
    long long written = 0;           // frames in all
    long long since_prepare = 0;     // frames written since the last prepare (or open)
    std::vector<long long> at_start; // frames written since prepare, at each start
    long long started_ns = -1;       // clock at the last start; -1 while stopped
    long long played_at_start = 0;   // frames written before the last start
    bool stopped_dry = false;        // ran dry (CLOCKED) and waits for prepare
    bool playing = false;            // LATE_TO_PLAY has begun to play
    int prepares = 0;
    long period = fake_period; // granted at open
};

const long fake_room = 8192;

class FakeDevice : public StreamDevice {
  public:
    explicit FakeDevice(DeviceLog& log) : log_(log) {
        ready_fd_ = eventfd(1, EFD_NONBLOCK); // readable for good
        never_fd_ = eventfd(0, EFD_NONBLOCK); // never readable
    }
    ~FakeDevice() override {
        close(ready_fd_);
        close(never_fd_);
        std::lock_guard<std::mutex> lock(log_.m);
        log_.closes++;
    }
    // Each device opened starts stopped and empty (the log goes on across devices).
    bool open(int, long, long, std::string& why) override {
        std::lock_guard<std::mutex> lock(log_.m);
        log_.opens++;
        log_.open_ns.push_back(now_ns.load());
        if (log_.open_fails) {
            why = "the fake device is missing";
            return false;
        }
        log_.since_prepare = 0;
        log_.started_ns = -1;
        log_.stopped_dry = false;
        log_.played_at_start = log_.written;
        return true;
    }
    long room() override { return fake_room; }
    long period() override {
        std::lock_guard<std::mutex> lock(log_.m);
        return log_.period;
    }
    long avail() override {
        std::lock_guard<std::mutex> lock(log_.m);
        if (log_.broken)
            return device_failed;
        if (log_.always_dry)
            return device_underrun;
        if (stalled() || late())
            return 0;
        if (log_.kind != Kind::CLOCKED)
            return fake_room;
        if (queued() < 0) {
            log_.stopped_dry = true;
            log_.started_ns = -1;
        }
        return log_.stopped_dry ? device_underrun : fake_room - std::max(queued(), 0LL);
    }
    long delay() override {
        std::lock_guard<std::mutex> lock(log_.m);
        return log_.kind == Kind::CLOCKED ? std::max(queued(), 0LL) : 0;
    }
    long write(const int16_t*, long count) override {
        const long room = avail();
        std::lock_guard<std::mutex> lock(log_.m);
        if (room < 0)
            return room;
        const long n = std::min(count, room);
        log_.written += n;
        log_.since_prepare += n;
        return n;
    }
    bool prepare() override {
        std::lock_guard<std::mutex> lock(log_.m);
        if (log_.broken || log_.prepare_fails)
            return false;
        log_.prepares++;
        log_.stopped_dry = false;
        log_.since_prepare = 0;
        log_.played_at_start = log_.written;
        return true;
    }
    bool start() override {
        std::lock_guard<std::mutex> lock(log_.m);
        if (log_.broken)
            return false;
        log_.at_start.push_back(log_.since_prepare);
        log_.started_ns = now_ns.load();
        log_.played_at_start = log_.written - log_.since_prepare;
        return true;
    }
    int poll_fds(pollfd* fds, int) override {
        std::lock_guard<std::mutex> lock(log_.m);
        fds[0] = {stalled() || late() || log_.kind == Kind::CLOCKED ? never_fd_ : ready_fd_, POLLIN,
                  0};
        return 1;
    }
    bool ready(pollfd* fds, int) override { return fds[0].revents != 0; }

  private:
    // Frames written and not yet played, by the driven clock (CLOCKED).
    long long queued() const {
        if (log_.started_ns < 0)
            return log_.since_prepare;
        const long long played = (now_ns.load() - log_.started_ns) * stream_rate / 1000000000LL;
        return log_.written - log_.played_at_start - played;
    }
    bool late() const {
        return log_.kind == Kind::LATE_TO_PLAY && !log_.at_start.empty() && !log_.playing;
    }
    bool stalled() const {
        return log_.kind == Kind::STALLS_AT_ONCE ||
               (log_.kind == Kind::STALLS_AFTER_START && !log_.at_start.empty());
    }

    DeviceLog& log_;
    int ready_fd_, never_fd_;
};

// The devices the stream makes itself (make_stream_device) log here.
DeviceLog* driver_log = nullptr;
StreamDevice* make_logged_fake() {
    return new FakeDevice(*driver_log);
}

// Whether the test's voices are silent (stream_silent); the stream's default is never.
std::atomic<bool> silent{false};
bool test_silent() {
    return silent.load();
}

std::atomic<long> chunks_mixed{0};
void count_mix(int16_t* out, long frames) {
    for (long i = 0; i < frames * 2; i++)
        out[i] = 0;
    chunks_mixed++;
}

class SoundStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_clock_ = stream_clock_ns;
        stream_clock_ns = driven_clock;
        saved_silent_ = stream_silent;
        stream_silent = test_silent;
        silent = false;
        now_ns = 1000000000LL;
        chunks_mixed = 0;
    }
    void TearDown() override {
        EXPECT_TRUE(stream_close()) << "the thread did not end";
        stream_clock_ns = saved_clock_;
        stream_silent = saved_silent_;
    }
    // Opens the stream on a fake of `kind` and lets it play.
    void play_on(Kind kind) {
        log_.kind = kind;
        const char* why = "";
        ASSERT_TRUE(stream_open(new FakeDevice(log_), count_mix, why)) << why;
        stream_begin();
    }
    long long written() {
        std::lock_guard<std::mutex> lock(log_.m);
        return log_.written;
    }
    std::vector<long long> at_start() {
        std::lock_guard<std::mutex> lock(log_.m);
        return log_.at_start;
    }
    // The device started and the stream's clock set from that moment: only then may the test
    // move the clock (a move before it would be taken as the start).
    bool started() { return stream_figures.heard_since_ns >= 0 && !at_start().empty(); }

    DeviceLog log_;
    long long (*saved_clock_)() = nullptr;
    bool (*saved_silent_)() = nullptr;
};

const StreamQueueSizes fake_sizes = stream_queue_sizes(fake_period);
const long queue = fake_sizes.start;

TEST_F(SoundStreamTest, StartsOnlyWithAFullQueue) {
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return !at_start().empty(); }));
    EXPECT_EQ(at_start()[0], queue);
    EXPECT_EQ(stream_figures.queue_frames, queue);
}

// The queue from the period the device granted: two periods at the start, never less than the
// least, and a step one period, in whole chunks; the mark half of a queue a chunk short of full.
struct SizesCase {
    long period, start, low, step;
};

TEST(StreamQueueSizes, FromTheGrantedPeriod) {
    const long c = stream_chunk_frames, least = stream_queue_least_frames;
    const long ceiling = stream_queue_ceiling_frames;
    const SizesCase cases[] = {
        {0, least, (least - c) / 2, c},                     // a device that tells no period
        {c / 2, least, (least - c) / 2, c},                 // a period shorter than a chunk
        {c, least, (least - c) / 2, c},                     // the chunk: the least start
        {c + 1, 4 * c, 3 * c / 2, 2 * c},                   // rounded up to whole chunks
        {4 * c, 8 * c, 7 * c / 2, 4 * c},                   // two periods above the least
        {100 * c, ceiling, (ceiling - c) / 2, ceiling / 2}, // never past the ceiling
    };
    for (const SizesCase& k : cases) {
        const StreamQueueSizes s = stream_queue_sizes(k.period);
        EXPECT_EQ(s.start, k.start) << "period " << k.period;
        EXPECT_EQ(s.low, k.low) << "period " << k.period;
        EXPECT_EQ(s.step, k.step) << "period " << k.period;
    }
}

class GrantedPeriodTest : public SoundStreamTest, public ::testing::WithParamInterface<long> {};

TEST_P(GrantedPeriodTest, StartsWithTheQueueOfThePeriod) {
    log_.period = GetParam();
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return !at_start().empty(); }));
    const long expected = stream_queue_sizes(GetParam()).start;
    EXPECT_EQ(at_start()[0], expected);
    EXPECT_EQ(stream_figures.queue_start_frames, expected);
    EXPECT_EQ(stream_figures.device_period_frames, GetParam());
    char line[400];
    stream_report(line, sizeof line);
    EXPECT_NE(std::string(line).find("; device period " + std::to_string(GetParam()) + " frames, "),
              std::string::npos)
        << line;
}

INSTANTIATE_TEST_SUITE_P(Periods, GrantedPeriodTest,
                         ::testing::Values(0L, stream_chunk_frames, 3 * stream_chunk_frames,
                                           8 * stream_chunk_frames));

TEST_F(SoundStreamTest, RefillsToFullAfterTheDeviceRanDry) {
    play_on(Kind::CLOCKED);
    ASSERT_TRUE(eventually([&] { return at_start().size() == 1; }));
    // The thread sleeps past its whole queue (a stall of the machine): the device runs dry.
    advance_ms(200);
    ASSERT_TRUE(eventually([&] { return at_start().size() == 2; }));
    EXPECT_EQ(at_start()[1], queue) << "restarted short";
    EXPECT_EQ(stream_figures.underruns_device, 1);
    EXPECT_EQ(stream_figures.underruns_timed, 0);
    EXPECT_EQ(stream_figures.starts, 2);
}

TEST_F(SoundStreamTest, CountsAnUnderrunTheDeviceDoesNotTell) {
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return started(); }));
    ASSERT_EQ(written(), queue);
    advance_ms(200); // all heard 150 ms ago, by the clock; the device says nothing
    ASSERT_TRUE(eventually([&] { return stream_figures.underruns_timed == 1; }));
    // Refilled to full at once, not 200 ms of sound written to catch up.
    ASSERT_TRUE(eventually([&] { return written() == 2 * queue; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(written(), 2 * queue);
    EXPECT_EQ(stream_figures.underruns_device, 0);
}

TEST_F(SoundStreamTest, WritesADeviceThatNeverBlocksInRealTime) {
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return started(); }));
    ASSERT_EQ(written(), queue);
    long long elapsed_ms = 0;
    for (int step = 0; step < 50; step++) {
        advance_ms(7);
        elapsed_ms += 7;
        const long long heard = frames_in_ms(elapsed_ms);
        // It catches up to within a chunk of a full queue ...
        ASSERT_TRUE(eventually([&] { return written() > heard + queue - stream_chunk_frames; }))
            << "behind at " << elapsed_ms << " ms: " << written();
        // ... and, the clock standing still, goes no further than a full queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_LE(written(), heard + queue) << "ahead of the clock at " << elapsed_ms << " ms";
    }
    EXPECT_EQ(stream_figures.underruns_timed + stream_figures.underruns_device, 0);
}

// While nothing sounds the thread mixes nothing: the queue written at the start plays out and
// the device runs dry (CLOCKED) or hears all it had (NEVER_BLOCKS), a second of the clock and
// 100 ms of real time later not one chunk more is mixed. A sound started then wakes it: a full
// queue is written at once (the CLOCKED device started again with it), and neither counts as
// an underrun.
TEST_F(SoundStreamTest, MixesNothingWhileSilentAndWakesWithAFullQueue) {
    const Kind kinds[] = {Kind::NEVER_BLOCKS, Kind::CLOCKED};
    for (Kind kind : kinds) {
        SCOPED_TRACE(kind == Kind::CLOCKED ? "a device that runs dry"
                                           : "a device that never blocks");
        silent = true;
        play_on(kind);
        ASSERT_TRUE(eventually([&] { return started(); }));
        ASSERT_EQ(written(), queue) << "the start is a full queue, silent or not";
        const long mixed_at_start = chunks_mixed;
        for (int step = 0; step < 10; step++) {
            advance_ms(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(chunks_mixed, mixed_at_start) << "mixed while silent";
        EXPECT_EQ(written(), queue);

        silent = false;
        stream_wake();
        ASSERT_TRUE(eventually([&] { return written() >= 2 * queue; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the clock stands still
        EXPECT_EQ(written(), 2 * queue) << "not a full queue at once, or more than one";
        if (kind == Kind::CLOCKED) {
            ASSERT_EQ(at_start().size(), 2u);
            EXPECT_EQ(at_start()[1], queue) << "started again short";
        }
        EXPECT_EQ(stream_figures.underruns_device + stream_figures.underruns_timed, 0);
        EXPECT_EQ(stream_figures.growths, 0);
        ASSERT_TRUE(stream_close());
        log_.written = 0;
        log_.since_prepare = 0;
        log_.at_start.clear();
        log_.started_ns = -1;
        log_.stopped_dry = false;
        chunks_mixed = 0;
    }
}

// Woken within what it still holds, the thread tops the queue up to full at once, and no more.
TEST_F(SoundStreamTest, WokenWhileTheDeviceStillPlaysItTopsTheQueueUp) {
    silent = true;
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return started(); }));
    advance_ms(10); // about half the queue heard
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(written(), queue);
    silent = false;
    stream_wake();
    const long long heard = frames_in_ms(10);
    ASSERT_TRUE(eventually([&] { return written() > heard + queue - stream_chunk_frames; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_LE(written(), heard + queue);
    EXPECT_EQ(stream_figures.underruns_device + stream_figures.underruns_timed, 0);
}

// --- The growing queue --------------------------------------------------------------------

class GrowingQueueTest : public SoundStreamTest {
  protected:
    // Stops the thread from writing for `ms` (a busy machine), then lets it catch up.
    void stall_for(long long ms) {
        advance_ms(ms);
        elapsed_ms_ += ms;
        ASSERT_TRUE(eventually([&] {
            return queued_by_clock() > queue_now() - stream_chunk_frames;
        })) << "behind at "
            << elapsed_ms_ << " ms";
    }
    // Moves the clock on by `ms` in small steps, the thread keeping the queue full all along.
    void keep_up_for(long long ms) {
        for (long long done = 0; done < ms && !HasFatalFailure(); done += 5)
            stall_for(5);
    }
    // What the clock says is queued: written since the start, less what the stream rate has
    // played (the device started at elapsed 0).
    long long queued_by_clock() { return written() - frames_in_ms(elapsed_ms_); }
    long queue_now() { return stream_figures.queue_frames; }
    // Plays past the settling time after the start, when the queue may grow.
    void play_settled(Kind kind = Kind::NEVER_BLOCKS) {
        play_on(kind);
        ASSERT_TRUE(eventually([&] { return started(); }));
        keep_up_for(2100);
        ASSERT_EQ(stream_figures.growths, 0);
    }
    long long elapsed_ms_ = 0;
};

const long start = fake_sizes.start, step = fake_sizes.step, low = fake_sizes.low;
// The longest a thread may be kept from writing while the queue stays above the mark.
const long long short_stall_ms = (start - stream_chunk_frames - low) * 1000 / stream_rate - 1;
// A stall that takes a queue of `q` frames below the mark, wherever between a chunk short of full
// and full it was, and runs it dry from neither.
long long deep_stall_ms(long q) {
    return ((q - low) + (q - stream_chunk_frames)) / 2 * 1000 / stream_rate;
}

TEST_F(GrowingQueueTest, GrowsOneStepForEachFallBelowTheMark) {
    play_settled();
    stall_for(short_stall_ms);
    EXPECT_EQ(queue_now(), start) << "grew while above the mark";
    stall_for(deep_stall_ms(start));
    EXPECT_EQ(queue_now(), start + step);
    EXPECT_EQ(stream_figures.growths, 1) << "the chunks written on the way up grew it again";
    // The grown queue is kept full from then on, and never shrinks.
    keep_up_for(500);
    EXPECT_EQ(queue_now(), start + step);
    EXPECT_GT(queued_by_clock(), start + step - stream_chunk_frames);
    EXPECT_EQ(stream_figures.underruns_timed + stream_figures.underruns_device, 0);
}

TEST_F(GrowingQueueTest, StopsAtTheCeiling) {
    play_settled();
    const long falls = (stream_queue_ceiling_frames - start) / step + 3;
    for (long i = 0; i < falls; i++)
        stall_for(deep_stall_ms(queue_now()));
    EXPECT_EQ(queue_now(), stream_queue_ceiling_frames);
    EXPECT_EQ(stream_figures.growths, (stream_queue_ceiling_frames - start) / step);
}

TEST_F(GrowingQueueTest, DoesNotGrowWhileTheDeviceSettles) {
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return started(); }));
    stall_for(deep_stall_ms(start));
    keep_up_for(100);
    EXPECT_EQ(queue_now(), start);
    EXPECT_EQ(stream_figures.growths, 0);
}

TEST_F(GrowingQueueTest, AnUnderrunGrowsTheQueueAndTheRestartFillsIt) {
    play_settled(Kind::CLOCKED); // the device plays by the clock and runs dry as ALSA's does
    advance_ms(200);             // a stall past the whole queue: the device runs dry
    ASSERT_TRUE(eventually([&] { return at_start().size() == 2; }));
    EXPECT_EQ(stream_figures.underruns_device, 1);
    EXPECT_EQ(queue_now(), start + step);
    EXPECT_EQ(at_start()[1], start + step) << "restarted with the old queue";
}

TEST_F(SoundStreamTest, ADeviceLateToPlayIsNoUnderrun) {
    play_on(Kind::LATE_TO_PLAY);
    ASSERT_TRUE(eventually([&] { return started(); }));
    // Started, yet it takes nothing and tells nothing: the clock alone would call it dry.
    advance_ms(300);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(stream_figures.underruns_timed, 0);
    EXPECT_EQ(written(), start) << "wrote into a device that had no room";
    {
        std::lock_guard<std::mutex> lock(log_.m);
        log_.playing = true;
    }
    // Once it plays it is written again; it had truly heard all by then, so that counts.
    ASSERT_TRUE(eventually([&] { return written() > start; }));
}

struct StallCase {
    const char* name;
    Kind kind;
};

class StallingDeviceTest : public SoundStreamTest,
                           public ::testing::WithParamInterface<StallCase> {};

TEST_P(StallingDeviceTest, ExitEndsTheThread) {
    play_on(GetParam().kind);
    // Let the thread get stuck waiting on the device: before its start, or playing.
    ASSERT_TRUE(eventually([&] { return chunks_mixed > 0; }));
    advance_ms(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(stream_close()); // the thread ended: the wait on the device was cut short
}

INSTANTIATE_TEST_SUITE_P(Stalls, StallingDeviceTest,
                         ::testing::Values(StallCase{"BeforeItsFirstStart", Kind::STALLS_AT_ONCE},
                                           StallCase{"WhilePlaying", Kind::STALLS_AFTER_START}),
                         [](const ::testing::TestParamInfo<StallCase>& i) { return i.param.name; });

// --- A device that fails -----------------------------------------------------------------

// The devices after the first are the fake's too, on the same log; standard error is captured
// for the lines of the loss and of the return.
class LostDeviceTest : public GrowingQueueTest {
  protected:
    void SetUp() override {
        GrowingQueueTest::SetUp();
        saved_maker_ = make_stream_device;
        driver_log = &log_;
        make_stream_device = make_logged_fake;
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        GrowingQueueTest::TearDown(); // the thread ended first
        make_stream_device = saved_maker_;
        if (!said_read_)
            said();
    }
    // Breaks the device that plays: the stream closes it at once. `mend` lets the devices made
    // after it work.
    void break_device(bool mend = true) {
        set([](DeviceLog& l) { l.broken = true; });
        ASSERT_TRUE(eventually([&] { return count(&DeviceLog::closes) == 1; }))
            << "the failed device was not closed";
        EXPECT_EQ(count(&DeviceLog::opens), 1) << "tried again at once";
        if (mend)
            set([](DeviceLog& l) { l.broken = false; });
    }
    void set(void (*change)(DeviceLog&)) {
        std::lock_guard<std::mutex> lock(log_.m);
        change(log_);
    }
    int count(int DeviceLog::*field) {
        std::lock_guard<std::mutex> lock(log_.m);
        return log_.*field;
    }
    // Moves the clock to just before the next try is due and gives the thread time for several
    // looks (it looks at least every 50 ms): no try may come.
    void stop_short_of_a_try() {
        const int opens = count(&DeviceLog::opens);
        advance_ms(stream_reopen_ms - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(count(&DeviceLog::opens), opens) << "tried before its time";
    }
    // Then to the moment it is due: one try.
    void reach_a_try() {
        const int opens = count(&DeviceLog::opens);
        advance_ms(1);
        ASSERT_TRUE(eventually([&] { return count(&DeviceLog::opens) == opens + 1; }))
            << "not tried when due";
    }
    // Everything said on standard error so far (once: the capture ends).
    std::string said() {
        said_read_ = true;
        return testing::internal::GetCapturedStderr();
    }
    static long lines_of(const std::string& text, const std::string& start) {
        std::istringstream in(text);
        long n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.rfind(start, 0) == 0;
        return n;
    }

    StreamDevice* (*saved_maker_)() = nullptr;
    bool said_read_ = false;
};

const std::string lost_says = "kelvo: sound lost: ", back_says = "kelvo: sound back: ";

TEST_F(LostDeviceTest, AFailedDeviceIsClosedAndOpenedAgainAtThePace) {
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return started(); }));
    break_device();
    EXPECT_TRUE(stream_figures.failed);
    stop_short_of_a_try();
    reach_a_try();
    ASSERT_TRUE(eventually([&] { return at_start().size() == 2; })) << "the new device not started";
    EXPECT_EQ(at_start()[1], queue);
    ASSERT_TRUE(eventually([&] { return !stream_figures.failed; }));
    {
        std::lock_guard<std::mutex> lock(log_.m);
        EXPECT_EQ(log_.open_ns[1] - log_.open_ns[0], stream_reopen_ms * 1000000LL)
            << "the clock stood still from the open to the failure";
    }
    // It plays on the new device as on the first.
    const long long written_then = written();
    advance_ms(10);
    ASSERT_TRUE(eventually([&] { return written() > written_then; }));

    char line[400];
    stream_report(line, sizeof line);
    EXPECT_NE(std::string(line).find(", the device failed 1 times and was opened again 1"),
              std::string::npos)
        << line;
    const std::string err = said();
    EXPECT_EQ(lines_of(err, lost_says), 1) << err;
    EXPECT_EQ(lines_of(err, back_says), 1) << err;
    EXPECT_LT(err.find(lost_says), err.find(back_says)) << err;
}

// A sound server gone is told by some plugins as the device run dry, and then it cannot be
// prepared: a loss, and no underrun of the queue.
TEST_F(LostDeviceTest, RunDryAndNotPreparedIsALossNotAnUnderrun) {
    play_on(Kind::CLOCKED);
    ASSERT_TRUE(eventually([&] { return started(); }));
    set([](DeviceLog& l) { l.prepare_fails = true; });
    advance_ms(200);
    ASSERT_TRUE(eventually([&] { return count(&DeviceLog::closes) == 1; }));
    EXPECT_EQ(stream_figures.losses, 1);
    EXPECT_EQ(stream_figures.underruns_device + stream_figures.underruns_timed, 0);
    EXPECT_EQ(stream_figures.growths, 0);
}

// A device that is made ready and takes the queue again after every underrun, yet is dry again at
// once (PipeWire's ALSA plugin with its server gone): lost within a second's worth of underruns,
// not recovered from for ever at a whole core, even on a clock that stands still.
TEST_F(LostDeviceTest, DryAgainAtOnceIsALoss) {
    play_on(Kind::CLOCKED);
    ASSERT_TRUE(eventually([&] { return started(); }));
    set([](DeviceLog& l) { l.always_dry = true; });
    ASSERT_TRUE(eventually([&] { return count(&DeviceLog::closes) == 1; }));
    EXPECT_EQ(stream_figures.losses, 1);
    EXPECT_LE(stream_figures.underruns_device, stream_dead_underruns_a_second);
}

// How a try fails: the device does not open, or it opens and fails at its start.
struct FailedTry {
    const char* name;
    bool opens;
};

class FailedTryTest : public LostDeviceTest, public ::testing::WithParamInterface<FailedTry> {};

TEST_P(FailedTryTest, IsTriedAgainAtThePaceAndSaidOnce) {
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return started(); }));
    const bool opens = GetParam().opens;
    break_device(false);
    if (!opens)
        set([](DeviceLog& l) { l.open_fails = true; });
    const int failed_tries = 3;
    for (int i = 1; i <= failed_tries && !HasFatalFailure(); i++) {
        stop_short_of_a_try();
        reach_a_try();
        ASSERT_TRUE(eventually([&] { return count(&DeviceLog::closes) == 1 + i; }))
            << "the device of try " << i << " left open";
    }
    EXPECT_EQ(at_start().size(), 1u) << "a device that failed its start was counted as started";
    EXPECT_TRUE(stream_figures.failed);

    set([](DeviceLog& l) {
        l.open_fails = false;
        l.broken = false;
    });
    stop_short_of_a_try();
    reach_a_try();
    ASSERT_TRUE(eventually([&] { return at_start().size() == 2; }));
    EXPECT_EQ(at_start()[1], queue);
    ASSERT_TRUE(eventually([&] { return stream_figures.reopens == 1; }));
    EXPECT_EQ(stream_figures.losses, 1) << "a failed try counted as a loss";
    const std::string err = said();
    EXPECT_EQ(lines_of(err, lost_says), 1) << err;
    EXPECT_EQ(lines_of(err, back_says), 1) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "a line per try: " << err;
}

INSTANTIATE_TEST_SUITE_P(Tries, FailedTryTest,
                         ::testing::Values(FailedTry{"DoesNotOpen", false},
                                           FailedTry{"OpensAndFailsToStart", true}),
                         [](const ::testing::TestParamInfo<FailedTry>& i) { return i.param.name; });

// The queue had grown on the failed device; the new one starts as a first open does.
TEST_F(LostDeviceTest, TheNewDeviceIsWrittenFromTheStartsQueue) {
    play_settled();
    stall_for(deep_stall_ms(start));
    ASSERT_EQ(queue_now(), start + step);
    break_device();
    advance_ms(stream_reopen_ms);
    ASSERT_TRUE(eventually([&] { return at_start().size() == 2; }));
    EXPECT_EQ(at_start()[1], start) << "the new device started with the grown queue";
    EXPECT_EQ(queue_now(), start);
    EXPECT_EQ(stream_figures.queue_start_frames, start);
    EXPECT_EQ(stream_figures.growths, 1) << "the run's growths forgotten";
}

// While no device is open the mixer's voices go on by the clock, so that nothing played
// meanwhile is heard late on the next device; while nothing sounds nothing is mixed. Ended then,
// the stream ends at once and says that no device was open.
TEST_F(LostDeviceTest, WhileAwayTheMixerPlaysOnByTheClock) {
    play_on(Kind::NEVER_BLOCKS);
    ASSERT_TRUE(eventually([&] { return started(); }));
    set([](DeviceLog& l) { l.open_fails = true; });
    break_device();
    const long mixed_at_loss = chunks_mixed;
    const long in_half_a_second = frames_in_ms(500) / stream_chunk_frames;
    advance_ms(500);
    ASSERT_TRUE(eventually([&] { return chunks_mixed - mixed_at_loss >= in_half_a_second; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(chunks_mixed - mixed_at_loss, in_half_a_second) << "more than the clock says";

    silent = true;
    const long mixed_then = chunks_mixed;
    advance_ms(400);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(chunks_mixed, mixed_then) << "mixed while silent";

    ASSERT_TRUE(stream_close());
    EXPECT_TRUE(stream_figures.failed);
    char line[400];
    stream_report(line, sizeof line);
    EXPECT_NE(
        std::string(line).find("failed 1 times and was opened again 0 (none open at the end)"),
        std::string::npos)
        << line;
}

// --- The driver in Allegro's list ----------------------------------------------------------

// Allegro without a platform, with what the mixer needs of one (locks) and the Unix driver
// list that register_sound_driver adds to; and a stand-in for Allegro's own drivers.
void* make_lock() {
    return new std::recursive_mutex;
}
void drop_lock(void* m) {
    delete static_cast<std::recursive_mutex*>(m);
}
void take_lock(void* m) {
    static_cast<std::recursive_mutex*>(m)->lock();
}
void give_lock(void* m) {
    static_cast<std::recursive_mutex*>(m)->unlock();
}
_DRIVER_INFO* unix_list() {
    return _unix_digi_driver_list;
}

const int stand_in_id = AL_ID('S', 'T', 'N', 'D');
int stand_in_detect(int) {
    return TRUE;
}
DIGI_DRIVER stand_in_driver;
int stand_in_init(int, int voices) {
    stand_in_driver.voices = voices;
    return 0;
}
void stand_in_exit(int) {}

struct DriverCase {
    const char* name;
    bool device_opens;
    const char* config; // Allegro's settings, as a player's file would hold them
    int chosen;
    bool asks_figures; // KELVO_SOUND_FIGURES set
    bool grew;         // the queue grows once while it plays
    const char* says;  // the one line on standard error, at start or at exit; "" for none
};

class SoundDriverTest : public ::testing::TestWithParam<DriverCase> {
  protected:
    void SetUp() override {
        saved_maker_ = make_stream_device;
        saved_clock_ = stream_clock_ns;
        stream_clock_ns = driven_clock;
        driver_log = &log_;
        make_stream_device = make_logged_fake;
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        platform_ = *system_driver;
        platform_.create_mutex = make_lock;
        platform_.destroy_mutex = drop_lock;
        platform_.lock_mutex = take_lock;
        platform_.unlock_mutex = give_lock;
        platform_.digi_drivers = unix_list;
        system_driver = &platform_;
        _unix_driver_lists_init();
        stand_in_driver = DIGI_DRIVER{};
        stand_in_driver.id = stand_in_id;
        stand_in_driver.ascii_name = "stand-in";
        stand_in_driver.max_voices = stand_in_driver.def_voices = 8;
        stand_in_driver.detect = stand_in_detect;
        stand_in_driver.init = stand_in_init;
        stand_in_driver.exit = stand_in_exit;
        _unix_register_digi_driver(stand_in_id, &stand_in_driver, TRUE, 0);
        register_sound_driver();
    }
    void TearDown() override {
        allegro_exit();
        _unix_driver_lists_shutdown(); // what the Unix platform's own exit would do
        make_stream_device = saved_maker_;
        stream_clock_ns = saved_clock_;
    }

    DeviceLog log_;
    SYSTEM_DRIVER platform_;
    StreamDevice* (*saved_maker_)() = nullptr;
    long long (*saved_clock_)() = nullptr;
};

TEST_P(SoundDriverTest, PicksTheDriver) {
    const DriverCase& c = GetParam();
    log_.open_fails = !c.device_opens;
    override_config_data(c.config, static_cast<int>(strlen(c.config)));
    if (c.asks_figures)
        setenv("KELVO_SOUND_FIGURES", "1", 1);
    else
        unsetenv("KELVO_SOUND_FIGURES");
    testing::internal::CaptureStderr();
    const int result = install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
    report_sound_driver(); // as start-up does
    if (result == 0 && digi_card == kelvo_digi_id) {
        // Plays: the thread mixes through Allegro's mixer and starts the fake with a full queue.
        ASSERT_TRUE(eventually([&] {
            std::lock_guard<std::mutex> lock(log_.m);
            return !log_.at_start.empty();
        }));
        if (c.grew)
            stream_figures.growths++;
    }
    remove_sound();
    unsetenv("KELVO_SOUND_FIGURES");
    override_config_data(nullptr, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << allegro_error;
    EXPECT_EQ(digi_card, c.chosen);
    const std::string says = c.says;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), says.empty() ? 0 : 1) << err;
    EXPECT_EQ(err.rfind(says, 0), 0u) << err;
}

// The line of a queue that grew once after starting at its start size: frames and milliseconds
// at the stream's rate.
static const std::string grown_once_says = [] {
    const long q = fake_sizes.start;
    char line[160];
    std::snprintf(
        line, sizeof line,
        "kelvo: sound stream: queue %ld frames (%.1f ms), from %ld (%.1f ms) grown 1 times", q,
        q * 1000.0 / stream_rate, q, q * 1000.0 / stream_rate);
    return std::string(line);
}();
static const std::string figures_says =
    "kelvo: sound stream: queue " + std::to_string(fake_sizes.start) + " frames";

const char no_settings[] = "";
const char player_picks_stand_in[] = "[sound]\ndigi_card = STND\n";

INSTANTIATE_TEST_SUITE_P(
    Sound, SoundDriverTest,
    ::testing::Values(
        // The stream first; it neither ran dry nor grew: nothing at exit.
        DriverCase{"OwnStreamFirst", true, no_settings, kelvo_digi_id, false, false, ""},
        // Asked for, its figures at exit.
        DriverCase{"FiguresAskedFor", true, no_settings, kelvo_digi_id, true, false,
                   figures_says.c_str()},
        // Grown (or run dry): its figures at exit, unasked.
        DriverCase{"GrowthToldUnasked", true, no_settings, kelvo_digi_id, false, true,
                   grown_once_says.c_str()},
        // No device: one line at start, and Allegro's next driver plays.
        DriverCase{"NoDeviceFallsBack", false, no_settings, stand_in_id, false, false,
                   "kelvo: no sound stream of its own (the fake device is missing); playing "
                   "through stand-in"},
        // A player's own choice is not second-guessed.
        DriverCase{"PlayersChoiceWins", true, player_picks_stand_in, stand_in_id, false, false,
                   ""}),
    [](const ::testing::TestParamInfo<DriverCase>& i) { return i.param.name; });

} // namespace
