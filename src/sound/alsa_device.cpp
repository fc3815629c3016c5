// ALSA's default output as the stream's device: opened without blocking, interleaved signed
// 16-bit stereo, started once its first chunk is in (the stream writes the rest of its queue
// at once, then starts it itself), stopped by ALSA when it runs dry (the stream then prepares
// it and fills it again).
#include "stream_device.h"

#include <alsa/asoundlib.h>

class AlsaDevice : public StreamDevice {
  public:
    ~AlsaDevice() override {
        if (pcm_ != nullptr)
            snd_pcm_close(pcm_);
    }

    bool open(int rate, long room, long chunk, std::string& why) override {
        int err = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err < 0) {
            pcm_ = nullptr;
            return fail(why, "cannot open ALSA's default output", err);
        }
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        unsigned int granted_rate = rate;
        snd_pcm_uframes_t buffer = room, period = chunk;
        if ((err = snd_pcm_hw_params_any(pcm_, hw)) < 0 ||
            (err = snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1)) < 0 ||
            (err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
            (err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16)) < 0 ||
            (err = snd_pcm_hw_params_set_channels(pcm_, hw, 2)) < 0 ||
            (err = snd_pcm_hw_params_set_rate_near(pcm_, hw, &granted_rate, nullptr)) < 0)
            return fail(why, "ALSA's default output cannot play 16-bit stereo", err);
        if (granted_rate != static_cast<unsigned int>(rate))
            return fail(why, "ALSA's default output cannot play at 44,100 Hz", 0);
        if ((err = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr)) < 0 ||
            (err = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer)) < 0 ||
            (err = snd_pcm_hw_params(pcm_, hw)) < 0)
            return fail(why, "ALSA's default output refuses the buffer", err);
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
        room_ = static_cast<long>(buffer);
        period_ = static_cast<long>(period);

        // Started by ALSA once a period is in; woken once a chunk is free. No start threshold
        // out of reach (ALSA's boundary, say): ALSA's PulseAudio plugin makes the server's
        // prebuffer of it, in 32 bits, and the boundary's bytes come out as 0 there. A stream
        // with no prebuffer never stops when it runs dry: the server plays silence on, its
        // place runs ahead of all that was written, and, unless the plugin tells of the
        // underrun before the next write, everything written after lands behind it and is
        // dropped, for as long as the stream lives. With a chunk the server stops when dry
        // and plays again from the next period.
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        if ((err = snd_pcm_sw_params_current(pcm_, sw)) < 0 ||
            (err = snd_pcm_sw_params_set_start_threshold(pcm_, sw, period)) < 0 ||
            (err = snd_pcm_sw_params_set_avail_min(pcm_, sw, chunk)) < 0 ||
            (err = snd_pcm_sw_params(pcm_, sw)) < 0)
            return fail(why, "ALSA's default output refuses its start settings", err);
        if ((err = snd_pcm_prepare(pcm_)) < 0)
            return fail(why, "ALSA's default output cannot be prepared", err);
        const int fds = snd_pcm_poll_descriptors_count(pcm_);
        if (fds <= 0)
            return fail(why, "ALSA's default output has nothing to wait on", fds);
        return true;
    }

    long room() override { return room_; }

    long period() override { return period_; }

    long avail() override { return status(snd_pcm_avail_update(pcm_)); }

    // On an error the -1 makes pass fall back on the clock's account, since it believes only a
    // positive delay over the clock.
    long delay() override {
        snd_pcm_sframes_t d = 0;
        return snd_pcm_delay(pcm_, &d) < 0 ? -1 : static_cast<long>(d);
    }

    long write(const int16_t* frames, long count) override {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames, count);
        return n == -EAGAIN ? 0 : status(n);
    }

    bool prepare() override { return snd_pcm_prepare(pcm_) == 0; }

    bool start() override {
        // A device that started itself (some plugins do on the first write) is running.
        return snd_pcm_start(pcm_) == 0 || snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING;
    }

    // An error counts as no descriptors, so the stream's wait still sleeps on its wake descriptor
    // and timeout.
    int poll_fds(pollfd* fds, int max) override {
        const int n = snd_pcm_poll_descriptors(pcm_, fds, max);
        return n < 0 ? 0 : n;
    }

    // ALSA has to translate the raw poll results, because a plugin's descriptors need not signal
    // room as POLLOUT themselves.
    bool ready(pollfd* fds, int count) override {
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(pcm_, fds, count, &revents);
        return (revents & POLLOUT) != 0;
    }

  private:
    static bool fail(std::string& why, const char* what, int err) {
        why = what;
        if (err < 0) {
            why += ": ";
            why += snd_strerror(err);
        }
        return false;
    }

    // A count passes through unchanged, so 512 stays 512, while -ENODEV becomes device_failed.
    static long status(long n) {
        if (n >= 0)
            return n;
        if (n == -EPIPE || n == -ESTRPIPE) // ran dry, or suspended: both are prepared again
            return device_underrun;
        if (n == -EAGAIN)
            return 0;
        return device_failed;
    }

    snd_pcm_t* pcm_ = nullptr;
    long room_ = 0;
    long period_ = 0;
};

// The caller owns the new device; stream_open takes it over and deletes it if opening fails.
static StreamDevice* make_alsa_device() {
    return new AlsaDevice;
}

StreamDevice* (*make_stream_device)() = make_alsa_device;
