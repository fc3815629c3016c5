// A recording of a sound server's sink on the monotonic clock, for the benchmarks that time when
// something is heard against when it was asked for (press_timer). The recorder (parec, in small
// blocks) writes to this program's standard input; each block is stamped on arrival with
// CLOCK_MONOTONIC and its place in the recording. A block reaches the program a little after the
// sink took its first frame, never before: the least of (arrival - start's place) over many
// blocks puts the recording on the clock. A frame is then told at most a block after the sink
// took it (a block that comes as its last frame is taken; about 1 ms through PulseAudio), never
// earlier; PipeWire hands the sink's quantum over whole as its cycle begins, when it is taken.
//
// Usage:
//   sink_clock record RAW STAMPS          stdin (signed 16-bit stereo) into RAW; one line
//                                         "NS FRAMES" a block into STAMPS (FRAMES: the
//                                         recording's length once the block is in)
//   sink_clock after RAW STAMPS RATE FROM_NS WINDOW_MS OVER FLOOR
//                                         the clock (ns) of the first frame after FROM_NS and
//                                         within WINDOW_MS whose size in either channel is above
//                                         OVER times the loudest of the 100 ms before FROM_NS and
//                                         above FLOOR (of full scale); prints "NS LEVEL BEFORE",
//                                         or nothing when there is none
//   sink_clock blocks STAMPS RATE         the blocks' lengths: "median MS max MS" (ms)
//   sink_clock now                        the clock now (ns), for a moment noted by a script
// Exit status: 0, 1 on bad arguments or files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

static const double before_ms = 100; // the sound before a moment, against which a new one is told

struct Stamp {
    long long ns, frames;
};

static long long monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int record(const char* raw_path, const char* stamps_path) {
    FILE* raw = std::fopen(raw_path, "wb");
    FILE* stamps = std::fopen(stamps_path, "w");
    if (!raw || !stamps) {
        std::fprintf(stderr, "sink_clock: cannot write %s or %s\n", raw_path, stamps_path);
        return 1;
    }
    static char buffer[1 << 16];
    long long bytes = 0;
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        const long long at = monotonic_ns();
        if (n <= 0)
            break;
        bytes += n;
        std::fwrite(buffer, 1, static_cast<size_t>(n), raw);
        std::fflush(raw);
        std::fprintf(stamps, "%lld %lld\n", at, bytes / 4);
        std::fflush(stamps);
    }
    return 0;
}

static std::vector<Stamp> read_stamps(const char* path) {
    std::vector<Stamp> stamps;
    FILE* f = std::fopen(path, "r");
    if (!f)
        return stamps;
    Stamp s;
    while (std::fscanf(f, "%lld %lld", &s.ns, &s.frames) == 2)
        stamps.push_back(s);
    std::fclose(f);
    return stamps;
}

// The clock of frame 0 of the recording, from the blocks within 2 s of `near_ns`.
static double clock_of_frame_zero(const std::vector<Stamp>& stamps, double rate,
                                  long long near_ns) {
    double best = INFINITY;
    for (size_t i = 1; i < stamps.size(); i++) {
        if (std::llabs(stamps[i].ns - near_ns) > 2000000000LL)
            continue;
        best = std::min(best, stamps[i].ns - stamps[i - 1].frames * 1e9 / rate);
    }
    return best;
}

static int after(int argc, char** argv) {
    if (argc != 9)
        return 1;
    const std::vector<Stamp> stamps = read_stamps(argv[3]);
    const double rate = std::atof(argv[4]);
    const long long from_ns = std::atoll(argv[5]);
    const double window_ms = std::atof(argv[6]), over = std::atof(argv[7]),
                 floor = std::atof(argv[8]);
    const double zero = clock_of_frame_zero(stamps, rate, from_ns);
    FILE* raw = std::fopen(argv[2], "rb");
    if (stamps.empty() || !std::isfinite(zero) || !raw || rate <= 0) {
        std::fprintf(stderr, "sink_clock: no recording near that moment\n");
        return 1;
    }
    const long long from = static_cast<long long>(std::ceil((from_ns - zero) * rate / 1e9));
    const long long before = std::max(0LL, from - static_cast<long long>(rate * before_ms / 1000));
    const long long end = from + static_cast<long long>(window_ms * rate / 1000);
    std::vector<short> frames(static_cast<size_t>(std::max(0LL, end - before)) * 2);
    std::fseek(raw, static_cast<long>(before * 4), SEEK_SET);
    const size_t got = std::fread(frames.data(), 4, frames.size() / 2, raw);
    std::fclose(raw);
    double level = 0;
    for (long long i = 0; i < std::min<long long>(from - before, got); i++)
        level = std::max(
            {level, std::fabs(frames[i * 2] / 32768.0), std::fabs(frames[i * 2 + 1] / 32768.0)});
    const double threshold = std::max(level * over, floor);
    for (long long i = from - before; i < static_cast<long long>(got); i++) {
        const double a =
            std::max(std::fabs(frames[i * 2] / 32768.0), std::fabs(frames[i * 2 + 1] / 32768.0));
        if (a > threshold) {
            std::printf("%.0f %.4f %.4f\n", zero + (before + i) * 1e9 / rate, a, level);
            return 0;
        }
    }
    return 0;
}

static int blocks(const char* path, double rate) {
    const std::vector<Stamp> stamps = read_stamps(path);
    std::vector<double> ms;
    for (size_t i = 1; i < stamps.size(); i++)
        ms.push_back((stamps[i].frames - stamps[i - 1].frames) * 1000.0 / rate);
    if (ms.empty() || rate <= 0)
        return 1;
    std::sort(ms.begin(), ms.end());
    std::printf("median %.2f max %.2f\n", ms[ms.size() / 2], ms.back());
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "record") == 0)
        return record(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "after") == 0 && after(argc, argv) == 0)
        return 0;
    if (argc == 2 && std::strcmp(argv[1], "now") == 0) {
        std::printf("%lld\n", monotonic_ns());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "blocks") == 0)
        return blocks(argv[2], std::atof(argv[3]));
    std::fprintf(stderr, "usage: sink_clock record RAW STAMPS | after RAW STAMPS RATE FROM_NS "
                         "WINDOW_MS OVER FLOOR | blocks STAMPS RATE | now\n");
    return 1;
}
