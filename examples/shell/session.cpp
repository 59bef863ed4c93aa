// session.cpp - a session's way from the library to the client, and the two
// steps around every driver call: applying the session's settings, and
// checking afterwards whether everything reached the client.
//
// The library's settings are the calling thread's.  Each call gets a
// session stream of its own, set as the output before the call with the
// session's other settings, unset after it and then closed (a stream must
// never be closed while it is set); closing it hands over a last line that
// has no newline, so nothing is left behind for the next call.
#include "session.h"

#include "cli_print.h"
#include "line_stream.h"

#include <libcli.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace shell {

namespace {

// The session stream's line handler: each line the library writes goes
// through libcli's filters to send_line.
bool print_through_cli(void *context, const char *line)
{
    auto *session = static_cast<Session *>(context);
    cli_print(session->cli(), "%s", line);
    if (session->client_gone()) {
        errno = EPIPE;
        return false;
    }
    return true;
}

}  // namespace

void log_message(const std::string &message)
{
    std::string line = "cliprn-shell: " + message + "\n";
    fputs(line.c_str(), stderr);
}

Session::Session(cli_def *cli, Client client, std::string name, const Options &options)
    : cli_(cli), client_(client), name_(std::move(name)), options_(options)
{
}

bool Session::send_line(const char *line)
{
    if (client_error_ != 0) {
        errno = client_error_;
        return false;
    }
    std::string text = std::string(line) + client_.line_end;
    const char *next = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t sent = client_.is_socket ? send(client_.fd, next, left, MSG_NOSIGNAL)
                                         : write(client_.fd, next, left);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0) {
            client_error_ = errno;
            return false;
        }
        next += sent;
        left -= static_cast<size_t>(sent);
    }
    return true;
}

int Session::auto_width() const
{
    int columns = 0;
    winsize size{};
    if (isatty(client_.fd) && ioctl(client_.fd, TIOCGWINSZ, &size) == 0)
        columns = size.ws_col;
    const char *environment = std::getenv("COLUMNS");
    if (columns == 0 && !client_.is_socket && environment != nullptr)
        columns = std::atoi(environment);
    if (columns <= 0)
        return 0;
    return columns < CLI_WIDTH_MIN ? CLI_WIDTH_MIN : columns > CLI_WIDTH_MAX ? CLI_WIDTH_MAX : columns;
}

FILE *Session::begin_call()
{
    FILE *stream = open_line_stream(print_through_cli, this, false);
    if (stream == nullptr) {
        cli_error(cli_, "%% %s", std::strerror(errno));
        return nullptr;
    }
    cli_print_set_output(stream);
    cli_print_set_width(settings.width);
    cli_print_set_text(settings.text);
    cli_print_set_table(settings.table);
    return stream;
}

// Unsets the stream and closes it, which pushes out what the library left
// in its buffer, and tells whether the client got everything.  Any other
// failure (out of memory in the library or the stream) is reported to the
// client.
bool Session::finish_call(FILE *stream, const char *command)
{
    cli_print_set_output(nullptr);
    int error = fclose(stream) == 0 ? 0 : errno;
    if (client_error_ != 0) {
        log_message(name_ + ": client gone during '" + command + "' (" +
                    std::strerror(client_error_) + ")");
        return false;
    }
    if (error == 0)
        error = cli_print_last_error();
    if (error != 0)
        cli_error(cli_, "%% %s: %s", command, std::strerror(error));
    return true;
}

bool Session::show(Response &response, View view, const char *command)
{
    FILE *stream = begin_call();
    if (stream == nullptr)
        return true;
    print_response(response, view);
    return finish_call(stream, command);
}

bool Session::show_response_file(const Response &response, const std::string &words,
                                 const char *command)
{
    FILE *stream = begin_call();
    if (stream == nullptr)
        return true;
    write_response_file(response, words, stream);
    return finish_call(stream, command);
}

}  // namespace shell
