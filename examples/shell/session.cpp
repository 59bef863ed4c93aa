// session.cpp - a session's way from its printer to the client: the
// writer that cuts the printer's text into lines for libcli's filters, the
// pager, and the watch on the client that stops a call early.
//
// A call stops (the reader returns CLI_ATTR_CANCEL, the writer ECANCELED)
// when the client has gone, sent ^C (byte 3, or telnet's Interrupt
// Process), or quit the pager.  A telnet client is looked at without
// taking its type-ahead: the bytes waiting are peeked, and taken only up to
// a ^C.  A client that closed its end is sent a telnet no-op, which a
// client that has gone answers with a reset that the next look sees.  On
// the terminal ^C is a signal while a command runs.
#include "session.h"

#include <libcli.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <linux/sockios.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace shell {

namespace {

const unsigned char kInterrupt = 3;  // ^C
// Telnet's commands (RFC 854) that a client may send.
const unsigned char kIac = 255, kInterruptProcess = 244, kNoOperation = 241;
const unsigned char kSubnegotiation = 250, kSubnegotiationEnd = 240;
const unsigned char kWill = 251, kDont = 254;

const char kMorePrompt[] = "--More--";
const char kMoreErase[] = "\r        \r";  // as wide as the prompt

// Set by SIGINT while a command of the terminal session runs; only that
// session (the one of its process) reads or clears it.
volatile sig_atomic_t g_interrupted = 0;

void note_interrupt(int) { g_interrupted = 1; }

// Looks at the client once every this many questions whether to stop.
const unsigned kLookEvery = 4;

// The rows of a table printed whole (`terminal table whole`), which the
// library holds until the last: about 1 MB of routes.
const size_t kMaxWholeTableRows = 10000;

// Lines of one piece of text between two such questions of the writer.
const unsigned kLinesBetweenQuestions = 64;

// Where `bytes` hold a ^C, or telnet's Interrupt Process: the count of
// bytes up to and including it, or 0.
size_t interrupt_end(const unsigned char *bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == kInterrupt)
            return i + 1;
        if (bytes[i] == kIac && i + 1 < length) {
            if (bytes[i + 1] == kInterruptProcess)
                return i + 2;
            ++i;  // a command byte, or an escaped 255
        }
    }
    return 0;
}

// Milliseconds of the steady clock.
long long steady_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool session_should_stop(void *context) { return static_cast<Session *>(context)->should_stop(); }

}  // namespace

void log_message(const std::string &message)
{
    std::string line = "cliprn-shell: " + message + "\n";
    fputs(line.c_str(), stderr);
}

Session::Session(cli_def *cli, Client client, std::string name, const Options &options)
    : cli_(cli), client_(client), name_(std::move(name)), options_(options),
      printer_(cli_printer_new()), line_end_(client.kind == ClientKind::Pipe ? "\n" : "\r\n")
{
    if (printer_ == nullptr)
        throw std::bad_alloc();
    cli_printer_set_writer(printer_, write_text, this);
    // The printer's limit messages, check lines and notes go to the session
    // too, as lines of their own (not through the filters).
    messages_ = fopencookie(this, "w", {nullptr, write_messages, nullptr, nullptr});
    if (messages_ == nullptr) {
        cli_printer_free(printer_);
        throw std::bad_alloc();
    }
    setvbuf(messages_, nullptr, _IONBF, 0);
    cli_printer_set_messages(printer_, messages_);
}

Session::~Session()
{
    cli_printer_free(printer_);
    fclose(messages_);
}

// ---- The way out -------------------------------------------------------------

