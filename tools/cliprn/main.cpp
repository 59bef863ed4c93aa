// cliprn - prints response files, or JSON documents, the way libcliprn
// prints a shell's show responses.
//
//   cliprn [--table | --json] [--from-json [--list NAME]] [--width N|auto]
//          [--utf8] [--safe] FILE...
//
// Every FILE ("-" is standard input) is read and checked whole before
// anything is printed, so a bad file leaves standard output empty.  With
// --from-json every FILE is a JSON document, turned into a response as
// json_input.h describes.  Then each file is served to the library as one
// response, one driver call per file, in the order given: a mode toggled
// in one file stays in force for the next, as in a shell.  --width, --utf8 and --safe set the library's
// output settings before the first call (the JSON view takes none of them).
//
// Exit status: 0 when everything was printed; 2 for a bad option, a file
// that cannot be read or a bad file or document (a message on standard
// error, nothing on standard output); 1 when standard output could not be
// written.
#include "cli_print.h"
#include "file_text.h"
#include "json_input.h"
#include "response_file.h"
#include "response_host.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <getopt.h>
#include <memory>
#include <string>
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
    "usage: cliprn [--table | --json] [--from-json [--list NAME]] [--width N|auto] [--utf8]\n"
    "              [--safe] FILE...\n";

// The screen widths the library takes, and its default.
constexpr int kMinWidth = 20;
constexpr int kMaxWidth = 1000;
constexpr int kDefaultWidth = 78;

constexpr const char *kHelp =
    "Prints each response FILE as libcliprn prints a shell's show response:\n"
    "as an indented listing (responses that open with a brief or summary\n"
    "keyword become tables), as tables with --table, or as one JSON document\n"
    "a file with --json.  \"-\" reads standard input.  Every file is checked\n"
    "before anything is printed.\n"
    "\n"
    "  --table          print with the table driver\n"
    "  --json           print each response as one JSON document\n"
    "  --from-json      read each FILE as a JSON document (an object or an array)\n"
    "  --list NAME      with --from-json, the list a root array is read as\n"
    "                   (default \"entry\")\n"
    "  --width N|auto   the screen width, 20 to 1000 (default 78); auto: the\n"
    "                   terminal's, else $COLUMNS, else 78\n"
    "  --utf8           measure texts as UTF-8 in terminal columns\n"
    "  --safe           write control characters as \\xHH\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "A response file holds one item a line:\n"
    "  key PATH VALUE | attr PATH VALUE | newline | toggle-context | toggle-layout\n"
    "VALUE is the rest of the line, or \"quoted\" with \\\" \\\\ \\n \\t \\xHH escapes.\n"
    "A JSON document's members become paths under /show: an object nests,\n"
    "an array of objects is a list whose entries are keyed by their first\n"
    "member, and a \"/\" in a name becomes \"_\".\n"
    "See cliprn(1).\n";

struct Options {
    cliprn::View view = cliprn::View::Listing;
    bool from_json = false;
    const char *list_name = nullptr;  // --list, null when not given
    int width = 0;                    // 0: the library's default
    int text = CLI_TEXT_BYTES;
    std::vector<std::string> files;
};

// What main does after reading the options.
enum class Action { Run, Exit };

// Long options only; getopt_long gives "--opt=VALUE" and "--opt VALUE", a
// unique abbreviation of a name, and "--" to end the options, as
// util-linux tools do.  Each option's value is a code above any character.
enum OptionCode {
    kOptTable = 256,
    kOptJson,
    kOptFromJson,
    kOptList,
    kOptWidth,
    kOptUtf8,
    kOptSafe,
    kOptHelp,
    kOptVersion
};

constexpr struct option kLongOptions[] = {
    {"table", no_argument, nullptr, kOptTable},
    {"json", no_argument, nullptr, kOptJson},
    {"from-json", no_argument, nullptr, kOptFromJson},
    {"list", required_argument, nullptr, kOptList},
    {"width", required_argument, nullptr, kOptWidth},
    {"utf8", no_argument, nullptr, kOptUtf8},
    {"safe", no_argument, nullptr, kOptSafe},
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

Action usage_error(const std::string &what, int *status)
{
    std::fprintf(stderr, "cliprn: %s\n", what.c_str());
    std::fputs(kUsage, stderr);
    *status = kExitBadInput;
    return Action::Exit;
}

// The option getopt_long could not take, as the user wrote it.
std::string offending_option(char **argv)
{
    if (optopt > 0 && optopt < kOptTable) {
        const char text[] = {'-', static_cast<char>(optopt), '\0'};
        return text;
    }
    return argv[optind - 1];
}

// Sets the view an option asks for; false when another was asked for.
bool choose_view(cliprn::View view, Options *opts)
{
    if (opts->view != cliprn::View::Listing && opts->view != view)
        return false;
    opts->view = view;
    return true;
}

// A width written in decimal digits and within the library's range, or 0.
int width_from(const char *text)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return 0;
    errno = 0;
    char *end = nullptr;
    long width = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || width < kMinWidth || width > kMaxWidth)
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
        return size.ws_col < kMinWidth ? kMinWidth
                                       : size.ws_col > kMaxWidth ? kMaxWidth : size.ws_col;
    int columns = width_from(std::getenv("COLUMNS"));
    return columns != 0 ? columns : kDefaultWidth;
}

