// cliprn - prints response files, or JSON documents, the way libcliprn
// prints a shell's show responses.
//
//   cliprn [-t | -j | --csv]
//          [--from-json [--list NAME] [--key NAME[,NAME...]]]
//          [-w N|auto] [--utf8 | --bytes] [--safe | --no-safe]
//          [-o NAMES] [-x NAME [--desc]] [--wrap | --no-wrap]
//          [--whole-tables | --no-whole-tables] [--trim | --no-trim]
//          [--whole-lines | --no-whole-lines] [FILE...]
//   cliprn (-X | --json-lines)
//          [--from-json [--list NAME] [--key NAME[,NAME...]]]
//          [--safe | --no-safe] [-f EXPR] [FILE...]
//
// Every FILE ("-", or no FILE at all, is standard input) is printed as a
// response, one call of one printer per file, in the order given: a mode
// toggled in one file stays in force for the next, as in a shell.  A
// response file is served to the library while it is read, so memory
// stays the same whatever its length; a bad line ends its response there
// (what came before is printed, a JSON document left unfinished) and the
// run with it.  With --from-json every FILE is a JSON document, turned
// into a response as json_input.h describes, and all of them are read and
// checked whole before anything is printed, so a bad document leaves
// standard output empty.  --width, --utf8, --safe, --output, --sort, --wrap,
// --whole-tables and --trim are the printer's settings (the JSON, XML and
// JSON Lines views take none of them but --safe, which the XML view
// takes); on a terminal they default to what a shell there
// would use: the terminal's width, safe text, trimmed and wrapped table
// lines.  Texts are measured as UTF-8 when the locale's character set is,
// on a terminal or not.  With --from-json a table is whole and the
// library's limit messages go to standard error.
//
// Exit status: 0 when everything was printed; 2 for a bad option, a file
// that cannot be read or a bad file or document (a message on standard
// error, nothing more on standard output); 1 when standard output could
// not be written, or when memory ran out, reading a file (a document is
// left out, a response file ends there) or
// printing a response, which the library then printed only in part (a
// message naming the file and the error on standard error).
#include "cli_printer.h"
#include "file_text.h"
#include "json_input.h"
#include "response_file.h"
#include "response_host.h"
#include "response_stream.h"
#include "streamed_response.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <algorithm>
#include <clocale>
#include <fcntl.h>
#include <getopt.h>
#include <langinfo.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef CLIPRN_VERSION
#error "CLIPRN_VERSION must be defined by the build"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadInput = 2;

constexpr const char *kUsage =
    "usage: cliprn [-t | -j | --csv]\n"
    "              [--from-json [--list NAME] [--key NAME[,NAME...]]]\n"
    "              [-w N|auto] [--utf8 | --bytes] [--safe | --no-safe]\n"
    "              [-o NAMES] [-x NAME [--desc]] [-f EXPR] [--wrap | --no-wrap]\n"
    "              [--whole-tables | --no-whole-tables] [--trim | --no-trim]\n"
    "              [--whole-lines | --no-whole-lines] [FILE...]\n"
    "       cliprn (-X | --json-lines)\n"
    "              [--from-json [--list NAME] [--key NAME[,NAME...]]]\n"
    "              [--safe | --no-safe] [-f EXPR] [FILE...]\n";

