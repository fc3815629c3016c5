// The sound thread kept ahead of the rest of the machine: a busy machine then keeps it from
// writing in time far less often, and its queue can stay short. Real-time (SCHED_FIFO) at a low
// priority, below a sound server's own threads (PulseAudio's at 5, PipeWire's data loop at 20
// or more under rtkit), so that the server still takes what the game writes first. The thread
// only mixes a chunk and waits on the device, a clock or its wake descriptor, so it never holds
// a core; the kernel's limit on real-time time (95 % of each second by default) stands behind
// that.
#include "stream_priority.h"
#include "sound_stream.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

static const int stream_realtime_priority = 4; // SCHED_FIFO, 1 (lowest) to 99
static const int stream_nice = -10;            // when real-time is refused

void raise_stream_priority() {
    sched_param param{};
    param.sched_priority = stream_realtime_priority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
        stream_figures.priority = stream_realtime_priority;
        return;
    }
    // An unprivileged user may have a real-time limit below the priority asked.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0) {
        param.sched_priority = static_cast<int>(
            std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(stream_realtime_priority)));
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
            stream_figures.priority = param.sched_priority;
            return;
        }
    }
    // The nice value of this thread alone (Linux gives each thread its own): as asked when
    // privileged, else as far as RLIMIT_NICE allows (it bounds the nice value at 20 less the
    // limit), else none.
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    const int now = getpriority(PRIO_PROCESS, thread);
    int wanted = std::min(now, stream_nice);
    if (wanted < now && setpriority(PRIO_PROCESS, thread, wanted) != 0 &&
        getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        wanted = std::max(wanted, 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40)));
        if (wanted >= now || setpriority(PRIO_PROCESS, thread, wanted) != 0)
            wanted = now;
    }
    stream_figures.priority = wanted < now ? wanted : 0;
}

void note_process_threads(ProcessThreads& threads) {
    threads.count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return;
    while (const dirent* entry = readdir(tasks)) {
        const int id = std::atoi(entry->d_name);
        if (id > 0 && threads.count < ProcessThreads::most)
            threads.ids[threads.count++] = id;
    }
    closedir(tasks);
}

void raise_threads_started_since(const ProcessThreads& before) {
    ProcessThreads now;
    note_process_threads(now);
    for (int i = 0; i < now.count; i++) {
        const int id = now.ids[i];
        if (std::find(before.ids, before.ids + before.count, id) != before.ids + before.count)
            continue;
        if (sched_getscheduler(id) != SCHED_OTHER)
            continue; // already real-time (PipeWire's own data thread), or idle by choice
        const int priority = stream_figures.priority;
        sched_param param{};
        param.sched_priority = priority;
        if (priority > 0)
            sched_setscheduler(id, SCHED_FIFO, &param);
        else if (priority < 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(id), priority);
    }
}
