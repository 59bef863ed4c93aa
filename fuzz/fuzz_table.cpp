// Fuzzes the table driver with responses decoded from the input (see
// response_script.h); marker ids are attributes to this driver.  "R" and
// "W" records reach the capacities cheaply: more than 100 rows, more than
// 50 columns, and, with long values, columns wider than the terminal and
// tables of more than 10 segments.  The input's bytes also give the widths
// of a table that is split and printed directly, to check its segments
// against the splitting rule.  Each input runs with output settings derived
// from it (fuzz_settings.h): the segments are checked against its width.
// The driver runs with table flags from the input's last byte (whole
// tables, trimmed lines, both or neither); the direct table, whose line
// lengths are checked, with none.  The same responses and settings go
// through a printer's CSV view too, whose output a strict reader checks:
// RFC 4180 records ended by LF, tables of a heading and at least one row,
// every record of a table with as many fields as its heading, one empty
// line between two tables, and nothing else (no message).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_print.h"
#include "cli_printer.h"
#include "fuzz_check.h"
#include "fuzz_output.h"
#include "fuzz_settings.h"
#include "host.h"
#include "response_script.h"
#include "sink_stream.h"

namespace {

using fuzzcheck::require;
using fuzzcheck::Written;

constexpr int kGap = 3;

// Whether every line of `text` is a limit message (docs/design.md lists
// them): the one line a message takes, its host text escaped.
bool only_limit_messages(const std::string &text)
{
    static constexpr const char *kMessages[] = {"Too many tokens in this path: ",
                                                "Too many columns in this table: ",
                                                "Too many levels of keys ("};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        bool known = false;
        for (const char *message : kMessages)
            known = known || line.compare(0, std::strlen(message), message) == 0;
        if (!known)
            return false;
    }
    return true;
}

void check_driver(const uint8_t *data, size_t size)
{
    std::vector<testhost::Response> responses = fuzzscript::decode(
        std::string_view(reinterpret_cast<const char *>(data), size), true);
    for (const testhost::Response &rsp : responses) {
        fuzzcheck::Printed out = fuzzcheck::print(testhost::show_table_discarded, rsp);
        fuzzcheck::require_host_protocol();
        // Every table line, message or empty line ends with a newline.
        require(!out.whole || out.text.empty() || out.text.back() == '\n',
                "table output ends inside a line");
        // Without a key no table ever gets a column: nothing to print but
        // the limit messages of reading the paths.
        bool has_key = false;
        for (const testhost::Item &it : rsp.items())
            has_key = has_key || it.is_key;
        require(has_key || !out.whole || only_limit_messages(out.text),
                "output from a response without a key");
    }
}

// The fault of `text` as the CSV view's output, or null: records of
// fields ended by LF, a field quoted (a quote inside doubled, any other
// byte as it is) or plain (no comma, quote, CR or LF); an empty line only
// between two tables; each table a heading record and at least one row,
// all with as many fields.
const char *csv_fault(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    size_t heading_fields = 0, records = 0;
    while (i < n) {
        if (text[i] == '\n') {
            if (records < 2)
                return "an empty line that does not end a table of a heading and a row";
            if (++i == n)
                return "an empty line after the last table";
            records = 0;
            continue;
        }
        size_t fields = 0;
        for (bool ended = false; !ended; fields++) {
            if (i < n && text[i] == '"') {
                for (i++;; i++) {
                    if (i >= n)
                        return "a quoted field that is not closed";
                    if (text[i] == '"' && (i + 1 >= n || text[i + 1] != '"'))
                        break;
                    if (text[i] == '"')
                        i++;  // a doubled quote
                }
                i++;
            } else {
                for (; i < n && text[i] != ',' && text[i] != '\n'; i++)
                    if (text[i] == '"' || text[i] == '\r')
                        return "a quote or CR in a field that is not quoted";
            }
            if (i >= n)
                return "a record without its line feed";
            if (text[i] != ',' && text[i] != '\n')
                return "a byte after a quoted field";
            ended = text[i++] == '\n';
        }
        if (records == 0)
            heading_fields = fields;
        else if (fields != heading_fields)
            return "a record with another number of fields than its heading";
        records++;
    }
    return n == 0 || records >= 2 ? nullptr : "a table without a row";
}

// Each response through a printer's CSV view with the input's settings,
// its limit messages and notes to a stream of their own.
void check_csv(const uint8_t *data, size_t size, const fuzzcheck::InputSettings &settings,
               int table_flags)
{
    static testsink::SinkStream messages(fuzzcheck::kKeptOutput);
    Written written;
    cli_printer *printer = fuzzcheck::new_printer(settings, table_flags, &written, messages.stream());
    std::vector<testhost::Response> responses = fuzzscript::decode(
        std::string_view(reinterpret_cast<const char *>(data), size), true);
    for (const testhost::Response &rsp : responses) {
        messages.reset();
        written = Written{};
        hostkit::Reading<const testhost::Response> reading(rsp);
        const cli_host &host = hostkit::Host<const testhost::Response>::functions(false, false);
        int result = cli_printer_show(printer, CLI_VIEW_CSV, &host, &reading, &reading);
        bool cancels = false;
        for (const testhost::Item &it : rsp.items())
            cancels = cancels || it.id == CLI_ATTR_CANCEL;
        require(result == (cancels ? ECANCELED : 0), "the CSV view's call failed");
        if (cancels)
            break;  // what was written stops anywhere
        if (!written.whole)
            continue;
        const char *fault = csv_fault(written.text);
        if (fault)
            std::fprintf(stderr, "%s; the CSV view wrote:\n%s--\n", fault, written.text.c_str());
        require(fault == nullptr, "the CSV view's output is not well-formed");
    }
    cli_printer_free(printer);
}