constexpr const char *kHelp =
    "Prints each response FILE as libcliprn prints a shell's show response:\n"
    "as an indented listing (responses that open with a brief or summary\n"
    "keyword become tables), as tables with --table, with --json as JSON,\n"
    "one document a file, or with --csv as the tables' CSV; with --xml each\n"
    "response is one XML document, with --json-lines a JSON object a list\n"
    "entry and line.  No FILE, or \"-\", reads standard input.  A response file\n"
    "is printed while it is read, up to its first bad line if it has one; a\n"
    "JSON document is checked before anything is printed.\n"
    "\n"
    "  -t, --table         print with the table driver (a response with no key\n"
    "                      attribute is printed as a listing)\n"
    "  -j, --json          print each response as one JSON document\n"
    "  -X, --xml           print each response as one XML document\n"
    "      --json-lines    print each entry of each outermost list as one JSON\n"
    "                      object a line, and the attributes outside the lists\n"
    "                      as one more line\n"
    "      --csv           print the tables --table prints, whole, as CSV (a\n"
    "                      heading record, one record a row, an empty line\n"
    "                      between tables)\n"
    "      --from-json     read each FILE as a JSON document (an object or an array)\n"
    "      --list NAME     with --from-json, the list a root array is read as\n"
    "                      (default \"entry\")\n"
    "      --key NAME[,NAME...]\n"
    "                      with --from-json, the members that key an entry, the\n"
    "                      first one it has first\n"
    "  -w, --width N|auto  the screen width, 20 to 1000 (default 78); auto: the\n"
    "                      terminal's, else $COLUMNS, else 78\n"
    "      --utf8          measure texts as UTF-8 in terminal columns (the default\n"
    "                      when the locale's character set is UTF-8)\n"
    "      --bytes         measure texts in bytes\n"
    "      --safe          write control characters as \\xHH (in XML as &#xHH;)\n"
    "      --no-safe       write control characters as they are\n"
    "  -o, --output NAMES  the columns a table prints, by heading, comma-separated,\n"
    "                      after the key column (compared without case)\n"
    "  -x, --sort NAME     sort each table's rows by the column NAME (numbers, also\n"
    "                      with a unit such as 10G, as numbers)\n"
    "      --desc          with --sort, largest first\n"
    "  -f, --filter EXPR   print only the list entries for which EXPR holds, in\n"
    "                      every view: comparisons NAME OP VALUE (OP one of ==\n"
    "                      != < <= > >= =~ !~; numbers with units as numbers)\n"
    "                      joined by and, or, not and parentheses, such as\n"
    "                      'type == disk and size > 100G'\n"
    "      --wrap          continue a long cell on the next lines of its row, so\n"
    "                      every table line fits the width\n"
    "      --no-wrap       print every cell on one line\n"
    "      --whole-tables  keep every row and column of a table in one table\n"
    "                      (the default with --from-json; otherwise 100 rows a\n"
    "                      table, 50 columns)\n"
    "      --no-whole-tables  100 rows a table and 50 columns, also with --from-json\n"
    "      --whole-lines   write every listing line whole (by default a line is\n"
    "                      cut at 999 bytes)\n"
    "      --no-whole-lines  cut listing lines at 999 bytes, also on a terminal\n"
    "      --trim          end each table line with its last text\n"
    "      --no-trim       pad each table line to its last column\n"
    "  -h, --help          print this help and exit\n"
    "  -V, --version       print the version and exit\n"
    "\n"
    "When standard output is a terminal the defaults are --width auto, --safe,\n"
    "--trim, --wrap and --whole-lines; otherwise 78 columns, texts as they are,\n"
    "padded table lines, no wrapping and lines cut at 999 bytes (said once on\n"
    "standard error when it happens).  Either way texts are measured as UTF-8\n"
    "when the locale's character set is UTF-8, else in bytes.  With --from-json\n"
    "tables and lines are whole and the library's limit messages go to\n"
    "standard error.\n"
    "\n"
    "A response file holds one item a line, its fields separated by blanks:\n"
    "  key PATH VALUE | attr PATH VALUE | newline | toggle-context | toggle-layout\n"
    "VALUE is the rest of the line, or \"quoted\" with \\\" \\\\ \\n \\t \\xHH escapes.\n"
    "key:TYPE and attr:TYPE type the value for --json: string, number, boolean,\n"
    "null, empty-list or empty-object; TYPE[] makes it one member of a list.\n"
    "A JSON document's members become paths under /show: an object nests, an\n"
    "array of objects is a list (one table with --table) whose entries are keyed\n"
    "by the first --key member they have, else by the member every entry has\n"
    "with values that differ whose name identifies best (a code, a name, an\n"
    "address, an id), else by their position; a \"/\" in a name becomes \"_\",\n"
    "an empty name \"\".  With --json the document comes back as it was read:\n"
    "its entries are not keyed, and an array of values is an array even of one.\n"
    "See cliprn(1).\n";

// An output setting: set by an option, or left to the defaults.
enum class Choice { Default, On, Off };

struct Options {
    cliprn::View view = cliprn::View::Listing;
    bool from_json = false;
    const char *list_name = nullptr;     // --list, null when not given
    std::vector<std::string> key_names;  // --key
    int width = 0;                       // 0: not given; kAutoWidth: auto
    Choice utf8 = Choice::Default;
    Choice safe = Choice::Default;
    Choice whole_tables = Choice::Default;
    Choice trim = Choice::Default;
    Choice wrap = Choice::Default;
    Choice whole_lines = Choice::Default;
    const char *columns = nullptr;  // --output, null when not given
    const char *sort = nullptr;     // --sort, null when not given
    const char *filter = nullptr;   // --filter, null when not given
    bool descending = false;
    std::vector<std::string> files;
};

constexpr int kAutoWidth = -1;

// What main does after reading the options.
enum class Action { Run, Help, Version, Exit };

// getopt_long gives "--opt=VALUE" and "--opt VALUE", a unique abbreviation
// of a name, and "--" to end the options, as util-linux tools do.  The
// common options have a letter; the others a code above any character.
constexpr const char *kShortOptions = ":tjXw:o:x:f:hV";  // ':' first: missing values apart
enum OptionCode {
    kOptFromJson = 256,
    kOptJsonLines,
    kOptList,
    kOptKey,
    kOptUtf8,
    kOptBytes,
    kOptSafe,
    kOptNoSafe,
    kOptWholeTables,
    kOptNoWholeTables,
    kOptTrim,
    kOptNoTrim,
    kOptDesc,
    kOptWrap,
    kOptNoWrap,
    kOptWholeLines,
    kOptNoWholeLines,
    kOptCsv,
};

