/* Starts a program with every signal at its default action, an empty signal mask and core
 * dumps allowed, sends it one signal at a chosen moment and tells how it ended.
 *
 *   signal_launcher SIGNAL MOMENT DELAY_US TIMEOUT_S OUT ERR -- PROGRAM [ARG...]
 *
 *   SIGNAL     TERM, INT or HUP (any name kill -l knows of those three)
 *   MOMENT     "exec": the delay counts from the moment the exec succeeded;
 *              "go": from the moment a line arrives on standard input (the script sends it
 *              right after pressing a key), waited for at most two minutes
 *   DELAY_US   microseconds
 *   TIMEOUT_S  seconds the program may take to end after the signal (or after the exec, when
 *              it ends before); past that it is killed and the run is a hang
 *   OUT, ERR   files for the program's standard output and error (appended to)
 *
 * Right before the kill it reads /proc/PID/status: where the signal is blocked (SigBlk) or
 * caught (SigCgt) the program has taken charge of it, and only status 1 is right; where neither
 * holds right after the exec (the dynamic loader still maps the libraries) the signal's own end
 * is right as well, but never after the go (a game that put back the default action at exit).
 * A core dump is always wrong, and so is any process of the program's left once it ended.
 * One line on standard output says what happened; the status is 0 for a right end, 1 for a
 * wrong one, 2 when the launcher itself could not work. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const int poll_step_ms = 5;        /* how often an end is looked for */
static const int leftover_wait_ms = 3000; /* how long the process group may take to empty */
static const int go_wait_s = 120; /* longest wait for the go: the script's own waits are shorter */

static long long now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

static void sleep_us(long long us) {
    struct timespec t = {us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

static int signal_number(const char* name) {
    if (strncmp(name, "SIG", 3) == 0)
        name += 3;
    if (strcmp(name, "TERM") == 0)
        return SIGTERM;
    if (strcmp(name, "INT") == 0)
        return SIGINT;
    if (strcmp(name, "HUP") == 0)
        return SIGHUP;
    return 0;
}

/* What /proc/PID/status says of the signal: 'h' held (blocked or caught), 'd' at its default,
 * 'z' the process has ended already (a zombie, or gone), '?' unreadable. */
static char signal_state(pid_t pid, int number) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* file = fopen(path, "r");
    if (file == NULL)
        return 'z';
    unsigned long long blocked = 0, caught = 0;
    int found = 0;
    char state = '?';
    while (fgets(line, sizeof line, file) != NULL) {
        if (strncmp(line, "State:", 6) == 0) {
            const char* p = line + 6;
            while (*p == ' ' || *p == '\t')
                p++;
            state = *p;
        } else if (sscanf(line, "SigBlk: %llx", &blocked) == 1) {
            found |= 1;
        } else if (sscanf(line, "SigCgt: %llx", &caught) == 1) {
            found |= 2;
        }
    }
    fclose(file);
    if (state == 'Z' || state == 'X')
        return 'z';
    if (found != 3)
        return '?';
    const unsigned long long bit = 1ULL << (number - 1);
    return (blocked & bit) || (caught & bit) ? 'h' : 'd';
}

/* Waits up to timeout_ms for the child; 1 with its status, 0 when it has not ended. */
static int wait_child(pid_t pid, int* status, long long timeout_ms) {
    const long long end = now_us() + timeout_ms * 1000;
    for (;;) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid)
            return 1;
        if (r < 0 && errno != EINTR)
            return 1; /* not ours any more: cannot happen */
        if (now_us() >= end)
            return 0;
        sleep_us(poll_step_ms * 1000);
    }
}

/* True once no process is left in the group within the grace time; kills what is left. */
static int group_empties(pid_t group) {
    const long long end = now_us() + leftover_wait_ms * 1000LL;
    while (kill(-group, 0) == 0) {
        if (now_us() >= end) {
            kill(-group, SIGKILL);
            return 0;
        }
        sleep_us(poll_step_ms * 1000);
    }
    return 1;
}

