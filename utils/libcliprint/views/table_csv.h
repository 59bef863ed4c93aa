/*
 * table_csv.h - a table of the table driver printed as CSV.  Private to
 * the library.
 *
 * print_csv prints the columns and rows the driver chose, in their order,
 * as RFC 4180 records: a heading record, then one record a row, each
 * ended by a line feed.  A field is quoted when it holds a comma, a quote,
 * CR or LF, and its quotes are doubled; a missing cell (the placeholder
 * the driver gives a cell no attribute filled, or a missing value) is an
 * empty field, while a value that is "-" itself stays "-"; an empty
 * field alone in its record is written "" (no empty line).  With safe
 * text each field is escaped as a table cell is, and a field that starts
 * with a character a spreadsheet reads as the start of a formula (= + -
 * @, tab, CR) is quoted with a ' before its text.
 */
#ifndef LIBCLIPRN_TABLE_CSV_H
#define LIBCLIPRN_TABLE_CSV_H

#include "output/output.h"
#include "views/table_layout.h"

namespace libcliprn {

// Prints `table` (its columns and rows in printing order; the widths,
// segments and wrapping are not read) into `out`, then writes it.
void print_csv(const LaidTable &table, HeldOutput *out);

}  // namespace libcliprn

#endif
