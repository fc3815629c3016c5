// The guard of the desktop's video mode (see display_guard.h).
//
// The game and the guard share a socket pair. The guard writes one byte once it has noted
// the desktop's mode, and reads until the end of file, which comes when the last descriptor
// of the game's end is closed: when the game's process has ended, in any way (the end is
// close-on-exec, so no program the game starts keeps it open). PR_SET_PDEATHSIG adds a
// SIGTERM when the game's main thread ends, should anything else hold the game's end.
//
// The game writes one byte once its own X connection is open. Until then a guard that has
// nothing to guard keeps its connection open: an X server that resets when its last client
// leaves (the default, as with a plain Xvfb) hangs up on a client that connects during the
// reset, and when the guard's connection was the last one, that client was the game starting
// (about one start in sixty ended with "Error during the program startup!").
#include "display_guard.h"

#include <X11/Xlib.h>
#include <X11/extensions/xf86vmode.h>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

// How long the game waits at most for the guard to note the desktop's mode before it opens
// the screen; past that it goes on unguarded (the guard then notes the game's own mode, and
// putting that back changes nothing).
static const int guard_ready_timeout_ms = 3000; // milliseconds
// How long the guard may take to put the mode back once the game has ended; an X server that
// does not answer must not keep it alive.
static const unsigned guard_restore_timeout_s = 5; // seconds
// How often the guard looks whether the game is still its parent once a SIGTERM has come.
static const int guard_parent_check_ms = 100; // milliseconds
static const char guard_ready_byte = 'r';
static const char game_connected_byte = 'c';

// The game's end of the socket pair (-1: no guard); never closed by the game, the process's
// end closes it. The guard's id, to collect it when it ends early. Set by start_display_guard,
// cleared by wait_for_display_guard.
static int guard_socket = -1;
static pid_t guard_pid = -1;

// In the guard: set by SIGTERM (PR_SET_PDEATHSIG, or someone else's kill).
static volatile sig_atomic_t guard_asked_to_end = 0;

static void on_guard_term(int) {
    guard_asked_to_end = 1;
}

static int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

static int end_on_lost_server(Display*) {
    _exit(0);
}

// Keeps only the socket (moved to descriptor 3) and standard input, output and error, which
// are pointed at /dev/null: nothing the game inherited (its log, a terminal, a test's pipe)
// stays open in the guard.
static int keep_only_socket(int socket) {
    if (socket != 3) {
        if (dup2(socket, 3) < 0)
            _exit(0);
        close(socket);
    }
    const int null_fd = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++) {
        if (null_fd >= 0)
            dup2(null_fd, fd);
        else
            close(fd);
    }
    if (close_range(4, ~0U, 0) != 0) {
        // A kernel without close_range: every descriptor listed open, one by one.
        DIR* dir = opendir("/proc/self/fd");
        if (dir == nullptr)
            _exit(0);
        const int listing = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            const int fd = atoi(entry->d_name);
            if (fd > 3 && fd != listing)
                close(fd);
        }
        closedir(dir);
    }
    return 3;
}

// The mode in use, as the server describes it. False when the server does not say.
static bool mode_in_use(Display* display, int screen, int& dot_clock, XF86VidModeModeLine& line) {
    line = {};
    if (!XF86VidModeGetModeLine(display, screen, &dot_clock, &line))
        return false;
    if (line.privsize > 0 && line.c_private != nullptr)
        XFree(line.c_private);
    line.privsize = 0;
    line.c_private = nullptr;
    return true;
}

// The mode in use, taken from the server's list of modes, ready to be switched back to.
static bool note_desktop_mode(Display* display, int screen, XF86VidModeModeInfo& mode) {
    int dot_clock = 0;
    XF86VidModeModeLine now;
    if (!mode_in_use(display, screen, dot_clock, now))
        return false;
    int count = 0;
    XF86VidModeModeInfo** modes = nullptr;
    if (!XF86VidModeGetAllModeLines(display, screen, &count, &modes))
        return false;
    bool found = false;
    for (int i = 0; i < count && !found; i++) {
        const XF86VidModeModeInfo& m = *modes[i];
        found = m.dotclock == static_cast<unsigned>(dot_clock) && m.hdisplay == now.hdisplay &&
                m.vdisplay == now.vdisplay && m.htotal == now.htotal && m.vtotal == now.vtotal &&
                m.flags == now.flags;
        if (found) {
            mode = m;
            mode.privsize = 0;
            mode.c_private = nullptr;
        }
    }
    XFree(modes);
    return found;
}