constexpr struct option kLongOptions[] = {
    {"table", no_argument, nullptr, 't'},
    {"json", no_argument, nullptr, 'j'},
    {"xml", no_argument, nullptr, 'X'},
    {"json-lines", no_argument, nullptr, kOptJsonLines},
    {"csv", no_argument, nullptr, kOptCsv},
    {"from-json", no_argument, nullptr, kOptFromJson},
    {"list", required_argument, nullptr, kOptList},
    {"key", required_argument, nullptr, kOptKey},
    {"width", required_argument, nullptr, 'w'},
    {"utf8", no_argument, nullptr, kOptUtf8},
    {"bytes", no_argument, nullptr, kOptBytes},
    {"safe", no_argument, nullptr, kOptSafe},
    {"no-safe", no_argument, nullptr, kOptNoSafe},
    {"whole-tables", no_argument, nullptr, kOptWholeTables},
    {"no-whole-tables", no_argument, nullptr, kOptNoWholeTables},
    {"trim", no_argument, nullptr, kOptTrim},
    {"no-trim", no_argument, nullptr, kOptNoTrim},
    {"output", required_argument, nullptr, 'o'},
    {"sort", required_argument, nullptr, 'x'},
    {"desc", no_argument, nullptr, kOptDesc},
    {"filter", required_argument, nullptr, 'f'},
    {"wrap", no_argument, nullptr, kOptWrap},
    {"no-wrap", no_argument, nullptr, kOptNoWrap},
    {"whole-lines", no_argument, nullptr, kOptWholeLines},
    {"no-whole-lines", no_argument, nullptr, kOptNoWholeLines},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

Action usage_error(const std::string &what, int *status)
{
    std::fprintf(stderr, "cliprn: %s\n", what.c_str());
    std::fputs(kUsage, stderr);
    *status = kExitBadInput;
    return Action::Exit;
}

// Whether `code` is one of the options getopt_long knows.
bool is_known_option(int code)
{
    for (const struct option &known : kLongOptions) {
        if (known.name != nullptr && known.val == code)
            return true;
    }
    return false;
}

// The option getopt_long could not take, as the user wrote it: a letter
// alone when it is unknown (getopt_long may not have passed its word yet)
// or when it lacks its value ("-w", "-tw").
std::string offending_option(char **argv)
{
    bool letter = optopt > 0 && optopt < kOptFromJson;
    if (letter && (!is_known_option(optopt) || std::strncmp(argv[optind - 1], "--", 2) != 0))
        return std::string{'-', static_cast<char>(optopt)};
    return argv[optind - 1];
}

// The option that asks for `view`.
const char *view_option(cliprn::View view)
{
    switch (view) {
    case cliprn::View::Table:
        return "--table";
    case cliprn::View::Json:
        return "--json";
    case cliprn::View::Xml:
        return "--xml";
    case cliprn::View::Csv:
        return "--csv";
    case cliprn::View::JsonLines:
        return "--json-lines";
    case cliprn::View::Listing:
        break;
    }
    return "";
}

// Sets the view an option asks for; a usage error when another was asked
// for (the two options named in the order of the views).
Action choose_view(cliprn::View view, Options *opts, int *status)
{
    if (opts->view != cliprn::View::Listing && opts->view != view) {
        auto [first, second] = std::minmax(opts->view, view);
        return usage_error(std::string(view_option(first)) + " and " + view_option(second) +
                               " do not go together",
                           status);
    }
    opts->view = view;
    return Action::Run;
}

// A width written in decimal digits and within the library's range, or 0.
int width_from(const char *text)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return 0;
    errno = 0;
    char *end = nullptr;
    long width = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || width < CLI_WIDTH_MIN || width > CLI_WIDTH_MAX)
        return 0;
    return static_cast<int>(width);
}

// --width auto: the terminal's width when standard output is one (brought
// into the library's range), else $COLUMNS when it holds a width in range,
// else the default.
int automatic_width()
{
    struct winsize size {};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return std::clamp(static_cast<int>(size.ws_col), CLI_WIDTH_MIN, CLI_WIDTH_MAX);
    int columns = width_from(std::getenv("COLUMNS"));
    return columns != 0 ? columns : CLI_WIDTH_DEFAULT;
}

// --key NAME[,NAME...]: appends the names; false for an empty one.
bool add_key_names(const char *list, Options *opts)
{
    std::string_view names(list);
    for (size_t start = 0;;) {
        size_t comma = std::min(names.find(',', start), names.size());
        if (comma == start)
            return false;
        opts->key_names.emplace_back(names.substr(start, comma - start));
        if (comma == names.size())
            return true;
        start = comma + 1;
    }
}