bool Session::write_raw(const char *bytes, size_t length)
{
    if (client_error_ != 0) {
        errno = client_error_;
        return false;
    }
    if (send_deadline_ != 0 && output_delivered())
        send_deadline_ = 0;  // the client has taken all that waited
    while (length > 0) {
        ssize_t sent = client_.kind == ClientKind::Telnet
                           ? send(client_.fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT)
                           : write(client_.fd, bytes, length);
        if (sent < 0 && errno == EINTR) {
            if (!interrupted())
                continue;
            stop_ = Stop::Interrupted;  // ^C on the terminal
            return false;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            client_.kind == ClientKind::Telnet) {
            if (wait_for_room())
                continue;
            errno = ETIMEDOUT;
        }
        if (sent < 0) {
            client_error_ = errno;
            if (client_error_ == ETIMEDOUT)
                drop_output();
            errno = client_error_;
            return false;
        }
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Whether the kernel holds none of the output for the client any more:
// all of it has been sent and acknowledged.
bool Session::output_delivered() const
{
    int queued = 0;
    return ioctl(client_.fd, SIOCOUTQ, &queued) == 0 && queued == 0;
}

// The socket is full: waits for room until the send deadline, which the
// first wait sets --idle-timeout seconds ahead.  It stays set, whatever
// goes out meanwhile, until the client has taken all the output that
// waited (or a key at --More-- shows that it reads): a client that reads
// nothing is dropped at the deadline, however the kernel trickles the
// output into its buffers.  False when the deadline has passed.
bool Session::wait_for_room()
{
    long long now = steady_ms();
    if (send_deadline_ == 0)
        send_deadline_ = options_.idle_timeout > 0 ? now + options_.idle_timeout * 1000LL : -1;
    for (;;) {
        long long left = send_deadline_ < 0 ? -1 : send_deadline_ - now;
        if (send_deadline_ >= 0 && left <= 0)
            return false;
        pollfd watch{client_.fd, POLLOUT, 0};
        int ready = poll(&watch, 1, left < 0 ? -1 : static_cast<int>(std::min(left, 60000LL)));
        if (ready != 0 && !(ready < 0 && errno == EINTR))
            return true;  // room, or an error the next send reports
        now = steady_ms();
    }
}

// A client dropped for not reading: its connection is reset when it is
// closed, so that the kernel lets go of the output it still holds for it.
void Session::drop_output()
{
    linger reset{1, 0};
    setsockopt(client_.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

bool Session::send_line(const char *line)
{
    if (command_running_ && stop_ != Stop::None)
        return true;  // the command has been stopped: the rest is dropped
    if (hold_messages && !command_running_) {
        held_messages.emplace_back(line);
        return true;
    }
    bool pages = command_running_ && page_length > 0 && client_.kind != ClientKind::Pipe;
    if (pages && page_lines_ >= page_room_) {
        page_prompt();
        if (stop_ != Stop::None)
            return client_error_ == 0;
    }
    std::string text = std::string(line) + line_end_;
    if (!write_raw(text.data(), text.size()))
        return false;
    ++page_lines_;
    return true;
}

void Session::report_error(const std::string &message)
{
    failed_ = true;
    if (client_.kind == ClientKind::Pipe)
        log_message("line " + std::to_string(line_number) + ": " + message);
    else
        cli_error(cli_, "%% %s", message.c_str());
}

void Session::noted_column(const std::string &name, bool sort)
{
    noted_.insert(std::string(sort ? "No table has a column to sort by named: " : "No table has a column named: ") +
                  name + "!");
}

ssize_t Session::write_messages(void *context, const char *text, size_t length)
{
    auto &session = *static_cast<Session *>(context);
    try {
        session.pending_message_.append(text, length);
        for (size_t end; (end = session.pending_message_.find('\n')) != std::string::npos;) {
            std::string line = session.pending_message_.substr(0, end);
            session.pending_message_.erase(0, end + 1);
            session.deliver_message(line);
        }
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
    return static_cast<ssize_t>(length);
}

void Session::deliver_message(const std::string &line)
{
    if (noted_.erase(line) == 0)
        note(line);
}

void Session::note(const std::string &message)
{
    if (client_.kind == ClientKind::Pipe)
        log_message("line " + std::to_string(line_number) + ": " + message);
    else
        send_line(("% " + message).c_str());
}

// ---- The pager ---------------------------------------------------------------

// One key of the client, telnet's commands skipped: a byte, kInterrupt for
// ^C or Interrupt Process, or -1 when the client has gone or stayed silent
// for the idle timeout.
int Session::read_key()
{
    bool in_subnegotiation = false;
    for (;;) {
        pollfd watch{client_.fd, POLLIN, 0};
        int timeout = options_.idle_timeout > 0 ? options_.idle_timeout * 1000 : -1;
        int ready = poll(&watch, 1, timeout);
        if (interrupted())
            return kInterrupt;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            client_error_ = ETIMEDOUT;
            return -1;
        }
        unsigned char byte;
        ssize_t got = read(client_.fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            client_error_ = got == 0 ? ECONNRESET : errno;
            return -1;
        }
        if (client_.kind != ClientKind::Telnet || (byte != kIac && !in_subnegotiation))
            return byte;
        if (byte == kIac || in_subnegotiation) {
            unsigned char command = 0;
            if (byte == kIac && read(client_.fd, &command, 1) != 1)
                continue;
            if (command == kInterruptProcess)
                return kInterrupt;
            if (command == kSubnegotiation)
                in_subnegotiation = true;
            else if (command == kSubnegotiationEnd)
                in_subnegotiation = false;
            else if (command >= kWill && command <= kDont)
                (void)!read(client_.fd, &command, 1);  // the option
        }
    }
}

// After a page: "--More--", then a key: space for the next page, return
// for the next line, q or ^C to stop the command.  A client in line mode
// sends its line end after the key: it is taken with it.
void Session::page_prompt()
{
    if (!write_raw(kMorePrompt, sizeof kMorePrompt - 1)) {
        stop_ = Stop::ClientGone;
        return;
    }
    for (;;) {
        int key = read_key();
        if (key < 0) {
            stop_ = Stop::ClientGone;
            return;
        }
        bool line = key == '\r' || key == '\n';
        if (key == ' ' || line) {
            unsigned char after[2];
            ssize_t waiting = recv(client_.fd, after, sizeof after, MSG_PEEK | MSG_DONTWAIT);
            size_t take = 0;
            while (waiting > 0 && take < static_cast<size_t>(waiting) &&
                   (after[take] == '\n' || after[take] == '\0' || after[take] == '\r'))
                ++take;
            if (take > 0)
                (void)!recv(client_.fd, after, take, MSG_DONTWAIT);
            page_room_ = line ? 1 : page_length;
            page_lines_ = 0;
            send_deadline_ = 0;  // the client has read the page
            write_raw(kMoreErase, sizeof kMoreErase - 1);
            return;
        }
        if (key == 'q' || key == 'Q' || key == kInterrupt) {
            stop_ = key == kInterrupt ? Stop::Interrupted : Stop::PagerQuit;
            write_raw(kMoreErase, sizeof kMoreErase - 1);
            return;
        }
    }
}

bool Session::interrupted() const { return client_.kind == ClientKind::Terminal && g_interrupted; }

// ---- Stopping a call ---------------------------------------------------------

// Peeks at what the client has sent: a reset or an error means it has
// gone, a ^C interrupts the command; anything else is left for libcli.
void Session::look_at_client()
{
    pollfd watch{client_.fd, POLLIN, 0};
    if (poll(&watch, 1, 0) <= 0)
        return;
    if (watch.revents & (POLLERR | POLLHUP)) {
        // A reset: what the client sent before is still there to read.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(client_.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        client_error_ = error != 0 ? error : ECONNRESET;
        return;
    }
    unsigned char bytes[256];
    ssize_t got = recv(client_.fd, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            client_error_ = errno;
        return;
    }
    if (got == 0) {
        // The client closed its end; it may still read (a script that sent
        // all its commands).  A no-op tells which: a client that has gone
        // answers it with a reset.
        if (!probed_) {
            probed_ = true;
            const char probe[] = {static_cast<char>(kIac), static_cast<char>(kNoOperation)};
            write_raw(probe, sizeof probe);
        }
        return;
    }
    if (size_t end = interrupt_end(bytes, static_cast<size_t>(got))) {
        (void)!recv(client_.fd, bytes, end, MSG_DONTWAIT);
        stop_ = Stop::Interrupted;
    }
}

bool Session::should_stop()
{
    if (stop_ == Stop::None && client_error_ != 0)
        stop_ = Stop::ClientGone;
    if (stop_ != Stop::None)
        return true;
    if (interrupted())
        stop_ = Stop::Interrupted;
    else if (client_.kind == ClientKind::Telnet && ++stop_checks_ % kLookEvery == 0)
        look_at_client();
    if (client_error_ != 0)
        stop_ = Stop::ClientGone;
    return stop_ != Stop::None;
}

StopQuestion Session::stop_question() { return {session_should_stop, this}; }

// While a command runs on the terminal, ^C raises SIGINT (the only signal
// key left on), which stops the call; the line editor gets the terminal
// raw again afterwards.
void Session::set_terminal_signals(bool on)
{
    termios modes{};
    if (tcgetattr(client_.fd, &modes) != 0)
        return;
    if (on) {
        struct sigaction action {};
        action.sa_handler = note_interrupt;  // no SA_RESTART: a read at --More-- returns
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        modes.c_lflag |= ISIG;
        modes.c_cc[VINTR] = kInterrupt;
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    } else {
        modes.c_lflag &= ~ISIG;
    }
    tcsetattr(client_.fd, TCSANOW, &modes);
}

void Session::begin_command()
{
    command_running_ = true;
    noted_.clear();
    stop_ = Stop::None;
    page_lines_ = 0;
    page_room_ = page_length;
    if (client_.kind == ClientKind::Terminal) {
        g_interrupted = 0;
        set_terminal_signals(true);
    }
    if (client_.kind == ClientKind::Telnet)
        take_line_end();
}

// libcli runs a command at the '\r' of its line; the '\n' or '\0' a telnet
// client sends after it is taken now, or the pager would read it as a key.
void Session::take_line_end()
{
    unsigned char after;
    if (recv(client_.fd, &after, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && (after == '\n' || after == '\0'))
        (void)!recv(client_.fd, &after, 1, MSG_DONTWAIT);
}

void Session::end_command()
{
    if (client_.kind == ClientKind::Terminal)
        set_terminal_signals(false);
    command_running_ = false;
}

// ---- The printer's writer ----------------------------------------------------

int Session::write_text(void *context, const char *text, size_t length)
{
    return static_cast<Session *>(context)->write_lines(text, length);
}

bool Session::deliver_line(const std::string &line)
{
    cli_print(cli_, "%s", line.c_str());
    return client_error_ == 0 && stop_ == Stop::None;
}

int Session::call_status() const
{
    if (client_error_ != 0)
        return client_error_;
    return stop_ != Stop::None ? ECANCELED : 0;
}

// Hands each complete line to libcli; the start of a line waits for the
// rest.  Fails with the client's error, or ECANCELED once the command has
// been stopped: a filter may print none of the lines, so the client is
// asked about now and then too (a response file comes here in one piece).
int Session::write_lines(const char *text, size_t length)
{
    try {
        const char *end = text + length;
        for (unsigned lines = 0; text < end; ++lines) {
            if (lines % kLinesBetweenQuestions == kLinesBetweenQuestions - 1 && should_stop())
                return call_status();
            auto *newline = static_cast<const char *>(std::memchr(text, '\n', end - text));
            if (newline == nullptr) {
                pending_.append(text, end);
                break;
            }
            pending_.append(text, newline);
            bool delivered = deliver_line(pending_);
            pending_.clear();
            text = newline + 1;
            if (!delivered)
                return call_status();
        }
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
    return call_status();
}

// After a call: a last line without a newline goes out too; then whether
// the client got everything.  Another failure (out of memory) is reported.
bool Session::finish_call(int error, const std::string &command)
{
    if (error == 0 && !pending_.empty() && !deliver_line(pending_))
        error = call_status();
    pending_.clear();
    if (stop_ == Stop::None && client_error_ != 0)
        stop_ = Stop::ClientGone;
    if (stop_ == Stop::ClientGone) {
        log_message(name_ + ": client gone during '" + command + "' (" +
                    std::strerror(client_error_) + ")");
        return false;
    }
    if (error != 0 && error != ECANCELED)
        report_error(command + ": " + std::strerror(error));
    return true;
}

bool Session::show(Response &response, int view, bool table, const std::string &command)
{
    ResponseReader reader(&response, stop_question());
    // A whole table (CSV's tables are) is held until its last row: its
    // rows are bounded, so that a session holds about 1 MB whatever it
    // prints.
    bool csv = view == CLI_VIEW_CSV;
    if (csv || (table && view == CLI_VIEW_LISTING && (table_flags & CLI_TABLE_WHOLE)))
        reader.max_keys = kMaxWholeTableRows;
    headings_ = view == CLI_VIEW_LISTING && !table;
    int error = cli_printer_show(printer_, view, &kResponseHost, &reader.reading, &reader.reading);
    headings_ = false;
    if (error == EINVAL) {  // a view the library does not print
        report_error(command + ": the library has no such view (" + std::strerror(error) + ")");
        return finish_call(0, command);
    }
    if (reader.too_many_keys && stop_ == Stop::None) {
        std::string rows = std::to_string(kMaxWholeTableRows);
        report_error(csv ? "table too large to print as CSV (over " + rows + " rows)"
                         : "table too large to print whole (over " + rows +
                               " rows); 'terminal table default' prints it");
        error = 0;
    }
    return finish_call(error, command);
}

bool Session::show_response_file(Response &response, const std::string &words,
                                 const std::string &command)
{
    std::string text = "# " + words + "\n";
    int error = 0;
    do {
        text += response_file_lines(response.attributes);
        error = write_lines(text.data(), text.size());
        text.clear();
    } while (error == 0 && !should_stop() && response.next_piece());
    return finish_call(error, command);
}

int Session::auto_width() const
{
    int columns = 0;
    winsize size{};
    if (isatty(client_.fd) && ioctl(client_.fd, TIOCGWINSZ, &size) == 0)
        columns = size.ws_col;
    const char *environment = std::getenv("COLUMNS");
    if (columns == 0 && client_.kind == ClientKind::Pipe && environment != nullptr)
        columns = std::atoi(environment);
    if (columns <= 0)
        return 0;
    return std::clamp(columns, CLI_WIDTH_MIN, CLI_WIDTH_MAX);
}

int Session::auto_height() const
{
    winsize size{};
    if (isatty(client_.fd) && ioctl(client_.fd, TIOCGWINSZ, &size) == 0)
        return size.ws_row;
    return 0;
}

// libcli closes the socket when the session ends; input still unread then
// (the "\n" after "quit\r") would make the kernel reset the connection.
// The end of output is sent first, and what the client still sends is
// read until it closes its end too, for a second at most.
void Session::close_cleanly()
{
    if (client_.kind != ClientKind::Telnet)
        return;
    shutdown(client_.fd, SHUT_WR);
    long long until = steady_ms() + 1000;
    for (long long left = 1000; left > 0; left = until - steady_ms()) {
        pollfd watch{client_.fd, POLLIN, 0};
        char discarded[512];
        if (poll(&watch, 1, static_cast<int>(left)) <= 0 ||
            recv(client_.fd, discarded, sizeof discarded, MSG_DONTWAIT) <= 0)
            return;
    }
}

std::string Session::command_line() const
{
    if (client_.kind == ClientKind::Pipe)
        return pipe_line;
    const char *last = nullptr;
    for (const char *entry : cli_->history)
        if (entry != nullptr)
            last = entry;
    return last != nullptr ? last : "";
}

void Session::idle_timeout_reached()
{
    std::string message = "idle for " + std::to_string(options_.idle_timeout) + " s";
    cli_error(cli_, "%% %s: session ended", message.c_str());
    log_message(name_ + ": " + message);
}

// ---- Pipe mode ---------------------------------------------------------------

// The longest command line, as libcli's line editor has it for a session.
const size_t kMaxLine = CLI_MAX_LINE_LENGTH - 1;

bool run_commands(Session &session, FILE *in)
{
    cli_def *cli = session.cli();
    bool ok = true;
    std::string line;
    for (int c = 0; c != EOF && !session.client_gone();) {
        line.clear();
        bool too_long = false;
        while ((c = fgetc(in)) != EOF && c != '\n') {
            if (line.size() < kMaxLine)
                line += static_cast<char>(c);
            else
                too_long = true;  // the rest is read, not kept
        }
        ++session.line_number;
        if (too_long) {
            session.report_error("line longer than " + std::to_string(kMaxLine) + " bytes: ignored");
            if (session.options().stop_on_error)
                return false;
            ok = false;
            continue;
        }
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (line == "quit" || line == "exit")
            break;
        // libcli runs the first of the commands a word starts, off a terminal.
        std::string ambiguous = ambiguity(cli, line);
        if (!ambiguous.empty()) {
            session.report_error(ambiguous);
            ok = false;
            if (session.options().stop_on_error)
                break;
            continue;
        }
        bool failed_before = session.failed();
        session.pipe_line = line;
        session.hold_messages = true;
        int status = cli_run_command(cli, line.c_str());
        session.hold_messages = false;
        bool failed = (status != CLI_OK && status != CLI_QUIT) || session.failed() != failed_before;
        for (const std::string &message : session.held_messages) {
            // On stderr the line number says where; libcli's "% " would be noise.
            bool marked = message.compare(0, 2, "% ") == 0;
            if (failed)
                log_message("line " + std::to_string(session.line_number) + ": " +
                            message.substr(marked ? 2 : 0));
            else
                session.send_line(message.c_str());
        }
        session.held_messages.clear();
        if (failed) {
            ok = false;
            if (session.options().stop_on_error)
                break;
        }
        if (status == CLI_QUIT)
            break;
    }
    return ok && !session.client_gone();
}

}  // namespace shell
