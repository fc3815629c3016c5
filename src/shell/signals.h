// The process's signal handlers. allegro_init installs handlers of its own that shut the
// library down from inside the signal (and hang doing so on a crash); these replace them.
//   remember_inherited_handlers()  before allegro_init: notes the handlers in force then
//   install_signal_handlers()      right after allegro_init:
//     SIGTERM, SIGINT, SIGHUP: a close request (close_requested), the run ends normally;
//     SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT: one line on standard error, then the
//       signal's default action at once (the X server drops the grabs); where a handler was
//       in force before Allegro's (a sanitizer's runtime sets its own before main) that one
//       is put back instead.
#pragma once

void remember_inherited_handlers();
void install_signal_handlers();