// The widths of a table's columns, taken from the input bytes (up to 50
// columns, each 0 to 255 wide), so that every layout is reachable.
std::vector<int> widths_from(const uint8_t *data, size_t size)
{
    std::vector<int> widths;
    if (size == 0)
        return widths;
    size_t ncols = 1 + data[0] % CLI_MAX_COLS;
    for (size_t k = 0; k < ncols; k++)
        widths.push_back(k + 1 < size ? data[k + 1] : 0);
    return widths;
}

// The width a column of this check's table is printed at: a width past
// the screen's is printed as the screen's, the most its texts (a short
// heading, an empty cell) need.  The segments are split by the widths
// themselves.
int printed(int width, int columns) { return std::min(width, columns); }

// Splits and prints a table of one row whose columns carry the unique
// headings c0, c1, ..., and checks the segments against the rule: each
// repeats column 0 and then takes the next columns in order while the
// text of each still ends within the screen width (a segment always takes
// one column beside column 0), at most 20 columns a segment; every
// column is printed exactly once, past the 10 stored segments too.
void check_segments(const uint8_t *data, size_t size, int columns)
{
    std::vector<int> widths = widths_from(data, size);
    if (widths.empty())
        return;
    // The table and its texts are made once and lent to the library, which
    // only reads them here, so the check allocates nothing; releasing a
    // table is the driver's part of this target.
    static disp_table table;
    static std::vector<std::string> headers;
    static char empty_cell[] = "";
    for (size_t k = headers.size(); k < CLI_MAX_COLS; k++)
        headers.push_back("c" + std::to_string(k));
    disp_table *t = &table;
    std::memset(t, 0, sizeof *t);
    t->ncols = static_cast<int>(widths.size());
    t->nrows = 1;
    for (size_t k = 0; k < widths.size(); k++) {
        table_col *col = &t->cols[k];
        widths[k] = std::max(widths[k], static_cast<int>(headers[k].size()));
        col->header = headers[k].data();
        col->cells[0] = empty_cell;
        col->width = widths[k];
    }
    split_table(t);
    require(t->nsplits >= 1 && t->nsplits <= CLI_MAX_SPLITS, "nsplits outside 1..10");
    // At most 50 columns of 255 bytes and one row: always kept whole.
    std::string out = fuzzcheck::print([&] { print_table(t); }).text;

    // Each segment prints four lines: headings, rule, the row, empty.
    std::istringstream lines(out);
    std::string heading, rule, row, empty;
    size_t next = 1;  // the column the next segment must start with
    while (std::getline(lines, heading)) {
        require(std::getline(lines, rule) && std::getline(lines, row) &&
                    std::getline(lines, empty) && empty.empty(),
                "a segment is not heading, rule, row and an empty line");
        std::istringstream names(heading);
        std::string name;
        std::vector<size_t> cols;
        while (names >> name)
            cols.push_back(std::stoul(name.substr(1)));
        require(!cols.empty() && cols[0] == 0, "a segment does not start with column 0");
        require(cols.size() <= CLI_MAX_SPLIT_COLS, "a segment of more than 20 columns");
        require(cols.size() > 1 || widths.size() == 1, "a segment with column 0 alone");
        long running = widths[0] + kGap;
        size_t line_len = static_cast<size_t>(printed(widths[0], columns) + kGap);
        for (size_t i = 1; i < cols.size(); i++) {
            require(cols[i] == next++, "a column out of order, lost or printed twice");
            int w = widths[cols[i]];
            require(i == 1 || running + w <= columns, "a column that does not fit");
            running += w + kGap;
            line_len += static_cast<size_t>(printed(w, columns) + kGap);
        }
        require(heading.size() == line_len && rule.size() == line_len &&
                    row.size() == line_len,
                "a line not padded to its columns' widths");
        if (next < widths.size() && cols.size() < CLI_MAX_SPLIT_COLS)
            require(running + widths[next] > columns,
                    "a column that fits was moved to the next segment");
    }
    require(next == widths.size() || widths.size() == 1, "not every column was printed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::InputSettings settings(data, size);
    int table_flags = size > 0 ? data[size - 1] % 4 : 0;
    require(cli_print_set_table(table_flags) == 0, "table flags were refused");
    check_driver(data, size);
    check_csv(data, size, settings, table_flags);
    cli_print_set_table(0);
    check_segments(data, size, settings.columns());
    return 0;
}
