// commands.cpp - the shell's commands, registered with libcli, which gives
// them help (`?`, `help`), completion and abbreviation (`sh int br`).
//
// The show commands are one table of subjects (`show interfaces`, `show ip
// route`, `show ipv6 route`), each followed by the words of a query: the
// object (an interface, a prefix), `brief` or `json`, and for a brief
// table the columns and the sort.  `debug response COMMAND` reads the
// same words, so it writes exactly the response the command prints.
#include "machine.h"
#include "session.h"

#include <libcli.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <langinfo.h>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// A number of the library's header as text, for the help of a command.
#define SHELL_TEXT_OF(x) #x
#define SHELL_TEXT(x) SHELL_TEXT_OF(x)

namespace shell {
namespace {

// What a show command asks for, from the words after its subject.
struct Query {
    std::string object;  // an interface name, a prefix or address; empty: all
    bool brief = false;
    int view = CLI_VIEW_LISTING;
    std::string columns;  // brief: the columns shown, "A,B"
    std::string sort;     // brief: the column sorted by
    bool descending = false;
};

struct Subject {
    const char *words;
    const char *help;
    bool (*make)(const std::string &root, const Query &query, const StopQuestion &stop,
                 Response &response, std::string &error);
};

bool interfaces(const std::string &root, const Query &query, const StopQuestion &,
                Response &response, std::string &error)
{
    return interfaces_response(root, query.object, query.brief, response, error);
}

bool ipv4_routes(const std::string &root, const Query &query, const StopQuestion &stop,
                 Response &response, std::string &error)
{
    return routes_response(root, AF_INET, query.object, query.brief, stop, response, error);
}

bool ipv6_routes(const std::string &root, const Query &query, const StopQuestion &stop,
                 Response &response, std::string &error)
{
    return routes_response(root, AF_INET6, query.object, query.brief, stop, response, error);
}

const Subject kSubjects[] = {
    {"show interfaces", "Network interfaces: state, MTU, speed, addresses, counters", interfaces},
    {"show ip route", "IPv4 routes", ipv4_routes},
    {"show ipv6 route", "IPv6 routes", ipv6_routes},
};

// The words registered under each subject, for help and completion; the
// object is a free word.
const struct {
    const char *word;
    const char *help;
} kViewWords[] = {
    {"brief", "One line each, as a table"},
    {"json", "As a JSON document"},
};

// Help of the words that only lead to commands.
const std::map<std::string, const char *> kGroupHelp = {
    {"show", "Show the machine's state"},
    {"show ip", "IPv4 information"},
    {"show ipv6", "IPv6 information"},
    {"terminal", "Settings of this session's output"},
    {"debug", "Debugging aids"},
};

// A word of `terminal text`, `table` or `listing` and the bits it sets
// and clears.
struct ModeWord {
    const char *word;
    int set, clear;
    const char *help;
};

const ModeWord kTextModes[] = {
    {"bytes", 0, CLI_TEXT_UTF8, "Measure texts in bytes"},
    {"utf8", CLI_TEXT_UTF8, 0, "Measure texts in terminal columns of UTF-8"},
    {"safe", CLI_TEXT_SAFE, 0, "Write control bytes as \\xHH"},
    {"raw", 0, CLI_TEXT_SAFE, "Write control bytes as they are"},
};

const int kTableWrap = CLI_TABLE_WRAP;

const ModeWord kTableModes[] = {
    {"whole", CLI_TABLE_WHOLE, 0, "Keep every row and column of a table in one table"},
    {"trim", CLI_TABLE_TRIM, 0, "End each table line at its last text"},
    {"wrap", kTableWrap, 0, "Wrap a cell too wide for the screen within its column"},
    {"default", 0, ~0, "Tables as by default"},
};

const ModeWord kListingModes[] = {
    {"whole", CLI_LISTING_WHOLE, 0, "Write a line longer than 999 bytes whole, not cut"},
    {"default", 0, CLI_LISTING_WHOLE, "Listings as by default"},
};

Session &session_of(cli_def *cli) { return *static_cast<Session *>(cli_get_context(cli)); }

std::vector<std::string> split_words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string join_words(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Whether `typed` is `word` or the start of it, as libcli takes words.
bool abbreviates(const std::string &typed, const char *word)
{
    return !typed.empty() && std::string(word).rfind(typed, 0) == 0;
}

// Reads the words after a subject into `query`; false with `error` set
// when they do not make a query.
bool parse_query(const std::vector<std::string> &words, size_t next, Query &query,
                 std::string &error)
{
    auto is_keyword = [&](const std::string &word) {
        for (const char *keyword : {"brief", "json", "columns", "sort"})
            if (abbreviates(word, keyword))
                return true;
        return false;
    };
    if (next < words.size() && !is_keyword(words[next]))
        query.object = words[next++];
    if (next < words.size() && abbreviates(words[next], "json")) {
        query.view = CLI_VIEW_JSON;
        ++next;
    } else if (next < words.size() && abbreviates(words[next], "brief")) {
        query.brief = true;
        ++next;
    }
    while (query.brief && next + 1 < words.size()) {
        if (abbreviates(words[next], "columns") && query.columns.empty()) {
            query.columns = words[next + 1];
            next += 2;
        } else if (abbreviates(words[next], "sort") && query.sort.empty()) {
            query.sort = words[next + 1];
            next += 2;
            if (next < words.size() && (abbreviates(words[next], "descending") ||
                                        abbreviates(words[next], "ascending")))
                query.descending = words[next++][0] == 'd';
        } else {
            break;
        }
    }
    if (next < words.size()) {
        error = "unexpected '" + words[next] + "'";
        return false;
    }
    return true;
}

// The subject that `words` start with, each word a subject's word or the
// start of it; a word typed in full is that word (`ip` is not `ipv6`).
// Null unless exactly one matches.
const Subject *find_subject(const std::vector<std::string> &words, size_t &length)
{
    const Subject *found = nullptr;
    int best = -1, ties = 0;
    for (const Subject &subject : kSubjects) {
        std::vector<std::string> names = split_words(subject.words);
        bool match = names.size() <= words.size();
        int exact = 0;
        for (size_t i = 0; match && i < names.size(); ++i) {
            match = abbreviates(words[i], names[i].c_str());
            exact += words[i] == names[i];
        }
        if (!match || exact < best)
            continue;
        ties = exact == best ? ties + 1 : 1;
        best = exact;
        found = &subject;
        length = names.size();
    }
    return ties == 1 ? found : nullptr;
}

// The response the words of a show command ask for; false with `error`
// set when there is none.
bool make_response(Session &session, const std::vector<std::string> &words, Query &query,
                   Response &response, std::string &error, std::string &subject_words)
{
    size_t length = 0;
    const Subject *subject = find_subject(words, length);
    if (subject == nullptr) {
        error = "debug response needs one of the show commands";
        return false;
    }
    subject_words = subject->words;
    return parse_query(words, length, query, error) &&
           subject->make(session.options().root, query, session.stop_question(), response, error);
}

// Runs `body` as a command of the session and turns an exception into a
// message: none may reach libcli, which is C.
template <typename Body> int guarded(cli_def *cli, Body body)
{
    Session &session = session_of(cli);
    session.begin_command();
    int status = CLI_ERROR;
    try {
        status = body(session);
    } catch (const std::bad_alloc &) {
        session.report_error("out of memory");
    } catch (const std::exception &error) {
        session.report_error(error.what());
    }
    session.end_command();
    return status;
}

// A show command that has no response: an error, or it was stopped while
// the response was made.
int refused(Session &session, const std::string &error, const std::string &command)
{
    if (error.empty())
        return session.finish_stopped(command) ? CLI_OK : CLI_QUIT;
    session.report_error(error);
    return CLI_ERROR;
}

std::vector<std::string> command_words(const char *command, char *argv[], int argc)
{
    std::vector<std::string> words = split_words(command);
    for (int i = 0; i < argc; ++i)
        words.emplace_back(argv[i]);
    return words;
}

// Sets the columns and the sort of a brief table for one call, or (`on`
// false) clears them after it.
bool apply_table_query(Session &session, const Query &query, bool on)
{
    if (query.columns.empty() && query.sort.empty())
        return true;
    cli_printer *printer = session.printer();
    if (!on) {
        cli_printer_set_columns(printer, nullptr);
        cli_printer_set_sort(printer, nullptr, 0);
        return true;
    }
    if (cli_printer_set_columns(printer, query.columns.c_str()) != 0 ||
        cli_printer_set_sort(printer, query.sort.c_str(), query.descending) != 0) {
        apply_table_query(session, query, false);
        session.report_error("out of memory");
        return false;
    }
    return true;
}

int run_show(cli_def *cli, const char *command, char *argv[], int argc)
{
    return guarded(cli, [&](Session &session) {
        std::vector<std::string> words = command_words(command, argv, argc);
        Query query;
        Response response;
        std::string error, subject;
        if (!make_response(session, words, query, response, error, subject))
            return refused(session, error, join_words(words));
        if (!apply_table_query(session, query, true))
            return CLI_ERROR;
        bool going_on = session.show(response, query.view, query.brief, join_words(words));
        apply_table_query(session, query, false);
        return going_on ? CLI_OK : CLI_QUIT;
    });
}

int run_debug_response(cli_def *cli, const char *, char *argv[], int argc)
{
    return guarded(cli, [&](Session &session) {
        std::vector<std::string> words = command_words("", argv, argc);
        Query query;
        Response response;
        std::string error, subject;
        if (!make_response(session, words, query, response, error, subject))
            return refused(session, error, "debug response");
        // The comment names the command as the table has it, the query after.
        std::vector<std::string> named = split_words(subject);
        named.insert(named.end(), words.begin() + static_cast<long>(named.size()), words.end());
        return session.show_response_file(response, join_words(named), "debug response")
                   ? CLI_OK
                   : CLI_QUIT;
    });
}

bool parse_number(const std::string &text, long low, long high, long &number)
{
    char *end = nullptr;
    number = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && number >= low && number <= high;
}

int run_terminal_width(cli_def *cli, const char *, char *argv[], int argc)
{
    return guarded(cli, [&](Session &session) {
        long columns = 0;
        if (argc == 1 && abbreviates(argv[0], "auto"))
            columns = session.auto_width();
        else if (argc != 1 || !parse_number(argv[0], CLI_WIDTH_MIN, CLI_WIDTH_MAX, columns)) {
            session.report_error("terminal width takes a number from " SHELL_TEXT(CLI_WIDTH_MIN)
                                 " to " SHELL_TEXT(CLI_WIDTH_MAX) ", or auto");
            return CLI_ERROR;
        }
        cli_printer_set_width(session.printer(), static_cast<int>(columns));
        return CLI_OK;
    });
}

const long kMaxPageLength = 512;

int run_terminal_length(cli_def *cli, const char *, char *argv[], int argc)
{
    return guarded(cli, [&](Session &session) {
        long lines = 0;
        if (argc != 1 || !parse_number(argv[0], 0, kMaxPageLength, lines)) {
            session.report_error("terminal length takes a number from 0 (no paging) to " +
                                 std::to_string(kMaxPageLength));
            return CLI_ERROR;
        }
        session.page_length = static_cast<int>(lines);
        return CLI_OK;
    });
}

template <size_t N> const ModeWord *mode_word(const char *command, const ModeWord (&modes)[N])
{
    std::vector<std::string> words = split_words(command);
    for (const ModeWord &mode : modes)
        if (!words.empty() && words.back() == mode.word)
            return &mode;
    return nullptr;
}

int run_terminal_text(cli_def *cli, const char *command, char *[], int)
{
    return guarded(cli, [&](Session &session) {
        const ModeWord *mode = mode_word(command, kTextModes);
        int text = (session.text_mode & ~mode->clear) | mode->set;
        cli_printer_set_text(session.printer(), text);
        session.text_mode = text;
        return CLI_OK;
    });
}

int run_terminal_table(cli_def *cli, const char *command, char *[], int)
{
    return guarded(cli, [&](Session &session) {
        const ModeWord *mode = mode_word(command, kTableModes);
        int flags = (session.table_flags & ~mode->clear) | mode->set;
        if (cli_printer_set_table(session.printer(), flags) != 0) {
            session.report_error(std::string("terminal table ") + mode->word + " refused");
            return CLI_ERROR;
        }
        session.table_flags = flags;
        return CLI_OK;
    });
}

int run_terminal_listing(cli_def *cli, const char *command, char *[], int)
{
    return guarded(cli, [&](Session &session) {
        const ModeWord *mode = mode_word(command, kListingModes);
        cli_printer_set_listing(session.printer(), mode->set);
        return CLI_OK;
    });
}

using Callback = int (*)(cli_def *, const char *, char **, int);

// Registers the command named by `words`, creating the words that lead to
// it; `nodes` remembers every registered word by the words up to it.
void register_words(cli_def *cli, std::map<std::string, cli_command *> &nodes,
                    const std::string &words, Callback callback, const char *help)
{
    std::vector<std::string> names = split_words(words);
    std::string prefix;
    cli_command *parent = nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        prefix += (i == 0 ? "" : " ") + names[i];
        auto node = nodes.find(prefix);
        if (node == nodes.end()) {
            bool last = i + 1 == names.size();
            auto group = kGroupHelp.find(prefix);
            const char *node_help = last ? help : group != kGroupHelp.end() ? group->second : "";
            cli_command *command = cli_register_command(cli, parent, names[i].c_str(),
                                                        last ? callback : nullptr,
                                                        PRIVILEGE_UNPRIVILEGED, MODE_EXEC, node_help);
            node = nodes.emplace(prefix, command).first;
        }
        parent = node->second;
    }
}

template <size_t N>
void register_mode_words(cli_def *cli, std::map<std::string, cli_command *> &nodes,
                         const std::string &words, const char *help, const ModeWord (&modes)[N],
                         Callback callback)
{
    register_words(cli, nodes, words, nullptr, help);
    for (const ModeWord &mode : modes)
        register_words(cli, nodes, words + " " + mode.word, callback, mode.help);
}

void print_to_client(cli_def *cli, const char *line) { session_of(cli).send_line(line); }

int end_idle_session(cli_def *cli)
{
    session_of(cli).idle_timeout_reached();
    return CLI_QUIT;
}

std::string host_name()
{
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "cliprn-shell";
    return name;
}

// The defaults of a session: those of cliprn on a terminal for the local
// terminal (its width and height, safe text, UTF-8 in a UTF-8 locale,
// trimmed lines, wrapped cells), safe text and 24 lines a page over
// telnet, the library's own in pipe mode.
void set_defaults(Session &session)
{
    if (session.kind() == ClientKind::Pipe)
        return;
    session.text_mode = CLI_TEXT_SAFE;
    session.page_length = 24;
    if (session.kind() == ClientKind::Terminal) {
        const char *codeset = nl_langinfo(CODESET);
        if (codeset != nullptr && std::string(codeset) == "UTF-8")
            session.text_mode |= CLI_TEXT_UTF8;
        session.table_flags = CLI_TABLE_TRIM | kTableWrap;
        cli_printer_set_width(session.printer(), session.auto_width());
        int rows = session.auto_height();
        session.page_length = rows > 1 ? rows - 1 : 0;
    }
    cli_printer_set_text(session.printer(), session.text_mode);
    cli_printer_set_table(session.printer(), session.table_flags);
}

}  // namespace

void setup_command_line(cli_def *cli, Session &session)
{
    std::map<std::string, cli_command *> nodes;
    for (const Subject &subject : kSubjects) {
        register_words(cli, nodes, subject.words, run_show, subject.help);
        for (const auto &view : kViewWords)
            register_words(cli, nodes, std::string(subject.words) + " " + view.word, run_show, view.help);
    }
    register_words(cli, nodes, "terminal width", run_terminal_width,
                   "Screen width of the output: " SHELL_TEXT(CLI_WIDTH_MIN) " to "
                   SHELL_TEXT(CLI_WIDTH_MAX) ", or auto");
    register_words(cli, nodes, "terminal length", run_terminal_length,
                   "Lines of a page before --More--: 0 (no paging) to 512");
    register_mode_words(cli, nodes, "terminal text", "How texts are measured and written",
                        kTextModes, run_terminal_text);
    register_mode_words(cli, nodes, "terminal table", "How tables are laid out", kTableModes,
                        run_terminal_table);
    register_mode_words(cli, nodes, "terminal listing", "How listings are laid out",
                        kListingModes, run_terminal_listing);
    register_words(cli, nodes, "debug response", run_debug_response,
                   "Write the response of a show command as a response file for cliprn");
    register_filters(cli);
    cli_set_hostname(cli, host_name().c_str());
    cli_set_context(cli, &session);
    cli_print_callback(cli, print_to_client);
    if (session.kind() == ClientKind::Telnet && session.options().idle_timeout > 0)
        cli_set_idle_timeout_callback(cli, static_cast<unsigned>(session.options().idle_timeout),
                                      end_idle_session);
    set_defaults(session);
}

}  // namespace shell
