// The sound thread's scheduling, raised where the system lets a program do so itself.
#pragma once

// On the stream's thread: a real-time priority when the thread may have one (a privileged
// process, or a real-time limit, RLIMIT_RTPRIO, set for the user as a desktop's audio group
// has it), else a raised nice value when that is allowed, else nothing. Tells what it got in
// stream_figures.priority. Never fails: the stream plays either way.
void raise_stream_priority();

// The threads of the process, as seen at one moment (the threads a device's open starts are
// told by two of these, before and after).
struct ProcessThreads {
    static const int most = 128;
    int count = 0;
    int ids[most];
};
void note_process_threads(ProcessThreads& threads);
// The threads started since `before` that run as every other thread (a sound server's client
// library's, which carry what the stream writes to the server) given the stream thread's
// scheduling: a thread that already runs real-time keeps its own. Never fails.
void raise_threads_started_since(const ProcessThreads& before);
