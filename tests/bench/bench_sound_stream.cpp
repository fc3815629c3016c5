// How late a sound is heard through the game's sound stream: clicks are mixed in at moments
// taken on the monotonic clock, and for each the bench prints how far ahead of what the clock
// says is being heard it was placed (the stream's latency), and, with a file output, how long
// it took to reach the file. Allegro's mixer is left out: the clicks come from the bench's
// own mix function, at the same chunk boundaries.
//   bench_sound_stream [capture.wav [clicks [resting]]]
// With "resting" the stream has nothing to sound between the clicks, so that it sleeps, and
// each click wakes it: the bench prints, for the clicks of both kinds, the time from the
// moment the click is asked for to the moment the clock says it is heard. With a file name, ALSA's
// default output for this run is a file plugin over "null" that writes there (the tests' set-up);
// without one, the machine's own default output.
#include "sound/sound_stream.h"
#include "sound/stream_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> click_due{false};
std::atomic<bool> resting_between{false}; // silent except while a click is due

bool silent_between_clicks() {
    return resting_between && !click_due;
}
std::atomic<long long> click_at{-1}; // stream position of the last click mixed

void mix_clicks(int16_t* out, long frames) {
    std::fill(out, out + frames * 2, 0);
    if (click_due.exchange(false)) {
        out[0] = out[1] = 30000;
        click_at = stream_figures.frames_written.load(); // every earlier chunk is written
    }
}

long long file_frames(const std::string& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? (st.st_size - 44) / 4 : 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : "";
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 40;
    resting_between = argc > 3 && std::string(argv[3]) == "resting";
    stream_silent = silent_between_clicks;
    if (!file.empty()) {
        char home[] = "/tmp/bench_sound_stream.XXXXXX";
        if (mkdtemp(home) == nullptr)
            return 1;
        const std::string rc = std::string(home) + "/.asoundrc";
        FILE* f = std::fopen(rc.c_str(), "w");
        std::fprintf(f,
                     "pcm.!default { type plug; slave { pcm \"capfile\"; format S16_LE } }\n"
                     "pcm.capfile { type file; slave.pcm \"null\"; file \"%s\"; format \"wav\" "
                     "}\n",
                     file.c_str());
        std::fclose(f);
        setenv("HOME", home, 1);
    }
    const char* why = "";
    if (!stream_open(make_stream_device(), mix_clicks, why)) {
        std::fprintf(stderr, "bench_sound_stream: %s\n", why);
        return 1;
    }
    stream_begin();
    while (stream_figures.starts == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::vector<double> ahead_ms, file_ms, heard_after_ms;
    for (int i = 0; i < clicks; i++) {
        // Between 150 and 250 ms apart, so the clicks fall at every phase of a chunk.
        std::this_thread::sleep_for(std::chrono::microseconds(150000 + (i * 7919) % 100000));
        click_at = -1;
        // What the stream's clock says was heard at t, from a pair of its figures read then.
        long long since, frames, t;
        do {
            since = stream_figures.heard_since_ns;
            frames = stream_figures.heard_frames;
            t = stream_clock_ns();
        } while (since < 0 || since != stream_figures.heard_since_ns);
        const long underruns = stream_figures.underruns_timed + stream_figures.underruns_device;
        click_due = true;
        stream_wake();
        while (click_at < 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        // Once the queue is written (the clock's account set anew after a rest): when the clock
        // says the click is heard, from the moment it was asked for.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        long long since2, frames2;
        do {
            since2 = stream_figures.heard_since_ns;
            frames2 = stream_figures.heard_frames;
        } while (since2 < 0 || since2 != stream_figures.heard_since_ns);
        heard_after_ms.push_back((since2 + (click_at - frames2) * 1e9 / stream_rate - t) * 1e-6);
        if (resting_between)
            continue; // the account before the rest says nothing of the click
        // An underrun in between starts the clock's account afresh: that click says nothing.
        if (underruns != stream_figures.underruns_timed + stream_figures.underruns_device)
            continue;
        const double heard = frames + (t - since) * 1e-9 * stream_rate;
        ahead_ms.push_back((click_at - heard) * 1000.0 / stream_rate);
        if (!file.empty()) {
            while (file_frames(file) <= click_at)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            file_ms.push_back((stream_clock_ns() - t) * 1e-6);
        }
    }
    stream_close();
    char line[400];
    stream_report(line, sizeof line);
    std::printf("%s\n", line);
    if (!heard_after_ms.empty()) {
        std::sort(heard_after_ms.begin(), heard_after_ms.end());
        std::printf("%zu clicks%s: heard %.1f-%.1f ms (median %.1f) after being asked for\n",
                    heard_after_ms.size(),
                    resting_between ? ", each waking the resting stream" : "",
                    heard_after_ms.front(), heard_after_ms.back(), median(heard_after_ms));
    }
    if (resting_between)
        return 0;
    if (ahead_ms.empty()) {
        std::printf("no click without an underrun: the machine is too busy to measure\n");
        return 0;
    }
    const auto lo_hi = [](const std::vector<double>& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()),
                              *std::max_element(v.begin(), v.end()));
    };
    const auto a = lo_hi(ahead_ms);
    std::printf("%zu clicks without an underrun: placed %.1f-%.1f ms (median %.1f) ahead of what "
                "is heard\n",
                ahead_ms.size(), a.first, a.second, median(ahead_ms));
    if (!file.empty()) {
        const auto f = lo_hi(file_ms);
        std::printf("in the file %.1f-%.1f ms (median %.1f) after being played\n", f.first,
                    f.second, median(file_ms));
    }
    return 0;
}
