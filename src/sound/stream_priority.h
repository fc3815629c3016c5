// The sound thread's scheduling, raised where the system lets a program do so itself.
#pragma once

// On the stream's thread: a real-time priority when the thread may have one (a privileged
// process, or a real-time limit, RLIMIT_RTPRIO, set for the user as a desktop's audio group
// has it), else a raised nice value when that is allowed, else nothing. Tells what it got in
// stream_figures.priority. Never fails: the stream plays either way.
void raise_stream_priority();
