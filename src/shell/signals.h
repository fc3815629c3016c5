// The process's signal handlers. allegro_init installs handlers of its own that shut the
// library down from inside the signal (and crash or hang doing so), and puts back at exit
// the ones it found; ours are in force on both sides of it.
//   hold_close_signals()           first code of the program (main.cpp's .preinit_array entry):
//                                  blocks SIGTERM, SIGINT and SIGHUP, noting the mask the
//                                  process was started with
//   remember_inherited_handlers()  before allegro_init: notes the handlers in force then
//   install_signal_handlers()      before allegro_init, and again right after it:
//     SIGTERM, SIGINT, SIGHUP: a close request (close_requested), the run ends normally; one
//       ignored at start (nohup's SIGHUP) stays ignored;
//     SIGPIPE: caught and dropped, so that a write to a peer that went away (the X server)
//       fails with EPIPE instead of ending the process silently; a child's is its default;
//     SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT: one line on standard error, then the
//       signal's default action at once (the X server drops the grabs); where a handler was
//       in force before ours (a sanitizer's runtime sets its own before main) that one is kept.
//   release_close_signals()        once the handlers are in place, and before any child process
//                                  starts: the start mask back; a signal held until now is
//                                  taken at once, as a close request. Calls after the first do
//                                  nothing.
#pragma once

void hold_close_signals();
void remember_inherited_handlers();
void install_signal_handlers();
void release_close_signals();
