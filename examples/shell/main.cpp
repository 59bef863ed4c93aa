// main.cpp - cliprn-shell: a command-line shell built on libcli that prints
// the machine's interfaces and routes with libcliprn.
//
//   cliprn-shell [options]             one session on the terminal, or the
//                                      commands of standard input
//   cliprn-shell --port N [options]    telnet sessions on 127.0.0.1
//
// The options are those of usage() below; docs/shell.md describes them.
#include "server.h"
#include "session.h"

#include <libcli.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <getopt.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#ifndef CLIPRN_VERSION
#error "CLIPRN_VERSION must be defined by the build"
#endif

namespace shell {
namespace {

const char kUsage[] =
    "usage: cliprn-shell [options]\n"
    "       cliprn-shell --port N [options]\n"
    "\n"
    "A shell that prints this machine's interfaces and routes with libcliprn: one\n"
    "session on the terminal, the commands of standard input, or telnet sessions.\n"
    "\n"
    "  -p, --port N              serve telnet sessions on 127.0.0.1 port N (0: any)\n"
    "      --sessions K          with --port: end once K sessions have ended\n"
    "      --max-sessions N      with --port: sessions at once, 1 to 65535 (default 64)\n"
    "      --idle-timeout S      end a session idle, or not reading, for S seconds\n"
    "                            (default 600; 0: never)\n"
    "      --stop-on-error       commands from a pipe: stop at the first that fails\n"
    "  -r, --root DIR            read DIR/sys and DIR/proc instead of the machine's\n"
    "  -h, --help                print this help and exit\n"
    "  -V, --version             print the version and exit\n";

enum LongOnly { kSessions = 256, kMaxSessions, kIdleTimeout, kStopOnError };

bool parse_number(const char *text, long low, long high, int &number)
{
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    number = static_cast<int>(value);
    return true;
}

const char *long_name(const option *options, int c)
{
    for (; options->name != nullptr; ++options)
        if (options->val == c)
            return options->name;
    return "?";
}

// Parses the command line into `options`.  Returns -1 to go on, or the
// exit status (0 after --help or --version, 2 after a wrong option).
int parse_options(int argc, char **argv, Options &options)
{
    static const option kOptions[] = {
        {"port", required_argument, nullptr, 'p'},
        {"sessions", required_argument, nullptr, kSessions},
        {"max-sessions", required_argument, nullptr, kMaxSessions},
        {"idle-timeout", required_argument, nullptr, kIdleTimeout},
        {"stop-on-error", no_argument, nullptr, kStopOnError},
        {"root", required_argument, nullptr, 'r'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "p:r:hV", kOptions, nullptr)) != -1;) {
        bool valid = true;
        switch (c) {
        case 'p': valid = parse_number(optarg, 0, 65535, options.port); break;
        case kSessions: valid = parse_number(optarg, 0, 1000000, options.sessions); break;
        case kMaxSessions: valid = parse_number(optarg, 1, 65535, options.max_sessions); break;
        case kIdleTimeout: valid = parse_number(optarg, 0, 86400, options.idle_timeout); break;
        case kStopOnError: options.stop_on_error = true; break;
        case 'r': options.root = optarg; break;
        case 'h': std::fputs(kUsage, stdout); return 0;
        case 'V': std::fputs("cliprn-shell " CLIPRN_VERSION "\n", stdout); return 0;
        default: valid = false; break;
        }
        if (!valid) {
            if (c != '?')
                std::fprintf(stderr, "cliprn-shell: invalid value '%s' for --%s\n", optarg,
                             long_name(kOptions, c));
            std::fputs("Try 'cliprn-shell --help' for more information.\n", stderr);
            return 2;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "cliprn-shell: unexpected argument '%s'\n", argv[optind]);
        std::fputs("Try 'cliprn-shell --help' for more information.\n", stderr);
        return 2;
    }
    return -1;
}

// Commands from a pipe or a file, each line a command run without prompt
// or echo; lines end with "\n".  A command that fails has its message on
// standard error; the status is then 1, as when standard output could not
// be written.
int run_command_file(const Options &options)
{
    cli_def *cli = cli_init();
    if (cli == nullptr) {
        log_message("out of memory");
        return 1;
    }
    bool ok = false;
    try {
        Session session(cli, Client{STDOUT_FILENO, ClientKind::Pipe}, "standard input", options);
        setup_command_line(cli, session);
        ok = run_commands(session, stdin);
    } catch (const std::exception &error) {
        log_message(error.what());
    }
    cli_done(cli);
    return ok ? 0 : 1;
}

// An interactive session on the terminal: libcli edits the line, so the
// terminal is raw while it runs (the session turns signals back on while
// a command runs, for ^C); no telnet negotiation.
int run_terminal(const Options &options)
{
    int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    termios saved{};
    if (fd < 0 || tcgetattr(fd, &saved) != 0) {
        log_message(std::string("cannot use the terminal: ") + std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return 1;
    }
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    int status = 1;
    if (cli_def *cli = cli_init()) {
        try {
            Session session(cli, Client{fd, ClientKind::Terminal}, "terminal", options);
            setup_command_line(cli, session);
            cli_telnet_protocol(cli, 0);
            int loop_fd = dup(fd);
            if (loop_fd >= 0)
                cli_loop(cli, loop_fd);  // closes loop_fd
            status = 0;
        } catch (const std::exception &error) {
            log_message(error.what());  // the terminal is restored below
        }
        cli_done(cli);
    }
    tcsetattr(fd, TCSANOW, &saved);
    close(fd);
    return status;
}

}  // namespace
}  // namespace shell

int main(int argc, char **argv)
{
    // Static: the session threads use the options until the end.
    static shell::Options options;
    int status = shell::parse_options(argc, argv, options);
    if (status >= 0)
        return status;
    // The terminal's locale says whether it shows UTF-8.
    std::setlocale(LC_CTYPE, "");
    // A client that has gone must fail a write, not end the shell.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.port >= 0)
        return shell::run_server(options);
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        return shell::run_terminal(options);
    return shell::run_command_file(options);
}
