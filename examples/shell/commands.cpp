// commands.cpp - the shell's commands, registered with libcli, which gives
// them help (`?`, `help`), completion and abbreviation (`sh int br`).
//
// The show commands are one table: their words, what makes the response
// and which driver prints it.  `debug response COMMAND` looks COMMAND up in
// the same table, so it writes exactly the response the command prints.
#include "machine.h"
#include "session.h"

#include "cli_print.h"

#include <libcli.h>

#include <cstdlib>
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

struct ShowCommand {
    const char *words;
    const char *help;
    Response (*make)(const std::string &root);
    View view;
};

Response interfaces(const std::string &root) { return interfaces_response(root, false); }
Response interfaces_brief(const std::string &root) { return interfaces_response(root, true); }
Response routes(const std::string &root) { return routes_response(root, false); }
Response routes_brief(const std::string &root) { return routes_response(root, true); }

// A command's parent words come before it.
const ShowCommand kShowCommands[] = {
    {"show interfaces", "Network interfaces: state, MTU, speed, address, counters", interfaces,
     View::Listing},
    {"show interfaces brief", "Network interfaces, one line each", interfaces_brief, View::Listing},
    {"show interfaces json", "Network interfaces as a JSON document", interfaces, View::Json},
    {"show ip route", "IPv4 and IPv6 routes", routes, View::Listing},
    {"show ip route brief", "IPv4 and IPv6 routes, one line each", routes_brief, View::Listing},
    {"show ip route json", "IPv4 and IPv6 routes as a JSON document", routes, View::Json},
};

// Help of the words that only lead to commands.
const std::map<std::string, const char *> kGroupHelp = {
    {"show", "Show the machine's state"},
    {"show ip", "IP information"},
    {"terminal", "Settings of this session's output"},
    {"debug", "Debugging aids"},
};

// A word of `terminal text` or `terminal table` and the bits it stands for.
struct ModeWord {
    const char *word;
    int flags;
    const char *help;
};

const ModeWord kTextModes[] = {
    {"bytes", CLI_TEXT_BYTES, "Texts are bytes; measures count bytes (default)"},
    {"utf8", CLI_TEXT_UTF8, "Measures count terminal columns of UTF-8 text"},
    {"safe", CLI_TEXT_SAFE, "Control bytes are written as \\xHH"},
};

const ModeWord kTableModes[] = {
    {"whole", CLI_TABLE_WHOLE, "Keep every row and column of a table in one table"},
    {"trim", CLI_TABLE_TRIM, "End each table line at its last text"},
    {"default", 0, "Tables as by default"},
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

std::string last_word(const char *command)
{
    std::vector<std::string> words = split_words(command);
    return words.empty() ? std::string() : words.back();
}

// The show command that `words` name, each word a command's word or the
// start of it, as libcli takes them; null unless exactly one matches.
const ShowCommand *find_show_command(char *words[], int count)
{
    const ShowCommand *found = nullptr;
    int matches = 0;
    for (const ShowCommand &command : kShowCommands) {
        std::vector<std::string> names = split_words(command.words);
        bool match = names.size() == static_cast<size_t>(count);
        for (int i = 0; match && i < count; ++i)
            match = names[i].rfind(words[i], 0) == 0;
        if (match) {
            found = &command;
            ++matches;
        }
    }
    return matches == 1 ? found : nullptr;
}

// Runs `body` and turns an exception into a message: none may reach libcli,
// which is C.
template <typename Body> int guarded(cli_def *cli, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        cli_error(cli, "%% out of memory");
    } catch (const std::exception &error) {
        cli_error(cli, "%% %s", error.what());
    }
    return CLI_ERROR;
}

