// commands.cpp - the shell's commands, registered with libcli, which gives
// them help (`?`, `help`), completion and abbreviation (`sh int br`).
//
// The show commands are one table of subjects (`show interfaces`, `show ip
// route`, `show ipv6 route`), each followed by the words of a query: the
// object (an interface, a prefix), `brief`, `json`, `xml` or `csv`, and
// for a brief table the columns and the sort.  `| display VIEW` after a
// show command prints its response in that view instead (filters.h).
// `debug response COMMAND` reads the
// same words, so it writes exactly the response the command prints.
#include "machine.h"
#include "cli_print.h"
#include "filters.h"
#include "session.h"

#include <libcli.h>

#include <arpa/inet.h>
#include <cstring>
#include <strings.h>
#include <cstdlib>
#include <langinfo.h>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef CLIPRN_VERSION
#error "CLIPRN_VERSION must be defined by the build"
#endif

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
    const char *columns;  // the headings of its brief table, key first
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
    {"show interfaces", "Network interfaces: state, MTU, speed, addresses, counters", interfaces,
     "Interface, Admin, Oper, Mtu, Speed, Mac-address"},
    {"show ip route", "IPv4 routes", ipv4_routes, "Route, Gateway, Interface, Metric, Flags"},
    {"show ipv6 route", "IPv6 routes", ipv6_routes, "Route, Gateway, Interface, Metric, Flags"},
};

// The words registered under each subject, for help and completion; the
// object is a free word.
const struct {
    const char *word;
    const char *help;
} kViewWords[] = {
    {"brief", "One line each, as a table"},
    {"json", "As a JSON document"},
    {"xml", "As an XML document"},
    {"csv", "Its tables as CSV, whole"},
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
        for (const char *keyword : {"brief", "json", "xml", "csv", "columns", "sort"})
            if (abbreviates(word, keyword))
                return true;
        return false;
    };
    if (next < words.size() && !is_keyword(words[next]))
        query.object = words[next++];
    if (next < words.size() && abbreviates(words[next], "json")) {
        query.view = CLI_VIEW_JSON;
        ++next;
    } else if (next < words.size() && abbreviates(words[next], "xml")) {
        query.view = CLI_VIEW_XML;
        ++next;
    } else if (next < words.size() && abbreviates(words[next], "csv")) {
        query.view = CLI_VIEW_CSV;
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

// The names of `names` (separated by commas) that are none of the
// subject's brief columns, compared without regard to case as the printer
// compares them, quoted and joined with " or "; each is told to the
// session, which leaves the printer's own note on it out.
std::string unknown_columns(Session &session, const std::string &names, const Subject &subject,
                            bool sort)
{
    std::vector<std::string> columns;
    std::istringstream known(subject.columns);
    for (std::string column; std::getline(known, column, ',');)
        columns.push_back(column.substr(column.find_first_not_of(' ')));
    std::string unknown;
    std::istringstream asked(names);
    for (std::string name; std::getline(asked, name, ',');) {
        bool found = name.empty();
        for (const std::string &column : columns)
            found = found || strcasecmp(column.c_str(), name.c_str()) == 0;
        if (!found && unknown.find("'" + name + "'") == std::string::npos) {
            unknown += (unknown.empty() ? "'" : " or '") + name + "'";
            session.noted_column(name, sort);
        }
    }
    return unknown;
}

// A brief table's columns or sort that name no column of it: a note each,
// before the output (the table prints without them).
void note_unknown_columns(Session &session, const Query &query, const Subject &subject)
{
    std::string columns = unknown_columns(session, query.columns, subject, false);
    if (!columns.empty())
        session.note("columns: no column " + columns + " (the columns are " + subject.columns + ")");
    std::string sort = unknown_columns(session, query.sort, subject, true);
    if (!sort.empty())
        session.note("sort: no column " + sort + " (the columns are " + subject.columns +
                     "); the rows keep their order");
}

// The response the words of a show command ask for; false with `error`
// set when there is none.  `shown`: the response is to be printed, after
// the notes of its query.
bool make_response(Session &session, const std::vector<std::string> &words, Query &query,
                   Response &response, std::string &error, std::string &subject_words, bool shown)
{
    size_t length = 0;
    const Subject *subject = find_subject(words, length);
    if (subject == nullptr) {
        error = "debug response needs one of the show commands";
        return false;
    }
    subject_words = subject->words;
    if (!parse_query(words, length, query, error) ||
        !subject->make(session.options().root, query, session.stop_question(), response, error))
        return false;
    if (shown && query.brief)
        note_unknown_columns(session, query, *subject);
    return true;
}

// Runs `body` as a command of the session and turns an exception into a
// message: none may reach libcli, which is C.  Only a show command
// (`displays`) prints a response that `| display` can show in another view.
template <typename Body> int guarded(cli_def *cli, Body body, bool displays = false)
{
    Session &session = session_of(cli);
    session.begin_command();
    int status = CLI_ERROR;
    try {
        if (!displays && display_filter(session) != nullptr)
            session.report_error("| display goes after a show command of a response");
        else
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
        if (!make_response(session, words, query, response, error, subject, true))
            return refused(session, error, join_words(words));
        std::string shown = join_words(words);
        if (const FilterState *display = display_filter(session)) {
            query.view = display->view;
            shown += " | display " + display->view_word;
        }
        if (!apply_table_query(session, query, true))
            return CLI_ERROR;
        bool going_on = session.show(response, query.view, query.brief, shown);
        apply_table_query(session, query, false);
        return going_on ? CLI_OK : CLI_QUIT;
    }, true);
}