// One option getopt_long has read.
Action take_option(int code, char **argv, Options *opts, int *status)
{
    switch (code) {
    case 't':
        return choose_view(cliprn::View::Table, opts, status);
    case 'j':
        return choose_view(cliprn::View::Json, opts, status);
    case 'X':
        return choose_view(cliprn::View::Xml, opts, status);
    case kOptCsv:
        return choose_view(cliprn::View::Csv, opts, status);
    case kOptJsonLines:
        return choose_view(cliprn::View::JsonLines, opts, status);
    case kOptFromJson:
        opts->from_json = true;
        return Action::Run;
    case kOptList:
        opts->list_name = optarg;
        if (*optarg == '\0')
            return usage_error("option '--list' needs a non-empty NAME", status);
        return Action::Run;
    case kOptKey:
        if (!add_key_names(optarg, opts))
            return usage_error("option '--key' needs non-empty NAMEs", status);
        return Action::Run;
    case 'w':
        opts->width = std::strcmp(optarg, "auto") == 0 ? kAutoWidth : width_from(optarg);
        if (opts->width == 0)
            return usage_error("invalid width '" + std::string(optarg) + "' (" +
                                   std::to_string(CLI_WIDTH_MIN) + " to " +
                                   std::to_string(CLI_WIDTH_MAX) + ", or auto)",
                               status);
        return Action::Run;
    case kOptUtf8:
    case kOptBytes:
        opts->utf8 = code == kOptUtf8 ? Choice::On : Choice::Off;
        return Action::Run;
    case kOptSafe:
    case kOptNoSafe:
        opts->safe = code == kOptSafe ? Choice::On : Choice::Off;
        return Action::Run;
    case kOptWholeTables:
    case kOptNoWholeTables:
        opts->whole_tables = code == kOptWholeTables ? Choice::On : Choice::Off;
        return Action::Run;
    case kOptTrim:
    case kOptNoTrim:
        opts->trim = code == kOptTrim ? Choice::On : Choice::Off;
        return Action::Run;
    case kOptWrap:
    case kOptNoWrap:
        opts->wrap = code == kOptWrap ? Choice::On : Choice::Off;
        return Action::Run;
    case kOptWholeLines:
    case kOptNoWholeLines:
        opts->whole_lines = code == kOptWholeLines ? Choice::On : Choice::Off;
        return Action::Run;
    case 'o':
        opts->columns = optarg;
        return Action::Run;
    case 'x':
        opts->sort = optarg;
        if (*optarg == '\0')
            return usage_error("option '--sort' needs a non-empty NAME", status);
        return Action::Run;
    case 'f':
        opts->filter = optarg;
        return Action::Run;
    case kOptDesc:
        opts->descending = true;
        return Action::Run;
    case 'h':
        return Action::Help;
    case 'V':
        return Action::Version;
    case ':':
        return usage_error("option '" + offending_option(argv) + "' needs a value", status);
    default:
        if (is_known_option(optopt))  // "--table=x": a value the option does not take
            return usage_error("option '" + offending_option(argv) + "' takes no value", status);
        return usage_error("unknown option '" + offending_option(argv) + "'", status);
    }
}

// What the options ask for, taken together.
Action check_options(const Options &opts, int *status)
{
    if (opts.list_name != nullptr && !opts.from_json)
        return usage_error("option '--list' goes with --from-json", status);
    if (!opts.key_names.empty() && !opts.from_json)
        return usage_error("option '--key' goes with --from-json", status);
    if (opts.descending && opts.sort == nullptr)
        return usage_error("option '--desc' goes with --sort", status);
    if (opts.filter != nullptr) {
        // Compiled once here, so that a bad expression is told before any
        // input is read.
        cliprn::ResponsePrinter scratch;
        if (cli_printer_set_filter(scratch.get(), opts.filter) != 0)
            return usage_error("option '--filter': " +
                                   std::string(cli_printer_filter_error(scratch.get())),
                               status);
    }
    return Action::Run;
}

Action parse_options(int argc, char **argv, Options *opts, int *status)
{
    opterr = 0;  // one message of our own instead of getopt's
    optind = 1;
    int code;
    while ((code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
        Action action = take_option(code, argv, opts, status);
        if (action != Action::Run)
            return action;
    }
    for (int i = optind; i < argc; ++i)
        opts->files.emplace_back(argv[i]);
    if (opts->files.empty())
        opts->files.emplace_back("-");  // standard input, as for cat and jq
    return check_options(*opts, status);
}

// Whether the locale's character set is UTF-8.  The library's own locale
// is left as it was.
bool locale_is_utf8()
{
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    bool utf8 = std::setlocale(LC_CTYPE, "") != nullptr &&
                std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, before.c_str());
    return utf8;
}

