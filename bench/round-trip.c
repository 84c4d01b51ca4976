/* Times line round trips through one program: each line is written to its standard input and
 * its one answer line read back before the next is sent, as an agent drives an MCP server.
 * read-bench compiles and runs it for the MCP figures; a driver in C keeps its own cost per
 * line (two system calls and a clock read either side) small beside what it measures.
 *
 *   round-trip [--block] COUNT WARMUP EXPECT LINE... -- PROGRAM ARG...
 *
 * It waits for an answer by polling its pipe, not by sleeping in read: on a virtual machine a
 * sleeping reader's wake-up on an idle processor cost about 22 µs, more than a whole pipe echo
 * of a busy one (about 4 µs), and it fell on both sides of the comparison alike. --block sleeps
 * in read instead, as an agent's client would.
 *
 * Each LINE (without its newline) is sent WARMUP times, then all of them in turn COUNT times.
 * An answer without EXPECT in it ends the run (an empty EXPECT accepts any answer). Prints the
 * median round trip of each line in nanoseconds, one line of numbers.
 */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int to_child, from_child, polling = 1;
static char* pending;           /* what was read past the last answer */
static size_t pending_len, pending_cap;

static void die(const char* what) {
    fprintf(stderr, "round-trip: %s\n", what);
    exit(1);
}

static uint64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

static void send_all(const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(to_child, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die("the program stopped reading");
        data += n;
        len -= (size_t)n;
    }
}

/* Reads until a whole answer line is in `pending`; returns its length, newline excluded. */
static size_t read_answer(void) {
    size_t scanned = 0;
    for (;;) {
        char* nl = scanned < pending_len ? memchr(pending + scanned, '\n', pending_len - scanned) : NULL;
        if (nl) return (size_t)(nl - pending);
        scanned = pending_len;
        if (pending_cap - pending_len < 65536) {
            pending_cap = pending_cap * 2 + 65536;
            pending = realloc(pending, pending_cap);
            if (!pending) die("out of memory");
        }
        if (polling) {
            /* poll() with no timeout looks at the pipe without taking its lock, where a read
             * spinning on an empty pipe would hold up the writer filling it. */
            struct pollfd p = {from_child, POLLIN, 0};
            while (poll(&p, 1, 0) == 0) {
            }
        }
        ssize_t n = read(from_child, pending + pending_len, pending_cap - pending_len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die("the program ended early");
        pending_len += (size_t)n;
    }
}

static void drop_answer(size_t len) {
    memmove(pending, pending + len + 1, pending_len - len - 1);
    pending_len -= len + 1;
}

static int by_value(const void* a, const void* b) {
    uint64_t x = *(const uint64_t*)a, y = *(const uint64_t*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--block") == 0) {
        polling = 0;
        --argc;
        ++argv;
    }
    if (argc < 6) die("usage: round-trip [--block] COUNT WARMUP EXPECT LINE... -- PROGRAM ARG...");
    long count = atol(argv[1]), warmup = atol(argv[2]);
    const char* expect = argv[3];
    int first_line = 4, dashes = first_line;
    while (dashes < argc && strcmp(argv[dashes], "--") != 0) ++dashes;
    int lines = dashes - first_line;
    if (count < 1 || warmup < 0 || lines < 1 || dashes + 1 >= argc) die("usage: round-trip [--block] COUNT WARMUP EXPECT LINE... -- PROGRAM ARG...");

    char** texts = calloc((size_t)lines, sizeof *texts);
    size_t* lens = calloc((size_t)lines, sizeof *lens);
    uint64_t* times = calloc((size_t)lines * (size_t)count, sizeof *times);
    if (!texts || !lens || !times) die("out of memory");
    for (int i = 0; i < lines; ++i) {
        size_t len = strlen(argv[first_line + i]);
        texts[i] = malloc(len + 1);
        if (!texts[i]) die("out of memory");
        memcpy(texts[i], argv[first_line + i], len);
        texts[i][len] = '\n';
        lens[i] = len + 1;
    }

    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) die("no pipe");
    signal(SIGPIPE, SIG_IGN);
    pid_t child = fork();
    if (child < 0) die("no fork");
    if (child == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        execvp(argv[dashes + 1], argv + dashes + 1);
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_child = in_pipe[1];
    from_child = out_pipe[0];

    for (int i = 0; i < lines; ++i)
        for (long w = 0; w < warmup; ++w) {  /* the connection, the caches */
            send_all(texts[i], lens[i]);
            drop_answer(read_answer());
        }
    for (long c = 0; c < count; ++c)
        for (int i = 0; i < lines; ++i) {
            uint64_t start = now_ns();
            send_all(texts[i], lens[i]);
            size_t len = read_answer();
            times[(size_t)i * (size_t)count + (size_t)c] = now_ns() - start;
            if (*expect) {
                /* The answer is checked outside the timed span. */
                char saved = pending[len];
                pending[len] = '\0';
                if (!strstr(pending, expect)) {
                    fprintf(stderr, "round-trip: unexpected answer %.200s\n", pending);
                    exit(1);
                }
                pending[len] = saved;
            }
            drop_answer(len);
        }
    close(to_child);
    int status = 0;
    waitpid(child, &status, 0);

    for (int i = 0; i < lines; ++i) {
        uint64_t* mine = times + (size_t)i * (size_t)count;
        qsort(mine, (size_t)count, sizeof *mine, by_value);
        uint64_t median = count % 2 ? mine[count / 2] : (mine[count / 2 - 1] + mine[count / 2]) / 2;
        printf(i + 1 < lines ? "%llu " : "%llu\n", (unsigned long long)median);
    }
    return 0;
}
