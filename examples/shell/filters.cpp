// filters.cpp - the shell's output filters.  Each filter's state lives in
// its session from the filter's start to the end of the output (the call
// with no line), when it goes; a count prints its total then, unless the
// command was stopped.
#include "filters.h"

#include "session.h"

#include <libcli.h>

#include "cli_printer.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>

namespace shell {
namespace {

// Tells start_filter and set_pattern which command word was typed, where the filter kind alone
// cannot: include and exclude share Kind::Substring, grep and egrep share Kind::Pattern.
enum class Match { Include, Exclude, Grep, Egrep };

// Finds the state by its address and destroys it, so the caller must not read `state` afterwards.
// The other unique_ptrs may shift within the vector, but the objects they own stay where they are,
// and the data pointers held by the other stages remain good.
void forget(Session &session, FilterState *state)
{
    auto &filters = session.filters;
    filters.erase(std::remove_if(filters.begin(), filters.end(),
                                 [state](const std::unique_ptr<FilterState> &owned) {
                                     return owned.get() == state;
                                 }),
                  filters.end());
}

// Hands `line` in place of the one the filter was given to the stages of
// the command line after it, then to the client, as libcli does with a
// line a filter keeps; the filter's own line is dropped.
int pass_on(FilterState &state, const std::string &line)
{
    cli_def *cli = state.session->cli();
    // Starting at the stage after this one keeps the filter from seeing its own rewritten line. A
    // later stage that answers anything but CLI_OK ends the walk: in `| include rx | count`, count
    // adds the line to its total and returns CLI_ERROR, so nothing is sent.
    for (cli_filter *next = state.stage->next; next != nullptr; next = next->next)
        if (next->filter(cli, line.c_str(), next->data) != CLI_OK)
            return CLI_ERROR;
    state.session->send_line(line.c_str());
    // CLI_ERROR even after a successful send: the rewritten line is already out, and CLI_OK would
    // have libcli print the original as well.
    return CLI_ERROR;
}

// The one callback behind every filter of the shell. For a line, CLI_OK keeps it and CLI_ERROR
// drops it; a null line is the end of the output, where the state is destroyed.
int filter_line(cli_def *, const char *line, void *data)
{
    auto *state = static_cast<FilterState *>(data);
    if (line == nullptr) {
        // The session is taken out of the state first, because the reference must outlive the
        // state that forget destroys.
        Session &session = *state->session;
        if (state->kind == FilterState::Kind::Count && session.stopped() == Stop::None)
            session.send_line(std::to_string(state->lines).c_str());
        // The expression is set on the session's printer, not in this state, so it has to be
        // cleared here or it would go on filtering the commands that follow.
        if (state->kind == FilterState::Kind::Where)
            cli_printer_set_filter(session.printer(), nullptr);
        forget(session, state);
        return CLI_OK;
    }
    bool found = false;
    switch (state->kind) {
    case FilterState::Kind::Display:
        return CLI_OK;  // the command printed its response in the view asked for
    case FilterState::Kind::Where:  // the printer keeps the entries
        return CLI_OK;
    case FilterState::Kind::Count:
        // Adds 1 or 0. Only a zero-length line is left out; a line of spaces counts.
        state->lines += line[0] != '\0';
        return CLI_ERROR;
    case FilterState::Kind::Substring:
        found = std::strstr(line, state->text.c_str()) != nullptr;
        break;
    case FilterState::Kind::Pattern:
        found = regexec(&state->pattern, line, 0, nullptr, 0) == 0;
        break;
    }
    // Inverted filters skip this, so exclude and `grep -v` pass lines on as they are. Otherwise a
    // line that starts with neither a space nor the end of the string becomes the current heading,
    // whether it matches or not. After "interface eth0", a matching "  mtu is 1500" goes out as
    // "interface eth0: mtu is 1500".
    if (!state->invert && state->session->output_has_headings()) {
        if (line[0] != ' ' && line[0] != '\0')
            state->heading = line;
        else if (found && line[0] != '\0' && !state->heading.empty())
            return pass_on(*state, state->heading + ": " + (line + std::strspn(line, " ")));
    }
    // Keeps a match when not inverted and a non-match when inverted. A heading that matches comes
    // through here too and is kept unchanged.
    return found != state->invert ? CLI_OK : CLI_ERROR;
}

std::string joined(int first, int argc, char **argv)
{
    std::string text;
    // Puts one space between words: with `first` 1, the arguments include, is, up give "is up".
    // With no words from `first` on, the result is empty, which callers report as a missing text,
    // pattern or expression.
    for (int i = first; i < argc; ++i)
        text += (i == first ? "" : " ") + std::string(argv[i]);
    return text;
}

// Makes `state` the filter libcli runs as `filter`, owned by its session
// while the command runs.
int install(cli_filter *filter, std::unique_ptr<FilterState> state)
{
    // Both this reference and the raw pointer in filter->data are taken before the move empties
    // `state`. The pointer stays good as the vector grows, since only the unique_ptr is moved, not
    // the FilterState.
    Session &session = *state->session;
    filter->filter = filter_line;
    filter->data = state.get();
    state->stage = filter;
    session.filters.push_back(std::move(state));
    return CLI_OK;
}

// grep and egrep take -i (ignore case) and -v (invert) before the pattern;
// -e ends the options.
bool set_pattern(cli_def *cli, FilterState &state, Match match, int argc, char **argv)
{
    int flags = REG_NOSUB | (match == Match::Egrep ? REG_EXTENDED : 0);
    int first = 1;
    // Options are read one word at a time, so "-iv" is refused. A pattern that itself begins with
    // '-' needs -e: for `grep -e -5` the loop stops at -e with `first` at 2, and the pattern is
    // "-5".
    for (; first < argc && argv[first][0] == '-'; ++first) {
        std::string option = argv[first];
        if (option == "-i") {
            flags |= REG_ICASE;
        } else if (option == "-v") {
            state.invert = true;
        } else if (option == "-e") {
            ++first;
            break;
        } else {
            cli_error(cli, "%% %s takes -i, -v and -e, not '%s'", argv[0], argv[first]);
            return false;
        }
    }
    std::string pattern = joined(first, argc, argv);
    if (pattern.empty()) {
        cli_error(cli, "%% %s needs a pattern", argv[0]);
        return false;
    }
    int error = regcomp(&state.pattern, pattern.c_str(), flags);
    if (error != 0) {
        char message[200];
        regerror(error, &state.pattern, message, sizeof message);
        cli_error(cli, "%% %s: %s", argv[0], message);
        return false;
    }
    // Set only once regcomp has succeeded, because the destructor calls regfree when it is true
    // and a failed compilation leaves nothing to free.
    state.has_pattern = true;
    state.kind = FilterState::Kind::Pattern;
    return true;
}

// Shared start of every filter but display. Each refusal prints its reason and returns before
// install, so the unique_ptr frees the half-built state and the session never holds it.
int start_filter(cli_def *cli, int argc, char **argv, cli_filter *filter, FilterState::Kind kind,
                 Match match)
{
    Session &session = *static_cast<Session *>(cli_get_context(cli));
    // libcli is C and calls this through a function pointer, so running out of memory is turned
    // into an error return here instead of an exception unwinding through it.
    try {
        auto state = std::make_unique<FilterState>();
        state->session = &session;
        state->kind = kind;
        if (kind == FilterState::Kind::Count) {
            if (argc > 1) {
                cli_error(cli, "%% count takes no pattern");
                return CLI_ERROR;
            }
        } else if (kind == FilterState::Kind::Where) {
            std::string expression = joined(1, argc, argv);
            if (expression.empty()) {
                cli_error(cli, "%% where needs an expression, such as: where mtu > 1500");
                return CLI_ERROR;
            }
            // The printer checks the expression now, so a mistake in it is reported when the
            // filter starts. filter_line takes the expression off again at the end of the output.
            if (cli_printer_set_filter(session.printer(), expression.c_str()) != 0) {
                cli_error(cli, "%% where: %s", cli_printer_filter_error(session.printer()));
                return CLI_ERROR;
            }
        } else if (match == Match::Grep || match == Match::Egrep) {
            if (!set_pattern(cli, *state, match, argc, argv))
                return CLI_ERROR;
        } else {
            state->text = joined(1, argc, argv);
            state->invert = match == Match::Exclude;
            if (state->text.empty()) {
                cli_error(cli, "%% %s needs a text", argv[0]);
                return CLI_ERROR;
            }
        }
        return install(filter, std::move(state));
    } catch (const std::bad_alloc &) {
        cli_error(cli, "%% out of memory");
        return CLI_ERROR;
    }
}

// The views of `| display`, by the word that names each.
const struct {
    const char *word;
    int view;
} kDisplayViews[] = {
    {"json", CLI_VIEW_JSON},
    {"xml", CLI_VIEW_XML},
    {"csv", CLI_VIEW_CSV},
    {"json-lines", CLI_VIEW_JSON_LINES},
};

// `| display VIEW`: the view's word, or the start of one word only (a
// word typed in full is that word: `json` is not `json-lines`).
int start_display(cli_def *cli, int argc, char **argv, cli_filter *filter)
{
    Session &session = *static_cast<Session *>(cli_get_context(cli));
    // display_filter returns the first display state it finds, so a second one on the line would
    // have no effect; it is refused instead.
    if (display_filter(session) != nullptr) {
        cli_error(cli, "%% display goes once on a command line");
        return CLI_ERROR;
    }
    if (argc != 2) {
        cli_error(cli, "%% display takes one view: json, xml, csv or json-lines");
        return CLI_ERROR;
    }
    std::string typed = argv[1];
    int found = -1, matches = 0;
    for (int i = 0; i < static_cast<int>(std::size(kDisplayViews)); ++i) {
        std::string word = kDisplayViews[i].word;
        // An exact word settles the search at once, dropping any prefix matches counted so far.
        // Without an exact word, "j" begins both json and json-lines, so `matches` is 2 and it is
        // refused, while "json-" begins one and is taken.
        if (word == typed) {
            found = i;
            matches = 1;
            break;
        }
        // rfind from position 0 tests only the start of the word. Empty text would begin every
        // word, so it is kept out and ends with no match.
        if (!typed.empty() && word.rfind(typed, 0) == 0) {
            found = i;
            ++matches;
        }
    }
    if (matches != 1) {
        cli_error(cli, "%% display takes json, xml, csv or json-lines, not '%s'", argv[1]);
        return CLI_ERROR;
    }
    try {
        auto state = std::make_unique<FilterState>();
        state->session = &session;
        state->kind = FilterState::Kind::Display;
        state->view = kDisplayViews[found].view;
        state->view_word = kDisplayViews[found].word;
        return install(filter, std::move(state));
    } catch (const std::bad_alloc &) {
        cli_error(cli, "%% out of memory");
        return CLI_ERROR;
    }
}

// Tab completion of the view's word.
int complete_display_word(cli_def *, const char *, const char *word, cli_comphelp *comphelp)
{
    // With no word typed yet, all views are offered.
    for (const auto &view : kDisplayViews)
        if (word == nullptr || std::strncmp(view.word, word, std::strlen(word)) == 0)
            cli_add_comphelp_entry(comphelp, view.word);
    return CLI_OK;
}

// `| display ?` lists the views, each with its help.
void add_display_words(cli_command *command)
{
    cli_optarg *view = cli_register_optarg(command, "view", CLI_CMD_ARGUMENT, PRIVILEGE_UNPRIVILEGED,
                                           MODE_ANY, "The view to print the response in",
                                           complete_display_word, nullptr, nullptr);
    // Without the argument entry the filter still runs; only its help and completion are lost.
    if (view == nullptr)
        return;
    cli_optarg_addhelp(view, "json", "As a JSON document");
    cli_optarg_addhelp(view, "xml", "As an XML document");
    cli_optarg_addhelp(view, "csv", "Its tables as CSV, whole");
    cli_optarg_addhelp(view, "json-lines", "One JSON object a line for each entry");
}

int start_include(cli_def *cli, int argc, char **argv, cli_filter *filter)
{
    return start_filter(cli, argc, argv, filter, FilterState::Kind::Substring, Match::Include);
}

int start_exclude(cli_def *cli, int argc, char **argv, cli_filter *filter)
{
    return start_filter(cli, argc, argv, filter, FilterState::Kind::Substring, Match::Exclude);
}

int start_grep(cli_def *cli, int argc, char **argv, cli_filter *filter)
{
    return start_filter(cli, argc, argv, filter, FilterState::Kind::Pattern, Match::Grep);
}

int start_egrep(cli_def *cli, int argc, char **argv, cli_filter *filter)
{
    return start_filter(cli, argc, argv, filter, FilterState::Kind::Pattern, Match::Egrep);
}

// The Match value is a filler here, as in start_where: start_filter tests for these two kinds
// before it looks at `match`.
int start_count(cli_def *cli, int argc, char **argv, cli_filter *filter)
{
    return start_filter(cli, argc, argv, filter, FilterState::Kind::Count, Match::Include);
}

int start_where(cli_def *cli, int argc, char **argv, cli_filter *filter)
{
    return start_filter(cli, argc, argv, filter, FilterState::Kind::Where, Match::Include);
}

// One row for each filter: the word typed, the function that checks its arguments and installs its
// state, and the help text. A row added here is registered without further code.
const struct {
    const char *name;
    int (*start)(cli_def *, int, char **, cli_filter *);
    const char *help;
} kFilters[] = {
    {"include", start_include, "Lines that hold the text"},
    {"exclude", start_exclude, "Lines that do not hold the text"},
    {"grep", start_grep, "Lines that match the pattern (-i: any case, -v: that do not)"},
    {"egrep", start_egrep, "Lines that match the extended pattern (-i, -v)"},
    {"count", start_count, "The number of lines that are not empty"},
    {"display", start_display,
     "A show command's response in another view: json, xml, csv or json-lines"},
    {"where", start_where, "Entries that match an expression: mtu > 1500 and name =~ ^eth"},
};

}  // namespace

void register_filters(cli_def *cli)
{
    for (const auto &filter : kFilters) {
        // Removes a filter already registered under the name, so that the word leads to the
        // shell's version alone.
        cli_unregister_filter(cli, filter.name);
        cli_command *command = cli_register_filter(cli, filter.name, filter.start, filter_line,
                                                   PRIVILEGE_UNPRIVILEGED, MODE_ANY, filter.help);
        // A failed registration returns null; it is passed over and the remaining filters are
        // still registered.
        if (command != nullptr && filter.start == start_display)
            add_display_words(command);
    }
}

// The session keeps ownership: the pointer is good only until the filter sees the end of the
// output, when forget destroys the state.
const FilterState *display_filter(const Session &session)
{
    for (const auto &state : session.filters)
        if (state->kind == FilterState::Kind::Display)
            return state.get();
    return nullptr;
}

}  // namespace shell