// Whether listing lines are written whole: the option given, else on a
// terminal and for documents, whose long texts are data.
bool whole_lines(const Options &opts)
{
    if (opts.whole_lines != Choice::Default)
        return opts.whole_lines == Choice::On;
    return opts.from_json || isatty(STDOUT_FILENO) != 0;
}

// Whether a table is kept whole: the option given, else for documents,
// each of whose lists is one table whose columns stay the same all down.
bool whole_tables(const Options &opts)
{
    if (opts.whole_tables != Choice::Default)
        return opts.whole_tables == Choice::On;
    return opts.from_json;
}

// The library's output settings: the options given, the rest what a shell
// on a terminal uses when standard output is one, else the library's.
void apply_output_settings(const Options &opts, cli_printer *printer)
{
    bool terminal = isatty(STDOUT_FILENO) != 0;
    int width = opts.width;
    if (width == kAutoWidth || (width == 0 && terminal))
        width = automatic_width();
    // The locale says how the text is read, wherever it goes: a pipe into
    // a pager shows it as the terminal would.
    bool utf8 = opts.utf8 == Choice::Default ? locale_is_utf8() : opts.utf8 == Choice::On;
    bool safe = opts.safe == Choice::Default ? terminal : opts.safe == Choice::On;
    bool trim = opts.trim == Choice::Default ? terminal : opts.trim == Choice::On;
    bool wrap = opts.wrap == Choice::Default ? terminal : opts.wrap == Choice::On;
    // All are in range: the library takes them; the names are copied,
    // which only memory running out refuses.
    cli_printer_set_width(printer, width);
    cli_printer_set_text(printer, (utf8 ? CLI_TEXT_UTF8 : 0) | (safe ? CLI_TEXT_SAFE : 0));
    cli_printer_set_table(printer, (whole_tables(opts) ? CLI_TABLE_WHOLE : 0) |
                                       (trim ? CLI_TABLE_TRIM : 0) | (wrap ? CLI_TABLE_WRAP : 0));
    if (cli_printer_set_columns(printer, opts.columns) != 0 ||
        cli_printer_set_sort(printer, opts.sort, opts.descending) != 0 ||
        cli_printer_set_filter(printer, opts.filter) != 0)  // checked by check_options
        throw std::bad_alloc();
    // The paths of a document's response are cliprn's own making: what the
    // library says of them goes apart from the output, which stays data.
    if (opts.from_json)
        cli_printer_set_messages(printer, stderr);
    cli_printer_set_listing(printer, whole_lines(opts) ? CLI_LISTING_WHOLE : 0);
}

using ResponsePtr = std::unique_ptr<cliprn::Response>;

// A file read and checked, ready to print.
struct Loaded {
    std::string shown;  // its name in messages
    ResponsePtr response;
    std::vector<cliprn::ColumnMatch> column_matches;  // a document's, for -o and -x
};

// A file as messages name it: standard input the way compilers do.
std::string shown_name(const std::string &file) { return file == "-" ? "<stdin>" : file; }

// Memory ran out for the file `shown`.
void report_out_of_memory(const std::string &shown)
{
    std::fprintf(stderr, "cliprn: %s: %s\n", shown.c_str(), std::strerror(ENOMEM));
}

// How reading a file ended.
enum class Load { Ok, Bad, OutOfMemory };

Load print_problem(const std::string &error)
{
    std::fprintf(stderr, "%s\n", error.c_str());
    return Load::Bad;
}