// Waits until the game has ended: the end of file on the socket, or, once a SIGTERM has come,
// the guard handed to another parent. PR_SET_PDEATHSIG fires when the game's main thread ends,
// which may be before the rest of the game (its other threads, a core dump) and so before the
// end of file; and the socket may be held open by something the game left behind. From the
// first SIGTERM on the guard therefore also looks at its parent every so often. With
// until_connected it also returns once the game says its own X connection is open.
static void wait_for_game(int socket, pid_t game, bool until_connected) {
    for (;;) {
        pollfd watch = {socket, POLLIN, 0};
        const int n = poll(&watch, 1, guard_asked_to_end ? guard_parent_check_ms : -1);
        if (n > 0) {
            char byte;
            if (read(socket, &byte, 1) <= 0)
                return; // end of file (or a broken socket): the game is gone
            if (until_connected && byte == game_connected_byte)
                return;
        }
        if (guard_asked_to_end && getppid() != game)
            return;
    }
}

// Ends a guard whose X connection is open but that has nothing to guard, once its connection
// can no longer be the server's last (see the top of the file).
[[noreturn]] static void end_once_game_connected(int socket, pid_t game) {
    wait_for_game(socket, game, true);
    _exit(0);
}

[[noreturn]] static void run_guard(int socket, pid_t game, int game_width, int game_height) {
    // A SIGTERM when the game's thread ends; a game that ended before this call is seen by
    // the parent's id having changed already.
    struct sigaction term = {};
    term.sa_handler = on_guard_term;
    sigemptyset(&term.sa_mask);
    sigaction(SIGTERM, &term, nullptr); // no SA_RESTART: it interrupts the wait (poll)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != game)
        _exit(0);
    // A terminal's Ctrl+C, Ctrl+\ and hang-up reach the whole process group: the game ends on
    // them, and the guard follows through the socket.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    socket = keep_only_socket(socket);

    // Xlib's own handlers end the process with exit(), which would run the game's exit
    // handlers in the guard; an error leaves the mode alone.
    XSetErrorHandler(ignore_x_error);
    XSetIOErrorHandler(end_on_lost_server);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        _exit(0);
    int event_base = 0, error_base = 0;
    if (!XF86VidModeQueryExtension(display, &event_base, &error_base))
        end_once_game_connected(socket, game); // the server cannot switch modes: nothing to guard
    const int screen = DefaultScreen(display);
    XF86VidModeModeInfo desktop = {};
    if (!note_desktop_mode(display, screen, desktop))
        end_once_game_connected(socket, game);
    if (desktop.hdisplay == game_width && desktop.vdisplay == game_height)
        end_once_game_connected(socket,
                                game); // the desktop has the game's mode: nothing will change
    if (send(socket, &guard_ready_byte, 1, MSG_NOSIGNAL) != 1)
        _exit(0); // the game is gone already, before any full screen

    wait_for_game(socket, game, false);
    alarm(guard_restore_timeout_s);
    int dot_clock = 0;
    XF86VidModeModeLine now;
    // Only the game's mode is taken back: a mode chosen by someone else meanwhile stays.
    if (mode_in_use(display, screen, dot_clock, now) && now.hdisplay == game_width &&
        now.vdisplay == game_height) {
        // Full screen locks mode switching while it runs, and the lock outlives a game
        // that ends without undoing it; it would refuse the switch back.
        XF86VidModeLockModeSwitch(display, screen, False);
        XF86VidModeSwitchToMode(display, screen, &desktop);
        XSync(display, False);
    }
    _exit(0);
}

void start_display_guard(int game_width, int game_height) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return; // no guard; the game runs as it would without one
    const pid_t game = getpid();
    const pid_t child = fork();
    if (child == 0)
        run_guard(ends[1], game, game_width, game_height);
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return;
    }
    guard_socket = ends[0];
    guard_pid = child;
}

void wait_for_display_guard() {
    if (guard_socket < 0 || guard_pid < 0)
        return;
    // The game's own X connection is open: the guard's may close now. A guard that has ended
    // already refuses the byte, which changes nothing.
    ssize_t sent;
    do
        sent = send(guard_socket, &game_connected_byte, 1, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    pollfd ready = {guard_socket, POLLIN, 0};
    int n;
    do
        n = poll(&ready, 1, guard_ready_timeout_ms);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return; // not ready in time: go on, unguarded
    char byte = 0;
    ssize_t got;
    do
        got = read(guard_socket, &byte, 1);
    while (got < 0 && errno == EINTR);
    if (got == 1)
        return; // the guard watches from here on
    // The guard has ended (no mode switching here, or no display): collect it.
    waitpid(guard_pid, nullptr, 0);
    guard_pid = -1;
}