int run_show_version(cli_def *cli, const char *, char *[], int argc)
{
    return guarded(cli, [&](Session &session) {
        if (argc != 0) {
            session.report_error("show version takes no argument");
            return CLI_ERROR;
        }
        session.send_line("cliprn-shell " CLIPRN_VERSION);
        session.send_line((std::string("libcliprn ") + cli_print_version()).c_str());
        return CLI_OK;
    });
}

// quit and exit: the session ends with a clean close (see Session::close_cleanly).
int run_quit(cli_def *cli, const char *, char *[], int)
{
    session_of(cli).close_cleanly();
    return CLI_QUIT;
}

int run_debug_response(cli_def *cli, const char *, char *argv[], int argc)
{
    return guarded(cli, [&](Session &session) {
        std::vector<std::string> words = command_words("", argv, argc);
        Query query;
        Response response;
        std::string error, subject;
        if (!make_response(session, words, query, response, error, subject, false))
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

// A name that can be typed as one word of a command line.
bool is_plain_word(const std::string &name)
{
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7f || c == '|' || c == '"')
            return false;
    return !name.empty();
}

// The interfaces of the machine when the session starts become words after
// `show interfaces`, for `?` and Tab, with the views after each; NAME
// stands for any name in the help (an interface added later is still
// found by its name).
void register_interface_names(cli_def *cli, std::map<std::string, cli_command *> &nodes,
                              const std::string &root)
{
    const std::string words = "show interfaces ";
    register_words(cli, nodes, words + "NAME", run_show, "One interface, by its name:");
    for (const std::string &name : interface_names(root)) {
        if (!is_plain_word(name) || nodes.count(words + name) != 0)
            continue;
        register_words(cli, nodes, words + name, run_show, ("Interface " + name).c_str());
        for (const auto &view : kViewWords)
            register_words(cli, nodes, words + name + " " + view.word, run_show, view.help);
    }
}

// The commands of one level of libcli's tree that the session may run and
// whose name starts with `word` (only that one when `word` is a name).
std::vector<const cli_command *> commands_starting(const cli_def *cli, const cli_command *first,
                                                   const std::string &word, bool filters)
{
    std::vector<const cli_command *> found;
    for (const cli_command *c = first; c != nullptr; c = c->next) {
        bool usable = c->privilege <= cli->privilege && (c->mode == MODE_ANY || c->mode == cli->mode) &&
                      (c->command_type == CLI_FILTER_COMMAND) == filters;
        if (!usable || !abbreviates(word, c->command))
            continue;
        if (word == c->command)
            return {c};
        found.push_back(c);
    }
    return found;
}

}  // namespace

// libcli reports a word that starts two commands or filters as an invalid
// command on a terminal, and runs the first off one.
std::string ambiguity(const cli_def *cli, const std::string &line)
{
    std::vector<std::string> stages;
    std::istringstream in(line);
    for (std::string stage; std::getline(in, stage, '|');)
        stages.push_back(stage);
    for (size_t i = 0; i < stages.size(); ++i) {
        const cli_command *level = cli->commands;
        std::string typed;
        for (const std::string &word : split_words(stages[i])) {
            typed += (typed.empty() ? "" : " ") + word;
            std::vector<const cli_command *> found = commands_starting(cli, level, word, i > 0);
            if (found.size() > 1) {
                std::string message = std::string("Ambiguous ") + (i > 0 ? "filter" : "command") +
                                      " \"" + typed + "\": ";
                for (const cli_command *c : found)
                    message += std::string(c == found.front() ? "" : ", ") + c->command;
                return message;
            }
            if (found.empty() || i > 0)
                break;  // an argument, or a filter's text
            level = found.front()->children;
        }
    }
    return "";
}

namespace {

void print_to_client(cli_def *cli, const char *line)
{
    Session &session = session_of(cli);
    std::string ambiguous;
    if (std::strncmp(line, "Invalid command \"", 17) == 0)
        ambiguous = ambiguity(cli, session.command_line());
    session.send_line(ambiguous.empty() ? line : ambiguous.c_str());
}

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
// trimmed lines, wrapped cells), safe text, trimmed table lines and 24
// lines a page over telnet, the library's own in pipe mode.
void set_defaults(Session &session)
{
    if (session.kind() == ClientKind::Pipe)
        return;
    session.text_mode = CLI_TEXT_SAFE;
    session.table_flags = CLI_TABLE_TRIM;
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
    register_interface_names(cli, nodes, session.options().root);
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
    register_words(cli, nodes, "show version", run_show_version,
                   "The versions of this shell and of the library");
    for (const char *word : {"quit", "exit"}) {
        cli_unregister_command(cli, word);
        register_words(cli, nodes, word, run_quit, "End the session");
    }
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