// A name of -o or -x without the blanks around it, which the library
// ignores.
std::string_view unblanked(std::string_view name)
{
    size_t first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

// The column names -o and -x give, in that order (-x's last), empty ones
// left out as the library leaves them.
std::vector<std::string> column_names(const Options &opts)
{
    std::vector<std::string> names;
    if (opts.columns != nullptr) {
        std::string_view list(opts.columns);
        for (size_t start = 0; start <= list.size();) {
            size_t comma = std::min(list.find(',', start), list.size());
            std::string_view name = unblanked(list.substr(start, comma - start));
            if (!name.empty())
                names.emplace_back(name);
            start = comma + 1;
        }
    }
    std::string_view sort = unblanked(opts.sort != nullptr ? opts.sort : "");
    if (!sort.empty())
        names.emplace_back(sort);
    return names;
}

// Reads a JSON document, stopping at a byte no JSON text holds, and
// parses it in place (the response keeps nothing of the text, which is
// freed before the response is laid out).
Load load_json_document(const std::string &name, const Options &opts, Loaded *loaded)
{
    cliprn::JsonTextCheck check;
    cliprn::FileText text;
    std::string error;
    if (!text.read(name, loaded->shown, &check, &error))
        return errno == ENOMEM ? Load::OutOfMemory : print_problem(error);
    auto response = std::make_unique<cliprn::JsonResponse>();
    cliprn::JsonReading reading;
    if (opts.list_name != nullptr)
        reading.list_name = opts.list_name;
    reading.key_names = opts.key_names;
    bool tables = opts.view == cliprn::View::Table || opts.view == cliprn::View::Csv;
    // The document views print the document's own shape.
    bool document = opts.view == cliprn::View::Json || opts.view == cliprn::View::Xml ||
                    opts.view == cliprn::View::JsonLines;
    reading.layout = tables     ? cliprn::JsonLayout::Tables
                     : document ? cliprn::JsonLayout::Document
                                : cliprn::JsonLayout::Listing;
    reading.entry_headings = opts.view == cliprn::View::Listing;
    if (tables)
        reading.column_names = column_names(opts);
    if (!cliprn::read_json_file(std::move(text), loaded->shown, reading, response.get(), &error))
        return print_problem(error);
    for (const std::string &note : response->notes())
        std::fprintf(stderr, "%s\n", note.c_str());
    loaded->column_matches = response->column_matches();
    loaded->response = std::move(response);
    return Load::Ok;
}

// Reads and checks every JSON document.  A bad one: its problem printed, false.
// A file that memory ran out for is left out, with a message, and
// *out_of_memory set; the others go on.
bool load_all(const Options &opts, std::vector<Loaded> *loaded, bool *out_of_memory)
{
    for (const std::string &name : opts.files) {
        Loaded file{shown_name(name), nullptr, {}};
        Load load;
        try {
            load = load_json_document(name, opts, &file);
        } catch (const std::bad_alloc &) {
            load = Load::OutOfMemory;
        }
        if (load == Load::Bad)
            return false;
        if (load == Load::OutOfMemory) {
            report_out_of_memory(file.shown);
            *out_of_memory = true;
            continue;
        }
        loaded->push_back(std::move(file));
    }
    return true;
}

// With --from-json --table: one note for each name of -o or -x that no
// column of any document's tables has (headings compare without case), with
// the columns whose names end in "-NAME", which the name may have meant.
void note_unmatched_columns(const Options &opts, const std::vector<Loaded> &files)
{
    std::vector<std::string> names = column_names(opts);
    if (files.empty() || names.empty())
        return;
    bool sorting = !unblanked(opts.sort != nullptr ? opts.sort : "").empty();
    size_t sorted = sorting ? names.size() - 1 : names.size();
    for (size_t i = 0; i < names.size(); ++i) {
        bool found = false;
        std::vector<std::string> near;
        for (const Loaded &file : files) {
            if (i >= file.column_matches.size())
                return;  // not a document's tables
            const cliprn::ColumnMatch &match = file.column_matches[i];
            found = found || match.found;
            for (const std::string &name : match.ending_with) {
                if (std::find(near.begin(), near.end(), name) == near.end())
                    near.push_back(name);
            }
        }
        if (found || std::find(names.begin(), names.begin() + i, names[i]) != names.begin() + i)
            continue;
        std::string note = "cliprn: " + std::string(i < sorted ? "-o " : "-x ") + names[i] +
                           " matches no column of any table";
        if (!near.empty()) {
            note += " (";
            for (size_t n = 0; n < near.size(); ++n)
                note += (n == 0 ? "" : ", ") + near[n];
            note += near.size() == 1 ? " ends with it)" : " end with it)";
        }
        std::fprintf(stderr, "%s\n", note.c_str());
    }
}

// The library never flushes; the program does, once, to see whether
// everything reached its destination.  `failure` is a write error the
// library met already (0: none), reported in the same words.
int finish_output(int failure = 0)
{
    if (failure == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        failure = errno;
    if (failure != 0) {
        std::fprintf(stderr, "cliprn: cannot write standard output: %s\n", std::strerror(failure));
        return kExitWriteFailed;
    }
    return kExitOk;
}

// Whether the response has attributes but no key: the table driver makes
// a row of each key and would print none of them, so such a response is
// better read as a listing.  (An empty one prints nothing either way.)
bool lacks_key(const cliprn::Response &response)
{
    bool has_attribute = false;
    for (size_t i = 0; i < response.size(); ++i) {
        cliprn::ItemKind kind = response.kind(i);
        if (kind == cliprn::ItemKind::Key)
            return false;
        has_attribute = has_attribute || kind == cliprn::ItemKind::Attr;
    }
    return has_attribute;
}

// The bytes the listing keeps of a line when lines are not whole
// (cli_print.h, cli_print_set_listing).
constexpr size_t kListingLineCut = 999;

// The last token of a path that the listing shows (it skips empty pieces
// and show, configure and __readonly__).
std::string_view last_shown_token(std::string_view path)
{
    while (!path.empty()) {
        size_t slash = path.rfind('/');
        size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        std::string_view token = path.substr(start);
        if (!token.empty() && token != "show" && token != "configure" && token != "__readonly__")
            return token;
        path = path.substr(0, start == 0 ? 0 : slash);
    }
    return path;
}

// What the listing does with the line of an attribute when lines are cut
// at kListingLineCut bytes: a first attribute that is a table keyword
// hands the whole response to the tables, which cut nothing; otherwise
// an item whose own line ("NAME is VALUE", or a key's "NAME VALUE") is
// longer is cut, counted at the least it takes.
enum class LineCut { None, Cut, NoneInResponse };

LineCut line_cut(cliprn::ItemKind kind, std::string_view path, std::string_view value, bool first)
{
    std::string_view token = last_shown_token(path);
    if (first && value == CLI_KEYWORD_VALUE && (token == "brief" || token == "summary"))
        return LineCut::NoneInResponse;
    if (value.find(CLI_UNKNOWN_VALUE) != std::string_view::npos)
        return LineCut::None;  // printed as the placeholder
    size_t line = token.size() + (kind == cliprn::ItemKind::Key ? 1 : 4) + value.size();
    return line > kListingLineCut ? LineCut::Cut : LineCut::None;
}

// Whether the listing would cut a line of the response.
bool cuts_a_line(cliprn::Response &response)
{
    bool first = true;
    for (size_t i = 0; i < response.size(); ++i) {
        cliprn::ItemKind kind = response.kind(i);
        if (!hostkit::is_attribute_kind(kind))
            continue;
        LineCut cut = line_cut(kind, response.path(i), response.value(i), first);
        first = false;
        if (cut != LineCut::None)
            return cut == LineCut::Cut;
    }
    return false;
}

void note_cut_line(const std::string &shown)
{
    std::fprintf(stderr,
                 "%s: a listing line longer than %zu bytes is cut "
                 "(--whole-lines writes it whole)\n",
                 shown.c_str(), kListingLineCut);
}

// Prints every response; returns the first failure the library reported
// (0: none).  A write error ends the printing; out of memory, a copy shows
// as "-" and the other files are still printed.
int print_all(const Options &opts, std::vector<Loaded> &files, cliprn::ResponsePrinter &printer)
{
    int failure = 0;
    bool cut_noted = whole_lines(opts);  // no cut to note
    for (Loaded &file : files) {
        cliprn::View view = opts.view;
        if (view == cliprn::View::Table && lacks_key(*file.response)) {
            std::fprintf(stderr, "%s: no key attribute; printed as a listing\n",
                         file.shown.c_str());
            view = cliprn::View::Listing;
        }
        if (view == cliprn::View::Csv && lacks_key(*file.response)) {
            // A listing is no CSV: the file has no table to print.
            std::fprintf(stderr, "%s: no key attribute; no table to print as CSV\n",
                         file.shown.c_str());
            continue;
        }
        if (view == cliprn::View::Listing && !cut_noted && cuts_a_line(*file.response)) {
            note_cut_line(file.shown);
            cut_noted = true;
        }
        int error = printer.show(*file.response, view);
        if (error == ENOMEM)
            report_out_of_memory(file.shown);
        if (failure == 0)
            failure = error;
        if (error != 0 && error != ENOMEM)
            break;
    }
    return failure;
}

// Notes once for the whole run, as the attributes of a response file are
// served, that the listing cuts a line.
class CutLineWatch final : public cliprn::AttributeWatch {
public:
    CutLineWatch(const std::string &shown, bool *noted) : shown_(shown), noted_(noted) {}
    void seen(cliprn::ItemKind kind, std::string_view path, std::string_view value) override
    {
        if (*noted_ || !cuts_possible_)
            return;
        if (!first_ && path.size() + value.size() + 4 <= kListingLineCut)
            return;  // a line of it takes at most that: nothing to cut
        LineCut cut = line_cut(kind, path, value, first_);
        first_ = false;
        cuts_possible_ = cut != LineCut::NoneInResponse;
        if (cut == LineCut::Cut) {
            note_cut_line(shown_);
            *noted_ = true;
        }
    }

private:
    const std::string &shown_;
    bool *noted_;
    bool first_ = true;
    bool cuts_possible_ = true;
};

// How printing a response file ended.
enum class Streamed { Printed, Bad, OutOfMemory };

// What stopped a response file before its end, said on standard error.
Streamed report_stream_failure(const hostkit::ResponseStream &stream, const std::string &shown)
{
    using Failure = hostkit::ResponseStream::Failure;
    switch (stream.failure()) {
    case Failure::None:
        break;
    case Failure::BadLine:
        std::fprintf(stderr, "%s\n", stream.error().c_str());
        return Streamed::Bad;
    case Failure::Unreadable:
        std::fprintf(stderr, "%s\n", cliprn::cannot_read_message(shown, stream.read_errno()).c_str());
        return Streamed::Bad;
    case Failure::OutOfMemory:
        report_out_of_memory(shown);
        return Streamed::OutOfMemory;
    }
    return Streamed::Printed;
}

// Prints the response file `name` while it is read, with one call of the
// printer; *error is the call's first failure (0: none, or no call).  A
// file that stops before its end is printed up to there
// (ResponsePrinter::show_streamed); one that stops before its first item
// makes no call.  For the tables the items before the first key are held
// until it comes: without one, the response is printed as a listing.
Streamed stream_response_file(const std::string &name, const Options &opts,
                              cliprn::ResponsePrinter &printer, bool *cut_noted, int *error)
{
    std::string shown = shown_name(name);
    int fd = name == "-" ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "%s\n", cliprn::cannot_read_message(shown, errno).c_str());
        return Streamed::Bad;
    }
    Streamed streamed = Streamed::Printed;
    try {
        hostkit::ResponseStream stream(fd, shown);
        cliprn::StreamedResponse response(stream);
        CutLineWatch watch(shown, cut_noted);
        cliprn::View view = opts.view;
        bool has_item = response.start();
        bool tables = view == cliprn::View::Table || view == cliprn::View::Csv;
        bool keyless = tables && has_item && !response.start_at_first_key() &&
                       !response.failed() && response.holds_attribute();
        if (keyless && view == cliprn::View::Table) {
            std::fprintf(stderr, "%s: no key attribute; printed as a listing\n", shown.c_str());
            view = cliprn::View::Listing;
        }
        if (keyless && view == cliprn::View::Csv) {
            // A listing is no CSV: the file has no table to print.
            std::fprintf(stderr, "%s: no key attribute; no table to print as CSV\n",
                         shown.c_str());
        } else if (has_item || !response.failed()) {
            if (view == cliprn::View::Listing && !*cut_noted)
                response.watch_attributes(&watch);
            *error = printer.show_streamed(response, view);
            if (*error == ECANCELED && response.failed())
                *error = 0;  // the JSON document left unfinished on purpose
        }
        streamed = report_stream_failure(stream, shown);
    } catch (const std::bad_alloc &) {
        report_out_of_memory(shown);  // before the call: the file is left out
        streamed = Streamed::OutOfMemory;
    }
    if (fd != STDIN_FILENO)
        close(fd);
    return streamed;
}

