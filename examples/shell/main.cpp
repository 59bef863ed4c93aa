// main.cpp - cliprn-shell: a command-line shell built on libcli that prints
// the machine's interfaces and routes with libcliprn.
//
//   cliprn-shell [--root DIR]                       one session on the terminal,
//                                                   or the commands of stdin
//   cliprn-shell --port N [--sessions K] [--root DIR]
//                                                   telnet sessions on 127.0.0.1
//
// With --port, each connection is a session in a thread of its own; port 0
// takes a free port, and the port taken is logged on standard error.
// --sessions K ends the shell once K sessions have ended (for tests).
// --root DIR reads DIR/sys/class/net and DIR/proc/net instead of the
// machine's own.
#include "line_stream.h"
#include "session.h"

#include <libcli.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace shell {
namespace {

const char kUsage[] = "usage: cliprn-shell [--port N [--sessions K]] [--root DIR]\n";

bool parse_count(const char *text, int &count)
{
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || end == text || value < 0 || value > 65535)
        return false;
    count = static_cast<int>(value);
    return true;
}

bool parse_options(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        bool has_value = i + 1 < argc;
        if (option == "--root" && has_value)
            options.root = argv[++i];
        else if (option == "--port" && has_value && parse_count(argv[i + 1], options.port))
            ++i;
        else if (option == "--sessions" && has_value && parse_count(argv[i + 1], options.sessions))
            ++i;
        else
            return false;
    }
    return true;
}

// Commands from a pipe or a file: libcli runs each line, without prompt or
// echo; lines end with "\n".  libcli writes a few things (the total of
// `| count`) to its client stream itself: that stream goes to the same
// place, its "\r\n" made "\n".
int run_command_file(const Options &options)
{
    cli_def *cli = cli_init();
    Session session(cli, Client{STDOUT_FILENO, false, "\n"}, "standard output", options);
    setup_command_line(cli, session);
    FILE *client = open_line_stream(
        [](void *context, const char *line) { return static_cast<Session *>(context)->send_line(line); },
        &session, true);
    int status = 1;
    if (client != nullptr) {
        setvbuf(client, nullptr, _IONBF, 0);
        cli->client = client;
        cli_file(cli, stdin, PRIVILEGE_UNPRIVILEGED, MODE_EXEC);
        cli->client = nullptr;
        status = session.client_gone() ? 1 : 0;
        fclose(client);
    }
    cli_done(cli);
    return status;
}

// An interactive session on the terminal: libcli edits the line, so the
// terminal is raw while it runs; no telnet negotiation.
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
    cli_def *cli = cli_init();
    Session session(cli, Client{fd, false, "\r\n"}, "terminal", options);
    setup_command_line(cli, session);
    cli_telnet_protocol(cli, 0);
    int loop_fd = dup(fd);
    if (loop_fd >= 0)
        cli_loop(cli, loop_fd);  // closes loop_fd
    tcsetattr(fd, TCSANOW, &saved);
    close(fd);
    cli_done(cli);
    return 0;
}

void serve_client(int fd, int number, const Options &options)
{
    std::string name = "session " + std::to_string(number);
    log_message(name + ": connected");
    cli_def *cli = cli_init();
    Session session(cli, Client{fd, true, "\r\n"}, name, options);
    setup_command_line(cli, session);
    cli_loop(cli, fd);  // closes fd
    cli_done(cli);
    log_message(name + ": ended");
}

int listen_on(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_message(std::string("cannot listen: ") + std::strerror(errno));
        return -1;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        log_message(std::string("cannot listen: ") + std::strerror(errno));
        close(fd);
        return -1;
    }
    log_message("listening on 127.0.0.1 port " + std::to_string(ntohs(address.sin_port)));
    return fd;
}

// Telnet sessions, each in its own thread.  With a number of sessions, the
// shell accepts that many and ends when they have ended; without, it runs
// until it is stopped and lets each thread go when its session ends.
int run_server(const Options &options)
{
    int listener = listen_on(options.port);
    if (listener < 0)
        return 1;
    std::vector<std::thread> sessions;
    for (int number = 1; options.sessions == 0 || number <= options.sessions; ++number) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR) {
            --number;
            continue;
        }
        if (fd < 0) {
            log_message(std::string("accept: ") + std::strerror(errno));
            break;
        }
        std::thread session(serve_client, fd, number, std::cref(options));
        if (options.sessions == 0)
            session.detach();
        else
            sessions.push_back(std::move(session));
    }
    close(listener);
    for (std::thread &session : sessions)
        session.join();
    return 0;
}

}  // namespace
}  // namespace shell

int main(int argc, char **argv)
{
    // Static: detached session threads use the options until the end.
    static shell::Options options;
    if (!shell::parse_options(argc, argv, options)) {
        fputs(shell::kUsage, stderr);
        return 2;
    }
    // A client that has gone must fail a write, not end the shell.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.port >= 0)
        return shell::run_server(options);
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        return shell::run_terminal(options);
    return shell::run_command_file(options);
}