static void start_child(char** argv, const char* out, const char* err, int report_fd) {
    /* Every signal at its default, none blocked: whatever the test runner left. */
    for (int n = 1; n < NSIG; n++)
        signal(n, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);
    struct rlimit core;
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
    }
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out, O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int e = open(err, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
        const int why = errno;
        ssize_t n = write(report_fd, &why, sizeof why);
        (void)n;
        _exit(127);
    }
    execv(argv[0], argv);
    const int why = errno;
    ssize_t n = write(report_fd, &why, sizeof why);
    (void)n;
    _exit(127);
}

int main(int argc, char** argv) {
    if (argc < 9 || strcmp(argv[7], "--") != 0) {
        fprintf(stderr, "usage: %s SIGNAL exec|go DELAY_US TIMEOUT_S OUT ERR -- PROGRAM [ARG...]\n",
                argv[0]);
        return 2;
    }
    const int number = signal_number(argv[1]);
    const int after_go = strcmp(argv[2], "go") == 0;
    const long long delay_us = atoll(argv[3]);
    const long long timeout_ms = atoll(argv[4]) * 1000;
    if (number == 0 || (!after_go && strcmp(argv[2], "exec") != 0)) {
        fprintf(stderr, "signal_launcher: unknown signal or moment\n");
        return 2;
    }

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        perror("signal_launcher: pipe");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        perror("signal_launcher: fork");
        return 2;
    }
    if (pid == 0)
        start_child(argv + 8, argv[5], argv[6], report[1]);
    setpgid(pid, pid); /* also here: the kill below may come before the child's own call */
    close(report[1]);
    int why = 0;
    ssize_t got;
    while ((got = read(report[0], &why, sizeof why)) < 0 && errno == EINTR) {
    }
    const long long exec_us = now_us(); /* the pipe closed at the exec */
    close(report[0]);
    if (got > 0) {
        waitpid(pid, NULL, 0);
        fprintf(stderr, "signal_launcher: cannot start %s: %s\n", argv[8], strerror(why));
        return 2;
    }
    printf("pid %d, ", (int)pid);
    fflush(stdout); /* the script notes it at once, for its clean-up */

    long long from_us = exec_us;
    if (after_go) {
        struct pollfd in = {0, POLLIN, 0};
        const int ready = poll(&in, 1, go_wait_s * 1000);
        char line[16];
        if (ready <= 0 || read(0, line, sizeof line) <= 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, NULL, 0);
            printf("no go on standard input\n");
            return 2;
        }
        from_us = now_us();
    }
    sleep_us(from_us + delay_us - now_us());
    const char state = signal_state(pid, number);
    const long long sent_us = now_us();
    if (state != 'z')
        kill(pid, number);
    const char* state_text = state == 'h'   ? "held"
                             : state == 'd' ? "at its default"
                             : state == 'z' ? "ended before it"
                                            : "unreadable";
    const char* name = number == SIGTERM ? "SIGTERM" : number == SIGINT ? "SIGINT" : "SIGHUP";
    printf("%s %.1f ms after %s, %.1f ms after the exec, the signal %s: ", name,
           (sent_us - from_us) / 1000.0, after_go ? "the go" : "the exec",
           (sent_us - exec_us) / 1000.0, state_text);

    int status = 0;
    if (!wait_child(pid, &status, timeout_ms)) {
        kill(-pid, SIGKILL);
        waitpid(pid, NULL, 0);
        group_empties(pid);
        printf("hang (not ended in %lld s)\n", timeout_ms / 1000);
        return 1;
    }
    int right;
    if (WIFEXITED(status)) {
        printf("status %d", WEXITSTATUS(status));
        right = WEXITSTATUS(status) == 1;
    } else {
        printf("killed by signal %d%s", WTERMSIG(status), WCOREDUMP(status) ? ", core dumped" : "");
        /* Only before the program's first code: never once it has shown a window. */
        right = state == 'd' && !after_go && WTERMSIG(status) == number && !WCOREDUMP(status);
    }
    if (!group_empties(pid)) {
        printf(", a process of its group left");
        right = 0;
    }
    printf("%s\n", right ? "" : " (wrong)");
    return right ? 0 : 1;
}
