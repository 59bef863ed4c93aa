// A table printed by libsmartcols, the table library a shell developer
// would otherwise pick, for a side-by-side figure against libcliprn's table
// driver.  Built only when libsmartcols is found (CLIPRN_BENCH_SMARTCOLS).
#ifndef CLIPRN_BENCH_SMARTCOLS_H
#define CLIPRN_BENCH_SMARTCOLS_H

#include <cstddef>

#include "workloads.h"

namespace bench {

// The workload printed side by side with libsmartcols.
constexpr const char *kSmartcolsKind = "table_brief";
// The same as one table of every row (CLI_TABLE_WHOLE), side by side with
// libsmartcols' one table of them.
constexpr const char *kSmartcolsWholeKind = "table_brief_whole";
// The rows of one table the library prints before it starts the next, as
// libsmartcols is given them to print the same tables.
constexpr size_t kLibraryTableRows = 100;

// Prints the cells to stdout as a shell using libsmartcols would: a table
// of `rows_per_table` rows at a time (the last may hold fewer), each
// table's columns three spaces apart as libcliprn sets them, an empty line
// between tables.  Every cell's text is copied into the table, which is
// printed and released.  Returns false when libsmartcols fails.
bool print_with_smartcols(const TableCells &table, size_t rows_per_table);

}  // namespace bench

#endif