Action parse_options(int argc, char **argv, Options *opts, int *status)
{
    opterr = 0;  // one message of our own instead of getopt's
    optind = 1;
    int code;
    // A leading ':' tells a missing value (':') from an unknown option ('?').
    while ((code = getopt_long(argc, argv, ":", kLongOptions, nullptr)) != -1) {
        switch (code) {
        case kOptTable:
        case kOptJson:
            if (!choose_view(code == kOptTable ? cliprn::View::Table : cliprn::View::Json, opts))
                return usage_error("--table and --json do not go together", status);
            break;
        case kOptFromJson:
            opts->from_json = true;
            break;
        case kOptList:
            opts->list_name = optarg;
            break;
        case kOptWidth:
            opts->width = std::strcmp(optarg, "auto") == 0 ? automatic_width() : width_from(optarg);
            if (opts->width == 0)
                return usage_error("invalid width '" + std::string(optarg) + "' (" +
                                       std::to_string(kMinWidth) + " to " +
                                       std::to_string(kMaxWidth) + ", or auto)",
                                   status);
            break;
        case kOptUtf8:
            opts->text |= CLI_TEXT_UTF8;
            break;
        case kOptSafe:
            opts->text |= CLI_TEXT_SAFE;
            break;
        case kOptHelp:
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            *status = kExitOk;
            return Action::Exit;
        case kOptVersion:
            std::fputs("cliprn " CLIPRN_VERSION "\n", stdout);
            *status = kExitOk;
            return Action::Exit;
        case ':':
            return usage_error("option '" + offending_option(argv) + "' needs a value", status);
        default:
            if (optopt >= kOptTable)  // "--table=x": a value the option does not take
                return usage_error("option '" + offending_option(argv) + "' takes no value",
                                   status);
            return usage_error("unknown option '" + offending_option(argv) + "'", status);
        }
    }
    for (int i = optind; i < argc; ++i)
        opts->files.emplace_back(argv[i]);
    if (opts->list_name != nullptr && !opts->from_json)
        return usage_error("option '--list' goes with --from-json", status);
    if (opts->list_name != nullptr && *opts->list_name == '\0')
        return usage_error("option '--list' needs a non-empty NAME", status);
    if (opts->files.empty())
        return usage_error("no FILE given", status);
    return Action::Run;
}

using ResponsePtr = std::unique_ptr<cliprn::Response>;

// Reads a response file; null after printing the problem.
ResponsePtr load_response_file(cliprn::FileText text, const std::string &shown)
{
    cliprn::ResponseIndex index;
    std::string error;
    if (!cliprn::parse_response_in_place(text.data(), text.size(), shown, &index, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    // Attribute ids are item indexes and must fit an int.
    if (index.items.size() > static_cast<size_t>(INT_MAX)) {
        std::fprintf(stderr, "%s: too many items\n", shown.c_str());
        return nullptr;
    }
    return std::make_unique<cliprn::FileResponse>(std::move(text), std::move(index));
}

// Reads a JSON document, parsing it in place (the response keeps nothing
// of the text, which is freed after); null after printing the problem.
ResponsePtr load_json_document(cliprn::FileText text, const std::string &shown,
                               const Options &opts)
{
    auto response = std::make_unique<cliprn::JsonResponse>();
    std::string error;
    std::string_view list_name =
        opts.list_name != nullptr ? opts.list_name : cliprn::kDefaultListName;
    if (!cliprn::read_json_document_in_place(text.data(), text.size(), shown, list_name,
                                             response.get(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    return response;
}

// Reads and checks every file; prints the first problem and returns false.
bool load_all(const Options &opts, std::vector<ResponsePtr> *responses)
{
    for (const std::string &name : opts.files) {
        cliprn::FileText text;
        std::string error;
        if (!text.read(name, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        // Messages about standard input name it the way compilers do.
        const std::string shown = name == "-" ? "<stdin>" : name;
        ResponsePtr response = opts.from_json ? load_json_document(std::move(text), shown, opts)
                                              : load_response_file(std::move(text), shown);
        if (response == nullptr)
            return false;
        responses->push_back(std::move(response));
    }
    return true;
}

int run(int argc, char **argv)
{
    Options opts;
    int status = kExitOk;
    if (parse_options(argc, argv, &opts, &status) == Action::Exit)
        return status;

    std::vector<ResponsePtr> responses;
    if (!load_all(opts, &responses))
        return kExitBadInput;

    // Both are in range: the library takes them.
    cli_print_set_width(opts.width);
    cli_print_set_text(opts.text);
    for (ResponsePtr &response : responses)
        cliprn::show_response(*response, opts.view);

    // The library never flushes; the program does, once, to see whether
    // everything reached its destination.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "cliprn: cannot write standard output: %s\n", std::strerror(errno));
        return kExitWriteFailed;
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cliprn: %s\n", e.what());
        return kExitBadInput;
    }
}
