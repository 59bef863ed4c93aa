// filters.h - the output filters the shell gives libcli in place of its
// own: `| include`, `| exclude`, `| grep`, `| egrep` and `| count`;
// `| display VIEW`, which has a show command print its response in
// another view (json, xml, csv, json-lines) instead of its own; and
// `| where EXPR`, which sets the session's printer to print only the list
// entries for which EXPR holds (cli_printer_set_filter) for the command,
// so that it acts on entries before any line filter, wherever it stands.
//
// libcli's matching filters ignore every line when their name is
// abbreviated (`| in up`, `| ex up`), and its count writes its total past
// the session's way out (and so past the pager and the send timeout).
// These take abbreviations, as every word of the shell does, and print
// through the session.  `| begin` and `| between` stay libcli's.
//
// In a listing, include, grep and egrep write a line they keep from inside
// an entry after its heading ("interface eth0: statistics rx_bytes is
// 1204455012"), so that each line says which entry it is about.
#ifndef CLIPRN_SHELL_FILTERS_H
#define CLIPRN_SHELL_FILTERS_H

#include <regex.h>
#include <string>

struct cli_def;
struct cli_filter;

namespace shell {

class Session;

// One filter of a command line; the session owns it while it runs.
struct FilterState {
    enum class Kind { Substring, Pattern, Count, Display, Where };
    Session *session = nullptr;
    Kind kind = Kind::Substring;
    bool invert = false;
    std::string text;  // the substring
    regex_t pattern{};
    bool has_pattern = false;
    long lines = 0;  // lines counted, empty ones left out
    int view = 0;              // display: the view (CLI_VIEW_*) the response is printed in
    std::string view_word;     // display: the view's word as the shell names it
    cli_filter *stage = nullptr;  // this filter in libcli's chain of the command line
    std::string heading;          // the heading line of the listing's entry being read

    FilterState() = default;
    FilterState(const FilterState &) = delete;
    FilterState &operator=(const FilterState &) = delete;
    ~FilterState()
    {
        if (has_pattern)
            regfree(&pattern);
    }
};

// Replaces libcli's filters of those names with the shell's.
void register_filters(cli_def *cli);

// The `| display` of the running command line, or null.
const FilterState *display_filter(const Session &session);

}  // namespace shell

#endif
