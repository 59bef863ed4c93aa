/*
 * table_csv.cpp - a table of the table driver printed as CSV.
 *
 * Map:
 *   - csv_cell: a cell's text, empty for a missing cell.
 *   - starts_formula, write_quoted, write_field: one field, quoted only
 *     when its text needs it (or, with safe text, when made inert).
 *   - print_csv: the heading record and the rows.
 */
#include "views/table_csv.h"

#include "core/settings.h"
#include "core/word_test.h"
#include "intake/intake.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace libcliprn {
namespace {

// A cell's text; empty for a cell that holds no value: none stored, or the
// placeholder the driver shares for a cell no attribute filled and for a
// missing value.  A value "-" the host gave is a copy of its own.
std::string_view csv_cell(const LaidColumn *col, int row)
{
    auto at = static_cast<size_t>(row);
    if (at >= col->ncells || !col->cells[at] || col->cells[at] == g_placeholder_value)
        return {};
    return cell_view(col, row);
}

bool needs_quotes(std::string_view text)
{
    return (fold_words(text.data(), text.size(), csv_special_fold) & kHighBits) != 0;
}

// Whether a spreadsheet would read the text (not empty) as a formula (or,
// after a tab or CR it drops, as one).
bool starts_formula(std::string_view text)
{
    char c = text.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// The text (not empty) between quotes, each quote doubled; each piece a
// host text.
void write_quoted(HeldOutput *out, std::string_view text, bool inert)
{
    out->add_char('"');
    if (inert)
        out->add_char('\'');
    for (;;) {
        const void *quote = std::memchr(text.data(), '"', text.size());
        size_t len = quote ? static_cast<size_t>(static_cast<const char *>(quote) - text.data())
                           : text.size();
        out->add_host_text(text.data(), len);
        if (!quote)
            break;
        out->add("\"\"", 2);
        text.remove_prefix(len + 1);
    }
    out->add_char('"');
}

// One field.  A plain text, the common case, is written as it is.  An
// empty field alone in its record is quoted, so that the record is not an
// empty line, which separates tables (and which readers skip).
void write_field(HeldOutput *out, std::string_view text, bool alone)
{
    if (text.empty()) {  // a missing cell's view has no bytes at all
        if (alone)
            out->add("\"\"", 2);
        return;
    }
    bool inert = safe_text() && starts_formula(text);
    if (inert || needs_quotes(text))
        write_quoted(out, text, inert);
    else
        out->add_host_text(text.data(), text.size());
}

}  // namespace

void print_csv(const LaidTable &table, HeldOutput *out)
{
    if (table.ncols == 0)
        return;
    bool alone = table.ncols == 1;
    for (int j = 0; j < table.ncols; j++) {
        if (j > 0)
            out->add_char(',');
        write_field(out, heading_view(&table.cols[j]), alone);
    }
    out->add_line_break();
    for (int i = 0; i < table.nrows; i++) {
        int row = table.rows ? table.rows[i] : i;
        for (int j = 0; j < table.ncols; j++) {
            if (j > 0)
                out->add_char(',');
            write_field(out, csv_cell(&table.cols[j], row), alone);
        }
        out->add_line_break();
    }
    out->write_held();
}

}  // namespace libcliprn