// Prints each response file while it is read, one call of one printer a
// file, in the order given, so that memory stays the same whatever a
// file's length.  A bad file ends the run where it stands: what came
// before it is printed, its problem said, and no further file is read.
int print_response_files(const Options &opts)
{
    cliprn::ResponsePrinter printer;
    apply_output_settings(opts, printer.get());
    int failure = 0;
    bool out_of_memory = false;
    bool bad = false;
    bool cut_noted = whole_lines(opts);  // no cut to note
    for (const std::string &name : opts.files) {
        int error = 0;
        Streamed streamed = stream_response_file(name, opts, printer, &cut_noted, &error);
        if (error == ENOMEM)
            report_out_of_memory(shown_name(name));
        if (failure == 0)
            failure = error;
        out_of_memory = out_of_memory || streamed == Streamed::OutOfMemory;
        bad = streamed == Streamed::Bad;
        if (bad || (error != 0 && error != ENOMEM))
            break;
    }
    int written = finish_output(failure == ENOMEM ? 0 : failure);
    if (bad)
        return kExitBadInput;
    return failure == ENOMEM || out_of_memory ? kExitWriteFailed : written;
}

int run(int argc, char **argv)
{
    Options opts;
    int status = kExitOk;
    switch (parse_options(argc, argv, &opts, &status)) {
    case Action::Exit:
        return status;
    case Action::Help:
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return finish_output();
    case Action::Version:
        std::fputs("cliprn " CLIPRN_VERSION "\n", stdout);
        return finish_output();
    case Action::Run:
        break;
    }
    if (!opts.from_json)
        return print_response_files(opts);

    std::vector<Loaded> files;
    bool out_of_memory = false;
    if (!load_all(opts, &files, &out_of_memory))
        return kExitBadInput;
    note_unmatched_columns(opts, files);
    cliprn::ResponsePrinter printer;
    apply_output_settings(opts, printer.get());
    if (opts.from_json)
        printer.leave_out_column_notes();  // note_unmatched_columns gave them
    int failure = print_all(opts, files, printer);
    int written = finish_output(failure == ENOMEM ? 0 : failure);
    return failure == ENOMEM || out_of_memory ? kExitWriteFailed : written;
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "cliprn: %s\n", std::strerror(ENOMEM));
        return kExitWriteFailed;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cliprn: %s\n", e.what());
        return kExitBadInput;
    }
}
