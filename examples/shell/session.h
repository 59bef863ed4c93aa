// session.h - one session of the shell: a libcli command line, the client
// it talks to, and the library's output settings it has chosen.
//
// A show command's response goes from the library into a session stream
// (a line stream, see line_stream.h, made for the call), which hands each
// line to cli_print;
// libcli's filters act on it and pass what is left to send_line, which
// writes it to the client.  When a write to the client fails (the client
// has gone), the session stream fails from then on, the call ends, and the
// command ends the session.
#ifndef CLIPRN_SHELL_SESSION_H
#define CLIPRN_SHELL_SESSION_H

#include "response.h"

#include <cstdio>
#include <string>

struct cli_def;

namespace shell {

// What the shell was started with.
struct Options {
    std::string root;  // prefix of /sys and /proc; empty on a live machine
    int port = -1;     // telnet sessions on this port; -1: one session on stdin
    int sessions = 0;  // with a port: exit after this many sessions; 0: never
};

// The library's output settings of one session; 0 is the library's default.
struct Settings {
    int width = 0;
    int text = 0;
    int table = 0;
};

// Where the session's lines go: a socket, a terminal or standard output,
// and the line end it needs ("\r\n" for telnet and a raw terminal).
struct Client {
    int fd;
    bool is_socket;
    const char *line_end;
};

class Session {
public:
    // `name` says in log lines which session it is ("session 3").
    Session(cli_def *cli, Client client, std::string name, const Options &options);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Prints `response` with one driver call and the session's settings.
    // Returns false when the client has gone (logged): the command should
    // then end the session.
    bool show(Response &response, View view, const char *command);

    // Prints `response` as a response file, through the same stream.
    bool show_response_file(const Response &response, const std::string &words,
                            const char *command);

    // Writes one line and its line end to the client; false (errno set)
    // once a write has failed.
    bool send_line(const char *line);

    // The width `terminal width auto` gives: the terminal's, else $COLUMNS
    // for a local session, else 0 (the library's 78).
    int auto_width() const;

    cli_def *cli() const { return cli_; }
    const Options &options() const { return options_; }
    bool client_gone() const { return client_error_ != 0; }
    Settings settings;

private:
    // The steps around a call: the session stream, set as the output with
    // the session's settings (null, reported, when it cannot be made); and
    // false when the client has gone.
    FILE *begin_call();
    bool finish_call(FILE *stream, const char *command);

    cli_def *cli_;
    Client client_;
    std::string name_;
    const Options &options_;
    int client_error_ = 0;    // errno of the first failed write to the client
};

// Makes `cli` a session's command line: the shell's commands, the prompt,
// and send_line as the way out for every line libcli prints.
void setup_command_line(cli_def *cli, Session &session);

// Writes "cliprn-shell: " and the message to standard error.
void log_message(const std::string &message);

}  // namespace shell

#endif
