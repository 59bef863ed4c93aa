/*
 * table_csv.cpp - a table of the table driver printed as CSV.
 *
 * Map:
 *   - csv_cell: a cell's text, empty for a missing cell.
 *   - starts_formula, write_quoted, write_field: one field, quoted only
 *     when its text needs it (or, with safe text, when made inert);
 *     write_row_field, a row's field, copied and tested in one pass
 *     (print_rows, made once without and once with safe text).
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

// The bytes for which a field is not written as it is with safe text: those
// that make it quoted, and those that safe text escapes (or, as any byte
// from 0x7F, may escape).
inline uint64_t csv_safe_fold(uint64_t w)
{
    return csv_special_fold(w) | non_plain_fold(w);
}

// A row's field after its separator (`comma`): a short one is copied into
// the output and tested in the one pass, and kept when it is written as it
// is, the common case (with safe text, `kSafe`, printable ASCII that does
// not start a formula); any other goes through write_field.
template <bool kSafe>
[[gnu::always_inline]] inline void write_row_field(HeldOutput *out, bool comma,
                                                   std::string_view text, bool alone)
{
    size_t n = text.size() + (comma ? 1 : 0);
    bool candidate = n <= HeldOutput::kMaxReserve && !(text.empty() && alone);
    if constexpr (kSafe)
        candidate = candidate && !(!text.empty() && starts_formula(text));
    if (candidate) {
        char *at = out->reserve(n);
        if (comma)
            *at++ = ',';
        uint64_t seen = kSafe ? copy_and_fold(at, text.data(), text.size(), csv_safe_fold)
                              : copy_and_fold(at, text.data(), text.size(), csv_special_fold);
        if ((seen & kHighBits) == 0) {
            out->commit(n);
            return;
        }
    }
    if (comma)
        out->add_char(',');
    write_field(out, text, alone);
}

template <bool kSafe>
void print_rows(const LaidTable &table, bool alone, HeldOutput *out)
{
    for (int i = 0; i < table.nrows; i++) {
        int row = table.rows ? table.rows[i] : i;
        for (int j = 0; j < table.ncols; j++)
            write_row_field<kSafe>(out, j > 0, csv_cell(&table.cols[j], row), alone);
        out->add_line_break();
    }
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
    if (safe_text())
        print_rows<true>(table, alone, out);
    else
        print_rows<false>(table, alone, out);
    out->write_held();
}

}  // namespace libcliprn
