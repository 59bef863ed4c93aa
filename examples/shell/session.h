// session.h - one session of the shell: a libcli command line, the client
// it talks to, and the session's own printer of the library.
//
// A show command's response goes from the session's printer to its writer
// (Session::write_text), which cuts the text into lines and hands each to
// cli_print; libcli's filters act on it and pass what is left to
// send_line, which pages it and writes it to the client.  The session ends
// the printer's call as soon as its client has gone, ^C is read or the
// pager is quit, even while the filter prints nothing: the response's
// reader asks should_stop() between attributes.
#ifndef CLIPRN_SHELL_SESSION_H
#define CLIPRN_SHELL_SESSION_H

#include "filters.h"
#include "response.h"

#include "cli_printer.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct cli_def;

namespace shell {

// What the shell was started with.
struct Options {
    std::string root;        // prefix of /sys and /proc; empty on a live machine
    int port = -1;           // telnet sessions on this port; -1: one session on stdin
    int sessions = 0;        // with a port: exit after this many sessions; 0: never
    int max_sessions = 64;   // with a port: sessions at once
    int idle_timeout = 600;  // seconds a session may be idle or not read; 0: no limit
    bool stop_on_error = false;  // commands from a pipe: stop at the first that fails
};

// Where the session's lines go: standard output (commands from a pipe, lines
// end with "\n"), a raw terminal or a telnet client ("\r\n").
enum class ClientKind { Pipe, Terminal, Telnet };

struct Client {
    int fd;
    ClientKind kind;
};

// Why the running command stops before its end.
enum class Stop { None, ClientGone, Interrupted, PagerQuit };

class Session {
public:
    // `name` says in log lines which session it is ("session 3").  Throws
    // std::bad_alloc when the printer cannot be made.
    Session(cli_def *cli, Client client, std::string name, const Options &options);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Prints `response` in `view` with the session's printer (`table`: a
    // brief response, which the listing hands to the tables).  Returns
    // false when the client has gone (logged): the command should then end
    // the session.
    bool show(Response &response, int view, bool table, const std::string &command);

    // Prints `response` as a response file, its comment line naming
    // `words`, through the same way out.
    bool show_response_file(Response &response, const std::string &words,
                            const std::string &command);

    // The steps around every command of the shell: the pager starts a page,
    // a terminal lets ^C through as a signal.
    void begin_command();
    void end_command();

    // Writes one line and its line end to the client, paging it while a
    // command runs; false (errno set) once a write has failed.  Lines are
    // dropped once the command has been stopped.
    bool send_line(const char *line);

    // Reports a failed command: on standard error in pipe mode (which then
    // exits with status 1), else to the client.
    void report_error(const std::string &message);

    // Tells of something the command did not take (a column that matches
    // nothing), before its output: as report_error, without failing.
    void note(const std::string &message);

    // The shell has noted that the running command's columns (`sort`: its
    // sort) name no column `name`: the printer's own note on it is left out.
    void noted_column(const std::string &name, bool sort);

    // True when the running call should end: the client has gone, ^C was
    // read or the pager was quit.  Cheap; it looks at the client now and
    // then only.
    bool should_stop();
    StopQuestion stop_question();
    Stop stopped() const { return stop_; }

    // A command stopped before its call: as show() after a stopped call.
    bool finish_stopped(const std::string &command) { return finish_call(ECANCELED, command); }

    // The width `terminal width auto` gives: the terminal's, else $COLUMNS
    // in pipe mode, else 0 (the library's 78).
    int auto_width() const;
    // The terminal's height in lines, or 0.
    int auto_height() const;

    // The session ends (quit, exit): a telnet client's connection is closed
    // cleanly, without a reset for the input it sent last.
    void close_cleanly();

    // libcli's idle timeout has come: logged and told; the session ends.
    void idle_timeout_reached();

    // Whether the running command prints a listing, whose lines without
    // indentation are the headings of its entries (the filters use them).
    bool output_has_headings() const { return headings_; }

    // The command line libcli runs or has just run: the line of the pipe,
    // or the last of libcli's history.
    std::string command_line() const;
    std::string pipe_line;  // pipe mode: the command line that runs

    cli_def *cli() const { return cli_; }
    cli_printer *printer() const { return printer_; }
    const Options &options() const { return options_; }
    ClientKind kind() const { return client_.kind; }
    bool client_gone() const { return client_error_ != 0; }
    bool failed() const { return failed_; }

    int page_length = 0;  // lines of a page; 0: no paging
    int text_mode = 0;    // what `terminal text` has chosen, as set on the printer
    int table_flags = 0;  // what `terminal table` has chosen, as set on the printer

    // Text that libcli printed outside the shell's commands (its own
    // messages) while lines are kept back: in pipe mode they go to stderr
    // when the command line failed.
    std::vector<std::string> held_messages;
    bool hold_messages = false;
    int line_number = 0;  // pipe mode: the line of the command that runs

    // The state of the filters of the running command line (filters.cpp),
    // owned here so that none outlives the session.
    std::vector<std::unique_ptr<FilterState>> filters;

private:
    static int write_text(void *context, const char *text, size_t length);
    static ssize_t write_messages(void *context, const char *text, size_t length);
    void deliver_message(const std::string &line);
    int write_lines(const char *text, size_t length);
    bool deliver_line(const std::string &line);
    int call_status() const;
    bool finish_call(int error, const std::string &command);

    bool write_raw(const char *bytes, size_t length);
    bool output_delivered() const;
    bool wait_for_room();
    void drop_output();
    void page_prompt();
    int read_key();
    void look_at_client();
    bool interrupted() const;
    void take_line_end();
    void set_terminal_signals(bool on);

    cli_def *cli_;
    Client client_;
    std::string name_;
    const Options &options_;
    cli_printer *printer_;
    const char *line_end_;
    std::string pending_;       // the start of a line whose '\n' has not come yet
    FILE *messages_ = nullptr;  // the printer's message stream, to write_messages
    std::string pending_message_;
    std::set<std::string> noted_;  // the printer's notes the shell has given already
    int client_error_ = 0;      // errno of the first failed write to the client
    bool failed_ = false;       // a command has failed (pipe mode's status)
    bool command_running_ = false;
    Stop stop_ = Stop::None;
    int page_lines_ = 0;        // lines shown since the last --More--
    int page_room_ = 0;         // lines the page holds before the next --More--
    unsigned stop_checks_ = 0;  // calls of should_stop since the client was looked at
    bool probed_ = false;       // a probe was sent after the client's end of input
    bool headings_ = false;     // the running call prints a listing
    long long send_deadline_ = 0;  // ms of the steady clock; 0: none, -1: none to keep
};

// Makes `cli` a session's command line: the shell's commands and filters,
// the prompt, and send_line as the way out for every line libcli prints.
void setup_command_line(cli_def *cli, Session &session);

// Runs the commands of `in`, one a line, for a session in pipe mode; false
// when one failed or standard output could not be written.
bool run_commands(Session &session, FILE *in);

// The message for the first word of a command line that starts two
// commands or filters ("Ambiguous filter \"e\": exclude, egrep"), or "".
std::string ambiguity(const cli_def *cli, const std::string &line);

// Writes "cliprn-shell: " and the message to standard error.
void log_message(const std::string &message);

}  // namespace shell

#endif