int run_show(cli_def *cli, const char *command, char *argv[], int argc)
{
    return guarded(cli, [&] {
        if (argc > 0) {
            cli_error(cli, "%% unexpected '%s'", argv[0]);
            return CLI_ERROR;
        }
        for (const ShowCommand &show : kShowCommands) {
            if (show.words != std::string(command))
                continue;
            Session &session = session_of(cli);
            Response response = show.make(session.options().root);
            return session.show(response, show.view, command) ? CLI_OK : CLI_QUIT;
        }
        cli_error(cli, "%% unknown command '%s'", command);
        return CLI_ERROR;
    });
}

int run_debug_response(cli_def *cli, const char *command, char *argv[], int argc)
{
    return guarded(cli, [&] {
        const ShowCommand *show = find_show_command(argv, argc);
        if (show == nullptr) {
            cli_error(cli, "%% debug response needs one of the show commands");
            return CLI_ERROR;
        }
        Session &session = session_of(cli);
        Response response = show->make(session.options().root);
        return session.show_response_file(response, show->words, command) ? CLI_OK : CLI_QUIT;
    });
}

int set_terminal_width(cli_def *cli, char *argv[], int argc)
{
    Session &session = session_of(cli);
    if (argc == 1 && std::string(argv[0]) == "auto") {
        session.settings.width = session.auto_width();
        return CLI_OK;
    }
    char *end = nullptr;
    long columns = argc == 1 ? std::strtol(argv[0], &end, 10) : 0;
    // Checked here, not by cli_print_set_width: the setting is applied
    // only around a driver call.
    if (argc != 1 || *end != '\0' || columns < CLI_WIDTH_MIN || columns > CLI_WIDTH_MAX) {
        cli_error(cli, "%% terminal width takes a number from %d to %d, or auto", CLI_WIDTH_MIN, CLI_WIDTH_MAX);
        return CLI_ERROR;
    }
    session.settings.width = static_cast<int>(columns);
    return CLI_OK;
}

int set_terminal_text(cli_def *cli, const char *command)
{
    std::string word = last_word(command);
    for (const ModeWord &mode : kTextModes)
        if (word == mode.word)
            session_of(cli).settings.text = mode.flags;
    return CLI_OK;
}

int set_terminal_table(cli_def *cli, const char *command)
{
    std::string word = last_word(command);
    Settings &settings = session_of(cli).settings;
    for (const ModeWord &mode : kTableModes)
        if (word == mode.word)
            settings.table = mode.flags == 0 ? 0 : settings.table | mode.flags;
    return CLI_OK;
}

int run_terminal_width(cli_def *cli, const char *, char *argv[], int argc)
{
    return guarded(cli, [&] { return set_terminal_width(cli, argv, argc); });
}

int run_terminal_text(cli_def *cli, const char *command, char *[], int)
{
    return guarded(cli, [&] { return set_terminal_text(cli, command); });
}

int run_terminal_table(cli_def *cli, const char *command, char *[], int)
{
    return guarded(cli, [&] { return set_terminal_table(cli, command); });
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

std::string host_name()
{
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "cliprn-shell";
    return name;
}

}  // namespace

void setup_command_line(cli_def *cli, Session &session)
{
    std::map<std::string, cli_command *> nodes;
    for (const ShowCommand &show : kShowCommands)
        register_words(cli, nodes, show.words, run_show, show.help);
    register_words(cli, nodes, "terminal width", run_terminal_width,
                   "Screen width of the output: " SHELL_TEXT(CLI_WIDTH_MIN) " to "
                   SHELL_TEXT(CLI_WIDTH_MAX) ", or auto");
    register_mode_words(cli, nodes, "terminal text", "How texts are measured and written",
                        kTextModes, run_terminal_text);
    register_mode_words(cli, nodes, "terminal table", "How tables are laid out", kTableModes,
                        run_terminal_table);
    register_words(cli, nodes, "debug response", run_debug_response,
                   "Write the response of a show command as a response file for cliprn");
    cli_set_hostname(cli, host_name().c_str());
    cli_set_context(cli, &session);
    cli_print_callback(cli, print_to_client);
}

}  // namespace shell
