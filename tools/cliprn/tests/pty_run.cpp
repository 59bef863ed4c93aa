// pty_run - runs a program with its standard output on a pseudo-terminal,
// for testing what cliprn does on a terminal.
//
//   pty_run COLUMNS PROGRAM [ARG...]
//
// The terminal is COLUMNS wide and writes its output unchanged (no "\r"
// before each "\n"), so the bytes copied to pty_run's standard output are
// those the program wrote.  Standard input and standard error stay
// pty_run's own.  The exit status is the program's (1 when it did not
// exit by itself, 127 when it could not be started).
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Copies everything the program writes to the terminal; the master side
// reads EIO once the program has closed its end.
void copy_output(int master)
{
    char buffer[4096];
    for (;;) {
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: pty_run COLUMNS PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(std::atoi(argv[1]));
    struct termios raw {};
    cfmakeraw(&raw);
    int saved_in = dup(STDIN_FILENO);
    int saved_err = dup(STDERR_FILENO);
    int master = -1;
    pid_t child = forkpty(&master, nullptr, &raw, &size);
    if (child < 0) {
        std::perror("pty_run: forkpty");
        return 2;
    }
    if (child == 0) {
        // forkpty gave the terminal to all three; stdin and stderr go
        // back to the caller's.
        dup2(saved_in, STDIN_FILENO);
        dup2(saved_err, STDERR_FILENO);
        close(saved_in);
        close(saved_err);
        execvp(argv[2], argv + 2);
        std::perror("pty_run: exec");
        _exit(127);
    }
    close(saved_in);
    close(saved_err);
    copy_output(master);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::fflush(stdout);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
